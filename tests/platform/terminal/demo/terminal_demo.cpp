// A small full-screen program of the platform for the end-to-end test of the terminal face: it
// draws a few frames and attributes, then writes the key word of every key it reads onto its
// screen. With a file argument it writes its cell memory there before each key read (rows of
// UTF-8 text, then rows of attribute bytes in hex), so the test can compare the terminal with
// it. c runs a child program that writes the terminal's line settings to that file with
// ".child" added, and its process id to the file with ".pid" added. q ends it with code 0,
// Alt-X with exit code 3.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/exit.h"
#include "platform/pc/cp437.h"
#include "platform/pc/face.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/terminal/terminal.h"

namespace {

void put_text(int row, int col, std::string_view text, uint8_t attr) {
  uint8_t* cells = plat::video_memory(
      plat::video_mode() == plat::VIDEO_MODE_MONO ? plat::SEGMENT_MONO : plat::SEGMENT_COLOUR);
  for (unsigned char ch : text) {
    if (col >= plat::SCREEN_COLS) break;
    cells[2 * (row * plat::SCREEN_COLS + col)] = ch;
    cells[2 * (row * plat::SCREEN_COLS + col) + 1] = attr;
    ++col;
  }
}

void frame(int top, int left, int bottom, int right, uint8_t attr) {
  for (int r = top; r <= bottom; ++r) {
    std::string line(right - left + 1, ' ');
    if (r == top || r == bottom) {
      line.assign(right - left + 1, '\xCD');
      line.front() = r == top ? '\xC9' : '\xC8';
      line.back() = r == top ? '\xBB' : '\xBC';
    } else {
      line.front() = line.back() = '\xBA';
    }
    put_text(r, left, line, attr);
  }
}

void dump(const char* path) {
  std::ofstream out(path, std::ios::trunc);
  const uint8_t* cells = plat::screen_cells();
  for (int r = 0; r < plat::SCREEN_ROWS; ++r) {
    std::string text;
    for (int c = 0; c < plat::SCREEN_COLS; ++c)
      text += char(cells[2 * (r * plat::SCREEN_COLS + c)]);
    out << plat::cp437_to_utf8(text) << '\n';
  }
  for (int r = 0; r < plat::SCREEN_ROWS; ++r) {
    for (int c = 0; c < plat::SCREEN_COLS; ++c) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", cells[2 * (r * plat::SCREEN_COLS + c) + 1]);
      out << hex;
    }
    out << '\n';
  }
}

int demo(const std::vector<std::string>& args) {
  const char* dump_path = args.size() > 1 ? args[1].c_str() : nullptr;
  if (dump_path) {
    std::error_code ec;
    std::ofstream(std::string(dump_path) + ".pid")
        << std::filesystem::read_symlink("/proc/self", ec).string() << '\n';
  }
  plat::reset_screen();
  put_text(0, 0, std::string(80, ' '), 0x1F);
  put_text(0, 30, " Terminal demo ", 0x1F);
  frame(2, 2, 8, 40, 0x2F);
  put_text(4, 4, "Shades \xB0\xB1\xB2\xDB  arrows \x18\x19\x1A\x1B", 0x2E);
  put_text(6, 4, "Caf\x82 \x9C 3\xFD", 0x2F);
  put_text(10, 0, "light red on red", 0x4C);
  put_text(10, 20, "reverse", 0x70);
  put_text(10, 30, "bright on black", 0x0F);
  put_text(10, 50, "blue", 0x01);
  put_text(12, 0, "READY", 0x07);
  plat::set_cursor_position(12, 6);
  plat::set_cursor_shape(plat::CursorShape::Underline);
  for (int n = 0;; ++n) {
    if (dump_path) dump(dump_path);
    uint16_t key = plat::bios_key_read(true);
    char line[32];
    std::snprintf(line, sizeof line, "KEY %04X", key);
    put_text(14 + n % 10, 0, line, 0x07);
    std::snprintf(line, sizeof line, "LAST %04X #%d", key, n + 1);
    put_text(13, 0, line, 0x0E);
    if (key == key_word_for_char('q')) break;
    if (key == KEY_ALT_X) plat::exit_program(3);
    if (key == key_word_for_char('u')) throw std::runtime_error("the demo failed");
    if (key == key_word_for_char('c') && dump_path) {
      std::string child_file = std::string(dump_path) + ".child";
      // The test reads what the child wrote; a child that did not start leaves no file.
      (void)plat::face().run_child("/bin/sh", {"sh", "-c", "stty -a > \"$0\"", child_file}, ".");
    }
  }
  plat::set_cursor_shape(plat::CursorShape::Underline);
  put_text(12, 0, "DONE ", 0x07);
  if (dump_path) dump(dump_path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return plat::run_program(argc, argv, plat::make_terminal_face, demo);
}
