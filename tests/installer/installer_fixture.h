// The installer on the headless platform: a fresh installation state, the installer's windows,
// a scripted keyboard, drives over temporary folders, and small helpers to answer its questions
// and to look at the screen where it waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/state/install_state.h"
#include "installer/state/window_set.h"
#include "installer/status/status_messages.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "textwin/textwin.h"

namespace fs = std::filesystem;

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    release_windows();
    reset_install_state();
    set_program_hooks(installer_hooks());
    install_state.colour_display = 1;
    insert_mode = 0;
    screen_memory = detect_screen_memory();
    define_windows();
  }

  void TearDown() override { release_windows(); }

  // Every window undefined again, its save buffer given back.
  static void release_windows() {
    for (int id = 0; id < WINDOW_SLOTS; ++id) release_save_buffer(id);
    std::memset(window_table, 0, sizeof window_table);
  }

  // A whole new answer for the line editor: the default rubbed out (the installer reads the
  // standard keyboard, which has no Ctrl-Del), the text typed, Enter.
  void answer(const std::string& text) {
    for (int i = 0; i < 66; ++i) s.key(KEY_BACKSPACE);
    s.type(text);
    s.key(KEY_ENTER);
  }

  // Runs body until it asks for a key the script does not have, and gives the screen then.
  std::string screen_at_key_wait(const std::function<void()>& body) {
    try {
      s.run(body);
    } catch (const plat::headless::KeysExhausted&) {
      return s.screen_text();
    }
    ADD_FAILURE() << "the program did not wait for a key";
    return {};
  }

  plat::headless::Session s;
};

using testing_files::file_bytes;
using testing_files::put_file;

inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// The installer's screen at program start, for the parts that draw on it: a fresh state, the
// programs' pace and the colour adapter, no window defined until a test asks for the set.
class InstallerScreenTest : public ::testing::Test {
 protected:
  InstallerScreenTest() {
    reset_install_state();
    set_program_hooks(installer_hooks());
    insert_mode = 0;
    use_enhanced_keyboard = 0;
    plat::set_pace_percent(100);
    plat::set_video_mode(plat::VIDEO_MODE_COLOUR);
    release_windows();
  }
  ~InstallerScreenTest() override { release_windows(); }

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
