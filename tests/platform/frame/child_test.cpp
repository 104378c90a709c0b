// Child programs: the reasons a host program cannot be started, the start by DOS name in the
// current DOS directory, and the headless face's scripted children.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/child.h"
#include "platform/dos/dos_drives.h"
#include "platform/pc/face.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"

namespace {

namespace fs = std::filesystem;
using plat::StartResult;
using plat::headless::Session;

// Checks what starting a child program reports and what the child takes over from its parent. The
// Spawn tests call spawn_and_wait with shell scripts as real host programs, which leave a file
// behind for the test to read. The StartProgram tests go through start_program, which looks a DOS
// name up in the current DOS directory and then asks the Session's scripted children, or runs the
// host program once install_face(nullptr) has been called. make_file writes these programs and
// sets their permission bits, and the Session supplies the folders and drives, so it has to exist
// first.
fs::path make_file(const fs::path& p, const std::string& content, bool executable) {
  testing_files::put_text(p, content);
  fs::permissions(
      p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  return p;
}

TEST(Spawn, FailureReasons) {
  Session s;
  const fs::path dir = s.folder("bin");
  struct Case {
    const char* name;
    fs::path program;
    std::vector<std::string> args;
    StartResult result;
  };
  // Building this array creates the files, before the loop starts anything. The last case can
  // therefore name OK.EXE without making it. The garbage text is given its length of 8 because it
  // holds zero bytes, which would otherwise end it early.
  const Case cases[] = {
      {"missing", dir / "NOPE.EXE", {"NOPE.EXE"}, StartResult::NotFound},
      {"not_executable",
       make_file(dir / "PLAIN.EXE", "#!/bin/sh\nexit 0\n", false),
       {"PLAIN.EXE"},
       StartResult::NotProgram},
      {"garbage",
       make_file(dir / "GARBAGE.EXE", std::string("MZ\x90\x00\x03\x00\xff\xfe", 8), true),
       {"GARBAGE.EXE"},
       StartResult::NotProgram},
      {"directory", dir, {"BIN"}, StartResult::NotProgram},
      {"argument_too_long",
       make_file(dir / "OK.EXE", "#!/bin/sh\nexit 3\n", true),
       {"OK.EXE", std::string(300000, 'a')},
       StartResult::NoMemory},
      {"works_whatever_it_returns", dir / "OK.EXE", {"OK.EXE"}, StartResult::Started},
  };
  for (const Case& c : cases) {
    // OK.EXE exits with 3 and still counts as Started: the result says whether the program could
    // be run, not what it returned.
    EXPECT_EQ(plat::spawn_and_wait(c.program, c.args, dir), c.result) << c.name;
  }
}

TEST(Spawn, ChildRunsInTheFolderWithItsArgumentsAndEnvironment) {
  Session s;
  const fs::path dir = s.folder("kit");
  const fs::path out = s.folder("out");
  setenv("QUREL_DRIVE_Q", "/somewhere", 1);
  make_file(dir / "SHOW.EXE",
            "#!/bin/sh\nprintf '%s|%s|%s|%s' \"$#\" \"$1\" \"$QUREL_DRIVE_Q\" \"$(pwd)\" > "
            "RESULT.TXT\n",
            true);
  // The program lies in kit but runs in out, so RESULT.TXT must appear there. The first argument
  // is the program's own name, hence a count of 1, and "a b;c" arriving whole shows that no shell
  // has split it.
  EXPECT_EQ(plat::spawn_and_wait(dir / "SHOW.EXE", {"SHOW.EXE", "a b;c"}, out),
            StartResult::Started);
  unsetenv("QUREL_DRIVE_Q");
  std::ifstream in(out / "RESULT.TXT");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, std::string("1|a b;c|/somewhere|") + fs::canonical(out).string());
}

TEST(StartProgram, FindsTheProgramInTheCurrentDosDirectoryOnly) {
  Session s;
  const fs::path a = s.drive('A');
  fs::create_directories(a / "KIT");
  make_file(a / "KIT" / "list.com", "x", true);
  // VELDRO.EXE has a scripted answer but no file yet, so the NotFound below proves that the file
  // is looked up before the script is asked.
  s.on_child("VELDRO.EXE", StartResult::NoMemory);
  int actions = 0;
  s.on_child("LIST.COM", StartResult::NotProgram, [&] { ++actions; });

  ASSERT_TRUE(plat::dos::change_directory("A:\\KIT"));
  // The file on the drive is list.com in small letters, so the lookup must ignore case.
  EXPECT_EQ(plat::start_program("LIST.COM", {"LIST.COM", "READ.ME"}), StartResult::NotProgram);
  EXPECT_EQ(actions, 1);
  ASSERT_EQ(s.children().size(), 1u);
  EXPECT_EQ(s.children()[0].program, "LIST.COM");
  EXPECT_EQ(s.children()[0].args, (std::vector<std::string>{"LIST.COM", "READ.ME"}));
  EXPECT_EQ(s.children()[0].dos_directory, "A:\\KIT");

  // No search along the host's PATH, and nothing the name cannot be as a DOS name.
  EXPECT_EQ(plat::start_program("VELDRO.EXE", {"VELDRO.EXE"}), StartResult::NotFound);
  EXPECT_EQ(plat::start_program("sh", {"sh"}), StartResult::NotFound);
  EXPECT_EQ(plat::start_program("/bin/sh", {"sh"}), StartResult::NotFound);
  EXPECT_EQ(plat::start_program("LIST.COM;X", {"LIST.COM"}), StartResult::NotFound);
  // Names that were not found leave no entry in the list of children.
  EXPECT_EQ(s.children().size(), 1u);

  make_file(a / "KIT" / "VELDRO.EXE", "x", true);
  EXPECT_EQ(plat::start_program("veldro.exe", {"VELDRO", "INSTALL.DOC"}), StartResult::NoMemory);
  ASSERT_EQ(s.children().size(), 2u);
  EXPECT_EQ(s.children()[1].program, "VELDRO.EXE");
}

TEST(StartProgram, PlainFaceRunsTheHostProgramInTheDosDirectory) {
  Session s;
  const fs::path a = s.drive('A');
  fs::create_directories(a / "Work");
  make_file(a / "TOUCH.EXE", "#!/bin/sh\n: > \"MADE.$1\"\n", true);
  ASSERT_TRUE(plat::dos::change_directory("A:\\WORK"));
  plat::install_face(nullptr);
  // The name is resolved from A:\WORK, which finds A:\TOUCH.EXE, but the child still runs in
  // A:\WORK. MADE.TXT thus lands in Work and not beside the program.
  EXPECT_EQ(plat::start_program("..\\TOUCH.EXE", {"TOUCH.EXE", "TXT"}), StartResult::Started);
  EXPECT_TRUE(fs::exists(a / "Work" / "MADE.TXT"));
}

}  // namespace

