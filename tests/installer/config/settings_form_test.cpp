// The communication settings form: each field stepped through its valid values with Enter and
// shown right-aligned in its value column; converted values shown as stored until stepped.

#include <string>
#include <vector>

#include "config_fixture.h"
#include "installer/config/config_values.h"
#include "installer/config/settings_form.h"
#include "installer/state/install_state.h"
#include "textwin/textwin.h"

namespace {

using K = ConfigKey;

// Checks stepping on two levels: direct calls to update_settings_field, then whole runs of the
// form fed with queued keys, after which the screen and the config values are read back. Both
// levels share the global config values, so cases that need a known start reset them first. The
// position in this table is the field number used throughout: it picks the config key, is the
// argument to update_settings_field, gives screen row 7 + field, and equals the number of Down
// presses that reach the field. Its order must therefore match the rows of the form.
constexpr K FIELD_KEYS[SETTINGS_FIELDS] = {K::PORT, K::BAUD, K::PARITY, K::AWLEN, K::STOPS};

struct StepCase {
  int field;
  const char* stored;
  const char* after;
};

TEST(SettingsStep, EachFieldStepsToItsNextValidValue) {
  // Values outside a field's cycle are covered too, and land where some valid value would: baud
  // "2200" goes to "3600" just as "2400" does, while "38400" and the empty string go to "75" just
  // as "50" does.
  const StepCase cases[] = {
      {0, "1", "2"},       {0, "3", "4"},       {0, "4", "1"},       {0, "9", "1"},
      {0, "0", "1"},       {1, "2400", "3600"}, {1, "19200", "50"},  {1, "50", "75"},
      {1, "1800", "2000"}, {1, "2000", "2400"}, {1, "2200", "3600"}, {1, "38400", "75"},
      {1, "", "75"},       {2, "N", "O"},       {2, "O", "E"},       {2, "E", "N"},
      {2, "X", "O"},       {2, "", "O"},        {3, "7", "8"},       {3, "8", "7"},
      {3, "5", "8"},       {4, "1", "2"},       {4, "2", "1"},       {4, "3", "1"},
      {4, "", "1"},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " from \"" + c.stored + "\"");
    reset_config_values();
    set_config_value(FIELD_KEYS[c.field], c.stored);
    // A second argument of 1 steps the value, while 0 only shows it.
    EXPECT_EQ(update_settings_field(c.field, 1), 0);
    EXPECT_STREQ(config_value(FIELD_KEYS[c.field]), c.after);
    update_settings_field(c.field, 0);  // showing alone changes nothing
    EXPECT_STREQ(config_value(FIELD_KEYS[c.field]), c.after);
  }
}

class SettingsForm : public ConfigRun {
 protected:
  // The form's value column of field i on the screen: interior row i, text positions 22-28.
  std::string shown(int field) const { return session_.text_at(7 + field, 48, 7); }

  // Runs the form with keys and no Esc, and stops it at its next wait for a key, with the form
  // still on the screen.
  void run_until_waiting(const std::vector<uint16_t>& keys) {
    // All keys are queued before the form starts, because run_settings_form does not return
    // between keys. Running out of keys throws, and that is what stops the form in mid-use.
    for (uint16_t k : keys) session_.key(k);
    EXPECT_THROW(run_settings_form(), plat::headless::KeysExhausted);
    // The screen stays as the form left it; the next run defines the window afresh.
    release_save_buffer(WIN_SETTINGS);
  }

  // Relies on the form opening on field 0: enter_on(2, 1) gives Down, Down, Enter. With no presses
  // the field is only highlighted.
  std::vector<uint16_t> enter_on(int field, int presses) {
    // Parentheses choose the count-and-value constructor; braces would ask for a list of two
    // elements.
    std::vector<uint16_t> keys(static_cast<std::size_t>(field), KEY_DOWN);
    keys.insert(keys.end(), static_cast<std::size_t>(presses), KEY_ENTER);
    return keys;
  }
};

struct CycleCase {
  int field;
  const char* start;
  std::vector<const char*> shown;  // the value column after each Enter
  // Needs an entry for each one in shown, since the loop is bounded by shown.size() and indexes
  // both.
  std::vector<const char*> stored;
};

TEST_F(SettingsForm, EnterCyclesEachField) {
  // Expected texts fill all seven columns. "Odd" carries a trailing blank, so it starts in the
  // same column as "Even" and "None".
  const CycleCase cases[] = {
      {0, "1", {"      2", "      3", "      4", "      1"}, {"2", "3", "4", "1"}},
      {1, "9600", {"  19200", "     50", "     75"}, {"19200", "50", "75"}},
      {1, "2400", {"   3600"}, {"3600"}},
      {2, "N", {"   Odd ", "   Even", "   None"}, {"O", "E", "N"}},
      {3, "8", {"      7", "      8"}, {"7", "8"}},
      {4, "1", {"      2", "      1"}, {"2", "1"}},
  };
  for (const CycleCase& c : cases) {
    // A run cannot be resumed after its keys give out, so each n starts over from the start value
    // with n presses. From "9600", n = 2 passes "19200" and ends on "50".
    for (std::size_t n = 1; n <= c.shown.size(); ++n) {
      SCOPED_TRACE("field " + std::to_string(c.field) + ", Enter " + std::to_string(n));
      reset_config_values();
      set_config_value(FIELD_KEYS[c.field], c.start);
      run_until_waiting(enter_on(c.field, static_cast<int>(n)));
      EXPECT_EQ(shown(c.field), c.shown[n - 1]);
      EXPECT_STREQ(config_value(FIELD_KEYS[c.field]), c.stored[n - 1]);
    }
  }
}

