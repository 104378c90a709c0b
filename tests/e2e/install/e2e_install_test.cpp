// INSTALL.EXE run in a real terminal (tmux) from a minimal sample kit, answered with real keys;
// the exit code and the screen it leaves behind are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/file_helpers.h"
#include "testing/shell_command.h"
#include "testing/temp_folder.h"
#include "testing/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::shell_quoted;
using plat::testing::TempFolder;
using plat::testing::TmuxSession;
using testing_files::file_text;
using testing_files::put_text;

// One step of the dialog: wait until the screen shows the text, then type the key (tmux key
// name; empty for none).
struct Step {
  const char* wait_for;
  const char* key;
};

struct RunCase {
  const char* name;
  bool documents;
  std::vector<Step> steps;
  int exit_code;
  std::vector<const char*> final_screen;  // texts left on the terminal
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class InstallInTerminal : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    terminal_.emplace(root_.path().filename().string(), root_ / "tmux.conf");
    kit_ = root_ / "kit";
    fs::create_directories(kit_);
    fs::create_directories(root_ / "c");
    fs::copy_file(INSTALL_EXE, kit_ / "INSTALL.EXE");

    // The viewer returns at once and notes what it was asked to show.
    put_text(kit_ / "LIST.COM",
             "#!/bin/sh\necho \"$1\" >> \"" + (root_ / "listed").string() + "\"\nexit 0\n");
    fs::permissions(kit_ / "LIST.COM", fs::perms::owner_all, fs::perm_options::add);

    put_text(root_ / "tmux.conf",
             "set -g status off\nset -g remain-on-exit on\nset -s escape-time 0\n"
             "set -g default-terminal tmux-256color\n");
  }

  // The terminal's programs go before their folder.
  void TearDown() override { terminal_.reset(); }

  void start() {
    put_text(root_ / "run.sh", "#!/bin/sh\ncd " + shell_quoted(kit_.string()) +
                                   "\nexport TERM=tmux-256color QUREL_PACE=0\n"
                                   "export QUREL_DRIVE_A=" +
                                   shell_quoted(kit_.string()) +
                                   " QUREL_DRIVE_A_TYPE=1440\n"
                                   "export QUREL_DRIVE_C=" +
                                   shell_quoted((root_ / "c").string()) + "\n" + extra_settings_ +
                                   "./INSTALL.EXE\necho $? > ../rc.tmp && mv ../rc.tmp ../rc\n");
    ASSERT_TRUE(terminal_->start("sh " + shell_quoted((root_ / "run.sh").string()), 80, 25));
  }

  // The history too: the line tmux adds when the program ends scrolls the top row away.
  std::string screen() const { return terminal_->capture(false, HISTORY_ROWS); }

  // Polls the terminal until the text shows, for at most ten seconds.
  bool wait_for_text(const std::string& text) const {
    return terminal_->wait_for(text, HISTORY_ROWS);
  }

  // The exit status once the program has ended (the shell that started it notes it), or -1
  // when it is still running after ten seconds.
  int wait_for_exit() {
    const fs::path rc = root_ / "rc";
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(rc)) return std::atoi(file_text(rc).c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  void answer(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      ASSERT_TRUE(wait_for_text(step.wait_for)) << step.wait_for << "\n" << screen();
      if (*step.key) terminal_->send_keys(step.key);
    }
  }

  // The terminal may still be drawing the program's last output when its exit code is known.
  void expect_on_screen(const std::vector<const char*>& texts) {
    for (const char* text : texts) EXPECT_TRUE(wait_for_text(text)) << text << "\n" << screen();
  }

  static constexpr int HISTORY_ROWS = 25;
  TempFolder root_{"qurel-e2e"};
  fs::path kit_;
  std::optional<TmuxSession> terminal_;
  std::string extra_settings_;  // more lines of the script that starts INSTALL
};

