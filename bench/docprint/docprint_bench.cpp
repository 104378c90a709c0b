// VELDRO on a 10 MB manual, side by side with the shell tools that do the same reading:
//   printing it whole to a file printer   against  cat DOC > FILE
//   counting its pages (then leaving)     against  tr -cd '\f' < DOC | wc -c
// Each is run several times; the best time counts. Usage: docprint_bench [megabytes] [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "platform/printer/testing_host.h"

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

template <typename F>
double best_ms(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  const fs::path dir =
      fs::temp_directory_path() / ("veldro-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string doc = manual(megabytes * 1024 * 1024);
  std::ofstream(dir / "MANUAL.DOC", std::ios::binary) << doc;
  const fs::path out = dir / "printer.out";
  const std::map<std::string, std::string> settings{{"QUREL_PRINTER", "file:" + out.string()},
                                                    {"QUREL_PACE", "0"},
                                                    {"QUREL_DRIVE_C", dir.string()}};
  auto shell = [&](const std::string& command) {
    return plat::testing::run_with_input("/bin/sh", {"-c", command}, {}, dir, "");
  };

  bool ok = true;
  const double veldro_print = best_ms(runs, [&] {
    fs::remove(out);
    const auto r =
        plat::testing::run_with_input(VELDRO_EXE, {"MANUAL.DOC"}, settings, dir, "\nYN\n\n\nYN");
    ok = ok && r.exit_code == 0;
  });
  const bool printed_right = fs::file_size(out) == doc.size();
  const double veldro_convert = best_ms(runs, [&] {
    fs::remove(out);
    const auto r =
        plat::testing::run_with_input(VELDRO_EXE, {"MANUAL.DOC"}, settings, dir, "\nNN\n\n\nYN");
    ok = ok && r.exit_code == 0;
  });
  const double cat = best_ms(runs, [&] { shell("cat MANUAL.DOC > cat.out"); });
  std::string pages;
  const double veldro_count = best_ms(runs, [&] {
    const auto r =
        plat::testing::run_with_input(VELDRO_EXE, {"MANUAL.DOC"}, settings, dir, "\n\x1b");
    const std::size_t at = r.output.rfind("Counting the pages: ");
    if (at != std::string::npos)
      pages = r.output.substr(at + 20, r.output.find('\n', at) - at - 20);
  });
  std::string form_feeds;
  const double tr_wc =
      best_ms(runs, [&] { form_feeds = shell("tr -cd '\\f' < MANUAL.DOC | wc -c").output; });
  while (!form_feeds.empty() && (form_feeds.back() == '\n' || form_feeds.back() == ' '))
    form_feeds.pop_back();

  std::printf("document: %zu bytes, %s pages (tr | wc: %s form feeds), best of %d runs\n",
              doc.size(), pages.c_str(), form_feeds.c_str(), runs);
  std::printf("%-36s %9.1f ms\n", "VELDRO count + print to file:", veldro_print);
  std::printf("%-36s %9.1f ms   ratio %.2f\n", "cat DOC > FILE:", cat, veldro_print / cat);
  std::printf("%-36s %9.1f ms   ratio %.2f\n", "VELDRO, converting to plain ASCII:", veldro_convert,
              veldro_convert / cat);
  std::printf("%-36s %9.1f ms\n", "VELDRO count only:", veldro_count);
  std::printf("%-36s %9.1f ms   ratio %.2f\n", "tr -cd '\\f' < DOC | wc -c:", tr_wc,
              veldro_count / tr_wc);
  std::printf("%-36s %9.1f ms   ratio %.2f\n",
              "VELDRO printing pass alone:", veldro_print - veldro_count,
              (veldro_print - veldro_count) / cat);
  fs::remove_all(dir);
  if (!ok || !printed_right) {
    std::printf("VELDRO did not print the whole document\n");
    return 1;
  }
  return 0;
}
