// VELDRO, the documentation printer: counts the form-feed separated pages of a code page 437
// text document, prints a page range with a top margin, only the odd or only the even pages
// for printing both sides of the paper, and replaces the extended characters for printers that
// lack them. A plain line dialog on the console; the printer is polled before every byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "docprint/document.h"
#include "platform/pc/line_console.h"
#include "platform/printer/printer.h"

namespace veldro {

// The program's exit codes: the dialog ended by the user, printing refused or given up.
inline constexpr int EXIT_DIALOG_ENDED = 0;
inline constexpr int EXIT_PRINTING_GIVEN_UP = 1;

inline constexpr std::size_t ANSWER_LENGTH = 79;
inline constexpr int NOT_READY_POLL_LIMIT = 10000;
inline constexpr uint32_t NOT_READY_PAUSE_MS = 2;

// Answers that stand from one document to the next.
struct RunAnswers {
  std::string file_name = "NONE";
  char extended_answer = 0;  // 'Y' or 'N' once given
  int16_t top_margin = 0;
};

// Opens the printer port when it is first needed: a run that prints nothing never opens one.
using PrinterOpener = std::function<plat::PrinterPort&()>;

// Whether printing goes to the file LPT1 in the current folder for want of a printer (the user
// is told so): asked with false once the opening text is out, when it may not be known yet
// (nullopt), so that the first question is not held up; then the user is told before it. Asked
// again with true when the printer is first needed, where it was not known: then it waits.
using DefaultFileQuestion = std::function<std::optional<bool>(bool needed_now)>;

// The run: console, printer, the carried-over answers and the document being handled.
struct Veldro {
  Veldro(plat::LineConsole& c, PrinterOpener p) : console(c), open_printer(std::move(p)) {}

  // Opened when first needed, the user told first when it is the file LPT1 for want of a printer
  // and that was not known before the first question.
  plat::PrinterPort& printer();

  plat::LineConsole& console;
  PrinterOpener open_printer;
  plat::PrinterPort* port = nullptr;
  const DefaultFileQuestion* default_file_later = nullptr;  // asked again as the port opens
  RunAnswers run;
  std::string answer;  // the answer line

  Document document;
  char print_mode = 'N';
  int first_page = 1;
  int last_page = 1;
  int page_count = 1;
  int page = 1;
  int last_char = NO_CHARACTER;
  // While a document prints: its pages as counted, when they still describe the file.
  const PageIndex* index = nullptr;
  bool done = false;
  int not_ready_polls = 0;
  // The printer's progress when the not-ready message last came (a script waits on while it
  // grows).
  uint64_t progress_at_message = 0;
};

// The whole dialog; args[1], when given, is the first document's name. Ends only through
// plat::exit_program with EXIT_DIALOG_ENDED or EXIT_PRINTING_GIVEN_UP.
[[noreturn]] void run_veldro(plat::LineConsole& console, PrinterOpener printer,
                             const std::vector<std::string>& args,
                             const DefaultFileQuestion& printing_to_default_file = {});
[[noreturn]] void run_veldro(plat::LineConsole& console, plat::PrinterPort& printer,
                             const std::vector<std::string>& args);

// The printer, polled before every byte; Escape while waiting ends the program with code 1.
bool printer_ready(Veldro& v);
void printer_putc(Veldro& v, uint8_t byte);
void printer_puts(Veldro& v, const std::string& text);
// Waits until every byte given to the printer has reached it.
void printer_finish(Veldro& v);
// A key waiting is read; Escape ends the program with code 1, any other key is dropped.
void check_escape(Veldro& v);

// One line of standard input into v.answer; -1 when it holds an Escape.
int read_answer(Veldro& v);
// A number typed as a line: blanks, a sign, digits up to the first other character; 0 without
// digits. Held in 16 bits: larger numbers stand at the nearest end of the range.
int16_t answer_number(const std::string& line);

// text and then n in decimal on the console: a page's line, written for every page.
void show_count(Veldro& v, std::string_view text, int n);

// The counting pass over the open document; closes it.
void count_pages(Veldro& v);
// Reads past the next form feed without printing; -1 at the end of the document.
int skip_page(Veldro& v);
// In mode E an odd page, in mode O an even one: the current page is not printed.
bool page_of_other_kind(const Veldro& v);
// top_margin line feeds (none for 0 or less).
void send_top_margin(Veldro& v);
// The printing pass from the current page of the open document to the end of the range.
void print_pages(Veldro& v);
// Printing as it is with a top margin, every page of the range: the pages read and their
// margins go to the printer in stretches, each in one write where the printer takes it so.
bool prints_in_stretches(const Veldro& v);
void print_stretches(Veldro& v);

}  // namespace veldro
