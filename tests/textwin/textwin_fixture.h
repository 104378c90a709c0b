// What the window library's tests share: a headless session with the library's state reset,
// the host routines' record, and small helpers to fill and read the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testing/headless_face.h"
#include "textwin/textwin.h"

// What the test host routines were asked to do.
struct HostRecord {
  struct Message {
    int line;
    std::string text;
    int delay;
    char cls;
  };
  std::vector<Message> messages;
  std::vector<std::pair<int, int>> cursor_places;  // column, row
};

extern HostRecord host_record;
// The program's work text that the fixture gives the library.
extern char message_text[MESSAGE_TEXT_SIZE];

class TextwinTest : public ::testing::Test {
 protected:
  TextwinTest();
  ~TextwinTest() override;

  // Every cell a different character and attribute, so that any cell moved or changed shows.
  void fill_pattern();
  // Every cell the same character and attribute.
  void fill(uint8_t ch, uint8_t attr);
  // The screen's bytes, character and attribute of each cell.
  std::vector<uint8_t> cells() const;

  plat::headless::Session session;
};

// Pattern character and attribute of a cell, as fill_pattern writes them.
uint8_t pattern_ch(int row, int col);
uint8_t pattern_attr(int row, int col);
