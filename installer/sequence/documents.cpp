// READ.ME and INSTALL.DOC shown with the kit's viewer LIST.COM, then INSTALL.DOC printed with
// VELDRO.EXE when the user asks for it. Everything here is plain console output: the windows
// are not set up yet. One missing document is tolerated, a second one ends the installation.
#include "installer/sequence/documents.h"

#include <cstdio>
#include <string>
#include <vector>

#include "installer/dialog/dialog.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/status/console_text.h"
#include "platform/child.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"

namespace {

using plat::StartResult;

// Kept between calls of list_document, so that a missing READ.ME uses up the one tolerance and a
// missing INSTALL.DOC after it fails. Only the tolerated case adds to it, so it goes no higher
// than 1.
int missing_documents = 0;

// The explanation of a failed start, by its reason; each text is one line of the console.
struct StartFailureText {
  StartResult reason;
  const char* lines[4];  // unused lines are null
};

// The Other entry holds four null lines: such a failure prints nothing, yet list_document still
// returns RESULT_FAILED.
constexpr StartFailureText LIST_START_FAILURES[] = {
    {StartResult::NotFound,
     {"I can't find the LIST.COM program.", "COPY it to this directory and type INSTALL again.\n"}},
    {StartResult::NoMemory,
     {"There's not enough memory to load the LIST program!", "What else HAVE you got running?",
      "I give up... try again when you've got some more memory available.\n"}},
    {StartResult::NotProgram,
     {"There's something wrong with the LIST program.", "Check it out and try INSTALL again.\n"}},
    {StartResult::Other, {}},
};

// The NotFound entry fills all four slots and has no null at its end, which is fine because the
// lines are walked by array size. A fifth line needs a larger array in StartFailureText.
constexpr StartFailureText VELDRO_START_FAILURES[] = {
    {StartResult::NotFound,
     {"I can't find the VELDRO.EXE program!", "All the Qurel input files should be together.",
      "Let's start again shall we?",
      "Insert the original Qurel diskette and type INSTALL from there.\n"}},
    {StartResult::NoMemory,
     {"There's not enough memory for me to load the VELDRO program here!",
      "Try running VELDRO yourself.    Press <Esc> to leave the INSTALL",
      "program; do the print; then type INSTALL again"}},
    {StartResult::NotProgram,
     {"There's something wrong with the VELDRO program.", "Let's start again shall we?",
      "Insert the original Qurel diskette and type INSTALL from there.\n", "VELDRO was aborted"}},
    {StartResult::Other, {"VELDRO was aborted"}},
};

// N is deduced from the table, so entries can be added without passing a count. The first entry
// with the reason ends the search, and a reason without an entry prints nothing.
template <std::size_t N>
void explain_start_failure(const StartFailureText (&table)[N], StartResult reason) {
  for (const StartFailureText& entry : table) {
    if (entry.reason != reason) continue;
    for (const char* line : entry.lines) {
      if (line) write_line(line);
    }
    return;
  }
}

constexpr const char PRINT_QUESTION[] = "Would you like to print the INSTALL.DOC file? (Y/N) ";

char ask_yes_no() {
  for (;;) {
    const int ch = plat::dos::upper_code(read_console_character() & 0xFF);
    if (ch == 'Y' || ch == 'N') return static_cast<char>(ch);
  }
}

// The document's lines without their line ends, form feeds and other control bytes (a tab is
// a blank).
std::vector<std::string> document_lines(plat::dos::File& file) {
  std::vector<std::string> lines(1);
  char buffer[4096];
  long n;
  while ((n = file.read(buffer, sizeof buffer)) > 0) {
    for (long i = 0; i < n; ++i) {
      const auto byte = static_cast<unsigned char>(buffer[i]);
      if (byte == '\n') {
        lines.emplace_back();
      } else if (byte == '\t') {
        lines.back() += ' ';
      } else if (byte >= 0x20 && byte != 0x7F) {
        lines.back() += static_cast<char>(byte);
      }
    }
  }
  return lines;
}

void say_document(const char* name) {
  if (auto file = plat::dos::open_file(name, plat::dos::OpenMode::Read)) {
    dialog().show_text(name, document_lines(*file));
  }
}

}  // namespace

int missing_document_count() {
  return missing_documents;
}
// After this the next missing document is tolerated once more.
void reset_missing_document_count() {
  missing_documents = 0;
}

int list_document(const char* name) {
  if (auto file = plat::dos::open_file(name, plat::dos::OpenMode::Read); !file) {
    std::snprintf(message_text, sizeof message_text, "I can't find the %s file...\n", name);
    write_line(message_text);
    if (missing_documents == 0) {
      write_line("That's strange, because all these files should be together.");
      write_line("I'll continue for now, but you should check this out");
      write_line("and type INSTALL again when ready to have another try.\n");
      plat::delay_ms(5000);
      ++missing_documents;
      return RESULT_TOLERATED;
    }
    write_line("I give up!   There's definitely something wrong here.");
    write_line("Perhaps you could try again with a copy of the original Qurel diskette?\n");
    return RESULT_FAILED;
  }

  // The viewer is a full screen of its own: without the screens the document is said as lines
  // where lines are read, and not at all from an answer file.
  if (!dialog().on_screen()) {
    say_document(name);
    return RESULT_DONE;
  }
  plat::console_clear_screen();
  std::snprintf(message_text, sizeof message_text, "Displaying %s file...", name);
  write_announcement(message_text);
  plat::delay_ms(2000);

  const StartResult started = plat::start_program("LIST.COM", {"LIST.COM", name});
  if (started == StartResult::Started) return RESULT_DONE;
  explain_start_failure(LIST_START_FAILURES, started);
  return RESULT_FAILED;
}

int show_documents() {
  if (list_document("READ.ME") == RESULT_FAILED) return RESULT_FAILED;
  if (list_document("INSTALL.DOC") == RESULT_FAILED) return RESULT_FAILED;

  const DialogStep step{.key = "PRINT_INSTALL_DOC",
                        .question = PRINT_QUESTION,
                        .choices = {{"Y", ""}, {"N", ""}},
                        .list_values = false,
                        .fallback = "N"};
  const char answer = dialog().ask(step, [] {
    plat::console_write("\n\n");
    plat::console_write(PRINT_QUESTION);
    const char typed = ask_yes_no();
    plat::console_putc(typed);
    plat::console_write("\n\r");
    plat::delay_ms(1000);
    return std::string(1, typed);
  })[0];
  if (answer == 'N') return RESULT_DONE;

  plat::console_clear_screen();
  write_announcement("Loading the VELDRO program...");
  plat::delay_ms(2000);
  plat::console_goto(0, 0);

  const StartResult started = plat::start_program("VELDRO.EXE", {"VELDRO.EXE", "INSTALL.DOC"});
  if (started == StartResult::Started) return RESULT_DONE;
  explain_start_failure(VELDRO_START_FAILURES, started);
  return RESULT_FAILED;
}
