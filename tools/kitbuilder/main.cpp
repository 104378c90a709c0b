// kitbuilder: lays out the sample distribution kit (the options are in its usage text).
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/command_line.h"
#include "tools/kitbuilder/sample_kit.h"

namespace {

// main prints the text up to its second line end as the synopsis when OUT is missing, so the
// synopsis has to stay exactly two lines long.
constexpr plat::CommandUsage USAGE{
    "kitbuilder",
    R"(Usage: kitbuilder [--single | --images] [--stored] [--size-factor N] [--members N]
                  [--install EXE] [--veldro EXE] [--list COM] OUT
Lays out the sample distribution kit of Qurel 6 in the folder OUT: every file of the
distribution table as a self-extracting archive or a plain file, with READ.ME, INSTALL.DOC
and the programs given.

  (default)          three diskette folders OUT/DISK1 to OUT/DISK3
  --single           everything in OUT itself
  --images           three 720 KB FAT12 images OUT/DISK1.IMG to OUT/DISK3.IMG (needs mtools
                     and jlha), and what the host runs in OUT/PROGRAM
  --stored           stored archives even where jlha is installed
  --size-factor N    every sample file N times its size (1 to 1000)
  --members N        N more small members in the archive of QURELCFG.* (0 to 46656)
  --install EXE, --veldro EXE, --list COM
                     the programs copied into the kit as INSTALL.EXE, VELDRO.EXE, LIST.COM
  -h, --help, /?     show this text
  --version          show the version
)"};

// build_sample_kit checks the lower bound again but sets no upper one; this limit belongs to the
// command line.
constexpr int MAX_SIZE_FACTOR = 1000;

// from_chars takes no leading blank or plus sign and stops at the first character that is no
// digit, so the end test refuses "3x". "-5" parses but fails the range test; an empty text or a
// number too big for int sets err.
int size_factor(const std::string& text) {
  int value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > MAX_SIZE_FACTOR) {
    throw std::runtime_error("--size-factor takes a whole number from 1 to " +
                             std::to_string(MAX_SIZE_FACTOR) + ", not \"" + text + "\"");
  }
  return value;
}

}  // namespace

// An exception from building the kit reaches the handler of this function try block and gives exit
// code 1; a bad option value is caught inside the loop and gives 2.
int main(int argc, char** argv) try {
  // A pass of its own, so that a help or version request is answered wherever it stands, before an
  // earlier argument can be refused.
  for (int i = 1; i < argc; ++i) {
    if (auto answered = plat::answer_standard_option(argv[i], USAGE)) return *answered;
  }
  kit::KitOptions options;
  bool have_out = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Moves the loop's own i on, so that the value is not read again as an argument. Whatever
    // follows the option is taken as it stands, even with a leading dash.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(std::string(arg) + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--single") {
        options.single_folder = true;
      } else if (arg == "--images") {
        options.images = true;
      } else if (arg == "--stored") {
        options.stored_only = true;
      } else if (arg == "--size-factor") {
        options.size_factor = size_factor(value());
      } else if (arg == "--members") {
        options.extra_members = std::stoi(value());
      } else if (arg == "--install") {
        options.install_exe = value();
      } else if (arg == "--veldro") {
        options.veldro_exe = value();
      } else if (arg == "--list") {
        options.list_com = value();
      } else if (!arg.empty() && arg[0] != '-' && !have_out) {
        // Tested ahead of is_option, so a path such as /tmp/kit counts as OUT. Once have_out is
        // set, a second path no longer comes here.
        options.out = std::string(arg);
        have_out = true;
      } else if (plat::is_option(arg)) {
        return plat::refuse_option(arg, USAGE);
      } else {
        throw std::runtime_error("unknown argument " + std::string(arg));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kitbuilder: %s\n", e.what());
      return 2;
    }
  }
  if (!have_out) {
    // The two lines of the synopsis.
    const std::size_t synopsis_end = USAGE.text.find('\n', USAGE.text.find('\n') + 1) + 1;
    std::fwrite(USAGE.text.data(), 1, synopsis_end, stderr);
    return plat::EXIT_USAGE;
  }
  kit::KitReport report = kit::build_sample_kit(options);
  std::printf("kitbuilder: %d archives (%s), %d plain files in %s%s\n", report.archives,
              report.compressed ? "-lh5-" : "stored", report.plain_files,
              options.out.string().c_str(),
              options.images ? " (three 720 KB diskette images)" : "");
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "kitbuilder: %s\n", e.what());
  return 1;
}
