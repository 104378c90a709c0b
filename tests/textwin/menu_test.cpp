/*
 * Drives the library's menus with scripted keys and checks the returned value, the highlight and
 * the rows drawn on a headless screen. Each test builds an Items list, defines and shows a window,
 * queues keys in the session and then calls menu_select or menu_place. When the keys run out while
 * the menu still waits, KeysExhausted leaves the call and the screen stays as the menu last drew
 * it, so the highlight can be read from the cell attributes. The window must be shown before the
 * menu runs, and the keys must be queued before the call, because menu_select reads them until it
 * returns.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/screen.h"
#include "textwin_fixture.h"

namespace {

// One menu line as a test writes it. In a "C" menu keys holds a code to be found by typing, in an
// "I" menu the hotkeys; a nonzero inactive makes the entry one that cannot be chosen.
struct Entry {
  const char* text;
  const char* keys;
  int inactive;
};

// The caller's side of a menu: its entries and the list of pointers to them.
struct Items {
  // Each text is padded with blanks to width, so a row can be compared over a fixed number of
  // columns. Texts and keys are copied into the items, which lets the entries vector be a
  // temporary.
  Items(const std::vector<Entry>& entries, const char* kind, int width) {
    for (const Entry& e : entries) {
      auto item = std::make_unique<MenuItem>();
      std::memset(item.get(), 0, sizeof(MenuItem));
      std::snprintf(item->text, sizeof item->text, "%-*s", width, e.text);
      std::snprintf(item->keys, sizeof item->keys, "%s", e.keys);
      item->inactive = static_cast<uint8_t>(e.inactive);
      std::snprintf(item->kind, sizeof item->kind, "%s", kind);
      // The raw pointer is taken before the move, which leaves item empty. It stays valid when
      // store grows, because the vector moves the unique_ptrs and not the items they own.
      list.push_back(item.get());
      store.push_back(std::move(item));
    }
  }
  MenuItem** data() { return list.data(); }
  // Index of the last entry, not a count: 12 entries give 11. An empty list would give -1.
  int last() const { return static_cast<int>(list.size()) - 1; }
  std::vector<std::unique_ptr<MenuItem>> store;
  std::vector<MenuItem*> list;
};

const std::vector<Entry> TNC_ENTRIES = {
    {" None   (No HELP file required at this time)", "0", 0},
    {" Standard TAPR TNCs incl TNC 2, TINY 2, TNC 220, etc", "TNC2", 0},
    {" TINY-2 with version 3.0 or 3.1 firmware", "TINY231", 0},
    {" Kantronics incl KAM, KPC-1, KPC-2, KPC-4, KPC-2400", "KAM", 0},
    {" Kantronics KPC-3", "KPC-3", 0},
    {" MFJ-1270/1274", "MFJ1270", 0},
    {" MFJ-1278 Multi Mode", "MFJ1278", 0},
    {" PK-232 Multi Mode", "PK-232", 0},
    {" PK-88", "PK-88", 0},
    {" The original TNC 1", "TNC1", 0},
    {" PacComm PacTOR Controller", "PTC", 0},
    {" DSP-12 (Digital Signal Processor)", "DSP-12", 0},
};

// The TNC help file menu: 12 code entries in a window with 12 interior rows.
class TncMenu : public TextwinTest {
 protected:
  TncMenu() : items(TNC_ENTRIES, "C", 53) {
    define_window(3, " Choose the TNC Help File to be installed ", 0, 2, 13, 79,
                  FRAME_SINGLE_SHADOW, 0x5F, 0x5F, 0x7F, 0x4C);
    show_window(3);
  }
  // Both bounds are inclusive, here 0 and 11, and start is the entry highlighted first. The
  // default of 1 leaves room to move both up and down.
  int run(int start = 1) { return menu_select(3, items.data(), 0, items.last(), start); }
  // The entry whose interior row carries the highlight, or -1.
  int highlighted() {
    // Column 3 is the first interior column and stands for its whole row. All 12 entries fit, so
    // the view never scrolls and screen row 1 is entry 0. The search goes on after a hit so that a
    // second highlighted row is reported.
    int found = -1;
    for (int row = 1; row <= 12; ++row) {
      if (session.attr(row, 3) != 0x7F) continue;
      EXPECT_EQ(found, -1) << "two highlighted rows";
      found = row - 1;
    }
    return found;
  }
  // The highlight after the keys so far, read while the menu waits for the next key.
  int highlight_after(std::initializer_list<uint16_t> keys) {
    // Can be called repeatedly in one test: each call starts a new menu at entry 1 in the same
    // window, so the earlier keys have no effect on the later result.
    session.keys(keys);
    EXPECT_THROW(run(), plat::headless::KeysExhausted);
    return highlighted();
  }
  Items items;
};

TEST_F(TncMenu, OpensWithAllEntriesAndTheStartHighlighted) {
  EXPECT_EQ(highlight_after({}), 1);
  // 53 is the width given to Items, so the comparison includes the padding after each text.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(session.text_at(1 + i, 3, 53), items.list[i]->text) << i;
  // The highlight must cover the full interior, columns 3 to 78, and not end with the 53
  // characters of the text.
  for (int col = 3; col <= 78; ++col) EXPECT_EQ(session.attr(2, col), 0x7F) << col;
  EXPECT_EQ(session.attr(1, 3), 0x5F);
}

// K alone would stop at KAM, entry 3; the second letter makes the prefix KP, which KAM no longer
// matches. Enter then returns the index of the highlighted entry.
TEST_F(TncMenu, TypedPrefixFindsTheCode) {
  session.type("kp");
  session.key(KEY_ENTER);
  EXPECT_EQ(run(), 4);
  EXPECT_STREQ(items.list[4]->keys, "KPC-3");
}

TEST_F(TncMenu, TypedPrefixSteps) {
  struct Case {
    const char* typed;
    int highlighted;
  };
  constexpr Case CASES[] = {
      {"k", 3},      // KAM
      {"kp", 4},     // KPC-3
      {"t", 1},      // TNC2, the first code that starts with T
      {"ti", 2},     // TINY231
      {"kx", 3},     // x matches nothing: the highlight stays
      {"kxp", 7},    // and the prefix starts again: P finds PK-232
      {"KPC-3", 4},  // upper case is typed as it is
  };
  // The cases share one window and the global search_prefix, so they also show that each call
  // begins with an empty prefix. After the case "k" a leftover K would turn "kp" into KK and then
  // P, which ends on entry 7 instead of 4.
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.typed);
    session.type(c.typed);
    EXPECT_THROW(run(), plat::headless::KeysExhausted);
    EXPECT_EQ(highlighted(), c.highlighted);
  }
}

TEST_F(TncMenu, KeyWithoutACharacterEmptiesThePrefix) {
  session.type("k");
  session.key(KEY_F1);
  session.type("p");
  EXPECT_THROW(run(), plat::headless::KeysExhausted);
  EXPECT_EQ(highlighted(), 7);  // P alone: PK-232, not KPC-3
  // The prefix is still readable here because the exception left the menu before anything cleared
  // it. It holds the letter in upper case although p was typed.
  EXPECT_STREQ(search_prefix, "P");
}

TEST_F(TncMenu, EndingKeys) {
  struct Case {
    uint16_t key;
    int result;
  };
  // Two downs from entry 1 reach 3, which both Enter keys return. The other endings give values
  // that cannot be an index into this list: -1, -10 or 32767. The window stays shown in every
  // case, so closing it is left to the caller.
  constexpr Case CASES[] = {{KEY_ENTER, 3}, {KEY_PAD_ENTER, 3}, {KEY_ESC, -1},
                            {KEY_F10, -10}, {KEY_DEL, 32767},   {KEY_GREY_DEL, 32767}};
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.key);
    session.keys({KEY_DOWN, KEY_DOWN, c.key});
    EXPECT_EQ(run(), c.result);
    EXPECT_EQ(window_table[3].shown, 1);
  }
}

// Starting at 1, the first up reaches entry 0 and the other two change nothing. Running into
// either end of a list of active entries makes no sound, unlike a down key with just inactive
// entries below.
TEST_F(TncMenu, UpAtTheTopAndDownAtTheBottomDoNothing) {
  EXPECT_EQ(highlight_after({KEY_UP, KEY_UP, KEY_UP}), 0);
  EXPECT_EQ(highlight_after({KEY_GREY_END, KEY_DOWN}), 11);
  EXPECT_TRUE(session.sounds().empty());
}

TEST_F(TncMenu, StartPastTheLastEntryHighlightsTheFirst) {
  session.key(KEY_ENTER);
  EXPECT_EQ(run(40), 0);
}

// In a menu of kind "I" a matching key returns at once, without Enter. Of the keys "1F" the 1
// chooses and the F does not; in "s2" the s is passed over and the 2 chooses entry 1.
TEST_F(TextwinTest, HotkeyMenuChoosesOnItsFirstKeyOnly) {
  Items items(
      {{"1. Full Installation of the Qurel system", "1F", 0}, {"2. Something else", "2S", 0}}, "I",
      40);
  define_window(2, "Qurel 6.1", 16, 12, 19, 68, FRAME_SINGLE_SHADOW, 0x2F, 0x20, 0x1F, 0x4C);
  show_window(2);
  struct Case {
    const char* typed;
    int start;
    int result;  // -2: still waiting
    int highlighted;
  };
  constexpr Case CASES[] = {
      {"1", 1, 0, 0}, {"f", 1, -2, 0}, {"F", 1, -2, 0}, {"s2", 0, 1, 1}, {"x", 1, -2, 1},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.typed);
    session.type(c.typed);
    // Stays -2 when the call ends in the exception, so the comparison below serves both the
    // waiting and the choosing cases.
    int result = -2;
    if (c.result == -2) {
      EXPECT_THROW(menu_select(2, items.data(), 0, items.last(), c.start),
                   plat::headless::KeysExhausted);
    } else {
      result = menu_select(2, items.data(), 0, items.last(), c.start);
    }
    EXPECT_EQ(result, c.result);
    // The interior rows are 17 and 18. The highlight must be on the expected entry even after a
    // choice: "1" starts on entry 1 but leaves the highlight on entry 0. The other row must be
    // back in the text colour.
    EXPECT_EQ(session.attr(17 + c.highlighted, 13), 0x1F);
    EXPECT_EQ(session.attr(17 + (1 - c.highlighted), 13), 0x2F);
  }
}

// Twenty entries in a window of five interior rows.
class LongMenu : public TextwinTest {
 protected:
  LongMenu() : items(entries(), "C", 20) {
    define_window(1, "", 5, 10, 11, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
    show_window(1);
  }
  // Static, because it is called in the member initializer list, before the object is fully built.
  static std::vector<Entry> entries() {
    static const char* const names[] = {"E00", "E01", "E02", "E03", "E04", "E05", "E06",
                                        "E07", "E08", "E09", "E10", "E11", "E12", "E13",
                                        "E14", "E15", "E16", "E17", "E18", "E19"};
    std::vector<Entry> out;
    for (const char* n : names) out.push_back({n, n, 0});
    return out;
  }
  // The first entry shown and the highlighted one, after the keys, read off the screen.
  std::pair<int, int> view_after(std::initializer_list<uint16_t> keys, int start = 2) {
    session.keys(keys);
    EXPECT_THROW(menu_select(1, items.data(), 0, items.last(), start),
                 plat::headless::KeysExhausted);
    // The text starts at column 11 with the letter E, so the two digits stand at 12 and 13. stoi
    // reads decimal, which makes "08" the number 8.
    const int first = std::stoi(session.text_at(6, 12, 2));
    // Remains -1 if none of the five rows is highlighted, which no expected view contains.
    int selected = -1;
    for (int r = 0; r < 5; ++r)
      if (session.attr(6 + r, 11) == 0x70) selected = first + r;
    return {first, selected};
  }
  Items items;
};

// A page is five rows, and the highlight keeps its row: 0 and 2 become 5 and 7, then 10 and 12.
// The third step reaches 15, past 19 - 5 = 14, so the view is set to the last full page, first 19
// - 5 + 1 = 15, and the highlight jumps to 19. Further page downs change nothing.
TEST_F(LongMenu, PageDownSequence) {
  using View = std::pair<int, int>;
  EXPECT_EQ(view_after({}), View(0, 2));
  EXPECT_EQ(view_after({KEY_PGDN}), View(5, 7));
  EXPECT_EQ(view_after({KEY_PGDN, KEY_PGDN}), View(10, 12));
  EXPECT_EQ(view_after({KEY_PGDN, KEY_PGDN, KEY_PGDN}), View(15, 19));
  EXPECT_EQ(view_after({KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN}), View(15, 19));
  EXPECT_TRUE(session.sounds().empty());
}

TEST_F(TextwinTest, PageDownOntoTheLastPageJumpsToTheLastEntry) {
  // 16 entries in 5 rows: the second PgDn makes first 10, which is last - h: the last page.
  std::vector<Entry> entries;
  static const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h",
                                      "i", "j", "k", "l", "m", "n", "o", "p"};
  for (const char* n : names) entries.push_back({n, n, 0});
  Items items(entries, "I", 5);
  define_window(1, "", 5, 10, 11, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
  show_window(1);
  session.keys({KEY_PGDN, KEY_PGDN, KEY_ENTER});
  EXPECT_EQ(menu_select(1, items.data(), 0, items.last(), 2), 15);
  // 15 - 5 + 1 = 11, so the view is pulled forward from 10 to end with entry 15 on the bottom row.
  EXPECT_EQ(session.ch(6, 11), 'l');  // first 11
}

// Twelve letters match entry 0. The thirteenth, M, starts a new prefix and finds the code M, entry
// 2; a prefix that kept growing would still match entry 0, whose code goes on with M.
TEST_F(TextwinTest, CodePrefixOfTwelveStartsAgain) {
  Items items({{" long", "ABCDEFGHIJKLMN", 0}, {" other", "ABCDEFGHIJKLX", 0}, {" m", "M", 0}}, "C",
              10);
  define_window(1, "", 5, 10, 11, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
  show_window(1);
  session.type("abcdefghijklm");
  session.key(KEY_ENTER);
  EXPECT_EQ(menu_select(1, items.data(), 0, items.last(), 1), 2);
}

TEST_F(LongMenu, OtherMovements) {
  using View = std::pair<int, int>;
  EXPECT_EQ(view_after({KEY_GREY_END}), View(15, 19));
  EXPECT_EQ(view_after({KEY_GREY_END, KEY_HOME}), View(0, 0));
  // A first entry past the list does not show the start: the middle row rule places it.
  EXPECT_THROW(menu_select(1, items.data(), 30, items.last(), 19), plat::headless::KeysExhausted);
  // The middle of five rows is the third, so entry 19 goes to screen row 8 and the view begins at
  // 19 - 2 = 17, even though fewer than five entries remain.
  EXPECT_EQ(session.text_at(6, 11, 3), "E17");
  EXPECT_EQ(session.attr(8, 11), 0x70);
  // Both numbers drop by five, from 15 and 19 to 10 and 14. From the first page, page up goes to
  // entry 0 instead.
  EXPECT_EQ(view_after({KEY_GREY_END, KEY_GREY_PGUP}), View(10, 14));
  EXPECT_EQ(view_after({KEY_GREY_PGUP}), View(0, 0));
  // Down past the last row scrolls the view by one line and writes the new row.
  EXPECT_EQ(view_after({KEY_DOWN, KEY_DOWN, KEY_DOWN}), View(1, 5));
  EXPECT_EQ(session.text_at(10, 11, 3), "E05");
  // From 19 the fourth up reaches 15, the top row; the fifth scrolls the view back by one line.
  EXPECT_EQ(view_after({KEY_GREY_END, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP}), View(14, 14));
  EXPECT_EQ(session.text_at(6, 11, 3), "E14");
  EXPECT_EQ(session.text_at(7, 11, 3), "E15");
  // A code found by typing that lies outside the view goes to the middle row.
  session.type("e1");
  EXPECT_THROW(menu_select(1, items.data(), 0, items.last(), 2), plat::headless::KeysExhausted);
  // The E alone finds E00, which is in view. E1 then finds E10 outside rows 0 to 4, and 10 - 2 = 8
  // becomes the first entry.
  EXPECT_EQ(session.text_at(6, 11, 3), "E08");
  EXPECT_EQ(session.attr(8, 11), 0x70);
}

TEST_F(TextwinTest, ShortListLeavesBlankRowsAndPageDownGoesToTheEnd) {
  fill('#', 0x07);
  Items items({{"one", "1", 0}, {"two", "2", 0}, {"three", "3", 0}}, "I", 10);
  define_window(1, "", 5, 10, 11, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
  show_window(1);
  session.keys({KEY_PGDN, KEY_ENTER});
  EXPECT_EQ(menu_select(1, items.data(), 0, items.last(), 0), 2);
  EXPECT_EQ(session.text_at(6, 11, 3), "one");
  // The interior is 40 - 10 - 1 = 29 columns wide. Three entries take rows 6 to 8, and rows 9 and
  // 10 must be blank, with none of the # fill left.
  EXPECT_EQ(session.text_at(9, 11, 29), std::string(29, ' '));
  EXPECT_EQ(session.text_at(10, 11, 29), std::string(29, ' '));
}

TEST_F(TextwinTest, InactiveEntriesAreSkipped) {
  Items items({{"a", "A", 1}, {"b", "B", 0}, {"c", "C", 1}, {"d", "D", 0}, {"e", "E", 1}}, "I", 10);
  define_window(1, "", 5, 10, 11, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
  show_window(1);
  struct Case {
    std::vector<uint16_t> keys;
    int start;
    int result;
    bool tone;
  };
  // Entries 1 and 3 are the active ones. A jump that lands on an inactive entry moves on to an
  // active one: end and page down aim at 4 and settle on 3, home and page up aim at 0 and settle
  // on 1.
  const std::vector<Case> cases = {
      {{KEY_ENTER}, 0, 1, false},            // start on an inactive entry: the next active one
      {{KEY_ENTER}, 4, 1, false},            // and round from the first
      {{KEY_DOWN, KEY_ENTER}, 1, 3, false},  // over the inactive one
      {{KEY_DOWN, KEY_DOWN, KEY_ENTER}, 1, 3, true},  // nothing active below: 400 Hz, stays
      {{KEY_UP, KEY_ENTER}, 1, 1, false},             // entry 0 inactive: back to the first active
      {{KEY_GREY_END, KEY_ENTER}, 1, 3, false},
      {{KEY_HOME, KEY_ENTER}, 3, 1, false},
      {{KEY_PGDN, KEY_ENTER}, 1, 3, false},
      {{KEY_GREY_PGUP, KEY_ENTER}, 3, 1, false},
      {{'a', KEY_ENTER}, 3, 3, false},  // hotkeys of inactive entries do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Sounds add up in the session, so without this the tone of the fourth case would count for
    // those after it.
    session.clear_logs();
    for (uint16_t k : c.keys) session.key(k);
    EXPECT_EQ(menu_select(1, items.data(), 0, items.last(), c.start), c.result);
    // An assertion that stops the test, because front() below must not be called on an empty list.
    ASSERT_EQ(!session.sounds().empty(), c.tone);
    if (c.tone) {
      EXPECT_EQ(session.sounds().front().hz, 400);
    }
  }
  // The last case ended with the highlight on entry 3, so rows 6 and 7 show the plain colours of
  // an inactive and an active entry.
  EXPECT_EQ(session.attr(6, 11), 0x17);  // drawn in the inactive colour
  EXPECT_EQ(session.attr(7, 11), 0x1F);
}

// With nothing to highlight, one key ends the menu. Enter, a down key and a letter all give -1,
// while F10 and Del keep the values they have in other menus. A menu that wanted a second key
// would fail with KeysExhausted, since just one is queued.
TEST_F(TextwinTest, MenuWithoutActiveEntryNeverWaitsForever) {
  Items items({{"a", "A", 1}, {"b", "B", 1}}, "I", 10);
  define_window(1, "", 5, 10, 11, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);
  show_window(1);
  struct Case {
    uint16_t key;
    int result;
  };
  constexpr Case CASES[] = {
      {KEY_ENTER, -1}, {KEY_DOWN, -1}, {'a', -1}, {KEY_F10, -10}, {KEY_DEL, 32767}};
  for (const Case& c : CASES) {
    session.key(c.key);
    EXPECT_EQ(menu_select(1, items.data(), 0, items.last(), 0), c.result) << c.key;
  }
}

TEST_F(TextwinTest, MenuPlaceRules) {
  Items items({{"a", "A", 0},
               {"b", "B", 0},
               {"c", "C", 0},
               {"d", "D", 0},
               {"e", "E", 0},
               {"f", "F", 0},
               {"g", "G", 0},
               {"h", "H", 0},
               {"i", "I", 0},
               {"j", "J", 0}},
              "I", 10);
  define_window(1, "", 5, 10, 9, 40, FRAME_SINGLE, 0x1F, 0x1E, 0x70, 0x17);  // 3 rows
  EXPECT_EQ(menu_place(1, items.data(), 0, 9, 5, PLACE_TOP), -1);            // hidden
  show_window(1);
  struct Case {
    int first, selected, placement, result;
  };
  // Three rows are in view. Entry 6 on the bottom row needs first 6 - 2 = 4, in the middle 6 - 1 =
  // 5. Entry 1 at the bottom would need -1, which is raised to 0.
  constexpr Case CASES[] = {
      {0, 1, 7, 0},  // visible: the placement is not looked at
      {0, 6, PLACE_TOP, 6},
      {0, 6, PLACE_BOTTOM, 4},
      {0, 6, PLACE_MIDDLE, 5},
      {5, 1, PLACE_BOTTOM, 0},
      {5, 0, PLACE_MIDDLE, 0},
  };
  for (const Case& c : CASES) {
    EXPECT_EQ(menu_place(1, items.data(), c.first, 9, c.selected, c.placement), c.result);
    // The returned first entry must also be the one drawn on the top row. This holds for the
    // visible case too, so menu_place draws even when the view does not move.
    EXPECT_EQ(session.ch(6, 11), static_cast<uint8_t>('a' + c.result));
  }
  plat::reset_screen();
  // Entry 6 lies outside the view from 0, so the placement is looked at and the invalid 3 ends the
  // program with code 1.
  const auto code = session.run([&] { menu_place(1, items.data(), 0, 9, 6, 3); });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_EQ(session.row_text(1).rfind("Error in place parm - 3", 0), 0u) << session.row_text(1);
  // No line break after this one.
  EXPECT_EQ(plat::cursor_row(), 1);
  // The message is 23 characters long, so the cursor stands right behind it.
  EXPECT_EQ(plat::cursor_col(), 23);
}

}  // namespace
