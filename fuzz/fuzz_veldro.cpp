// VELDRO's dialog, counting and printing passes over any document and any typed answers: the
// input is the answers, a NUL, then the document. The first byte says whether the document is
// named on the command line and how long the printer is busy at first. Oracle: every run ends
// through the exit path with 0 or 1, whatever the document and the answers hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docprint/veldro.h"
#include "fuzz/fuzz_input.h"
#include "platform/dos/dos_drives.h"
#include "testing/headless_face.h"
#include "testing/scripted_console.h"
#include "testing/test_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  qurel_fuzz::FuzzInput in(data, size);
  const uint8_t choice = in.byte();
  const std::string answers(in.until('\0'));
  const std::string document(in.rest());

  plat::headless::Session session;
  std::ofstream(session.drive('C') / "DOC.TXT", std::ios::binary) << document;
  plat::dos::set_current_drive(2);

  plat::ScriptedConsole console;
  console.input(answers);
  console.end_input();
  plat::TestPrinter printer;
  if (choice & 0x0E) printer.script_status(static_cast<uint8_t>(choice & 0xF0), choice & 0x0E);

  std::vector<std::string> args{"C:\\VELDRO.EXE"};
  if (choice & 1) args.emplace_back("DOC.TXT");
  const std::optional<int> code = session.run([&] { veldro::run_veldro(console, printer, args); });
  if (!code || (*code != 0 && *code != 1)) qurel_fuzz::fail("VELDRO did not end through its exit");
  return 0;
}
