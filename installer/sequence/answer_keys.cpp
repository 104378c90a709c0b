// The answer file's keys: the questions' own keys and values, gathered from where they are
// asked.
#include "installer/sequence/answer_keys.h"

#include "installer/config/settings_form.h"
#include "installer/distribution/tnc_help.h"

namespace {

std::vector<std::string> names(const std::vector<DialogChoice>& choices) {
  std::vector<std::string> values;
  values.reserve(choices.size());
  for (const DialogChoice& c : choices) values.push_back(c.name);
  return values;
}

// The loop starts at 1 because the choice at index 0 is represented by TNC_NO_HELP_FILE, which
// takes the first place in the list.
std::vector<std::string> tnc_names() {
  std::vector<std::string> values{TNC_NO_HELP_FILE};
  for (int i = 1; i < TNC_HELP_CHOICE_COUNT; ++i) values.emplace_back(TNC_HELP_CHOICES[i].keys);
  return values;
}

}  // namespace

// INPUT and OUTPUT are locations, so they have no list of values. The numbers 0 to 4 pick the
// settings form's fields and must stay paired with their keys: a change in the form's field order
// has to be followed here.
std::vector<AnswerKey> installer_answer_keys() {
  return {
      {"DISPLAY", {"colour", "mono"}},
      {"PRINT_INSTALL_DOC", {"Y", "N"}},
      {"INPUT", {}},
      {"OUTPUT", {}},
      {"TNC", tnc_names()},
      {"KEEP_CONFIG", {"Y", "N"}},
      {"PORT", names(settings_field_values(0))},
      {"BAUD", names(settings_field_values(1))},
      {"PARITY", names(settings_field_values(2))},
      {"AWLEN", names(settings_field_values(3))},
      {"STOPS", names(settings_field_values(4))},
  };
}
