// INSTALL as built, with one addition for the terminal matrix test: before each wait for a key
// and when the terminal is handed back, the cell memory and the cursor are written to the file
// that QUREL_TEST_SCREEN names (a header line "seq row col shape mono final", then the 4000
// bytes of the cells), so the test knows what the terminal ought to show at that moment. When
// a wait ends, its seq is written to the same name with ".woke" added: a screen whose wait has
// not ended is one the program really stays on until a key comes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "installer/sequence/main_sequence.h"
#include "installer/status/status_messages.h"
#include "platform/exit.h"
#include "platform/pc/face.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/terminal/terminal.h"

namespace {

class DumpingFace final : public plat::Face {
 public:
  DumpingFace(std::unique_ptr<plat::Face> inner, std::string path)
      : inner_(std::move(inner)), path_(std::move(path)) {}

  void refresh() override { inner_->refresh(); }
  // A wait that finds a key already typed (as reading the key that ended the last wait does)
  // returns at once: its screen is no screen the program stays on, and is not written.
  void poll_keys(bool wait) override {
    if (!wait || plat::keyboard_pending() > 0) {
      inner_->poll_keys(wait);
      return;
    }
    dump(false);
    inner_->poll_keys(true);
    woke();
  }
  void await_keys(uint32_t most_ms) override {
    if (plat::keyboard_pending() > 0) {
      inner_->await_keys(most_ms);
      return;
    }
    dump(false);
    inner_->await_keys(most_ms);
    woke();
  }
  void sleep_ms(uint32_t ms) override { inner_->sleep_ms(ms); }
  void check_ending() override { inner_->check_ending(); }
  uint64_t now_ms() override { return inner_->now_ms(); }
  void sound_pattern() override { inner_->sound_pattern(); }
  void sound(int hz) override { inner_->sound(hz); }
  plat::StartResult run_child(const std::filesystem::path& program,
                              const std::vector<std::string>& args,
                              const std::filesystem::path& cwd) override {
    return inner_->run_child(program, args, cwd);
  }
  void restore() override {
    dump(true);
    inner_->restore();
  }

 private:
  // Written beside and renamed into place, so the test never reads half a screen.
  void dump(bool final) {
    const std::string tmp = path_ + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << ++seq_ << ' ' << plat::cursor_row() << ' ' << plat::cursor_col() << ' '
          << static_cast<int>(plat::cursor_shape()) << ' '
          << (plat::video_mode() == plat::VIDEO_MODE_MONO ? 1 : 0) << ' ' << (final ? 1 : 0)
          << '\n';
      out.write(reinterpret_cast<const char*>(plat::screen_cells()), plat::SCREEN_BYTES);
    }
    std::rename(tmp.c_str(), path_.c_str());
  }

  void woke() {
    const std::string name = path_ + ".woke";
    const std::string tmp = name + ".tmp";
    std::ofstream(tmp, std::ios::trunc) << seq_ << '\n';
    std::rename(tmp.c_str(), name.c_str());
  }

  std::unique_ptr<plat::Face> inner_;
  std::string path_;
  int seq_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  set_program_hooks(installer_hooks());
  const char* path = std::getenv("QUREL_TEST_SCREEN");
  return plat::run_program(
      argc, argv,
      [path]() -> std::unique_ptr<plat::Face> {
        std::unique_ptr<plat::Face> face = plat::make_terminal_face();
        if (path == nullptr) return face;
        return std::make_unique<DumpingFace>(std::move(face), path);
      },
      run_installer);
}
