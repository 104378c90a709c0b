// The console of the tests: scripted input bytes, kept output.

#include "testing/scripted_console.h"
#include "platform/pc/cp437.h"

namespace plat {

void ScriptedConsole::input(std::string_view bytes) {
  for (const char c : bytes) script_.push_back({Item::Kind::Byte, c, {}});
}

// The mark takes its place in the script among the bytes, so it holds back only what is added
// after it.
void ScriptedConsole::input_after_output(std::string_view text) {
  script_.push_back({Item::Kind::AfterOutput, 0, std::string(text)});
}

void ScriptedConsole::input_later() {
  script_.push_back({Item::Kind::Later, 0, {}});
}

void ScriptedConsole::end_input() {
  ended_ = true;
}

std::size_t ScriptedConsole::input_left() const {
  std::size_t n = 0;
  for (std::size_t i = next_; i < script_.size(); ++i) {
    if (script_[i].kind == Item::Kind::Byte) ++n;
  }
  return n;
}

std::string ScriptedConsole::output_utf8() const {
  std::string out;
  for (const char c : output_) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out.push_back(c);
    } else {
      append_utf8(out, cp437_to_unicode(u));
    }
  }
  return out;
}

void ScriptedConsole::when_output(std::string text, std::function<void()> action) {
  triggers_.push_back({std::move(text), std::move(action)});
}

// The whole output is searched, so a text split over two writes is found, and one shown before
// when_output was called fires at the next write.
void ScriptedConsole::write(std::string_view text) {
  output_.append(text);
  for (std::size_t i = 0; i < triggers_.size();) {
    if (output_.find(triggers_[i].text) == std::string::npos) {
      ++i;
      continue;
    }
    // The trigger is taken out before its action runs, because the action may write or add
    // triggers itself and must not fire this one again. The index stays, as the next trigger has
    // moved into its place.
    const std::function<void()> action = std::move(triggers_[i].action);
    triggers_.erase(triggers_.begin() + static_cast<std::ptrdiff_t>(i));
    action();
  }
}

void ScriptedConsole::skip_marks() {
  while (next_ < script_.size() && script_[next_].kind != Item::Kind::Byte) ++next_;
}

// Bytes from 0x80 up come back as 128 to 255, not as negative numbers.
int ScriptedConsole::take_byte(bool for_line) {
  skip_marks();
  if (next_ == script_.size()) {
    if (ended_) return CONSOLE_END_OF_INPUT;
    throw ScriptExhausted(std::string(for_line ? "a line" : "a key") +
                          " was read past the end of the script; the output so far:\n" +
                          output_utf8());
  }
  return static_cast<unsigned char>(script_[next_++].byte);
}

int ScriptedConsole::read_key() {
  const int b = take_byte(false);
  if (b == '\r' || b == '\n') {
    if (b == '\r') {
      // Carriage return and line feed together are one Enter, even with a mark between them.
      skip_marks();
      if (next_ < script_.size() && script_[next_].byte == '\n') ++next_;
    }
    return CONSOLE_ENTER;
  }
  return b;
}

int ScriptedConsole::read_key_echo() {
  const int key = read_key();
  if (key >= ' ' && key != 0x7F) output_.push_back(static_cast<char>(key));
  return key;
}

// A mark whose text has appeared is passed for good. A Later mark stays in place until a read
// skips it, so repeated calls keep giving false.
bool ScriptedConsole::key_waiting() {
  while (next_ < script_.size()) {
    const Item& item = script_[next_];
    if (item.kind == Item::Kind::Byte) return true;
    if (item.kind == Item::Kind::Later) return false;
    if (output_.find(item.text) == std::string::npos) return false;
    ++next_;
  }
  return false;
}

bool ScriptedConsole::input_ended() {
  return ended_;
}

std::optional<std::string> ScriptedConsole::read_line(std::size_t max_length) {
  std::string line;
  bool any = false;
  while (true) {
    // Marks go first, so that marks left at the end of the script do not hide the end of input.
    skip_marks();
    if (next_ == script_.size() && ended_) {
      // Nothing is returned only if no byte was taken: a lone Enter gives an empty line, and a
      // last line without Enter is still returned.
      if (!any) return std::nullopt;
      break;
    }
    const int b = take_byte(true);
    any = true;
    if (b == '\n') break;
    if (b == '\r') {
      skip_marks();
      if (next_ < script_.size() && script_[next_].byte == '\n') ++next_;
      break;
    }
    // Bytes over the limit are read and dropped up to the Enter: "ABCDE" with max_length 3 gives
    // "ABC", and the next read starts on a new line.
    if (line.size() < max_length) line.push_back(static_cast<char>(b));
  }
  return line;
}

}  // namespace plat