namespace {

// Ignored and blocked signals survive an exec, so the child gets the defaults only if the spawn
// resets both.
TEST(Spawn, ChildGetsDefaultSignalHandlingAndNothingBlocked) {
  Session s;
  const fs::path dir = s.folder("kit");
  make_file(dir / "SIGS.EXE",
            "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign):' /proc/self/status > SIGNALS.TXT\n", true);
  // As a terminal program does while it owns the terminal.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_pipe {};
  sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGWINCH);
  sigprocmask(SIG_BLOCK, &block, &old_mask);
  const StartResult started = plat::spawn_and_wait(dir / "SIGS.EXE", {"SIGS.EXE"}, dir);
  // Both settings are put back before the assertion, which leaves the test on failure and would
  // pass the changed state on to later tests.
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGPIPE, &old_pipe, nullptr);
  ASSERT_EQ(started, StartResult::Started);

  std::ifstream in(dir / "SIGNALS.TXT");
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // "SigBlk:" and "SigIgn:" are both 7 characters long, and the rest is a hexadecimal mask in
    // which signal n is bit n - 1. SIGPIPE, number 13, is therefore 0x1000.
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << line;
    EXPECT_EQ(mask & (1ull << (SIGWINCH - 1)), 0u) << line;
  }
  // Without this count an empty file would pass, as the loop would check nothing.
  EXPECT_EQ(lines, 2);
}

}  // namespace
