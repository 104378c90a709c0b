// The dialog: the file question, the counting pass, the questions about the printer, the mode,
// the margin and the page range, the confirmation, printing, and the question whether there is
// more to print. The answers marked in RunAnswers carry over to the next document.
#include <limits>

#include "docprint/framed_texts.h"
#include "docprint/veldro.h"
#include "platform/dos/dos_path.h"
#include "platform/exit.h"

namespace veldro {
namespace {

// Shown at most once: at the start if the printer is already known to be a file, or else when the
// port is first opened.
constexpr const char* NO_PRINTER =
    "No printer found: printing goes to the file LPT1 in the current folder.";

// Keys until one that the question accepts. Ctrl-C and Escape end the dialog (as does the end of
// input); Enter is the default.
int ask_key(Veldro& v, const char* accepted, int enter_means) {
  while (true) {
    const int key = plat::dos::upper_code(v.console.read_key());
    if (key == plat::CONSOLE_CTRL_C || key == plat::CONSOLE_ESCAPE ||
        key == plat::CONSOLE_END_OF_INPUT) {
      plat::exit_program(EXIT_DIALOG_ENDED);
    }
    if (key == plat::CONSOLE_ENTER) return enter_means;
    for (const char* a = accepted; *a != '\0'; ++a) {
      // Any other key is dropped without a message and the next one is read.
      if (key == *a) return key;
    }
  }
}

// On return v.answer holds a complete line without Escape, possibly an empty one, so callers use
// it unchecked.
void read_answer_or_leave(Veldro& v) {
  if (read_answer(v) == -1) plat::exit_program(EXIT_DIALOG_ENDED);
}

// The answers to the mode question.
struct PrintModeEntry {
  char letter;
  int first_page_default;
  const char* text;  // in the summary
};

constexpr PrintModeEntry PRINT_MODES[] = {
    {'N', 1, "both Odd and Even pages"},
    {'O', 1, "Odd pages"},
    {'E', 2, "Even pages"},
};

const PrintModeEntry& print_mode_entry(char letter) {
  for (const PrintModeEntry& m : PRINT_MODES) {
    if (m.letter == letter) return m;
  }
  // A letter outside the table counts as Normal.
  return PRINT_MODES[0];
}

void ask_printer_and_range(Veldro& v) {
  v.console.print("\n\rDoes your printer handle the Extended ASCII characters (Y/N)?   <Y> ");
  // Zero means not asked yet. For later documents the question is printed with the earlier answer
  // after it, and no key is awaited.
  if (v.run.extended_answer == 0) {
    v.run.extended_answer = static_cast<char>(ask_key(v, "YN", 'Y'));
  }
  v.console.print("%c\r\n", v.run.extended_answer);

  v.console.print("Do you want Normal (single-sided) print, or Odd or Even pages (N/O/E)?  <N> ");
  v.print_mode = static_cast<char>(ask_key(v, "NOE", 'N'));
  const int first_default = print_mode_entry(v.print_mode).first_page_default;

  v.console.print("%c\r\n", v.print_mode);
  v.console.print("Number of additional blank lines for Top Margin? <%d> ", v.run.top_margin);
  read_answer_or_leave(v);
  // Emptiness is tested, not the value, so that Enter keeps the current margin while a typed 0
  // removes it.
  if (!v.answer.empty()) v.run.top_margin = answer_number(v.answer);

  v.console.print("Starting page number? <%d>", first_default);
  read_answer_or_leave(v);
  v.first_page = answer_number(v.answer);
  // An empty line and one without a number both give 0, so both select the default.
  if (v.first_page == 0) v.first_page = first_default;

  int last_default = v.page_count;
  // The default steps back to the last page of the chosen kind: with 7 pages, E offers 6; with 8
  // pages, O offers 7. A one-page document in mode E offers 0, which is below the first page 2 and
  // so ends in the "try again" branch.
  if ((v.print_mode == 'E' && v.page_count % 2 == 1) ||
      (v.print_mode == 'O' && v.page_count % 2 == 0)) {
    --last_default;
  }
  v.console.print("Ending page number? <%d>", last_default);
  read_answer_or_leave(v);
  v.last_page = answer_number(v.answer);
  if (v.last_page == 0) v.last_page = last_default;
}

void confirm(Veldro& v) {
  v.console.print("\n\tPrinting %s from file %s.\n\r", print_mode_entry(v.print_mode).text,
                  v.run.file_name.c_str());
  if (v.run.top_margin > 0) {
    v.console.print("\tWith %d additional blank lines as Top Margin\n\r", v.run.top_margin);
  }
  v.console.print("\t\tPage %d to page %d...\n\n\r", v.first_page, v.last_page);
  v.console.print("OK to continue? <Y>  ");
  while (true) {
    const int key = plat::dos::upper_code(v.console.read_key());
    if (key == 'Y' || key == plat::CONSOLE_ENTER) return;
    // Input that ended cannot confirm: it counts as a refusal.
    if (key == 'N' || key == plat::CONSOLE_END_OF_INPUT) plat::exit_program(EXIT_PRINTING_GIVEN_UP);
  }
}

// Returns only on Y; the refusing keys end the program, and any other key repeats the question.
void ask_for_more(Veldro& v) {
  while (true) {
    v.console.print("\rPrinting completed... any more to print? <Y/N> ");
    const int key = plat::dos::upper_code(v.console.read_key_echo());
    if (key == plat::CONSOLE_CTRL_C || key == plat::CONSOLE_ESCAPE || key == 'N' ||
        key == plat::CONSOLE_END_OF_INPUT) {
      plat::exit_program(EXIT_DIALOG_ENDED);
    }
    if (key == 'Y') break;
  }
  v.console.print(" \n");
}

// One round from the file question back to it.
void handle_document(Veldro& v) {
  v.console.print("\rWhich file would you like to print? <%s>", v.run.file_name.c_str());
  read_answer_or_leave(v);
  const std::string name = v.answer.empty() ? v.run.file_name : plat::dos::upper(v.answer);
  if (name == "NONE") plat::exit_program(EXIT_DIALOG_ENDED);
  // The sample needs no document, and the name is not stored, so the default file stays as it was.
  if (name == "TEST") {
    printer_puts(v, test_sample());
    printer_finish(v);
    return;
  }
  v.run.file_name = name;
  if (!v.document.open(name)) {
    v.console.print("I can't open %s.\n", name.c_str());
    // With NONE as the default, a plain Enter at the next file question leaves the program instead
    // of trying the same file again.
    v.run.file_name = "NONE";
    return;
  }
  // A file printer that is the document would print it into itself without end.
  if (const auto stamp = v.document.file().stamp(); stamp && v.printer().writes_into(*stamp)) {
    v.console.print("I can't print %s into itself: it is the printer's file.\r\n", name.c_str());
    plat::exit_program(EXIT_PRINTING_GIVEN_UP);
  }
  count_pages(v);
  // Opening again sets the read offset back to 0 and empties the buffer, so printing starts from
  // the top after the counting pass.
  if (!v.document.open(name)) {
    v.console.print("\n\rI can't open %s.\n", name.c_str());
    v.run.file_name = "NONE";
    return;
  }

  ask_printer_and_range(v);
  if (v.last_page < v.first_page) {
    v.console.print("Let's try that again, shall we?\r\n");
    v.document.close();
    return;
  }
  confirm(v);

  v.console.print("\rPress <Esc> to cancel printing\r\n");
  v.page = 1;
  v.done = false;
  v.last_char = NO_CHARACTER;
  v.index = v.document.current_index();
  // With first page 4, pages 1 to 3 are passed over. skip_page has to advance v.page or return -1,
  // or this would not end.
  while (v.first_page > v.page) {
    if (skip_page(v) == -1) break;
  }
  // Odd and even pages alternate, so one more skip is enough: Odd pages from page 4 start at 5.
  if (page_of_other_kind(v)) {
    if (skip_page(v) == -1) {
      v.document.close();
      v.index = nullptr;
      return;
    }
  }
  show_count(v, "\rPage ", v.page);
  send_top_margin(v);
  print_pages(v);
  v.document.close();
  v.index = nullptr;
  // Ejects the last page, unless the text already ended with a form feed, which would give an
  // extra blank sheet.
  if (v.last_char != FORM_FEED) printer_putc(v, FORM_FEED);
  printer_finish(v);
  ask_for_more(v);
}

}  // namespace

// Reads leading blanks, one sign and then digits up to the first other character: "12abc" gives
// 12, "abc" gives 0.
int16_t answer_number(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  long value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10 + (line[i] - '0');
    // Capping after each digit keeps the long from overflowing however many digits follow. The cap
    // is 32768, not 32767, so that -32768 can be reached; "99999" ends as 32767.
    if (value > 32768) value = 32768;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int16_t>::max()) value = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(value);
}

