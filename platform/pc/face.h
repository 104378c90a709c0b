// What a face provides to the platform layer: the terminal (or its headless stand-in) behind
// the cell memory, the keyboard, the clock, the speaker and child programs. Exactly one face is
// active; without one, the plain face (real clock, no screen; a program that waits for a key
// gets the next byte of standard input) serves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/start_result.h"

namespace plat {

class Face {
 public:
  virtual ~Face() = default;

  // Bring what the user sees up to date with the cell memory and the cursor.
  virtual void refresh() = 0;
  // Move keys the user typed into the keyboard buffer (keyboard_push). With wait, return only
  // when at least one key is in the buffer; without, never wait.
  virtual void poll_keys(bool wait) = 0;
  // As poll_keys with wait, but return after most_ms without a key too.
  virtual void await_keys(uint32_t most_ms) = 0;
  virtual void sleep_ms(uint32_t ms) = 0;
  virtual uint64_t now_ms() = 0;
  virtual void sound_pattern() = 0;
  virtual void sound(int hz) = 0;  // 0 = off
  // Runs a host program in folder cwd and waits for it.
  [[nodiscard]] virtual StartResult run_child(const std::filesystem::path& program,
                                              const std::vector<std::string>& args,
                                              const std::filesystem::path& cwd) = 0;
  // Leave the terminal as the user had it (the last screen stays on it).
  virtual void restore() = 0;
  // Between two blocks of file work: when a termination request has come, end the program
  // through the one way out (throws ProgramExit). Never waits and reads no keys; a face that
  // takes no signals has nothing to answer.
  virtual void check_ending() {}
};

Face& face();
// Makes face the active one (nullptr: back to the plain face). The caller keeps ownership.
void install_face(Face* face);

// Host program start shared by the real faces (posix_spawn, no shell).
[[nodiscard]] StartResult spawn_and_wait(const std::filesystem::path& program,
                                         const std::vector<std::string>& args,
                                         const std::filesystem::path& cwd);

}  // namespace plat
