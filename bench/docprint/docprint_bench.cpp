// VELDRO on a large manual, side by side with the shell tools a user would run instead, each a
// whole process started through /bin/sh:
//   printed as it is to a file printer   against  cat DOC > FILE
//   converted to plain ASCII             against  cat DOC > FILE
//   counted (then left at the next question)  against  tr -cd '\f' < DOC | wc -c
// Printing is timed twice: the whole run (counting, answers and printing), and the printing
// itself as the user waits for it, from the Y that confirms to the end of the program.
// Every round runs each command once, in an order that turns from round to round; a ratio is
// taken within a round (paired), and the report gives medians with the minimum and maximum over
// the rounds. The peak memory of VELDRO is shown for a small and the large document.
// To a private CUPS server's raw queue, VELDRO is paired with lp, each timed until the job has
// reached the queue's printer whole and the program has ended (--no-cups leaves the pair out).
// With a top margin of two lines, VELDRO is paired with cat as without one. Each --beside
// names another build of VELDRO.EXE (an earlier commit's, say) that runs as is, converted and
// with the margin in the same rounds, so that two builds are compared pair by pair in one sitting.
// Usage: docprint_bench [megabytes (100)] [rounds (11)] [--no-cups] [--beside VELDRO.EXE]...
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

// The top margin measured, in lines.
constexpr int MARGIN_LINES = 2;

struct Timed {
  int exit_code;
  double ms;
};

struct Command {
  std::string name;
  std::function<void()> before;  // not measured
  std::function<Timed()> run;
  std::uintmax_t printed = 0;  // the printer file's size afterwards, where it is checked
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
  std::vector<std::string> beside;  // other builds of VELDRO.EXE measured in the same rounds

  std::uintmax_t pages() const {
    return static_cast<std::uintmax_t>(std::count(doc.begin(), doc.end(), '\f'));
  }
  // The margin's line feeds before each page.
  std::uintmax_t with_margin() const { return doc.size() + MARGIN_LINES * pages(); }

  Timed shell(const std::string& command, const std::string& input = "") const {
    const auto start = std::chrono::steady_clock::now();
    const int code =
        plat::testing::run_with_input("/bin/sh", {"-c", command}, settings, dir, input).exit_code;
    return Timed{code,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count()};
  }

  // The answers up to the confirmation, then Y to print and N at "any more to print?".
  Timed printing(const std::string& program, const std::string& answers) const {
    const auto r = plat::testing::run_from_shown(program, {"MANUAL.DOC"}, settings, dir, answers,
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

enum {
  AS_IS,
  ASCII,
  AS_IS_PRINTING,
  ASCII_PRINTING,
  CAT,
  COUNT,
  TR,
  MARGIN,
  CUPS,
  LP,
  FIRST_BESIDE
};

const std::string MARGIN_ANSWERS = "\nYN" + std::to_string(MARGIN_LINES) + "\n\n\n";

std::vector<Command> commands(Bench& b) {
  auto fresh_printer = [&b] { b.fresh_printer(); };
  auto fresh_cat = [&b] { fs::remove(b.dir / "cat.out"); };
  const std::string veldro = b.veldro;
  const auto whole = static_cast<std::uintmax_t>(b.doc.size());
  std::vector<Command> all = {
      {"VELDRO as is, whole run", fresh_printer,
       [&b, veldro] { return b.shell(veldro + "MANUAL.DOC", "\nYN\n\n\nYN"); }, whole},
      {"VELDRO to ASCII, whole run", fresh_printer,
       [&b, veldro] { return b.shell(veldro + "MANUAL.DOC", "\nNN\n\n\nYN"); }},
      {"VELDRO as is, printing", fresh_printer,
       [&b] { return b.printing(VELDRO_EXE, "\nYN\n\n\n"); }, whole},
      {"VELDRO to ASCII, printing", fresh_printer,
       [&b] { return b.printing(VELDRO_EXE, "\nNN\n\n\n"); }},
      {"cat DOC > FILE", fresh_cat, [&b] { return b.shell("exec cat MANUAL.DOC > cat.out"); }},
      {"VELDRO counting", [] {}, [&b, veldro] { return b.shell(veldro + "MANUAL.DOC", "\n\x1b"); }},
      {"tr -cd '\\f' < DOC | wc -c", [] {},
       [&b] { return b.shell("tr -cd '\\f' < MANUAL.DOC | wc -c"); }},
      {"VELDRO margin " + std::to_string(MARGIN_LINES) + ", printing", fresh_printer,
       [&b] { return b.printing(VELDRO_EXE, MARGIN_ANSWERS); }, b.with_margin()},
      {"VELDRO to CUPS, whole run", [] {},
       [&b, veldro] { return b.to_cups(veldro + "MANUAL.DOC", "\nYN\n\n\nYN"); }},
      {"lp DOC, to the printer", [] {},
       [&b] { return b.to_cups("exec lp -d office MANUAL.DOC >/dev/null", ""); }},
  };
  // Other builds, paired in the same rounds: as is (whole run and printing), converted and with
  // the margin.
  for (std::size_t k = 0; k < b.beside.size(); ++k) {
    const std::string program = b.beside[k];
    const std::string shell = "exec " + plat::testing::shell_quoted(program) + " MANUAL.DOC";
    const std::string tag = "build " + std::to_string(k + 1);
    all.push_back({tag + " as is, whole run", fresh_printer,
                   [&b, shell] { return b.shell(shell, "\nYN\n\n\nYN"); }, whole});
    all.push_back({tag + " as is, printing", fresh_printer,
                   [&b, program] { return b.printing(program, "\nYN\n\n\n"); }, whole});
    all.push_back({tag + " to ASCII, printing", fresh_printer,
                   [&b, program] { return b.printing(program, "\nNN\n\n\n"); }});
    all.push_back({tag + " margin, printing", fresh_printer,
                   [&b, program] { return b.printing(program, MARGIN_ANSWERS); }, b.with_margin()});
  }
  return all;
}

// Every round runs each command once, in an order that turns from round to round; ok is false
// once a command fails or prints other than the whole document.
std::vector<std::vector<double>> run_rounds(const Bench& b, const std::vector<Command>& commands,
                                            int rounds, bool& ok) {
  std::vector<std::vector<double>> ms(commands.size());
  for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(round + 1)) % commands.size();
      if (!b.cups && (i == CUPS || i == LP)) continue;
      commands[i].before();
      const Timed r = commands[i].run();
      if (r.exit_code != 0)
        std::fprintf(stderr, "%s ended with %d\n", commands[i].name.c_str(), r.exit_code);
      ok = ok && r.exit_code == 0;
      if (commands[i].printed > 0) ok = ok && fs::file_size(b.out) == commands[i].printed;
      if (round >= 0) ms[i].push_back(r.ms);
    }
  }
  return ms;
}

