// VELDRO on a large manual, side by side with the shell tools a user would run instead, each a
// whole process started through /bin/sh:
//   printed as it is to a file printer   against  cat DOC > FILE
//   converted to plain ASCII             against  cat DOC > FILE
//   counted (then left at the next question)  against  tr -cd '\f' < DOC | wc -c
// Printing is timed twice: the whole run (counting, answers and printing), and the printing
// itself as the user waits for it, from the Y that confirms to the end of the program.
// Every round runs all seven once, in an order that turns from round to round; a ratio is taken
// within a round (paired), and the report gives medians with the minimum and maximum over the
// rounds. The peak memory of VELDRO is shown for a small and the large document.
// To a private CUPS server's raw queue, VELDRO is paired with lp, each timed until the job has
// reached the queue's printer whole and the program has ended. With a top margin of one line,
// VELDRO is paired with cat as without one.
// Usage: docprint_bench [megabytes (100)] [rounds (11)]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/cups_server.h"
#include "testing/program_host.h"
#include "testing/shell_command.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string manual(std::size_t bytes) {
  std::string doc;
  doc.reserve(bytes + 8192);
  int page = 1;
  while (doc.size() < bytes) {
    doc += "\xC9" + std::string(76, '\xCD') + "\xBB\r\n";
    for (int line = 0; line < 58 && doc.size() < bytes; ++line) {
      std::string text = "\xBA Page " + std::to_string(page) + ", line " + std::to_string(line) +
                         ": the quick brown fox jumps over the lazy dog";
      text.resize(77, ' ');
      doc += text + "\xBA\r\n";
    }
    doc += "\f";
    ++page;
  }
  return doc;
}

struct Spread {
  double median, min, max;
};

