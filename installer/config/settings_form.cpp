// The initial communication settings form. Nothing is typed in: Enter steps the chosen field to
// its next valid value, so only settings that the terminal program can use are ever stored.

#include "installer/config/settings_form.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "installer/config/config_values.h"
#include "installer/dialog/dialog.h"
#include "installer/state/exit_paths.h"
#include "installer/state/install_state.h"
#include "installer/state/results.h"
#include "installer/status/status_messages.h"
#include "platform/pc/screen.h"
#include "textwin/textwin.h"

namespace {

using K = ConfigKey;

// Each label padded to 25 characters; the value overlays it from position 22.
constexpr const char* FIELD_LABELS[SETTINGS_FIELDS] = {
    "COM Port                 ", "Baud Rate                ", "Parity                   ",
    "Data bits                ", "Stop Bits                ",
};
constexpr K FIELD_KEYS[SETTINGS_FIELDS] = {K::PORT, K::BAUD, K::PARITY, K::AWLEN, K::STOPS};

constexpr int VALUE_POS = 22;
constexpr int VALUE_WIDTH = 7;

constexpr FormColumn SETTINGS_COLUMNS[] = {
    {VALUE_POS, VALUE_POS + VALUE_WIDTH - 1, 'E', 0},
    {0, 0, ' ', 1},
};

constexpr char TITLE[] = " Some Initial settings";
constexpr int TOP = 6, LEFT = 25, BOTTOM = 12, RIGHT = 55;
constexpr char FRAME_HINT[] = " Esc when all finished ";

// The form's rows while it is up.
FormRow* field_rows[SETTINGS_FIELDS] = {};

// A stored number as the string-to-integer conversion reads it; out of range gives 0.
long stored_number(ConfigKey key) {
  errno = 0;
  const long n = std::strtol(config_value(key), nullptr, 10);
  return errno == ERANGE ? 0 : n;
}

void store_number(ConfigKey key, long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", n);
  set_config_value(key, text);
}

// The list entry of the stored parity letter, -1 when it has none.
int parity_entry() {
  const char letter = config_value(K::PARITY)[0];
  for (int i = 0; PARITY_NAMES[i][0] != '\0'; ++i) {
    if (PARITY_NAMES[i][0] == letter) return i;
  }
  return -1;
}

// A value without a place in its list counts as the first entry, so Enter gives the second.
void step_port() {
  long port = stored_number(K::PORT) + 1;
  if (port > 4) port = 1;
  store_number(K::PORT, port);
}

void step_baud() {
  const long baud = stored_number(K::BAUD);
  int i = 0;
  while (BAUD_RATES[i] != 0 && BAUD_RATES[i] < baud) ++i;
  if (BAUD_RATES[i] == 0) i = 0;
  const uint16_t next = BAUD_RATES[i + 1] != 0 ? BAUD_RATES[i + 1] : BAUD_RATES[0];
  store_number(K::BAUD, next);
}

void step_parity() {
  int i = parity_entry();
  if (i < 0) i = 0;
  const char* next = PARITY_NAMES[i + 1][0] != '\0' ? PARITY_NAMES[i + 1] : PARITY_NAMES[0];
  const char letter[2] = {next[0], '\0'};
  set_config_value(K::PARITY, letter);
}

void step_data_bits() {
  const long bits = stored_number(K::AWLEN);
  int i = 0;
  while (DATA_BITS[i] != 0 && DATA_BITS[i] != bits) ++i;
  if (DATA_BITS[i] == 0) i = 0;
  store_number(K::AWLEN, DATA_BITS[i + 1] != 0 ? DATA_BITS[i + 1] : DATA_BITS[0]);
}

void step_stop_bits() {
  set_config_value(K::STOPS, std::strcmp(config_value(K::STOPS), "1") == 0 ? "2" : "1");
}

// What the field shows: the stored text, but parity as its full word when it has one.
const char* shown_value(int index) {
  if (FIELD_KEYS[index] == K::PARITY) {
    const int entry = parity_entry();
    if (entry >= 0) return PARITY_NAMES[entry];
  }
  return config_value(FIELD_KEYS[index]);
}

// The field's valid values as an answer file names them: the stored texts.
std::vector<DialogChoice> field_values(int index) {
  std::vector<DialogChoice> values;
  switch (index) {
    case 0:
      for (const char* port : {"1", "2", "3", "4"}) values.push_back({port, ""});
      break;
    case 1:
      for (int i = 0; BAUD_RATES[i] != 0; ++i)
        values.push_back({std::to_string(BAUD_RATES[i]), ""});
      break;
    case 2:
      for (int i = 0; PARITY_NAMES[i][0] != '\0'; ++i)
        values.push_back({std::string(1, PARITY_NAMES[i][0]), PARITY_NAMES[i]});
      break;
    case 3:
      for (int i = 0; DATA_BITS[i] != 0; ++i) values.push_back({std::to_string(DATA_BITS[i]), ""});
      break;
    default:
      for (const char* stops : {"1", "2"}) values.push_back({stops, ""});
      break;
  }
  return values;
}

// Without the screens the form is one question a field, its stored value Enter's answer.
void ask_fields_one_by_one() {
  dialog().show_text(TITLE, {"We need to set up some parameters to get started.",
                             "(These settings must match those now in your TNC)"});
  for (int i = 0; i < SETTINGS_FIELDS; ++i) {
    const DialogStep step{.key = config_key_info(FIELD_KEYS[i]).name,
                          .question = FIELD_LABELS[i],
                          .choices = field_values(i),
                          .fallback = config_value(FIELD_KEYS[i])};
    set_config_value(FIELD_KEYS[i], dialog().ask(step, {}).c_str());
  }
}

void release_rows() {
  for (FormRow*& row : field_rows) {
    delete row;
    row = nullptr;
  }
}

}  // namespace