// Command x against command y, round by round.
Spread ratio(const std::vector<std::vector<double>>& ms, std::size_t x, std::size_t y) {
  std::vector<double> r;
  for (std::size_t i = 0; i < ms[x].size(); ++i) r.push_back(ms[x][i] / ms[y][i]);
  return spread(r);
}

void report_ratios(const Bench& b, const std::vector<Command>& commands,
                   const std::vector<std::vector<double>>& ms) {
  auto line = [&](const std::string& name, std::size_t x, std::size_t y, const char* goal) {
    std::printf("  %-28s %s%s\n", name.c_str(), shown(ratio(ms, x, y), "x").c_str(), goal);
  };
  line("as is, whole run / cat", AS_IS, CAT, "");
  line("to ASCII, whole run / cat", ASCII, CAT, "");
  line("as is, printing / cat", AS_IS_PRINTING, CAT, "   goal <= 1.15");
  line("to ASCII, printing / cat", ASCII_PRINTING, CAT, "   goal <= 1.30");
  line("counting / tr | wc", COUNT, TR, "   goal <= 0.50");
  line("margin " + std::to_string(MARGIN_LINES) + ", printing / cat", MARGIN, CAT,
       "   goal <= 1.15");
  if (b.cups) line("to CUPS / lp", CUPS, LP, "   goal <= 1.10");
  for (std::size_t i = FIRST_BESIDE; i < commands.size(); ++i) {
    line(commands[i].name + " / cat", i, CAT, "");
  }
  for (std::size_t k = 0; k < b.beside.size(); ++k) {
    std::printf("  build %zu: %s\n", k + 1, b.beside[k].c_str());
  }
}

void report(const Bench& b, const std::vector<Command>& commands,
            const std::vector<std::vector<double>>& ms, std::size_t megabytes, int rounds) {
  // As it is and converted, for a small document and the large one.
  const long small_kib =
      std::max(b.peak_kib("SMALL.DOC", "\nYN\n\n\nY"), b.peak_kib("SMALL.DOC", "\nNN\n\n\nY"));
  const long large_kib =
      std::max(b.peak_kib("MANUAL.DOC", "\nYN\n\n\nY"), b.peak_kib("MANUAL.DOC", "\nNN\n\n\nY"));
  std::printf("document: %zu bytes, %ju pages; %d rounds, median (min-max)\n", b.doc.size(),
              b.pages(), rounds);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (ms[i].empty()) continue;
    std::printf("  %-28s %s\n", commands[i].name.c_str(), shown(spread(ms[i]), " ms").c_str());
  }
  report_ratios(b, commands, ms);
  std::printf("  %-28s %.1f MiB (1 MB document), %.1f MiB (%zu MB)   goal <= 4 MiB, flat\n",
              "VELDRO peak memory", static_cast<double>(small_kib) / 1024,
              static_cast<double>(large_kib) / 1024, megabytes);
  // With the margin the document is read a megabyte at a time.
  const long margin_kib = b.peak_kib("MANUAL.DOC", (MARGIN_ANSWERS + "Y").c_str());
  std::printf("  %-28s %.1f MiB (%zu MB)\n", "  with the margin",
              static_cast<double>(margin_kib) / 1024, megabytes);
}

}  // namespace

int main(int argc, char** argv) try {
  std::vector<std::string> numbers;
  Bench b;
  bool with_cups = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--beside" && i + 1 < argc) {
      b.beside.push_back(fs::absolute(argv[++i]).string());
    } else if (arg == "--no-cups") {
      with_cups = false;
    } else {
      numbers.push_back(arg);
    }
  }
  const std::size_t megabytes = !numbers.empty() ? std::stoul(numbers[0]) : 100;
  const int rounds = numbers.size() > 1 ? std::stoi(numbers[1]) : 11;
  const plat::testing::TempFolder work_folder("veldro-bench");
  b.dir = work_folder.path();
  b.doc = manual(megabytes * 1024 * 1024);
  std::ofstream(b.dir / "MANUAL.DOC", std::ios::binary) << b.doc;
  std::ofstream(b.dir / "SMALL.DOC", std::ios::binary) << manual(1024 * 1024);
  b.out = b.dir / "printer.out";
  b.settings = {{"QUREL_PRINTER", "file:" + b.out.string()},
                {"QUREL_PACE", "0"},
                {"QUREL_DRIVE_C", b.dir.string()}};
  b.veldro = "exec " + plat::testing::shell_quoted(VELDRO_EXE) + " ";
  if (with_cups) start_cups(b);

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
