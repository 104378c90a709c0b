// Reading, checking and writing answer files.
#include "installer/dialog/answer_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/dos/dos_path.h"
#include "platform/host_file.h"

namespace {

// Turns KEY=VALUE text into answers and answers back into such text. parse_answers cuts the text
// into lines and take_line trims, splits and checks each one; the first fault ends the parsing and
// is returned in place of the answers. Faults travel as strings in which an empty one means
// success, from take_line up to write_answer_file.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Ignores case by DOS upper-casing. The sizes are compared first because std::equal is given no
// end for b and would read past it.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return plat::dos::upper_char(x) == plat::dos::upper_char(y);
         });
}

std::string joined(const std::vector<std::string>& values) {
  std::string all;
  for (const std::string& v : values) {
    if (!all.empty()) all += ", ";
    all += v;
  }
  return all;
}

std::string quoted(std::string_view text) {
  std::string q(1, '"');
  q.append(text);
  q.push_back('"');
  return q;
}

std::string at_line(std::size_t number, std::string_view key, std::string_view what) {
  std::string line = "line " + std::to_string(number) + ": ";
  if (!key.empty()) line += std::string(key) + ": ";
  return line + std::string(what);
}

// The value as the key's table spells it, or an empty text when the key takes no such value.
std::string checked_value(const AnswerKey& key, std::string_view value) {
  if (key.values.empty()) {
    // The cast matters where char is signed: a byte such as 0xE4 would be negative there and fail
    // the comparison with 0x20.
    const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    });
    return printable && value.size() <= key.max_length ? std::string(value) : std::string();
  }
  for (const std::string& v : key.values) {
    // Returns the table's spelling, not the file's, so later code can compare exactly: "odd"
    // against an entry "Odd" gives "Odd".
    if (same_text(v, value)) return v;
  }
  return {};
}

// Key names must match exactly, case included, unlike values. The pointer goes into keys and holds
// only while that vector is unchanged.
const AnswerKey* known_key(const std::vector<AnswerKey>& keys, std::string_view name) {
  for (const AnswerKey& k : keys) {
    if (k.key == name) return &k;
  }
  return nullptr;
}

// One line into answers; an empty text when it was sound, otherwise what is wrong with it.
std::string take_line(std::string_view line, std::size_t number, const std::vector<AnswerKey>& keys,
                      Answers& answers) {
  line = trimmed(line);
  // A '#' counts only as the first character after trimming; later in a line it belongs to the key
  // or value.
  if (line.empty() || line.front() == '#') return {};
  // The first '=' splits the line, so "A=B=C" gives the key A and the value "B=C".
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos)
    return at_line(number, {}, quoted(line) + " is not KEY=VALUE");
  const std::string_view name = trimmed(line.substr(0, equals));
  const std::string_view value = trimmed(line.substr(equals + 1));
  if (name.empty()) return at_line(number, {}, "no key before '='");
  const AnswerKey* key = known_key(keys, name);
  if (key == nullptr) return at_line(number, name, "unknown key");
  // This stands before the test for an empty value, and an empty value is not stored. So "K=1"
  // followed by "K=" is a fault, while "K=" followed by "K=1" is accepted.
  if (find_answer(answers, name) != nullptr) return at_line(number, name, "given twice");
  if (value.empty()) return {};
  std::string spelled = checked_value(*key, value);
  // The value is not empty here, so an empty result can only mean that it was refused.
  if (spelled.empty()) {
    const std::string wanted = key->values.empty()
                                   ? "at most " + std::to_string(key->max_length) + " characters"
                                   : "one of " + joined(key->values);
    return at_line(number, name, quoted(value) + " is not " + wanted);
  }
  answers.emplace_back(std::string(name), std::move(spelled));
  return {};
}

}  // namespace

std::variant<Answers, std::string> parse_answers(std::string_view text,
                                                 const std::vector<AnswerKey>& keys) {
  Answers answers;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a line break needs its own case: npos + 1 wraps to 0, nothing would be
    // removed and the loop would never end. With "A=1\nB=2" the first pass finds end 3 and removes
    // 4 characters.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (std::string fault = take_line(line, number, keys, answers); !fault.empty()) return fault;
  }
  return answers;
}

std::variant<Answers, std::string> read_answer_file(const std::filesystem::path& path,
                                                    const std::vector<AnswerKey>& keys) {
  // Binary mode leaves carriage returns in the text; trimmed takes them off each line's end.
  std::ifstream in(path, std::ios::binary);
  if (!in) return path.string() + ": cannot be read";
  std::ostringstream text;
  // An empty file sets the fail bit of text, not of in, so it goes on as a file with no answers.
  text << in.rdbuf();
  if (in.bad()) return path.string() + ": cannot be read";
  std::variant<Answers, std::string> result = parse_answers(text.str(), keys);
  if (auto* fault = std::get_if<std::string>(&result)) *fault = path.string() + " " + *fault;
  return result;
}

std::string answer_file_text(const Answers& answers) {
  // Begins with '#', so take_line skips it when the file is read back.
  std::string text = "# The answers of an INSTALL run: INSTALL.EXE --answers FILE repeats it\n";
  for (const auto& [key, value] : answers) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
  }
  return text;
}

std::string write_answer_file(const std::filesystem::path& path, const Answers& answers) {
  if (plat::write_whole_host_file(path, answer_file_text(answers))) return {};
  return path.string() + ": cannot be written";
}

// The pointer is into answers; adding an entry can move the entries and leave it dangling.
const std::string* find_answer(const Answers& answers, std::string_view key) {
  for (const auto& [k, v] : answers) {
    if (k == key) return &v;
  }
  return nullptr;
}

void set_answer(Answers& answers, std::string_view key, std::string_view value) {
  for (auto& [k, v] : answers) {
    if (k == key) {
      v = value;
      return;
    }
  }
  answers.emplace_back(std::string(key), std::string(value));
}
