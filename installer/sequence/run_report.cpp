// Writing the run's report for the front command.
#include "installer/sequence/run_report.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "installer/state/install_state.h"
#include "platform/dos/dos_files.h"

namespace {

// A find-first with ATTR_ANY also matches directories, so the directory bit is tested as well: a
// folder called QUREL.CFG does not count.
bool config_in_output() {
  const std::string config = output_path() + "QUREL.CFG";
  const auto found = plat::dos::find_first(config, plat::dos::ATTR_ANY);
  return found && !(found->attrib & plat::dos::ATTR_DIRECTORY);
}

}  // namespace

void report_run(RunStep step) {
  const char* file = std::getenv("QUREL_REPORT");
  if (file == nullptr || *file == '\0') return;
  // At Started the output location is still open, so the report then has an empty output= and
  // config=no, and output_path() is not called.
  const bool chosen = step != RunStep::Started && install_state.output_drive[0] != '\0';
  const std::filesystem::path path(file);
  std::filesystem::path staging = path;
  staging += ".new";
  {
    // The block closes the stream before the rename; a write error seen here leaves the previous
    // report in place.
    std::ofstream out(staging, std::ios::trunc);
    out << "output=" << (chosen ? output_path() : std::string()) << '\n'
        << "installed=" << install_state.files_installed << '\n'
        << "failed=" << install_state.files_failed << '\n'
        << "config=" << (chosen && config_in_output() ? "yes" : "no") << '\n';
    if (!out) return;
  }
  // With an error code the rename does not throw, and a failure is ignored.
  std::error_code ec;
  std::filesystem::rename(staging, path, ec);
}
