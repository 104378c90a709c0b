/*
 * Drives edit_line and prompt_line with keys queued in a headless session, then checks the result,
 * the text, the screen cells, the cursor and the sounds. Keys are queued before the call, and a
 * call that runs out of them throws KeysExhausted, which lets a test look at the field in the
 * middle of an edit. The first group calls the editor directly; the second goes through
 * prompt_line, which shows its question through the fixture's hooks and leaves the answer in
 * message_text.
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/screen.h"
#include "textwin_fixture.h"

namespace {

constexpr int ROW = 21, COL = 5;

using LineEditor = TextwinTest;

// One edit from start to end. Each key list closes with the key that ends the edit, so the whole
// list must have been read when edit_line returns.
struct EditCase {
  const char* what;
  const char* initial;
  int width;
  int16_t insert;
  std::vector<uint16_t> keys;  // characters stand for themselves
  // 0 for either Enter, -1 for Esc, another negative number for a key that leaves the field; a
  // grey key gives the same number as its twin.
  int result;
  // Changed by every ending but Esc: Tab after 'd' returns -9 and still stores "abcd".
  const char* text;  // the caller's text afterwards
};

// Editing starts behind the last character, or on the last cell if the text fills the field. With
// width 5, inserting X and Y at the start of "abcd" gives "Xabcd", then "XYabc", the d pushed out.
// Typing e, f, g at its end fills the fifth cell and then replaces it twice, leaving "abcdg".
const std::vector<EditCase> EDIT_CASES = {
    {"enter keeps the text", "abc", 10, 0, {KEY_ENTER}, 0, "abc"},
    {"keypad enter", "abc", 10, 0, {'d', KEY_PAD_ENTER}, 0, "abcd"},
    {"typing appends in overwrite mode", "abc", 10, 0, {'d', 'e', KEY_ENTER}, 0, "abcde"},
    {"typing appends in insert mode", "abc", 10, 1, {'d', 'e', KEY_ENTER}, 0, "abcde"},
    {"escape leaves the text alone",
     "abc",
     10,
     0,
     {'X', KEY_BACKSPACE, KEY_BACKSPACE, KEY_ESC},
     -1,
     "abc"},
    {"tab", "abc", 10, 0, {'d', KEY_TAB}, -9, "abcd"},
    {"f10", "abc", 10, 0, {'d', KEY_F10}, -68, "abcd"},
    {"up", "abc", 10, 0, {'d', KEY_UP}, -72, "abcd"},
    {"grey up", "abc", 10, 0, {'d', KEY_GREY_UP}, -72, "abcd"},
    {"pgup", "abc", 10, 0, {'d', KEY_PGUP}, -73, "abcd"},
    {"down", "abc", 10, 0, {'d', KEY_GREY_DOWN}, -80, "abcd"},
    {"pgdn", "abc", 10, 0, {'d', KEY_PGDN}, -81, "abcd"},
    {"home then overwrite", "abc", 10, 0, {KEY_HOME, 'X', KEY_ENTER}, 0, "Xbc"},
    {"home then insert", "abc", 10, 1, {KEY_HOME, 'X', KEY_ENTER}, 0, "Xabc"},
    {"end", "abc", 10, 0, {KEY_HOME, KEY_GREY_END, 'd', KEY_ENTER}, 0, "abcd"},
    {"left", "abc", 10, 0, {KEY_LEFT, KEY_LEFT, 'X', KEY_ENTER}, 0, "aXc"},
    {"left stops at 0", "ab", 10, 0, {KEY_LEFT, KEY_LEFT, KEY_LEFT, 'X', KEY_ENTER}, 0, "Xb"},
    {"right stops at the end",
     "abc",
     10,
     0,
     {KEY_LEFT, KEY_GREY_RIGHT, KEY_GREY_RIGHT, 'd', KEY_ENTER},
     0,
     "abcd"},
    {"backspace", "abc", 10, 0, {KEY_BACKSPACE, KEY_ENTER}, 0, "ab"},
    {"backspace closes the gap", "abc", 10, 0, {KEY_LEFT, KEY_BACKSPACE, KEY_ENTER}, 0, "ac"},
    {"backspace at 0", "abc", 10, 0, {KEY_HOME, KEY_BACKSPACE, KEY_ENTER}, 0, "abc"},
    {"del", "abc", 10, 0, {KEY_HOME, KEY_DEL, KEY_ENTER}, 0, "bc"},
    {"grey del", "abc", 10, 0, {KEY_LEFT, KEY_GREY_DEL, KEY_ENTER}, 0, "ab"},
    {"del at the end", "abc", 10, 0, {KEY_DEL, KEY_ENTER}, 0, "abc"},
    {"ctrl-del empties the field", "abc", 10, 0, {KEY_CTRL_DEL, 'z', KEY_ENTER}, 0, "z"},
    {"grey ctrl-del", "abc", 10, 1, {KEY_LEFT, KEY_GREY_CTRL_DEL, 'z', KEY_ENTER}, 0, "z"},
    {"ins switches to insert", "abc", 10, 0, {KEY_INS, KEY_HOME, 'X', KEY_ENTER}, 0, "Xabc"},
    {"grey ins switches back", "abc", 10, 1, {KEY_GREY_INS, KEY_HOME, 'X', KEY_ENTER}, 0, "Xbc"},
    {"insert pushes the last character out",
     "abcd",
     5,
     1,
     {KEY_HOME, 'X', 'Y', KEY_ENTER},
     0,
     "XYabc"},
    {"overwrite stays on the last cell", "abcd", 5, 0, {'e', 'f', 'g', KEY_ENTER}, 0, "abcdg"},
    {"insert stays on the last cell", "abcd", 5, 1, {'e', 'f', 'g', KEY_ENTER}, 0, "abcdg"},
    {"control characters are typed", "abc", 10, 0, {KEY_CTRL_A, KEY_ENTER}, 0, "abc\x01"},
    {"case is kept", "", 10, 0, {'a', 'B', KEY_ENTER}, 0, "aB"},
    {"keys without a meaning change nothing",
     "abc",
     10,
     0,
     {KEY_F1, KEY_ALT_X, KEY_ENTER},
     0,
     "abc"},
    {"a text as wide as the field", "abcde", 5, 0, {'X', KEY_ENTER}, 0, "abcdX"},
    {"a one-cell field", "", 1, 0, {'a', 'b', KEY_ENTER}, 0, "b"},
};

TEST_F(LineEditor, ResultsAndTexts) {
  for (const EditCase& c : EDIT_CASES) {
    SCOPED_TRACE(c.what);
    // Set for each case, because Ins changes this global and the change would carry over into the
    // next case.
    insert_mode = c.insert;
    for (uint16_t k : c.keys) session.key(k);
    char text[90] = {};
    std::strcpy(text, c.initial);
    EXPECT_EQ(edit_line(text, 0x4F, c.width, ROW, COL), c.result);
    EXPECT_STREQ(text, c.text);
    // An edit that ended too early would leave keys behind, and they would run into the next case.
    EXPECT_EQ(session.keys_left(), 0u);
  }
}

TEST_F(LineEditor, TheFieldIsDrawnOnceMoreBeforeANavigationResult) {
  char text[20] = "abc";
  insert_mode = 1;
  // Hidden beforehand, so that the block shape at the end can only come from edit_line.
  plat::set_cursor_shape(plat::CursorShape::Hidden);
  session.keys({'d', KEY_TAB});
  EXPECT_EQ(edit_line(text, 0x4F, 8, ROW, COL), -9);
  EXPECT_EQ(session.text_at(ROW, COL, 8), "abcd    ");
  for (int col = COL; col < COL + 8; ++col) EXPECT_EQ(session.attr(ROW, col), 0x4F);
  // The first cell past the eight of the field keeps its blank and its attribute: padding stops at
  // the width.
  EXPECT_EQ(session.ch(ROW, COL + 8), ' ');
  EXPECT_EQ(session.attr(ROW, COL + 8), 0x07);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Block);  // the mode's cursor
}

TEST_F(LineEditor, HardwareCursorFollowsTheEditingPosition) {
  char text[20] = "abc";
  // A refused key (F1) changes nothing, but the cursor is placed after it as after any key.
  session.keys({KEY_HOME, KEY_GREY_RIGHT, KEY_F1, KEY_GREY_END, 'd'});
  // No ending key is queued, so the editor asks for a sixth key and the exception leaves the field
  // as it stood.
  EXPECT_THROW(edit_line(text, 0x4F, 5, ROW, COL), plat::headless::KeysExhausted);
  // Column before row, as the hook receives them. One place on entry and one after each of the
  // five keys: 3, 0, 1, 1 again for F1, 3, then 4 after the 'd'.
  const std::vector<std::pair<int, int>> expected = {
      {COL + 3, ROW}, {COL, ROW}, {COL + 1, ROW}, {COL + 1, ROW}, {COL + 3, ROW}, {COL + 4, ROW}};
  EXPECT_EQ(host_record.cursor_places, expected);
  EXPECT_STREQ(text, "abc");  // the caller's text is not touched while the user edits
  EXPECT_EQ(session.text_at(ROW, COL, 5), "abcd ");
}

// The mode lives in insert_mode and not in the call, so it outlasts even an edit cut short by the
// exception. The fixture starts it at 0, the first Ins makes it 1 and the grey Ins two calls later
// makes it 0 again.
TEST_F(LineEditor, InsSetsTheCursorShapeAndTheModeCarriesOver) {
  char text[20] = "";
  session.key(KEY_INS);
  EXPECT_THROW(edit_line(text, 0x4F, 5, ROW, COL), plat::headless::KeysExhausted);
  EXPECT_EQ(insert_mode, 1);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Block);
  session.key(KEY_ENTER);
  EXPECT_EQ(edit_line(text, 0x4F, 5, ROW, COL), 0);
  // restore_cursor shows the insert shape after the field.
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Block);
  session.key(KEY_GREY_INS);
  EXPECT_THROW(edit_line(text, 0x4F, 5, ROW, COL), plat::headless::KeysExhausted);
  EXPECT_EQ(insert_mode, 0);
  EXPECT_EQ(plat::cursor_shape(), plat::CursorShape::Underline);
}

TEST_F(LineEditor, KeysWithoutAMeaningSoundTheShortBeep) {
  char text[20] = "abc";
  session.keys({KEY_F1, KEY_ALT_X, KEY_ENTER});
  EXPECT_EQ(edit_line(text, 0x4F, 5, ROW, COL), 0);
  // One pattern each for F1 and Alt-X, none for Enter.
  EXPECT_EQ(session.sound_patterns(), 2);
  ASSERT_FALSE(session.sounds().empty());
  EXPECT_EQ(session.sounds().front().hz, 500);
  EXPECT_EQ(session.now_ms(), 600u);
}

// The status window as the installer defines it: rows 19-23, the whole width.
class Prompt : public TextwinTest {
 protected:
  // Slot 1 is the window that the fixture's show_message opens, so it must be defined before
  // prompt_line is called.
  Prompt() { define_window(1, "", 19, 0, 23, 79, FRAME_SINGLE, 0x2F, 0x2E, 0x4F, 0x27); }
  static constexpr const char* QUESTION = "Where can I find the Input files? (Drive and directory)";
};

TEST_F(Prompt, QuestionMarkerAndField) {
  session.type("KIT");
  // The exception also keeps the window open, so its cells can still be read.
  EXPECT_THROW(prompt_line(QUESTION, "A:\\"), plat::headless::KeysExhausted);
  ASSERT_EQ(host_record.messages.size(), 1u);
  EXPECT_EQ(host_record.messages[0].line, 0);
  EXPECT_EQ(host_record.messages[0].text, QUESTION);
  EXPECT_EQ(host_record.messages[0].delay, 0);
  EXPECT_EQ(host_record.messages[0].cls, 'D');
  EXPECT_EQ(session.text_at(21, 3, 2), "> ");  // interior columns 2 and 3
  EXPECT_EQ(session.text_at(21, 5, 6), "A:\\KIT");
  // Columns 5 to 69 are 65 cells, the longest answer; column 70 is back in the window's own
  // attribute.
  for (int col = 5; col <= 69; ++col) EXPECT_EQ(session.attr(21, col), 0x4F) << col;
  EXPECT_EQ(session.attr(21, 70), 0x2F);
}

TEST_F(Prompt, AnswerIsLeftInTheWorkText) {
  // Compared after the prompt to show that closing the window puts back the cells it covered.
  const auto before = cells();
  session.type("KIT");
  session.key(KEY_ENTER);
  EXPECT_EQ(prompt_line(QUESTION, "A:\\"), 0);
  EXPECT_STREQ(message_text, "A:\\KIT");
  EXPECT_EQ(window_table[1].shown, 0);
  EXPECT_EQ(cells(), before);
}

// The negative results of edit_line do not reach the caller: apart from Esc, prompt_line answers 0
// and keeps the text.
TEST_F(Prompt, EveryOtherEndingAcceptsTheAnswer) {
  for (uint16_t key : {KEY_TAB, KEY_F10, KEY_UP, KEY_PGUP, KEY_GREY_DOWN, KEY_PGDN}) {
    SCOPED_TRACE(key);
    session.keys({'X', key});
    EXPECT_EQ(prompt_line(QUESTION, "C:"), 0);
    EXPECT_STREQ(message_text, "C:X");
  }
}

// Default and destination are the same buffer here, so prompt_line must not clear message_text
// before it has read the default.
TEST_F(Prompt, TheWorkTextItselfMayBeTheDefault) {
  std::strcpy(message_text, "C:\\QUREL\\");
  session.key(KEY_ENTER);
  EXPECT_EQ(prompt_line(QUESTION, message_text), 0);
  EXPECT_STREQ(message_text, "C:\\QUREL\\");
}

TEST_F(Prompt, AnswerIsAtMostSixtyFiveCharacters) {
  // The first 65 fill the field and the other five each replace its last cell.
  session.type(std::string(70, 'x'));
  session.key(KEY_ENTER);
  EXPECT_EQ(prompt_line(QUESTION, ""), 0);
  EXPECT_EQ(std::string(message_text), std::string(65, 'x'));
}

TEST_F(Prompt, EscapeEndsTheProgramWithCodeOne) {
  session.keys({'X', KEY_ESC});
  // Esc does not return to the caller: prompt_line leaves through the leave_program hook, and run
  // hands back the exit code.
  const auto code = session.run([] { prompt_line(QUESTION, "A:\\"); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_EQ(window_table[1].shown, 0);
}

}  // namespace
