// The CUPS library (libcups2), loaded when a spooler is first used rather than at every start
// of the program: it brings some thirty libraries whose set-up would cost a start more than
// the rest of it. Where it is not installed, no print server can be reached.
#pragma once

#include <cups/cups.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace plat::cups_client {

// clang-format off
#define CUPS_FUNCTIONS(F) \
  F(cupsCancelJob2) \
  F(cupsDoRequest) \
  F(cupsEncryption) \
  F(cupsGetDefault2) \
  F(cupsGetFd) \
  F(cupsGetResponse) \
  F(cupsLastError) \
  F(cupsSendRequest) \
  F(cupsServer) \
  F(cupsSetPasswordCB2) \
  F(cupsUser) \
  F(cupsWriteRequestData) \
  F(httpClose) \
  F(httpConnect2) \
  F(httpSetTimeout) \
  F(ippAddString) \
  F(ippAddStrings) \
  F(ippDelete) \
  F(ippFindAttribute) \
  F(ippGetBoolean) \
  F(ippGetCount) \
  F(ippGetInteger) \
  F(ippGetStatusCode) \
  F(ippGetString) \
  F(ippNewRequest) \
  F(ippPort)
// clang-format on

struct CupsLibrary {
// The argument is a function's name, which cannot stand in parentheses here.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define CUPS_POINTER(name) decltype(&::name) name = nullptr;
  CUPS_FUNCTIONS(CUPS_POINTER)
#undef CUPS_POINTER
};

// The library, or nullptr where it is not installed.
const CupsLibrary* cups();

// The time of the machine in milliseconds (never the program's paced clock: a server's answer
// takes real time whatever the program's pauses are).
uint64_t real_ms();

// How long a call to the server may wait: until `deadline_ms` on the clock (0: no limit), and
// once `*quit` is set, no longer (or, where after_quit_ms is not 0, that much longer). Every
// wait of the library on its connection asks this every WAIT_SLICE_MS, so that a server that
// stops answering can neither hold a call past its deadline nor keep the program from ending.
struct CallLimit {
  const std::atomic<bool>* quit = nullptr;
  uint64_t deadline_ms = 0;
  uint64_t after_quit_ms = 0;
  uint64_t quit_seen_ms = 0;  // when a wait first found *quit set
};
inline constexpr double WAIT_SLICE_S = 0.05;

// The server and the user, as this thread's settings name them (the library keeps them for each
// thread: a thread of the program's own is given those of the one that made it).
struct ServerChoice {
  std::string server;
  int port = 0;
  http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
  std::string user;
};
ServerChoice server_choice();

// A connection to the server whose waits keep to *limit (which must outlive it); nullptr when
// the server cannot be reached within connect_ms.
http_t* connect_to_server(const ServerChoice& server, CallLimit* limit, int connect_ms);
// The connection's waits from now on in slices of `seconds`, each followed by the question to
// *limit. (The library also takes one slice as the longest pause within an answer's body that
// it waits through: a slice shorter than a busy server's pauses loses answers.)
void wait_in_slices(http_t* http, CallLimit* limit, double seconds);

}  // namespace plat::cups_client
