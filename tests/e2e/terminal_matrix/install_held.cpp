// INSTALL as built, with its disk made slow from a chosen moment on, for the tests that end it
// while it reads or writes a file: once a pause or a key check finds the screen showing the text
// QUREL_TEST_HOLD_AFTER names, every write to a drive waits QUREL_TEST_HOLD_MS milliseconds
// (500 unless set) before it goes ahead, and each such write adds a line to the file
// QUREL_TEST_HOLD_LOG, so that the test knows the work is under way. A signal cuts the wait
// short, as it would cut short a slow disk's; the program itself is unchanged.
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "installer/sequence/main_sequence.h"
#include "installer/status/status_messages.h"
#include "platform/dos/file_faults.h"
#include "platform/exit.h"
#include "platform/pc/face.h"
#include "platform/pc/screen.h"
#include "platform/terminal/terminal.h"

namespace {

// What the hook and the face share: whether the holding has begun.
struct Hold {
  std::string after;
  std::string log;
  long ms = 500;
  bool armed = false;

  void look_at_screen() {
    if (armed) return;
    const auto* cells = plat::screen_cells();
    for (int row = 0; row < plat::SCREEN_ROWS && !armed; ++row) {
      std::string text;
      for (int col = 0; col < plat::SCREEN_COLS; ++col) {
        text += static_cast<char>(cells[2 * (row * plat::SCREEN_COLS + col)]);
      }
      armed = text.find(after) != std::string::npos;
    }
  }

  bool hold(plat::dos::FileChange change) const {
    if (!armed || change != plat::dos::FileChange::Write) return true;
    std::ofstream(log, std::ios::app) << "held\n";
    timespec wait{ms / 1000, (ms % 1000) * 1'000'000L};
    nanosleep(&wait, nullptr);  // cut short by a signal
    return true;
  }
};

class HoldingFace final : public plat::Face {
 public:
  HoldingFace(std::unique_ptr<plat::Face> inner, Hold& hold)
      : inner_(std::move(inner)), hold_(hold) {}

  void refresh() override { inner_->refresh(); }
  void poll_keys(bool wait) override {
    hold_.look_at_screen();
    inner_->poll_keys(wait);
  }
  void await_keys(uint32_t most_ms) override {
    hold_.look_at_screen();
    inner_->await_keys(most_ms);
  }
  void sleep_ms(uint32_t ms) override {
    hold_.look_at_screen();
    inner_->sleep_ms(ms);
  }
  void check_ending() override { inner_->check_ending(); }
  uint64_t now_ms() override { return inner_->now_ms(); }
  void sound_pattern() override { inner_->sound_pattern(); }
  void sound(int hz) override { inner_->sound(hz); }
  plat::StartResult run_child(const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              const std::filesystem::path& cwd) override {
    return inner_->run_child(program, args, cwd);
  }
  void restore() override { inner_->restore(); }

 private:
  std::unique_ptr<plat::Face> inner_;
  Hold& hold_;
};

const char* env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  set_program_hooks(installer_hooks());
  static Hold hold;
  hold.after = env_or("QUREL_TEST_HOLD_AFTER", "");
  hold.log = env_or("QUREL_TEST_HOLD_LOG", "/dev/null");
  hold.ms = std::atol(env_or("QUREL_TEST_HOLD_MS", "500"));
  if (!hold.after.empty()) {
    plat::dos::set_fault_hook([](plat::dos::FileChange change) { return hold.hold(change); });
  }
  return plat::run_program(
      argc, argv,
      []() -> std::unique_ptr<plat::Face> {
        return std::make_unique<HoldingFace>(plat::make_terminal_face(), hold);
      },
      run_installer);
}