TEST_P(InstallInTerminal, AnswersTheFirstScreensAndEndsWithItsCode) {
  const RunCase& c = GetParam();
  if (c.documents) {
    put_text(kit_ / "READ.ME", "About this kit.\r\n");
    put_text(kit_ / "INSTALL.DOC", "How to install.\r\n");
  }
  start();
  answer(c.steps);
  EXPECT_EQ(wait_for_exit(), c.exit_code) << screen();
  expect_on_screen(c.final_screen);
  if (c.documents) {
    EXPECT_EQ(file_text(root_ / "listed"), "READ.ME\nINSTALL.DOC\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, InstallInTerminal,
    ::testing::Values(
        RunCase{"MainMenuLeft",
                true,
                {{"Would you like to print the INSTALL.DOC file? (Y/N)", "n"},
                 {"Which display setting do you prefer ? (1 or 2)?", "2"},
                 {"1. Full Installation of the Qurel system", "Escape"}},
                0,
                {"Version  6  - Installation and Configuration"}},
        RunCase{"EscAtTheIntroduction",
                true,
                {{"Would you like to print the INSTALL.DOC file? (Y/N)", "N"},
                 {"Which display setting do you prefer ? (1 or 2)?", "1"},
                 {"1. Full Installation of the Qurel system", "1"},
                 {"Press any OTHER key to Continue with the installation", "Escape"}},
                7,
                {"Press any OTHER key to Continue with the installation",
                 "Qurel 6 Installation and Configuration"}},
        RunCase{"EscAtTheDisplayQuestion",
                true,
                {{"Would you like to print the INSTALL.DOC file? (Y/N)", "n"},
                 {"Which display setting do you prefer ? (1 or 2)?", "Escape"}},
                0,
                {"This setting should be chosen if your screen shows colours"}},
        RunCase{"NoDocuments",
                false,
                {{"I give up!", ""}},
                255,
                {"I can't find the READ.ME file...", "I can't find the INSTALL.DOC file...",
                 "Perhaps you could try again with a copy of the original Qurel diskette?"}}),
    [](const auto& case_info) { return case_info.param.name; });

class WholeInstallation : public InstallInTerminal {
 protected:
  // The kit builder lays the sample kit out over the minimal one, with the same quick viewer.
  void lay_out_sample_kit() {
    const std::string build = std::string(KITBUILDER) + " --single --stored --install " +
                              shell_quoted((kit_ / "INSTALL.EXE").string()) + " --list " +
                              shell_quoted((kit_ / "LIST.COM").string()) + " " +
                              shell_quoted((root_ / "sample").string()) + " >/dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    fs::remove_all(kit_);
    fs::rename(root_ / "sample", kit_);
    for (const char* program : {"INSTALL.EXE", "LIST.COM"}) {
      fs::permissions(kit_ / program, fs::perms::owner_all, fs::perm_options::add);
    }
  }

  // The screens up to the output question, which is answered with a location typed without
  // its leading backslash.
  void answer_up_to_the_files(const char* output) {
    answer({{"Would you like to print the INSTALL.DOC file? (Y/N)", "n"},
            {"Which display setting do you prefer ? (1 or 2)?", "2"},
            {"1. Full Installation of the Qurel system", "1"},
            {"Press any OTHER key to Continue with the installation", "x"},
            {"Where can I find the Input files? (Drive and directory)", "Enter"},
            {"Where shall I put the Output files? (Drive and directory)", ""}});
    std::string rub_out;
    for (int i = 0; i < 12; ++i) rub_out += "BSpace ";
    terminal_->send_keys(rub_out);
    terminal_->send_text(output);
    terminal_->send_keys("Enter");
  }
};

TEST_F(WholeInstallation, FromTheSampleKitToTheClosingMessages) {
  lay_out_sample_kit();
  start();
  answer({{"Would you like to print the INSTALL.DOC file? (Y/N)", "n"},
          {"Which display setting do you prefer ? (1 or 2)?", "2"},
          {"1. Full Installation of the Qurel system", "1"},
          {"Press any OTHER key to Continue with the installation", "x"},
          {"Where can I find the Input files? (Drive and directory)", "Enter"},
          {"Where shall I put the Output files? (Drive and directory)", "Enter"},
          {"Choose the TNC Help File to be installed", "Enter"},
          {"Esc when all finished", "Escape"},
          {"The individual MANnn.DOC files have been left on the disk", "Enter"}});
  EXPECT_EQ(wait_for_exit(), 0) << screen();
  expect_on_screen({"When you run Qurel for the first time, press <Alt-Z> to see the",
                    "various Configuration options and set up the system to suit yourself.",
                    "Your next step should be to have a look at the Manual",
                    "To run the program, type QUREL at the DOS prompt",
                    "(Qurel's <F1> key will display a summary of it's command keys)"});
  EXPECT_TRUE(fs::exists(root_ / "c" / "QUREL" / "QUREL.CFG"));
  EXPECT_TRUE(fs::exists(root_ / "c" / "QUREL" / "QUREL.DOC"));
}

// A reinstallation over an existing C:\QUREL on a disk without room for the new program: the
// location typed as "c:qurel" is taken as C:\QUREL\, the run ends with code 4, and the old
// program is still there byte for byte.
TEST_F(WholeInstallation, ReinstallOnAFullDiskKeepsTheOldProgram) {
  lay_out_sample_kit();
  const std::string old_program(4000, 'o');
  fs::create_directories(root_ / "c" / "QUREL");
  put_text(root_ / "c" / "QUREL" / "QUREL.EXE", old_program);
  extra_settings_ = "export QUREL_DRIVE_C_FREE=1000\n";
  start();
  answer_up_to_the_files("c:qurel");
  answer({{"Choose the TNC Help File to be installed", "Enter"}});
  EXPECT_EQ(wait_for_exit(), 4) << screen();
  expect_on_screen({"Installing from  A:\\  to  C:\\QUREL\\",
                    "Insufficient space on C: - QUREL.EXE requires 361440 bytes.",
                    "Run the Installation again when space is available"});
  EXPECT_EQ(file_text(root_ / "c" / "QUREL" / "QUREL.EXE"), old_program);
}

// A damaged archive: the row is not installed and the status line says why; the run goes on,
// and the configuration names the output location in its absolute form.
TEST_F(WholeInstallation, ADamagedArchiveSaysWhyAndTheRunGoesOn) {
  lay_out_sample_kit();
  const fs::path archive = kit_ / "CFGHELP@.EXE";
  std::string bytes = file_text(archive);
  ASSERT_GT(bytes.size(), 200u);
  bytes[bytes.size() - 100] = static_cast<char>(bytes[bytes.size() - 100] ^ 0x40);
  put_text(archive, bytes);
  start();
  answer_up_to_the_files("c:qurel");
  answer({{"Choose the TNC Help File to be installed", "Enter"},
          {"The archive A:\\CFGHELP@.EXE is damaged: QURELCFG.HLP fails its CRC check", ""}});
  expect_on_screen({"I couldn't install QURELCFG.HLP"});
  answer({{"Press any key when ready to continue", "Enter"},
          {"Esc when all finished", "Escape"},
          {"The individual MANnn.DOC files have been left on the disk", "Enter"}});
  EXPECT_EQ(wait_for_exit(), 0) << screen();
  expect_on_screen({"The installation may be incomplete because of the errors"});
  const std::string config = file_text(root_ / "c" / "QUREL" / "QUREL.CFG");
  EXPECT_NE(config.find("SCRIPTFILE=C:\\QUREL\\AUTOEXEC.BAT\r\n"), std::string::npos) << config;
  EXPECT_FALSE(fs::exists(root_ / "c" / "QUREL" / "QURELCFG.HLP"));
}

}  // namespace