plat::PrinterPort& Veldro::printer() {
  // The port is opened on first use and kept by address, so what the opener returns must outlive
  // this object.
  if (port == nullptr) {
    if (default_file_later != nullptr && (*default_file_later)(true).value_or(false)) {
      console.print("\r\n%s\r\n", NO_PRINTER);
    }
    default_file_later = nullptr;
    port = &open_printer();
  }
  return *port;
}

int read_answer(Veldro& v) {
  const std::optional<std::string> line = v.console.read_line(ANSWER_LENGTH);
  if (!line) return -1;  // input ended: as good as Escape
  v.answer = *line;
  // An Escape anywhere in the line voids the whole answer.
  return v.answer.find('\x1b') == std::string::npos ? 0 : -1;
}

void run_veldro(plat::LineConsole& console, plat::PrinterPort& printer,
                const std::vector<std::string>& args) {
  run_veldro(
      console, [&printer]() -> plat::PrinterPort& { return printer; }, args);
}

// The question has three answers: true prints the notice now, false prints nothing, and no value
// means not known yet, so it is put again with true when the port is opened. Only its address is
// kept, which holds because the loop below never returns; the program leaves through exit_program.
void run_veldro(plat::LineConsole& console, PrinterOpener printer,
                const std::vector<std::string>& args,
                const DefaultFileQuestion& printing_to_default_file) {
  Veldro v(console, std::move(printer));
  console.write(opening_text());
  if (printing_to_default_file) {
    const std::optional<bool> to_file = printing_to_default_file(false);
    if (to_file.value_or(false)) console.print("%s\r\n", NO_PRINTER);
    if (!to_file) v.default_file_later = &printing_to_default_file;
  }
  // The argument only becomes the default of the first file question, cut to the length a typed
  // answer may have.
  if (args.size() > 1) v.run.file_name = plat::dos::upper(args[1].substr(0, ANSWER_LENGTH));
  while (true) handle_document(v);
}

}  // namespace veldro
