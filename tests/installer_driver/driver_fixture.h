// A fresh installer run on the headless face: the installation state, the configuration values
// and the document count as at program start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "installer/config/config_values.h"
#include "installer/driver/documents.h"
#include "installer/driver/start_screen.h"
#include "installer/shared/install_state.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "textwin/textwin.h"

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() {
    reset_install_state();
    reset_config_values();
    reset_missing_document_count();
    insert_mode = 0;
    use_enhanced_keyboard = 0;
    plat::set_pace_percent(100);
    plat::set_video_mode(plat::VIDEO_MODE_COLOUR);
    release_windows();
  }
  ~DriverTest() override { release_windows(); }

  // Every slot undefined again, its save buffer given back.
  static void release_windows() {
    for (int id = 0; id < WINDOW_SLOTS; ++id) release_save_buffer(id);
    std::memset(window_table, 0, sizeof window_table);
  }

  // The windows as start_screen leaves them for a display setting, without the question.
  void define_windows_for(int colour_display) {
    install_state.colour_display = static_cast<int16_t>(colour_display);
    screen_memory = detect_screen_memory();
    define_windows();
  }

  // The screen's text of a row from a column, as code page 437 bytes.
  std::string at(int row, int col, int count) const { return s.text_at(row, col, count); }

  bool screen_shows(const std::string& text) const {
    return s.screen_text().find(text) != std::string::npos;
  }

  plat::headless::Session s;
};
