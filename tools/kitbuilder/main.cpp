// kitbuilder: lays out the sample distribution kit.
//
//   kitbuilder [--single | --images] [--stored] [--install EXE] [--veldro EXE] [--list COM] OUT
//
// --images lays the three diskettes out as 720 KB FAT12 images OUT/DISK1.IMG..DISK3.IMG, with
// the programs the host runs in OUT/PROGRAM.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "tools/kitbuilder/sample_kit.h"

int main(int argc, char** argv) {
  kit::KitOptions options;
  bool have_out = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(std::string(arg) + " needs a file");
      return argv[++i];
    };
    try {
      if (arg == "--single") {
        options.single_folder = true;
      } else if (arg == "--images") {
        options.images = true;
      } else if (arg == "--stored") {
        options.stored_only = true;
      } else if (arg == "--install") {
        options.install_exe = value();
      } else if (arg == "--veldro") {
        options.veldro_exe = value();
      } else if (arg == "--list") {
        options.list_com = value();
      } else if (!arg.empty() && arg[0] != '-' && !have_out) {
        options.out = std::string(arg);
        have_out = true;
      } else {
        throw std::runtime_error("unknown argument " + std::string(arg));
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kitbuilder: %s\n", e.what());
      return 2;
    }
  }
  if (!have_out) {
    std::fprintf(
        stderr,
        "usage: kitbuilder [--single | --images] [--stored] [--install EXE] [--veldro EXE] "
        "[--list COM] OUT\n");
    return 2;
  }
  try {
    kit::KitReport report = kit::build_sample_kit(options);
    std::printf("kitbuilder: %d archives (%s), %d plain files in %s%s\n", report.archives,
                report.compressed ? "-lh5-" : "stored", report.plain_files,
                options.out.string().c_str(),
                options.images ? " (three 720 KB diskette images)" : "");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kitbuilder: %s\n", e.what());
    return 1;
  }
  return 0;
}
