// Loading the CUPS library, and connections to the server whose waits are limited.
#include "platform/printer/cups_library.h"

#include <chrono>

#include "platform/settings/loaded_library.h"

namespace plat::cups_client {
namespace {

constexpr const char* CUPS_LIBRARY_FILE = "libcups.so.2";

void look_up(LoadedLibrary& so, CupsLibrary& lib) {
#define CUPS_LOOKUP(name) so.find(#name, lib.name);
  CUPS_FUNCTIONS(CUPS_LOOKUP)
#undef CUPS_LOOKUP
}

// The library asks on the terminal for a password when the server wants one; here it never
// asks (a job that needs one shows as a printer error).
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

// The library's question after each slice of waiting: 1 to go on waiting.
int keep_waiting(http_t*, void* data) {
  auto* limit = static_cast<CallLimit*>(data);
  const uint64_t now = real_ms();
  if (limit->quit != nullptr && limit->quit->load()) {
    if (limit->quit_seen_ms == 0) limit->quit_seen_ms = now;
    return now - limit->quit_seen_ms < limit->after_quit_ms ? 1 : 0;
  }
  return limit->deadline_ms == 0 || now < limit->deadline_ms ? 1 : 0;
}

}  // namespace

uint64_t real_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

const CupsLibrary* cups() {
  static const CupsLibrary lib = load_functions<CupsLibrary>(CUPS_LIBRARY_FILE, look_up);
  return lib.httpConnect2 != nullptr ? &lib : nullptr;
}

ServerChoice server_choice() {
  const CupsLibrary* lib = cups();
  if (lib == nullptr) return {};
  return {lib->cupsServer(), lib->ippPort(), lib->cupsEncryption(), lib->cupsUser()};
}

http_t* connect_to_server(const ServerChoice& server, CallLimit* limit, int connect_ms) {
  const CupsLibrary* lib = cups();
  if (lib == nullptr || server.server.empty()) return nullptr;
  lib->cupsSetPasswordCB2(no_password, nullptr);
  http_t* http = lib->httpConnect2(server.server.c_str(), server.port, nullptr, AF_UNSPEC,
                                   server.encryption, 1, connect_ms, nullptr);
  if (http != nullptr) wait_in_slices(http, limit, WAIT_SLICE_S);
  return http;
}

void wait_in_slices(http_t* http, CallLimit* limit, double seconds) {
  if (const CupsLibrary* lib = cups(); lib != nullptr && http != nullptr) {
    lib->httpSetTimeout(http, seconds, keep_waiting, limit);
  }
}

}  // namespace plat::cups_client
