/*
 * Turns the environment's text into one wait: digits are parsed and capped, and anything rejected
 * falls back to a default chosen by the login variables.
 */
#include "platform/pc/esc_wait.h"

#include <algorithm>
#include <cstdlib>

namespace plat {

std::optional<uint64_t> escape_wait_ms(std::string_view setting) {
  // Ten characters or more are rejected, not capped: "999999999" gives 10000, "0000000100" gives
  // nullopt.
  if (setting.empty() || setting.size() > 9) return std::nullopt;
  uint64_t ms = 0;
  for (char c : setting) {
    if (c < '0' || c > '9') return std::nullopt;
    ms = ms * 10 + static_cast<uint64_t>(c - '0');
  }
  return std::min(ms, MAX_ESC_WAIT_MS);
}

uint64_t lone_esc_wait_ms(std::string_view escdelay, std::string_view ssh_connection,
                          std::string_view ssh_tty) {
  // "0" is a number too, so it yields 0 and no default.
  if (std::optional<uint64_t> ms = escape_wait_ms(escdelay)) return *ms;
  bool remote = !ssh_connection.empty() || !ssh_tty.empty();
  return remote ? REMOTE_ESC_WAIT_MS : LOCAL_ESC_WAIT_MS;
}

uint64_t lone_esc_wait_ms_from_environment() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    // A string_view cannot be built from the null that getenv returns for an unset name.
    return std::string_view(v != nullptr ? v : "");
  };
  return lone_esc_wait_ms(env("ESCDELAY"), env("SSH_CONNECTION"), env("SSH_TTY"));
}

}  // namespace plat
