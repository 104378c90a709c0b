// The run's presentation and the screen presentation, which asks through the screens' own code.
#include "installer/dialog/dialog.h"
#include "platform/dos/dos_path.h"

#include <charconv>

namespace {

// Keeps the run's current presentation and matches an answer to a step's choices. Until set_dialog
// gives another object, dialog() returns the static ScreenDialog, whose ask simply runs the
// callback handed in with the step.
class ScreenDialog final : public Dialog {
 public:
  [[nodiscard]] bool on_screen() const override { return true; }
  std::string ask(const DialogStep&, const ScreenQuestion& screen) override { return screen(); }
  // The screens draw their own messages and texts and wait for their own keys.
  void say(std::string_view) override {}
  void show_text(std::string_view, const std::vector<std::string>&) override {}
  void pause() override {}
  void record(std::string_view, std::string_view) override {}
};

ScreenDialog screens;
Dialog* active = nullptr;

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (plat::dos::upper_char(a[i]) != plat::dos::upper_char(b[i])) return false;
  }
  return true;
}

}  // namespace

Dialog& dialog() {
  return active != nullptr ? *active : screens;
}

void set_dialog(Dialog* d) {
  // Only the pointer is kept, so d must outlive its use here or be replaced before it is
  // destroyed.
  active = d;
}

int find_choice(const DialogStep& step, std::string_view answer) {
  const int count = static_cast<int>(step.choices.size());
  // Names are tried before numbers, so a menu choice named "3" is found by that name even when it
  // stands first.
  for (int i = 0; i < count; ++i) {
    if (same_name(step.choices[static_cast<std::size_t>(i)].name, answer)) return i;
  }
  if (step.menu) {
    int number = 0;
    const auto [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), number);
    // The number must take up the whole answer: "2x" stops early and gives -1, as do "0" and a
    // number above count, while "2" gives index 1.
    if (error == std::errc{} && end == answer.data() + answer.size() && number >= 1 &&
        number <= count)
      return number - 1;
  }
  return -1;
}
