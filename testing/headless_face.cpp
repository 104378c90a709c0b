// The headless face and the test session around it.
#include "testing/headless_face.h"

#include <cstdlib>
#include <deque>
#include <utility>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/face.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/settings/program_exit.h"
#include "testing/test_drives.h"

namespace plat::headless {

namespace fs = std::filesystem;

namespace {

// A program that checks the keyboard this often in a row, with nothing typed and without a
// pause or a child in between, would spin for ever: the test fails instead.
constexpr int EMPTY_CHECK_LIMIT = 100000;
// Checks in a row of an empty keyboard after which the program counts as waiting for a key.
constexpr int WAITING_CHECKS = 64;

// A key with at_wait set is held back until the program reads with a wait, or has found the
// keyboard empty WAITING_CHECKS times in a row. As keys leave the script in order, those behind it
// are held back too.
struct ScriptedKey {
  uint16_t word;
  bool at_wait;
};

// An empty action is allowed and skipped.
struct ChildScript {
  StartResult result;
  std::function<void()> action;
};

// The platform state that a fresh program start has.
void reset_platform() {
  // Session calls this at both its start and its end, so that screen, keyboard and drive settings
  // left by one test do not reach the next.
  reset_screen();
  set_cursor_shape(CursorShape::Underline);
  set_video_mode(VIDEO_MODE_COLOUR);
  console_reset();
  keyboard_clear();
  set_bios_extended_services(true);
  dos::clear_drives();
  set_pace_percent(100);
}

// A cell is two bytes, character then attribute, so row r starts at byte 2 * r * SCREEN_COLS and
// its column k is at 2 * k from there. Line breaks go between rows, with none after the last.
std::string screen_dump() {
  std::string out;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    const auto* row = reinterpret_cast<const char*>(screen_cells() + 2 * r * SCREEN_COLS);
    for (int k = 0; k < SCREEN_COLS; ++k)
      append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(row[2 * k])));
    if (r + 1 < SCREEN_ROWS) out += '\n';
  }
  return out;
}

}  // namespace

// The platform calls these overrides while the session is installed as the face; Session's own
// methods fill the script and read the logs kept here.
struct Session::State final : Face {
  std::deque<ScriptedKey> script;
  // Looks at an empty keyboard in a row, counted by poll_keys and await_keys together. A typed
  // key, a pause or a child start sets it back to 0.
  int empty_checks = 0;
  // Virtual time: only sleep_ms and await_keys move it, so no test waits for real.
  uint64_t clock = 0;
  std::vector<uint32_t> pauses;
  std::vector<SoundEvent> sounds;
  int patterns = 0;
  std::map<std::string, ChildScript> child_scripts;
  std::vector<ChildStart> children;
  TestDrives drives;
  int ending_checks = 0;  // file work checks made
  int ending_at = 0;      // the check at which a termination request has come, 0 for none
  int ending_signal = 0;

  void refresh() override {}

  void poll_keys(bool wait) override {
    for (;;) {
      // A key still unread keeps the script untouched, which gives the program one scripted key at
      // a time.
      if (keyboard_pending() > 0) {
        empty_checks = 0;
        return;
      }
      // A wait takes any key. Without one, a held key comes after 64 empty checks: the 64th raises
      // empty_checks to 64 and the 65th types the key.
      if (!script.empty() && (wait || !script.front().at_wait || empty_checks >= WAITING_CHECKS)) {
        const uint16_t word = script.front().word;
        script.pop_front();
        empty_checks = 0;
        keyboard_push(word);
        // Ctrl-F4 changes diskettes and leaves the keyboard empty: a waiting read goes on.
        if (wait) continue;
        return;
      }
      // With wait set, a key left in the script would have been typed above, so the script is
      // empty here.
      if (wait) {
        throw KeysExhausted("the program waits for a key and the script has none left; screen:\n" +
                            screen_dump());
      }
      if (++empty_checks > EMPTY_CHECK_LIMIT) {
        throw KeysExhausted(
            "the program keeps checking the keyboard and the script has no key it can type; "
            "screen:\n" +
            screen_dump());
      }
      return;
    }
  }

  // A wait that gives up: a scripted key comes as at any wait, otherwise the time passes
  // without one.
  void await_keys(uint32_t most_ms) override {
    // The scripted key is typed at once, held or not, and the clock does not move for it.
    if (keyboard_pending() > 0 || !script.empty()) {
      poll_keys(true);
      return;
    }
    if (++empty_checks > EMPTY_CHECK_LIMIT) {
      throw KeysExhausted(
          "the program keeps waiting a while for a key and the script has none left; screen:\n" +
          screen_dump());
    }
    // This time passes on the clock but is not logged among the pauses.
    clock += most_ms;
  }

  void sleep_ms(uint32_t ms) override {
    clock += ms;
    // The clock moves by every pause, even once the log is full.
    if (pauses.size() < PAUSES_KEPT) pauses.push_back(ms);
    empty_checks = 0;
  }

  uint64_t now_ms() override { return clock; }
  void sound_pattern() override { ++patterns; }
  void sound(int hz) override { sounds.push_back({clock, hz}); }

