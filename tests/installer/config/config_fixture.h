// A fresh installation run on a headless machine: drive C: over a temporary folder with the
// output directory C:\QUREL\ made current, QUREL.EXE in it, the windows defined and the
// configuration values at their compiled-in defaults.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/config/config_values.h"
#include "installer/state/install_state.h"
#include "installer/state/window_set.h"
#include "installer/status/status_messages.h"
#include "platform/dos/dos_drives.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "textwin/textwin.h"

class ConfigRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = session_.drive('C');
    out_ = root_ / "QUREL";
    std::filesystem::create_directory(out_);
    reset_install_state();
    set_program_hooks(installer_hooks());
    reset_config_values();
    std::strcpy(install_state.output_drive, "C:");
    std::strcpy(install_state.output_dir, "\\QUREL\\");
    install_state.output_kind = KIND_HARD;
    install_state.colour_display = 1;
    ASSERT_TRUE(plat::dos::enter_host_directory(out_));
    screen_memory = detect_screen_memory();
    define_windows();
    put_file("QUREL.EXE", "MZ");
  }

  // The window library keeps its table for the whole process: every test gives its buffers back.
  void TearDown() override { release_windows(); }

  void release_windows() {
    for (int id = 0; id < WINDOW_SLOTS; ++id) release_save_buffer(id);
  }

  void use_monochrome() {
    install_state.colour_display = 0;
    release_windows();
    define_windows();
  }

  void put_file(const std::string& name, const std::string& bytes) {
    testing_files::put_text(out_ / name, bytes);
  }
  std::string config_bytes() const { return testing_files::file_text(out_ / "QUREL.CFG"); }

  // The lines of the written file, without their CR LF.
  std::vector<std::string> config_lines() const {
    std::vector<std::string> lines;
    const std::string bytes = config_bytes();
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back(bytes.substr(at));
        break;
      }
      lines.push_back(bytes.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // Whether any screen row shows the text.
  bool screen_shows(const std::string& text) const {
    return session_.screen_text().find(text) != std::string::npos;
  }

  plat::headless::Session session_;
  std::filesystem::path root_;
  std::filesystem::path out_;
};
