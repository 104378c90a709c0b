// The printer poll: ready only at status 0x90; while it is not, a pause between polls, the
// not-ready message after every run of more than 10000 failed polls, and Escape to give up.
// Input that has ended can never bring the Escape: when the message comes it gives up in its
// place, so that a script does not wait for ever, unless the printer has made progress since
// the message before (a spooler's long job being printed): a printer busy printing is waited
// for, one that has stalled is given up. (Ending any sooner would cancel a scripted print on
// the first moment a printer is busy.)
#include "docprint/veldro.h"
#include "platform/exit.h"
#include "platform/pc/clock.h"

namespace veldro {
namespace {

bool note_status(Veldro& v, uint8_t status) {
  if (status == plat::LPT_READY) {
    v.not_ready_polls = 0;
    return true;
  }
  plat::delay_ms(NOT_READY_PAUSE_MS);
  if (plat::paced_ms(NOT_READY_PAUSE_MS) == 0) v.printer().rest();
  if (++v.not_ready_polls > NOT_READY_POLL_LIMIT) {
    v.console.print("\rPrinter is not ready... (Error code 0x%x)...\r\n", status);
    v.not_ready_polls = 0;
    const uint64_t progress = v.printer().progress();
    if (v.console.input_ended() && progress == v.progress_at_message) {
      plat::exit_program(EXIT_PRINTING_GIVEN_UP);
    }
    v.progress_at_message = progress;
  }
  return false;
}

}  // namespace

void check_escape(Veldro& v) {
  if (v.console.key_waiting() && v.console.read_key() == plat::CONSOLE_ESCAPE) {
    plat::exit_program(EXIT_PRINTING_GIVEN_UP);
  }
}

bool printer_ready(Veldro& v) {
  return note_status(v, v.printer().status());
}

void printer_putc(Veldro& v, uint8_t byte) {
  while (!printer_ready(v)) check_escape(v);
  v.printer().print(byte);
}

void printer_puts(Veldro& v, const std::string& text) {
  for (const char c : text) printer_putc(v, static_cast<uint8_t>(c));
}

void printer_finish(Veldro& v) {
  while (!note_status(v, v.printer().finish_status())) check_escape(v);
}

}  // namespace veldro