Spread spread(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

std::string shown(const Spread& s, const char* unit) {
  char text[96];
  std::snprintf(text, sizeof text, "%8.2f%s (%.2f-%.2f)", s.median, unit, s.min, s.max);
  return text;
}

struct Timed {
  int exit_code;
  double ms;
};

struct Command {
  const char* name;
  std::function<void()> before;  // not measured
  std::function<Timed()> run;
};

// The files, settings and printers every command of a round uses.
struct Bench {
  fs::path dir;
  std::string doc;
  fs::path out;
  std::map<std::string, std::string> settings;
  std::map<std::string, std::string> cups_settings;
  std::string veldro;
  plat::testing::CountingNetworkPrinter device;
  std::unique_ptr<plat::testing::PrivateCupsServer> cups;
  std::size_t cups_jobs = 0;
  bool cups_whole = true;

  Timed shell(const std::string& command, const std::string& input = "") const {
    const auto start = std::chrono::steady_clock::now();
    const int code =
        plat::testing::run_with_input("/bin/sh", {"-c", command}, settings, dir, input).exit_code;
    return Timed{code,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count()};
  }

  // The answers up to the confirmation, then Y to print and N at "any more to print?".
  Timed printing(const std::string& answers) const {
    const auto r = plat::testing::run_from_shown(VELDRO_EXE, {"MANUAL.DOC"}, settings, dir, answers,
                                                 "OK to continue? <Y>  ", "YN");
    return Timed{r.peak_kib < 0 ? -1 : r.exit_code, r.ms_to_end};
  }

  Timed to_cups(const std::string& command, const std::string& input) {
    if (!cups) return Timed{0, 0};
    const auto start = std::chrono::steady_clock::now();
    const int code =
        plat::testing::run_with_input("/bin/sh", {"-c", command}, cups_settings, dir, input)
            .exit_code;
    const auto ended = std::chrono::steady_clock::now();
    const auto job = device.job(
        cups_jobs++, code == 0 ? std::chrono::minutes(2) : std::chrono::milliseconds(500));
    cups_whole = cups_whole && job && job->bytes >= doc.size();
    const auto last = job ? std::max(ended, job->ended) : ended;
    return Timed{job ? code : -1, std::chrono::duration<double, std::milli>(last - start).count()};
  }

  void fresh_printer() const { fs::remove(out); }

  // Peak memory, as the program itself has it once a document is printed.
  long peak_kib(const char* name, const char* answers) const {
    fresh_printer();
    return plat::testing::run_from_shown(VELDRO_EXE, {name}, settings, dir, answers,
                                         "any more to print?", "")
        .peak_kib;
  }
};

// A private CUPS server with a raw queue whose printer only counts what it gets: VELDRO and lp
// print the document to it, each timed from its start until the job has reached the printer
// whole and the program has ended (VELDRO waits for the job to complete; lp does not).
void start_cups(Bench& b) {
  if (const auto why = plat::testing::PrivateCupsServer::unavailable()) {
    std::printf("no CUPS server (%s): the spooler pair is left out\n", why->c_str());
  } else {
    b.cups = std::make_unique<plat::testing::PrivateCupsServer>("office", b.device.port());
  }
  b.cups_settings = b.settings;
  b.cups_settings["QUREL_PRINTER"] = "lp:office";
  // The pauses of a printer wait as a user has them: while the job is being printed, VELDRO
  // asks again every 2 ms (and a script whose input has ended would give up after 10000 polls
  // without pauses).
  b.cups_settings.erase("QUREL_PACE");
  if (b.cups) b.cups_settings["CUPS_SERVER"] = b.cups->address();
}

enum { AS_IS, ASCII, AS_IS_PRINTING, ASCII_PRINTING, CAT, COUNT, TR, MARGIN, CUPS, LP };

std::vector<Command> commands(Bench& b) {
  auto fresh_printer = [&b] { b.fresh_printer(); };
  auto fresh_cat = [&b] { fs::remove(b.dir / "cat.out"); };
  const std::string& veldro = b.veldro;
  return {
      {"VELDRO as is, whole run", fresh_printer,
       [&b, veldro] { return b.shell(veldro + "MANUAL.DOC", "\nYN\n\n\nYN"); }},
      {"VELDRO to ASCII, whole run", fresh_printer,
       [&b, veldro] { return b.shell(veldro + "MANUAL.DOC", "\nNN\n\n\nYN"); }},
      {"VELDRO as is, printing", fresh_printer, [&b] { return b.printing("\nYN\n\n\n"); }},
      {"VELDRO to ASCII, printing", fresh_printer, [&b] { return b.printing("\nNN\n\n\n"); }},
      {"cat DOC > FILE", fresh_cat, [&b] { return b.shell("exec cat MANUAL.DOC > cat.out"); }},
      {"VELDRO counting", [] {}, [&b, veldro] { return b.shell(veldro + "MANUAL.DOC", "\n\x1b"); }},
      {"tr -cd '\\f' < DOC | wc -c", [] {},
       [&b] { return b.shell("tr -cd '\\f' < MANUAL.DOC | wc -c"); }},
      {"VELDRO margin 1, printing", fresh_printer, [&b] { return b.printing("\nYN1\n\n\n"); }},
      {"VELDRO to CUPS, whole run", [] {},
       [&b, veldro] { return b.to_cups(veldro + "MANUAL.DOC", "\nYN\n\n\nYN"); }},
      {"lp DOC, to the printer", [] {},
       [&b] { return b.to_cups("exec lp -d office MANUAL.DOC >/dev/null", ""); }},
  };
}

// Every round runs each command once, in an order that turns from round to round; ok is false
// once a command fails or prints less than the whole document.
std::vector<std::vector<double>> run_rounds(const Bench& b, const std::vector<Command>& commands,
                                            int rounds, bool& ok) {
  const auto pages = static_cast<std::uintmax_t>(std::count(b.doc.begin(), b.doc.end(), '\f'));
  std::vector<std::vector<double>> ms(commands.size());
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(round + 1)) % commands.size();
      commands[i].before();
      const Timed r = commands[i].run();
      if (r.exit_code != 0)
        std::fprintf(stderr, "%s ended with %d\n", commands[i].name, r.exit_code);
      ok = ok && r.exit_code == 0;
      if (i == AS_IS || i == AS_IS_PRINTING) ok = ok && fs::file_size(b.out) == b.doc.size();
      // A line feed before each page.
      if (i == MARGIN) ok = ok && fs::file_size(b.out) == b.doc.size() + pages;
      if (round >= 0) ms[i].push_back(r.ms);
    }
  }
  return ms;
}

