// A fresh installer run on the headless face: the installation state, the configuration values
// and the document count as at program start, and key words for the scripted keyboard.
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

namespace keys {
inline constexpr uint16_t ESC = 0x011B;
inline constexpr uint16_t ENTER = 0x1C0D;
inline constexpr uint16_t F1 = 0x3B00;
inline constexpr uint16_t F10 = 0x4400;
inline constexpr uint16_t DEL = 0x5300;
inline constexpr uint16_t ALT_N = 0x3100;  // scan code 0x31, the code of '1'
inline constexpr uint16_t ONE = 0x0231;
inline constexpr uint16_t TWO = 0x0332;
inline constexpr uint16_t THREE = 0x0433;
inline constexpr uint16_t A = 0x1E61;
inline constexpr uint16_t F = 0x2146;
inline constexpr uint16_t N = 0x316E;
inline constexpr uint16_t X = 0x2D78;
inline constexpr uint16_t Y = 0x1579;
inline constexpr uint16_t Y_UPPER = 0x1559;
}  // namespace keys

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