  StartResult run_child(const fs::path& program, const std::vector<std::string>& args,
                        const fs::path&) override {
    // A child start breaks the row of empty checks, as a pause does.
    empty_checks = 0;
    std::string name = dos::dos_form(program.filename().string());
    // A host name without a DOS form is logged in upper case, which is also how on_child stores
    // its names.
    if (name.empty()) name = dos::upper(program.filename().string());
    const int drive = dos::current_drive();
    // The start is logged before the action runs, so the action finds it as the last of the
    // children.
    children.push_back(
        {name, args,
         std::string(1, static_cast<char>('A' + drive)) + ":" + dos::current_directory(drive)});
    auto it = child_scripts.find(name);
    if (it == child_scripts.end()) return StartResult::Started;
    // The action may script other children: adding to a std::map leaves the iterator valid.
    if (it->second.action) it->second.action();
    return it->second.result;
  }

  void restore() override {}

  void check_ending() override {
    ++ending_checks;
    // From the chosen check on, each further check throws as well. Signal 15, for example, ends
    // the program with code 143.
    if (ending_at != 0 && ending_checks >= ending_at) {
      throw ProgramExit{128 + ending_signal, ending_signal};
    }
  }
};

Session::Session() : state_(new State) {
  reset_platform();
  install_face(state_);
}

Session::~Session() {
  // The face goes first, so that the platform no longer points to the state when it is deleted.
  // The drives are cleared before the state's TestDrives goes.
  install_face(nullptr);
  reset_platform();
  delete state_;
}

void Session::keys(std::initializer_list<uint16_t> key_words) {
  for (uint16_t k : key_words) key(k);
}
void Session::key(uint16_t key_word) {
  state_->script.push_back({key_word, false});
}
void Session::extended_keyboard(bool present) {
  set_bios_extended_services(present);
}
void Session::key_at_wait(uint16_t key_word) {
  state_->script.push_back({key_word, true});
}

void Session::type(std::string_view text) {
  // The cast keeps code page 437 characters from 0x80 up from turning negative.
  for (char c : text) key(key_word_for_char(static_cast<uint8_t>(c)));
}

void Session::type_at_wait(std::string_view text) {
  for (char c : text) key_at_wait(key_word_for_char(static_cast<uint8_t>(c)));
}

// A key counts as gone once it is typed, even if the program has not read it yet.
std::size_t Session::keys_left() const {
  return state_->script.size();
}

void Session::end_at_check(int check, int signal) {
  state_->ending_checks = 0;
  state_->ending_at = check;
  state_->ending_signal = signal;
}

int Session::ending_checks() const {
  return state_->ending_checks;
}

std::optional<int> Session::run(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& e) {
    // Only the low byte is kept, as in a process's exit status: -1 gives 255. Other exceptions,
    // KeysExhausted among them, pass on to the test.
    return e.code & 0xFF;
  }
  return std::nullopt;
}

std::string Session::screen_text() const {
  return screen_dump();
}

std::string Session::row_text(int row) const {
  if (row < 0 || row >= SCREEN_ROWS) return {};
  return cp437_to_utf8(text_at(row, 0, SCREEN_COLS));
}

std::string Session::text_at(int row, int col, int count) const {
  std::string out;
  if (row < 0 || row >= SCREEN_ROWS) return out;
  // The range is cut to the screen: col -2 with count 5 gives the three characters of columns 0 to
  // 2.
  for (int k = std::max(col, 0); k < std::min(col + count, SCREEN_COLS); ++k) {
    out += static_cast<char>(ch(row, k));
  }
  return out;
}

namespace {

bool on_screen(int row, int col) {
  return row >= 0 && row < SCREEN_ROWS && col >= 0 && col < SCREEN_COLS;
}

}  // namespace

// Cells off the screen read as 0, so that a test's wrong position fails as a wrong value.
uint8_t Session::ch(int row, int col) const {
  return on_screen(row, col) ? screen_cells()[2 * (row * SCREEN_COLS + col)] : 0;
}
uint8_t Session::attr(int row, int col) const {
  return on_screen(row, col) ? screen_cells()[2 * (row * SCREEN_COLS + col) + 1] : 0;
}

uint64_t Session::now_ms() const {
  return state_->clock;
}
const std::vector<uint32_t>& Session::pauses() const {
  return state_->pauses;
}
const std::vector<SoundEvent>& Session::sounds() const {
  return state_->sounds;
}
int Session::sound_patterns() const {
  return state_->patterns;
}

// The children, the clock and the key script stay as they are.
void Session::clear_logs() {
  state_->pauses.clear();
  state_->sounds.clear();
  state_->patterns = 0;
}

void Session::on_child(std::string_view dos_name, StartResult result,
                       std::function<void()> action) {
  // A second call for the same name replaces the first.
  state_->child_scripts[dos::upper(dos_name)] = {result, std::move(action)};
}

const std::vector<ChildStart>& Session::children() const {
  return state_->children;
}

fs::path Session::folder(std::string_view name) {
  return state_->drives.folder(name);
}

fs::path Session::drive(char letter, dos::DiskType type, std::optional<uint32_t> fixed_free,
                        fs::path folder) {
  return state_->drives.drive(letter, type, fixed_free, std::move(folder));
}

}  // namespace plat::headless