void report(const Bench& b, const std::vector<Command>& commands,
            const std::vector<std::vector<double>>& ms, std::size_t megabytes, int rounds) {
  auto ratio = [&](int x, int y) {
    std::vector<double> r;
    for (std::size_t i = 0; i < ms[x].size(); ++i) r.push_back(ms[x][i] / ms[y][i]);
    return spread(r);
  };
  // As it is and converted, for a small document and the large one.
  const long small_kib =
      std::max(b.peak_kib("SMALL.DOC", "\nYN\n\n\nY"), b.peak_kib("SMALL.DOC", "\nNN\n\n\nY"));
  const long large_kib =
      std::max(b.peak_kib("MANUAL.DOC", "\nYN\n\n\nY"), b.peak_kib("MANUAL.DOC", "\nNN\n\n\nY"));
  const auto pages = static_cast<std::uintmax_t>(std::count(b.doc.begin(), b.doc.end(), '\f'));
  std::printf("document: %zu bytes, %ju pages; %d rounds, median (min-max)\n", b.doc.size(), pages,
              rounds);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::printf("  %-28s %s\n", commands[i].name, shown(spread(ms[i]), " ms").c_str());
  }
  std::printf("  %-28s %s\n", "as is, whole run / cat", shown(ratio(AS_IS, CAT), "x").c_str());
  std::printf("  %-28s %s\n", "to ASCII, whole run / cat", shown(ratio(ASCII, CAT), "x").c_str());
  std::printf("  %-28s %s   goal <= 1.15\n", "as is, printing / cat",
              shown(ratio(AS_IS_PRINTING, CAT), "x").c_str());
  std::printf("  %-28s %s   goal <= 1.30\n", "to ASCII, printing / cat",
              shown(ratio(ASCII_PRINTING, CAT), "x").c_str());
  std::printf("  %-28s %s   goal <= 0.50\n", "counting / tr | wc",
              shown(ratio(COUNT, TR), "x").c_str());
  std::printf("  %-28s %s   goal <= 1.15\n", "margin 1, printing / cat",
              shown(ratio(MARGIN, CAT), "x").c_str());
  if (b.cups) {
    std::printf("  %-28s %s   goal <= 1.10\n", "to CUPS / lp", shown(ratio(CUPS, LP), "x").c_str());
  }
  std::printf("  %-28s %.1f MiB (1 MB document), %.1f MiB (%zu MB)   goal <= 4 MiB, flat\n",
              "VELDRO peak memory", static_cast<double>(small_kib) / 1024,
              static_cast<double>(large_kib) / 1024, megabytes);
}

}  // namespace

int main(int argc, char** argv) try {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 11;
  const plat::testing::TempFolder work_folder("veldro-bench");
  Bench b;
  b.dir = work_folder.path();
  b.doc = manual(megabytes * 1024 * 1024);
  std::ofstream(b.dir / "MANUAL.DOC", std::ios::binary) << b.doc;
  std::ofstream(b.dir / "SMALL.DOC", std::ios::binary) << manual(1024 * 1024);
  b.out = b.dir / "printer.out";
  b.settings = {{"QUREL_PRINTER", "file:" + b.out.string()},
                {"QUREL_PACE", "0"},
                {"QUREL_DRIVE_C", b.dir.string()}};
  b.veldro = "exec " + plat::testing::shell_quoted(VELDRO_EXE) + " ";
  start_cups(b);

  const std::vector<Command> all = commands(b);
  bool ok = true;
  const std::vector<std::vector<double>> ms = run_rounds(b, all, rounds, ok);
  report(b, all, ms, megabytes, rounds);
  if (!ok || !b.cups_whole) {
    std::printf("VELDRO did not print the whole document\n");
    return 1;
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "docprint_bench: %s\n", e.what());
  return 1;
}
