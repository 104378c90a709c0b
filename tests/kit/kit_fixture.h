// What the tests of the kit commands share: a private folder (also the commands' TMPDIR, so
// that what they leave behind shows), the sample kit in the forms users have it, and a command
// run on a pseudo-terminal whose screen is kept by a small terminal model.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/program_host.h"
#include "testing/pty_program.h"
#include "testing/temp_folder.h"
#include "testing/terminal_model.h"

namespace kit_test {

namespace fs = std::filesystem;

class KitFolder : public ::testing::Test {
 protected:
  void SetUp() override;

  // The sample kit: in one folder, or as three 720 KB images (false when mtools or the
  // archiver are missing).
  fs::path sample_folder();
  bool sample_images(std::vector<fs::path>& images);
  // A zip holding the files under the given names.
  fs::path zip_of(const std::string& name, const std::map<std::string, fs::path>& members);
  // A zip of one empty member whose Unix attributes make it a named pipe, written as Unix zip
  // programs write one (the archive library reads such a member as a plain file).
  fs::path zip_of_pipe(const std::string& name, const std::string& member);

  // A command with the test's TMPDIR and HOME and the settings given; standard input a pipe.
  plat::testing::ProgramRun run(const fs::path& program, const std::vector<std::string>& args,
                                const std::string& input = "",
                                const std::map<std::string, std::string>& settings = {});
  // Whatever the commands left in their temporary folder.
  std::vector<std::string> left_in_tmp() const;

  plat::testing::TempFolder root_{"qurel-kit-test"};
  fs::path tmp_, home_;
};

// A command on an 80 x 25 terminal: the screen as a terminal would show it, and keys typed.
class OnTerminal {
 public:
  // The command starts in dir (the test's current folder when it is empty).
  OnTerminal(const fs::path& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const fs::path& dir = {});
  // Waits up to 20 s for the text to be on the screen.
  bool shows(const std::string& text);
  void type(const std::string& keys);
  // A signal to the command itself, as from kill.
  void signal(int sig);
  // The exit code once the command has ended (-1 when it has not within 20 s).
  int exit_code();
  std::string screen() const;
  std::string row(int r) const;
  // Whether the command wrote `line`, as laid out below INSTALL's screen on this terminal (see
  // kit/run_ending.h); place is the part of it that names where Qurel is.
  bool said(const std::string& line, const std::string& place) const;
  // How many rows the terminal has scrolled up so far.
  int scrolled() const { return model_.scrolled(); }
  const std::string& output() const { return output_; }

 private:
  void take(int ms);

  std::unique_ptr<plat::testing::PtyProgram> program_;
  plat::term::testing::TerminalModel model_{80, 25};
  std::string output_;
  std::string home_;
};

// Answers INSTALL's questions up to the first distribution file as a user who takes every
// default would.
void answer_the_opening(OnTerminal& t);
// Answers INSTALL's questions as a user who takes every default would, from the first question
// to the last screen; with diskettes, each prompt is checked to have the diskette it names in
// the drive.
void take_every_default(OnTerminal& t, int diskettes);

}  // namespace kit_test
