// Answer files: one KEY=VALUE a line, '#' beginning a comment line, blank lines ignored. The
// whole file is checked against the keys the dialog knows before the run begins; a saved run is
// written in the same form, whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A key the dialog can ask for, with its valid values (empty: any text of 1 to max_length
// characters, such as a location).
struct AnswerKey {
  std::string_view key;
  std::vector<std::string> values;
  std::size_t max_length = 65;
};

// KEY=VALUE pairs in the order the file gives them; a value as the key's table spells it.
using Answers = std::vector<std::pair<std::string, std::string>>;

// The answers, or the one line that says what is wrong: the line number and the key (a
// malformed line, an unknown key, a key given twice, a value out of the key's values).
// A key with an empty value counts as left out.
std::variant<Answers, std::string> parse_answers(std::string_view text,
                                                 const std::vector<AnswerKey>& keys);
// The same for a file; a file that cannot be read is a line too.
std::variant<Answers, std::string> read_answer_file(const std::filesystem::path& path,
                                                    const std::vector<AnswerKey>& keys);

// The text of an answer file holding answers, with a first comment line.
std::string answer_file_text(const Answers& answers);
// Writes answers to path under a neighbouring name first, then renames it, so that path is the
// old file or the whole new one at every moment. An empty text when done, otherwise why not.
std::string write_answer_file(const std::filesystem::path& path, const Answers& answers);

// The value given for key, or nullptr.
const std::string* find_answer(const Answers& answers, std::string_view key);
// Sets key to value, in the place of an earlier value of key.
void set_answer(Answers& answers, std::string_view key, std::string_view value);
