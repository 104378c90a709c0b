/*
 * Builds folders that each serve as drive A for a run of INSTALL.EXE, and the variables that point
 * the program at one. The first call of Kits::get() makes the shared folders under one temporary
 * root; after that kit() only picks a path, while kit_with_viewer() adds further folders beside
 * them. base_env() then turns such a path and a C: folder into the child's environment.
 */
#include "matrix_kits.h"

#include <cstdlib>
#include <random>

#include "testing/file_helpers.h"
#include "testing/shell_command.h"

namespace qurel_test {

namespace fs = std::filesystem;
using plat::testing::shell_quoted;
using testing_files::put_text;

namespace {

void add_programs(const fs::path& k, const std::string& viewer = "#!/bin/sh\nexit 0\n") {
  put_text(k / "LIST.COM", viewer);
  // Adds to the mode the file already has; without the execute bit the script could not be started
  // as a program.
  fs::permissions(k / "LIST.COM", fs::perms::owner_all, fs::perm_options::add);
  fs::copy_file(INSTALL_EXE, k / "INSTALL.EXE", fs::copy_options::overwrite_existing);
  fs::copy_file(INSTALL_DUMP, k / "INSTDUMP.EXE", fs::copy_options::overwrite_existing);
  fs::copy_file(INSTALL_HELD, k / "INSTHELD.EXE", fs::copy_options::overwrite_existing);
}

}  // namespace

std::string temp_name() {
  std::random_device rd;
  return "qurel-matrix-" + std::to_string(rd()) + std::to_string(rd());
}

Kits& Kits::get() {
  static Kits kits;
  return kits;
}

// With sample set, documents has no effect; without it, file_missing has none: kit(true, false,
// true) is still minimal.
fs::path Kits::kit(bool documents, bool sample, bool file_missing) const {
  if (sample) return root_ / (file_missing ? "incomplete" : "sample");
  return documents ? root_ / "minimal" : root_ / "bare";
}

// A name used twice reuses the folder, and its programs are overwritten.
fs::path Kits::kit_with_viewer(const std::string& name, const std::string& viewer) const {
  fs::path k = root_ / name;
  fs::create_directories(k);
  add_programs(k, viewer);
  put_text(k / "READ.ME", "About this kit.\r\n");
  put_text(k / "INSTALL.DOC", "How to install.\r\n");
  return k;
}

Kits::Kits() {
  for (const char* name : {"minimal", "bare"}) {
    fs::path k = root_ / name;
    fs::create_directories(k);
    add_programs(k);
  }
  put_text(root_ / "minimal" / "READ.ME", "About this kit.\r\n");
  put_text(root_ / "minimal" / "INSTALL.DOC", "How to install.\r\n");
  // Needs minimal's LIST.COM, so it must come after the loop above. The paths are quoted because a
  // shell splits the command.
  const std::string build = std::string(KITBUILDER) + " --single --stored --list " +
                            shell_quoted((root_ / "minimal" / "LIST.COM").string()) + " " +
                            shell_quoted((root_ / "sample").string()) + " >/dev/null";
  if (std::system(build.c_str()) == 0) {
    add_programs(root_ / "sample");
    std::error_code ec;
    // Copied after add_programs, so incomplete has the programs too; passing ec keeps a failed
    // copy from throwing.
    fs::copy(root_ / "sample", root_ / "incomplete", fs::copy_options::recursive, ec);
    fs::remove(root_ / "incomplete" / "QUREL.ICO", ec);
  }
}

std::vector<std::string> base_env(const fs::path& kit, const fs::path& c_drive,
                                  const std::string& term, const std::string& locale) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "TERM=" + term,
                                  "LC_ALL=" + locale,
                                  "QUREL_PACE=0",
                                  "QUREL_DRIVE_A=" + kit.string(),
                                  "QUREL_DRIVE_A_TYPE=1440",
                                  "QUREL_DRIVE_C=" + c_drive.string()};
  // Passed on only when set, so an unset one does not reach the child as an empty value.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  return env;
}

}  // namespace qurel_test
