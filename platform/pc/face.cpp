// The active face, and the plain face that serves line programs and the time before a face is
// made: a real clock, no screen, keys read from standard input only when a program waits.
#include "platform/pc/face.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/pc/ending_requests.h"
#include "platform/pc/keyboard.h"
#include "platform/settings/setup_error.h"

namespace plat {

namespace {

class PlainFace final : public Face {
 public:
  void refresh() override {}

  void poll_keys(bool wait) override {
    if (!wait || keyboard_pending() > 0) return;
    read_key();
  }

  void await_keys(uint32_t most_ms) override {
    if (keyboard_pending() > 0) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int timeout = static_cast<int>(std::min<uint32_t>(most_ms, INT32_MAX));
    if (::poll(&p, 1, timeout) > 0) read_key();
  }

  void sleep_ms(uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  uint64_t now_ms() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start_).count());
  }

  void sound_pattern() override {}
  void sound(int) override {}

  StartResult run_child(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& cwd) override {
    return spawn_and_wait(program, args, cwd);
  }

  void restore() override {}

 private:
  static void read_key() {
    unsigned char byte = 0;
    ssize_t n;
    do n = ::read(STDIN_FILENO, &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n <= 0) throw SetupError("standard input ended while a key was awaited");
    keyboard_push(key_word_of(byte));
  }

  // A byte of a line on standard input as the key that types it.
  static uint16_t key_word_of(unsigned char byte) {
    if (byte == '\n') return key_word_for_char('\r');
    if (byte == 0x7F) return key_word_for_char('\b');
    return key_word_for_char(byte);
  }

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

PlainFace plain_face;
Face* active = nullptr;

}  // namespace

Face& face() {
  return active ? *active : plain_face;
}

void install_face(Face* f) {
  active = f;
}

void check_for_ending() {
  face().check_ending();
}

}  // namespace plat
