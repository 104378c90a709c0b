/*
 * Runs run_form and form_place on scripted keys and checks the result on a headless screen,
 * speaker and clock. The two fixtures define and show a window first, because a form in a hidden
 * window returns -1 at once. When the queued keys run out, the wait for a key throws
 * KeysExhausted, which leaves the form on screen in mid-work so that its cell colours can be read;
 * keys that end the form give a return value instead. The globals current_column, search_prefix
 * and form_current_row outlive a call, so the order of runs within a test matters.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/screen.h"
#include "textwin_fixture.h"

namespace {

// Positions count from 0 in the row text and the end is included: 22 to 28 is screen columns 48 to
// 54 when the interior starts at column 26. run_form is passed no column count; the tables here
// all close with the same {0, 0, ' ', 1} entry.
constexpr FormColumn SETTINGS_COLUMNS[] = {{22, 28, 'E', 0}, {0, 0, ' ', 1}};

// The caller's side of a form: its rows and the list of pointers to them.
struct Rows {
  Rows(const std::vector<std::string>& texts, const char* kind) {
    for (const std::string& t : texts) {
      auto row = std::make_unique<FormRow>();
      // Fields not set below, such as inactive, must start at 0.
      std::memset(row.get(), 0, sizeof(FormRow));
      std::snprintf(row->text, sizeof row->text, "%s", t.c_str());
      std::snprintf(row->kind, sizeof row->kind, "%s", kind);
      // The pointer has to be taken before the move, which empties row. The FormRow stays where it
      // is on the heap, so the pointer holds when store grows.
      list.push_back(row.get());
      store.push_back(std::move(row));
    }
  }
  FormRow** data() { return list.data(); }
  // An index, not a count; an empty list gives -1.
  int last() const { return static_cast<int>(list.size()) - 1; }
  std::vector<std::unique_ptr<FormRow>> store;
  std::vector<FormRow*> list;
};

// Pads or cuts the label to 22 characters and right-aligns the value in 7, 29 in all, so the value
// fills positions 22 to 28 of SETTINGS_COLUMNS. A value longer than 7 would widen the row past the
// interior.
std::string settings_row(const char* label, const char* value) {
  char text[41];
  std::snprintf(text, sizeof text, "%-22.22s%7s", label, value);
  return text;
}

// The settings form: five data rows in a window with five interior rows and 29 columns.
class SettingsForm : public TextwinTest {
 protected:
  SettingsForm()
      : rows({settings_row("COM Port", "1"), settings_row("Baud Rate", "2400"),
              settings_row("Parity", "None"), settings_row("Data bits", "8"),
              settings_row("Stop Bits", "1")},
             "D") {
    // The corners are row 6, column 25 and row 12, column 55, so the interior is rows 7 to 11 and
    // columns 26 to 54. The colours are ordinary text, frame, highlight and inactive row, in that
    // order.
    define_window(6, " Some Initial settings", 6, 25, 12, 55, FRAME_DOUBLE_SHADOW, 0x70, 0x4F, 0x0E,
                  0x76);
    show_window(6);
  }
  int run(int current = 0) {
    // The final 1 is the text position from which typed search compares.
    return run_form(6, rows.data(), 0, rows.last(), current, SETTINGS_COLUMNS, 1);
  }
  // The row whose value cells carry the highlight; -1 if none. Checks that the label is not.
  int highlighted() {
    int found = -1;
    for (int r = 0; r < 5; ++r) {
      for (int col = 26; col <= 54; ++col) {
        const bool value = col >= 48;
        if (session.attr(7 + r, col) == 0x0E) {
          EXPECT_TRUE(value) << "label highlighted on row " << r;
          found = r;
        }
      }
    }
    return found;
  }
  // The keys must not end the form, since the exception is the expected way out.
  int highlight_after(std::initializer_list<uint16_t> keys, int current = 0) {
    session.keys(keys);
    EXPECT_THROW(run(current), plat::headless::KeysExhausted);
    return highlighted();
  }
  Rows rows;
};

TEST_F(SettingsForm, AllRowsShownAndOnlyTheValueHighlighted) {
  EXPECT_EQ(highlight_after({}, 2), 2);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(session.text_at(7 + r, 26, 29), rows.list[r]->text);
  for (int col = 48; col <= 54; ++col) EXPECT_EQ(session.attr(9, col), 0x0E);
  EXPECT_EQ(session.attr(9, 47), 0x70);
  EXPECT_EQ(session.attr(9, 55), 0x4F);  // the frame keeps its colour
}

TEST_F(SettingsForm, EndingKeys) {
  struct Case {
    std::vector<uint16_t> keys;
    int current;
    int result;
    int row;  // highlighted when the form returned
  };
  // Enter, keypad Enter and F2 return the row index, Esc -1 and Alt-P -25. form_current_row still
  // tells the row when the result is negative: Down and Alt-P from row 1 give -25 and row 2.
  const std::vector<Case> cases = {
      {{KEY_GREY_DOWN, KEY_GREY_DOWN, KEY_ENTER}, 0, 2, 2},
      {{KEY_ENTER}, 2, 2, 2},
      {{KEY_PAD_ENTER}, 4, 4, 4},
      {{KEY_F2}, 1, 1, 1},
      {{KEY_ESC}, 3, -1, 3},
      {{KEY_ALT_P}, 3, -25, 3},
      {{KEY_GREY_DOWN, KEY_ALT_P}, 1, -25, 2},
      {{KEY_ENTER}, 9, 0, 0},  // a current row past the last one means row 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    for (uint16_t k : c.keys) session.key(k);
    EXPECT_EQ(run(c.current), c.result);
    EXPECT_EQ(form_current_row, c.row);
    // The form leaves its window shown on the way out, and the next case relies on that.
    EXPECT_EQ(window_table[6].shown, 1);
  }
}

TEST_F(SettingsForm, MovingPastTheEndsSoundsFourHundredHertz) {
  struct Case {
    uint16_t key;
    int current;
    int highlighted;
    bool tone;
  };
  // All five rows fit the window, so PgUp and PgDn go straight to row 0 and row 4. The tone marks
  // a key that cannot move the highlight: PgDn from 1 reaches 4 silently, PgDn from 4 stays there
  // and sounds.
  constexpr Case CASES[] = {
      {KEY_UP, 0, 0, true},    {KEY_GREY_DOWN, 4, 4, true}, {KEY_PGUP, 0, 0, true},
      {KEY_PGDN, 4, 4, true},  {KEY_UP, 3, 2, false},       {KEY_GREY_DOWN, 3, 4, false},
      {KEY_PGUP, 3, 0, false}, {KEY_PGDN, 1, 4, false},     {KEY_GREY_HOME, 3, 0, false},
      {KEY_END, 1, 4, false},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::to_string(c.key) + " from " + std::to_string(c.current));
    // Tones logged by an earlier case would fail the cases that expect silence.
    session.clear_logs();
    EXPECT_EQ(highlight_after({c.key}, c.current), c.highlighted);
    if (c.tone) {
      ASSERT_FALSE(session.sounds().empty());
      EXPECT_EQ(session.sounds().front().hz, 400);
      EXPECT_EQ(session.now_ms(), 200u + session.sounds().front().at_ms);
    } else {
      EXPECT_TRUE(session.sounds().empty());
    }
  }
}

TEST_F(SettingsForm, TypedSearchComparesFromTheOffsetInCapitals) {
  EXPECT_EQ(highlight_after({'o'}, 2), 0);  // "COM Port" from position 1 starts with O
  EXPECT_TRUE(session.sounds().empty());

  session.clear_logs();
  const uint64_t start = session.now_ms();
  EXPECT_EQ(highlight_after({'b'}, 2), 2);  // "aud Rate" is in lower case
  std::vector<int> tones;
  for (const auto& e : session.sounds())
    if (e.hz != 0) tones.push_back(e.hz);
  // A search without a match plays two tones, 400 ms together, and empties the prefix so that the
  // next character starts a new search.
  EXPECT_EQ(tones, (std::vector<int>{400, 500}));
  EXPECT_EQ(session.now_ms() - start, 400u);
  EXPECT_STREQ(search_prefix, "");
}

TEST_F(SettingsForm, SingleUsableColumnStaysPut) {
  for (uint16_t key : {KEY_LEFT, KEY_GREY_RIGHT, KEY_GREY_RIGHT, KEY_LEFT}) {
    EXPECT_EQ(highlight_after({key}, 1), 1);
    EXPECT_EQ(current_column, 0);
  }
}

// Twenty rows in a window of five interior rows; rows highlight across the whole interior.
class LongForm : public TextwinTest {
 protected:
  LongForm() {
    define_window(1, "", 5, 10, 11, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
    show_window(1);
  }
  static std::vector<std::string> names(int count) {
    std::vector<std::string> out;
    char text[16];
    for (int i = 0; i < count; ++i) {
      std::snprintf(text, sizeof text, "R%02d", i);
      out.push_back(text);
    }
    return out;
  }
  // The first row shown and the highlighted one after the keys.
  std::pair<int, int> view_after(Rows& rows, std::initializer_list<uint16_t> keys, int first,
                                 int current) {
    session.keys(keys);
    EXPECT_THROW(run_form(1, rows.data(), first, rows.last(), current, COLUMNS, 0),
                 plat::headless::KeysExhausted);
    // The top row has its R in column 11 and its number in columns 12 and 13. It must hold a text
    // from names(), because std::stoi throws on blanks.
    const int shown = std::stoi(session.text_at(6, 12, 2));
    int selected = -1;
    for (int r = 0; r < 5; ++r)
      if (session.attr(6 + r, 11) == 0x70) selected = shown + r;
    return {shown, selected};
  }
  static constexpr FormColumn COLUMNS[] = {{0, 3, 'E', 0}, {0, 0, ' ', 1}};
};

TEST_F(LongForm, PageDownSequenceEndsWithATone) {
  using View = std::pair<int, int>;
  Rows rows(names(20), "X");
  // Each run starts again from row 2 with row 0 on top. PgDn moves view and highlight by five
  // until the top is 15, as a further page would begin past row 19. The fourth press then moves
  // the highlight alone to 19, and the fifth has nowhere to go.
  EXPECT_EQ(view_after(rows, {KEY_PGDN}, 0, 2), View(5, 7));
  EXPECT_EQ(view_after(rows, {KEY_PGDN, KEY_PGDN}, 0, 2), View(10, 12));
  EXPECT_EQ(view_after(rows, {KEY_PGDN, KEY_PGDN, KEY_PGDN}, 0, 2), View(15, 17));
  EXPECT_EQ(view_after(rows, {KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN}, 0, 2), View(15, 19));
  EXPECT_TRUE(session.sounds().empty());
  EXPECT_EQ(view_after(rows, {KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN}, 0, 2),
            View(15, 19));
  ASSERT_FALSE(session.sounds().empty());
  EXPECT_EQ(session.sounds().front().hz, 400);
}

TEST_F(LongForm, PageDownNearTheEndLeavesBlankRows) {
  using View = std::pair<int, int>;
  Rows rows(names(18), "X");
  // The view moves on by a full page although rows 15 to 17 are all that is left; it is not pulled
  // back to 13 to fill the window. The two lines below must be blanked of their old rows.
  EXPECT_EQ(view_after(rows, {KEY_PGDN}, 10, 12), View(15, 17));
  EXPECT_EQ(session.text_at(9, 11, 29), std::string(29, ' '));
  EXPECT_EQ(session.text_at(10, 11, 29), std::string(29, ' '));
}

TEST_F(LongForm, PageDownKeepsAViewPastTheLastPage) {
  using View = std::pair<int, int>;
  Rows rows(names(20), "X");
  // The next page would start at 22, past row 19, so the top stays at 17 and the highlight takes
  // the last row.
  EXPECT_EQ(view_after(rows, {KEY_PGDN}, 17, 18), View(17, 19));
  EXPECT_EQ(session.text_at(9, 11, 29), std::string(29, ' '));
  EXPECT_EQ(session.text_at(10, 11, 29), std::string(29, ' '));
}

TEST_F(LongForm, OtherMovements) {
  using View = std::pair<int, int>;
  Rows rows(names(20), "X");
  EXPECT_EQ(view_after(rows, {KEY_END}, 0, 2), View(15, 19));
  EXPECT_EQ(view_after(rows, {KEY_END, KEY_PGUP}, 0, 2), View(10, 14));
  EXPECT_EQ(view_after(rows, {KEY_END, KEY_GREY_HOME}, 0, 2), View(0, 0));
  // The new top, 17, puts current row 19 on the middle one of the five lines.
  EXPECT_EQ(view_after(rows, {}, 30, 19), View(17, 19));  // a first row past the list
  // Arrows scroll by one row when the highlight would leave the view: rows 3 and 4 fit, row 5
  // brings the top to 1.
  EXPECT_EQ(view_after(rows, {KEY_GREY_DOWN, KEY_GREY_DOWN, KEY_GREY_DOWN}, 0, 2), View(1, 5));
  EXPECT_EQ(view_after(rows, {KEY_END, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP}, 0, 2),
            View(14, 14));
  // A row found by typing outside the view goes to the top ("R1" finds row 10); inactive rows
  // take part and are drawn in their own colour.
  rows.list[12]->inactive = 1;
  rows.list[13]->inactive = 1;
  // "R1" makes the view 10 to 14, so "R13" is found inside it and the top stays.
  EXPECT_EQ(view_after(rows, {'r', '1', '3'}, 0, 2), View(10, 13));
  EXPECT_EQ(session.attr(8, 11), 0x17);
}

TEST_F(LongForm, PrefixOfTwelveStartsAgain) {
  // Row 0 goes on with M after twelve letters, so a prefix that kept growing to ABCDEFGHIJKLM
  // would match it and hold the highlight there.
  Rows rows({"ABCDEFGHIJKLMN", "ABCDEFGHIJKLX", "M"}, "X");
  session.type("abcdefghijkl");
  session.type("m");
  EXPECT_THROW(run_form(1, rows.data(), 0, rows.last(), 1, COLUMNS, 0),
               plat::headless::KeysExhausted);
  // Twelve characters found row 0 and emptied the prefix; "M" then finds row 2.
  EXPECT_EQ(session.attr(8, 11), 0x70);
  EXPECT_STREQ(search_prefix, "M");
  EXPECT_TRUE(session.sounds().empty());
}

TEST_F(LongForm, KeyWithoutACharacterFindsOnlyARowEndingThere) {
  Rows rows({"AB", "A", "C"}, "X");
  // 'a' finds row 0. F1 then counts as the end of the text, which fails on the B of "AB" and
  // matches "A" on screen row 7.
  session.keys({'a', KEY_F1});
  EXPECT_THROW(run_form(1, rows.data(), 0, rows.last(), 2, COLUMNS, 0),
               plat::headless::KeysExhausted);
  EXPECT_EQ(session.attr(7, 11), 0x70);  // "A" ends where the prefix ends
  EXPECT_TRUE(session.sounds().empty());
}

TEST_F(LongForm, ColumnsAreSteppedOverWhenSkipped) {
  constexpr FormColumn columns[] = {
      {0, 3, 'E', 0}, {5, 8, 'E', 1}, {10, 13, 'X', 0}, {15, 18, 'E', 1}, {0, 0, ' ', 1}};
  Rows rows({"aaaa bbbb cccc dddd", "eeee ffff gggg hhhh"}, "D");
  struct Case {
    std::vector<uint16_t> keys;
    int column;
  };
  const std::vector<Case> cases = {
      {{KEY_GREY_RIGHT}, 2},
      {{KEY_GREY_RIGHT, KEY_GREY_RIGHT}, 2},
      {{KEY_GREY_RIGHT, KEY_LEFT}, 0},
      {{KEY_LEFT}, 0},
      {{KEY_GREY_RIGHT, KEY_LEFT, KEY_LEFT}, 0},
  };
  for (const Case& c : cases) {
    // Each case has to start from column 0, because the column reached by the previous run carries
    // over.
    current_column = 0;
    for (uint16_t k : c.keys) session.key(k);
    EXPECT_THROW(run_form(1, rows.data(), 0, rows.last(), 0, columns, 0),
                 plat::headless::KeysExhausted);
    EXPECT_EQ(current_column, c.column);
    // The highlight covers the current column alone: column 2 has positions 10 to 13, which are
    // screen columns 21 to 24.
    const int from = 11 + columns[c.column].from_pos, to = 11 + columns[c.column].to_pos;
    for (int col = 11; col <= 39; ++col)
      EXPECT_EQ(session.attr(6, col), col >= from && col <= to ? 0x70 : 0x1F) << col;
  }
  // Enter on a column of another kind is refused with a tone; the form waits on.
  current_column = 2;
  session.clear_logs();
  // The first Enter is refused on column 2, Left steps over column 1 to column 0, and the second
  // Enter returns row 1.
  session.keys({KEY_ENTER, KEY_LEFT, KEY_ENTER});
  EXPECT_EQ(run_form(1, rows.data(), 0, rows.last(), 1, columns, 0), 1);
  ASSERT_FALSE(session.sounds().empty());
  EXPECT_EQ(session.sounds().front().hz, 400);
  // The column of the last form carries over, unless this form has no such column.
  EXPECT_EQ(current_column, 0);
  current_column = 3;
  session.key(KEY_ENTER);
  EXPECT_EQ(run_form(1, rows.data(), 0, rows.last(), 0, columns, 0), 0);
  current_column = 7;
  session.key(KEY_GREY_RIGHT);
  EXPECT_THROW(run_form(1, rows.data(), 0, rows.last(), 0, columns, 0),
               plat::headless::KeysExhausted);
  EXPECT_EQ(current_column, 2);
}

TEST_F(LongForm, FormsWithoutUsableColumnsOrRows) {
  constexpr FormColumn none[] = {{0, 3, 'E', 1}, {0, 0, ' ', 1}};
  Rows rows({"aaaa", "bbbb"}, "D");
  session.clear_logs();
  // Enter must not return a row here; the -1 comes from Esc.
  session.keys({KEY_GREY_RIGHT, KEY_LEFT, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(run_form(1, rows.data(), 0, rows.last(), 0, none, 0), -1);
  EXPECT_EQ(session.attr(6, 30), 0x70);  // the whole row carries the highlight
  ASSERT_FALSE(session.sounds().empty());
  EXPECT_EQ(session.sounds().front().hz, 400);
  // The key queue is empty from here on, so these calls must return -1 without waiting for a key;
  // a wait would throw.
  EXPECT_EQ(run_form(1, rows.data(), 0, -1, 0, COLUMNS, 0), -1);
  hide_window(1);
  EXPECT_EQ(run_form(1, rows.data(), 0, rows.last(), 0, COLUMNS, 0), -1);
  EXPECT_EQ(form_place(1, rows.data(), 0, rows.last(), 0, PLACE_TOP), -1);
}

TEST_F(LongForm, SearchNeverLooksPastTheEndOfARowText) {
  Rows rows({"ABCDEFX", "ABCDEFGHIJ"}, "X");
  // The X stays at position 6, exactly where the search offset points, but behind the terminator.
  // Typing x must therefore fail with two tones and leave the highlight on row 1.
  rows.list[0]->text[2] = '\0';  // "AB", with old characters behind its end
  session.keys({'x', KEY_ESC});
  EXPECT_EQ(run_form(1, rows.data(), 0, rows.last(), 1, COLUMNS, 6), -1);
  std::vector<int> tones;
  for (const auto& e : session.sounds())
    if (e.hz != 0) tones.push_back(e.hz);
  EXPECT_EQ(tones, (std::vector<int>{400, 500}));
  EXPECT_EQ(session.attr(7, 11), 0x70);
}

TEST_F(LongForm, BadPlacementIsFatal) {
  Rows rows(names(20), "X");
  plat::reset_screen();
  // run hands back the exit code if the callback ends the program; otherwise the optional is
  // empty.
  const auto code = session.run([&] { form_place(1, rows.data(), 0, rows.last(), 12, -4); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_EQ(session.row_text(1).rfind("Error in place parm - -4", 0), 0u) << session.row_text(1);
  // No line break after this one.
  EXPECT_EQ(plat::cursor_row(), 1);
  // The message is 24 characters long, so the cursor rests in column 24, counted from 0, right
  // behind it.
  EXPECT_EQ(plat::cursor_col(), 24);
}

}  // namespace
