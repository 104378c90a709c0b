// DOSBox run headless for the tests, as a second DOS that judges what the drives wrote: a hard-
// disk image mounted as C:, a host folder as D:, the given commands run with their output
// redirected to files on D:, and DOSBox ended. Nothing is drawn (SDL's dummy video driver).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/shell_command.h"

namespace dosbox_run {

struct Run {
  bool ran = false;  // DOSBox started and ran its [autoexec] section
  std::string log;   // its own output, for a failure's message
};

// Runs DOSBox with image (of bytes, its volume in a partition) as C: and out as D:, then the
// commands ("DIR C:\QUREL > D:\DIR.TXT"). ran is false only when DOSBox could not start at all.
inline Run run(const std::filesystem::path& image, uint64_t image_bytes,
               const std::filesystem::path& out, const std::vector<std::string>& commands) {
  namespace fs = std::filesystem;
  // The geometry DOSBox needs for an image without one of its own: 63 sectors, 16 heads.
  const uint64_t cylinders = image_bytes / (512ull * 63 * 16);
  const fs::path conf = out.parent_path() / "dosbox-test.conf";
  {
    std::ofstream c(conf);
    c << "[sdl]\noutput=surface\n[mixer]\nnosound=true\n[autoexec]\n"
      << "mount d \"" << out.string() << "\"\n"
      << "echo ran > d:\\RAN.TXT\n"
      << "imgmount c \"" << image.string() << "\" -t hdd -size 512,63,16," << cylinders
      << " > d:\\MOUNT.TXT\n";
    for (const std::string& command : commands) c << command << "\n";
    c << "exit\n";
  }
  Run r;
  fs::remove(out / "RAN.TXT");
  r.log = plat::testing::run_shell(
              "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox "
              "-noconsole -conf " +
              plat::testing::shell_quoted(conf.string()) + " 2>&1")
              .output;
  r.ran = fs::exists(out / "RAN.TXT");
  return r;
}

}  // namespace dosbox_run
