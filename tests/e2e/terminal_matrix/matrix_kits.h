// The kits the terminal matrix runs INSTALL.EXE in, made once for the whole test program, and
// the environment of one run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace qurel_test {

// A fresh name for a folder of the test's own.
std::string temp_name();

// A minimal kit (the documents and a viewer that returns at once), a bare one (no documents),
// the sample kit and the sample kit without its QUREL.ICO; each holds INSTALL.EXE, the
// screen-dumping INSTDUMP.EXE and INSTHELD.EXE, whose disk turns slow at a chosen screen.
class Kits {
 public:
  static Kits& get();
  std::filesystem::path kit(bool documents, bool sample, bool file_missing = false) const;
  const std::filesystem::path& root() const { return root_.path(); }
  // A minimal kit of its own whose viewer is the shell script viewer.
  std::filesystem::path kit_with_viewer(const std::string& name, const std::string& viewer) const;
  Kits(const Kits&) = delete;
  Kits& operator=(const Kits&) = delete;

 private:
  Kits();
  plat::testing::TempFolder root_{"qurel-matrix"};
};

// The variables of a run on drive A: kit and C: c_drive without pauses: nothing of the test's
// own environment but the sanitizers'.
std::vector<std::string> base_env(const std::filesystem::path& kit,
                                  const std::filesystem::path& c_drive, const std::string& term,
                                  const std::string& locale);

}  // namespace qurel_test