const char* settings_field_text(int index) {
  if (index < 0 || index >= SETTINGS_FIELDS || field_rows[index] == nullptr) return nullptr;
  return field_rows[index]->text;
}

int update_settings_field(int index, int advance) {
  if (index < 0 || index >= SETTINGS_FIELDS) return RESULT_DONE;
  if (advance == 1) {
    switch (index) {
      case 0:
        step_port();
        break;
      case 1:
        step_baud();
        break;
      case 2:
        step_parity();
        break;
      case 3:
        step_data_bits();
        break;
      case 4:
        step_stop_bits();
        break;
    }
  }
  if (field_rows[index] != nullptr) {
    char value[VALUE_WIDTH + 1];
    std::snprintf(value, sizeof value, "%7s", shown_value(index));
    put_field(field_rows[index]->text, VALUE_POS, VALUE_WIDTH, value);
  }
  return RESULT_DONE;
}

namespace {

// The form's rows, one per field with its label and value; false when memory ran out.
bool make_rows() {
  for (int i = 0; i < SETTINGS_FIELDS; ++i) {
    field_rows[i] = new (std::nothrow) FormRow{};
    if (field_rows[i] == nullptr) return false;
    FormRow& row = *field_rows[i];
    std::snprintf(row.text, sizeof row.text, "%s", FIELD_LABELS[i]);
    update_settings_field(i, 0);
    row.inactive = 0;
    row.kind[0] = 'D';
    row.kind[1] = '\0';
  }
  return true;
}

// The form's window with its hint, the help lines and the progress window's reminder.
void show_settings_screen() {
  if (install_state.colour_display == 1) {
    define_window(WIN_SETTINGS, TITLE, TOP, LEFT, BOTTOM, RIGHT, FRAME_DOUBLE_SHADOW, 0x70, 0x4F,
                  0x0E, 0x76);
  } else {
    define_window(WIN_SETTINGS, TITLE, TOP, LEFT, BOTTOM, RIGHT, FRAME_DOUBLE_SHADOW, 0x07, 0x70,
                  0x70, 0x76);
  }

  plat::set_cursor_shape(plat::CursorShape::Hidden);
  show_window(WIN_SETTINGS);
  const WindowEntry& w = window_table[WIN_SETTINGS];
  const int hint_length = static_cast<int>(sizeof FRAME_HINT - 1);
  screen_puts(w.bottom, w.left + (w.right - w.left - hint_length) / 2, FRAME_HINT, w.frame_attr);

  for (int i = 0; i < SETTINGS_FIELDS; ++i) update_settings_field(i, 0);

  show_message(0, "Press Enter to cycle through the valid values", DELAY_KEEP, MSG_DISPLAY);
  show_message(1, "Up/Down arrow keys to move to the next or previous field", DELAY_KEEP,
               MSG_DISPLAY);
  show_message(2, "Esc when all finished.", DELAY_KEEP, MSG_DISPLAY);

  show_window(WIN_PROGRESS);
  window_center(WIN_PROGRESS, 0, "We need to set up some parameters to get started.");
  window_center(WIN_PROGRESS, 1, "(These settings must match those now in your TNC)");
}

}  // namespace

std::vector<DialogChoice> settings_field_values(int index) {
  return field_values(index);
}

int run_settings_form() {
  if (!dialog().on_screen()) {
    ask_fields_one_by_one();
    return RESULT_DONE;
  }
  release_rows();  // rows of a form that did not get to its end
  if (!make_rows()) {
    release_rows();
    show_error_and_wait("Insufficient memory");
    return RESULT_FAILED;
  }
  show_settings_screen();

  int current = 0;
  for (;;) {
    const int picked =
        run_form(WIN_SETTINGS, field_rows, 0, SETTINGS_FIELDS - 1, current, SETTINGS_COLUMNS, 1);
    if (picked == FORM_ESC) break;
    // Alt-P and any other answer that names no field open the form again on the row the user
    // had moved to.
    if (picked < 0 || picked >= SETTINGS_FIELDS) {
      current = form_current_row;
      continue;
    }
    update_settings_field(picked, 1);
    current = picked;
  }

  hide_window(WIN_STATUS);
  hide_window(WIN_SETTINGS);
  hide_window(WIN_PROGRESS);
  release_rows();
  release_save_buffer(WIN_SETTINGS);
  restore_cursor();
  for (const K key : FIELD_KEYS) dialog().record(config_key_info(key).name, config_value(key));
  return RESULT_DONE;
}
