/*
 * Gives the window library a known state for each test and stands in for the program around it.
 * The constructor installs three hooks: one records a message and shows it in window 1, one exits,
 * one records and moves the cursor. Tests read host_record and message_text afterwards.
 */
#include "textwin_fixture.h"

#include <cstring>

#include "platform/exit.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"

HostRecord host_record;

char message_text[MESSAGE_TEXT_SIZE];

namespace {

// The program's routines the library calls, as the installer would supply them.
int show_message(int line, const char* text, int delay, char cls) {
  // The record keeps its own copy of the text, so a buffer reused later does not change it.
  host_record.messages.push_back({line, text, delay, cls});
  show_window(1);
  window_center(1, line, text);
  return 0;
}

void leave_program(int code) {
  plat::exit_program(code);
}

// The hook takes the column first, set_cursor_position the row.
void place_cursor(int col, int row) {
  host_record.cursor_places.emplace_back(col, row);
  plat::set_cursor_position(row, col);
}

}  // namespace

TextwinTest::TextwinTest() {
  plat::set_pace_percent(100);
  plat::set_video_mode(plat::VIDEO_MODE_COLOUR);
  screen_memory = detect_screen_memory();
  // The record is global and would otherwise carry over from the test before.
  host_record = HostRecord{};
  std::memset(message_text, 0, sizeof message_text);
  set_program_hooks(ProgramHooks{show_message, leave_program, place_cursor, message_text});
  use_enhanced_keyboard = 1;
  insert_mode = 0;
  current_column = 0;
  search_prefix[0] = '\0';
  idle_routine = nullptr;
}

TextwinTest::~TextwinTest() {
  for (int id = 0; id < WINDOW_SLOTS; ++id) release_save_buffer(id);
  std::memset(window_table, 0, sizeof window_table);
}

uint8_t pattern_ch(int row, int col) {
  // Gives 33 to 122, so never a blank; the cycle of 90 exceeds the 80 columns, so no character
  // repeats within a row.
  return static_cast<uint8_t>('!' + (row * 7 + col) % 90);
}
uint8_t pattern_attr(int row, int col) {
  return static_cast<uint8_t>(0x10 + (row * 3 + col) % 0x60);
}

void TextwinTest::fill_pattern() {
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      screen_putc(row, col, pattern_ch(row, col), pattern_attr(row, col));
}

void TextwinTest::fill(uint8_t ch, uint8_t attr) {
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) screen_putc(row, col, ch, attr);
}

std::vector<uint8_t> TextwinTest::cells() const {
  return std::vector<uint8_t>(screen_memory, screen_memory + plat::SCREEN_BYTES);
}