TEST_F(SettingsForm, OpensWithTheStoredValuesRightAligned) {
  run_until_waiting({});
  // The 29 characters from column 26 span label and value: the value column starts at 48, which is
  // 22 positions in, and ends at position 28.
  EXPECT_EQ(session_.text_at(7, 26, 29), "COM Port                    1");
  EXPECT_EQ(session_.text_at(8, 26, 29), "Baud Rate                2400");
  EXPECT_EQ(session_.text_at(9, 26, 29), "Parity                   None");
  EXPECT_EQ(session_.text_at(10, 26, 29), "Data bits                   8");
  EXPECT_EQ(session_.text_at(11, 26, 29), "Stop Bits                   1");
  EXPECT_EQ(session_.text_at(12, 28, 23), " Esc when all finished ");
  EXPECT_EQ(session_.attr(12, 28), 0x4F);
  EXPECT_TRUE(screen_shows("Press Enter to cycle through the valid values"));
  EXPECT_TRUE(screen_shows("Up/Down arrow keys to move to the next or previous field"));
  EXPECT_TRUE(screen_shows("Esc when all finished."));
  EXPECT_TRUE(screen_shows("We need to set up some parameters to get started."));
  EXPECT_TRUE(screen_shows("(These settings must match those now in your TNC)"));
}

TEST_F(SettingsForm, MonochromeAttributes) {
  // Must precede the run, since the checks read attributes of cells the form has already drawn.
  use_monochrome();
  run_until_waiting({});
  EXPECT_EQ(session_.attr(12, 28), 0x70);
  EXPECT_EQ(session_.attr(7, 26), 0x07);
}

struct ConvertedCase {
  int field;
  const char* stored;
  const char* shown_before;
  const char* shown_after;
};

TEST_F(SettingsForm, ConvertedValuesAreShownAsStoredUntilStepped) {
  const ConvertedCase cases[] = {
      {1, "2200", "   2200", "   3600"}, {1, "38400", "  38400", "     75"},
      {2, "X", "      X", "   Odd "},    {3, "5", "      5", "      8"},
      {4, "3", "      3", "      1"},
  };
  for (const ConvertedCase& c : cases) {
    SCOPED_TRACE(c.stored);
    reset_config_values();
    set_config_value(FIELD_KEYS[c.field], c.stored);
    // No Enter is queued, so moving to the field and drawing it must leave the stored value alone.
    run_until_waiting(enter_on(c.field, 0));
    EXPECT_EQ(shown(c.field), c.shown_before);
    EXPECT_STREQ(config_value(FIELD_KEYS[c.field]), c.stored);
    // No reset is needed in between: the first run left the stored value unchanged, so one Enter
    // takes "2200" to "3600".
    run_until_waiting(enter_on(c.field, 1));
    EXPECT_EQ(shown(c.field), c.shown_after);
  }
}

TEST_F(SettingsForm, EscLeavesTheValuesAndTidiesUp) {
  // Taken before the form draws anything, to prove at the end that closing its windows restores
  // the whole screen text.
  const std::string before = session_.screen_text();
  session_.key(KEY_ESC);
  EXPECT_EQ(run_settings_form(), 0);
  EXPECT_STREQ(config_value(K::PORT), "1");
  EXPECT_STREQ(config_value(K::BAUD), "2400");
  EXPECT_STREQ(config_value(K::PARITY), "N");
  EXPECT_STREQ(config_value(K::AWLEN), "8");
  EXPECT_STREQ(config_value(K::STOPS), "1");
  EXPECT_EQ(window_table[WIN_STATUS].shown, 0);
  EXPECT_EQ(window_table[WIN_PROGRESS].shown, 0);
  EXPECT_EQ(window_table[WIN_SETTINGS].shown, 0);
  EXPECT_EQ(window_table[WIN_SETTINGS].save_buffer, nullptr);
  EXPECT_EQ(settings_field_text(0), nullptr);
  EXPECT_EQ(session_.screen_text(), before);
}

TEST_F(SettingsForm, StepsThenEscKeepsTheNewValues) {
  // Two Enters on the baud row take 2400 through 3600 to 4800; the other fields get one each.
  session_.keys({KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_DOWN,
                 KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(run_settings_form(), 0);
  EXPECT_STREQ(config_value(K::PORT), "2");
  EXPECT_STREQ(config_value(K::BAUD), "4800");
  EXPECT_STREQ(config_value(K::PARITY), "O");
  EXPECT_STREQ(config_value(K::AWLEN), "7");
  EXPECT_STREQ(config_value(K::STOPS), "2");
  EXPECT_EQ(session_.keys_left(), 0u);
}

// Alt-P names no field: the form opens again on the row the user had moved to, whether or not
// a field was changed before.
TEST_F(SettingsForm, AltPOpensTheFormAgainOnTheHighlightedRow) {
  // The Enter after Alt-P shows which row is highlighted: had the form reopened on the first row,
  // the port would become "2" and the baud rate would stay "2400".
  session_.keys({KEY_DOWN, KEY_ALT_P, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(run_settings_form(), 0);
  EXPECT_STREQ(config_value(K::PORT), "1");
  EXPECT_STREQ(config_value(K::BAUD), "3600");

  // The first half left "3600" stored, which would break the check below that the baud rate is
  // untouched.
  reset_config_values();
  // Here the port is changed before moving on, and the baud row is only passed over. The last
  // Enter must act on parity, N to O.
  session_.keys({KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ALT_P, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(run_settings_form(), 0);
  EXPECT_STREQ(config_value(K::PORT), "2");
  EXPECT_STREQ(config_value(K::BAUD), "2400");
  EXPECT_STREQ(config_value(K::PARITY), "O");
}

}  // namespace
