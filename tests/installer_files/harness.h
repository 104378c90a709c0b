// The installer on the headless platform: a fresh installation state, the installer's windows,
// a scripted keyboard, drives over temporary folders, and small helpers to answer its questions
// and to look at the screen where it waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/driver/start_screen.h"
#include "installer/shared/install_state.h"
#include "platform/headless.h"
#include "textwin/textwin.h"

namespace fs = std::filesystem;

inline constexpr uint16_t KEY_BACKSPACE = 0x0E08;
inline constexpr uint16_t KEY_HOME = 0x4700;
inline constexpr uint16_t KEY_INS = 0x5200;
inline constexpr uint16_t KEY_DEL = 0x5300;
inline constexpr uint16_t KEY_UP = 0x4800;
inline constexpr uint16_t KEY_X = 0x2D78;
inline constexpr uint16_t KEY_CTRL_C = 0x2E03;
inline constexpr uint16_t KEY_F4_CTRL = 0x6100;

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    release_windows();
    reset_install_state();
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

inline std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void put_file(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}
