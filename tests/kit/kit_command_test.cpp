// qurel-kit against the sample kit as users have it (one folder, three diskette images, a zip
// of the images) on a pseudo-terminal with typed keys, and its answers to a kit it cannot use.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "testing/file_helpers.h"
#include "testing/shell_command.h"

namespace kit_test {
namespace {

using plat::testing::shell_quoted;
using testing_files::put_text;

class KitCommand : public KitFolder {
 protected:
  // qurel-kit --to C KIT... on a terminal, answered as a user who takes every default would
  // answer; with diskettes, each prompt is checked to have the diskette it names in the drive.
  void install(const std::vector<std::string>& kit, int diskettes) {
    const fs::path c = root_ / "c";
    fs::create_directories(c);
    std::vector<std::string> args{"--to", c.string()};
    args.insert(args.end(), kit.begin(), kit.end());
    OnTerminal t(QUREL_KIT, args,
                 {"TERM=xterm-256color", "QUREL_PACE=0", "PAGER=cat", "PATH=/usr/bin:/bin",
                  "HOME=" + home_.string(), "TMPDIR=" + tmp_.string()});
    take_every_default(t, diskettes);
    if (HasFatalFailure()) return;
    EXPECT_EQ(t.exit_code(), 0) << t.screen();
    const std::string place = (c / "QUREL").string() + " (C:\\QUREL\\)";
    EXPECT_TRUE(t.said("Qurel is now in " + place + "; INSTALL ended with exit code 0.", place))
        << t.output().substr(t.output().size() > 400 ? t.output().size() - 400 : 0);
    for (const char* file : {"QUREL.CFG", "QUREL.DOC", "QUREL.EXE"}) {
      EXPECT_TRUE(fs::exists(c / "QUREL" / file)) << file;
    }
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
  }
};

// The files in a folder, by name.
int files_in(const fs::path& folder) {
  int count = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) count += e.is_regular_file() ? 1 : 0;
  return count;
}

// A run whose manual part MAN07 is damaged in the kit: left at that file's pause with Esc it is
// abandoned, gone on with it is incomplete; either way the last line counts the files that are
// really there and says whether QUREL.CFG is.
TEST_F(KitCommand, TheLastLineTellsAnAbandonedAndAnIncompleteRunWithTheirFiles) {
  struct Case {
    const char* key_at_the_damaged_file;
    int code;
    std::string said;  // after "<folder> (C:\QUREL\), "
  };
  const Case cases[] = {
      {"\x1b", 2, "no QUREL.CFG; INSTALL ended with exit code 2."},
      {"x", 0, "1 could not be, QUREL.CFG written; INSTALL ended with exit code 0."},
  };
  const fs::path kit = sample_folder();
  fs::resize_file(kit / "MAN07@.EXE", 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const fs::path to = root_ / ("c" + std::to_string(c.code));
    fs::create_directories(to);
    OnTerminal t(QUREL_KIT, {"--to", to.string(), kit.string()},
                 {"TERM=xterm-256color", "QUREL_PACE=0", "PAGER=cat", "PATH=/usr/bin:/bin",
                  "HOME=" + home_.string(), "TMPDIR=" + tmp_.string()});
    answer_the_opening(t);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(t.shows("I couldn't install MAN07.DOC")) << t.screen();
    t.type(c.key_at_the_damaged_file);
    if (c.code == 0) {
      ASSERT_TRUE(t.shows("Esc when all finished")) << t.screen();
      t.type("\x1b");
      // The manual cannot be joined without its part 7.
      ASSERT_TRUE(t.shows("Hmmmm, there's something wrong with that combining operation"))
          << t.screen();
      t.type("\r");
      ASSERT_TRUE(t.shows("The individual MANnn.DOC files have been left on the disk"))
          << t.screen();
      t.type("\r");
    }
    ASSERT_EQ(t.exit_code(), c.code) << t.screen();
    const int files = files_in(to / "QUREL");
    const bool config = fs::exists(to / "QUREL" / "QUREL.CFG");
    const std::string place = (to / "QUREL").string() + " (C:\\QUREL\\)";
    const std::string line =
        c.code == 0 ? "Qurel is in " + place + ", incomplete: " +
                          std::to_string(files - 1 - int{fs::exists(to / "QUREL" / "QUREL.DOC")}) +
                          " files installed, "
                    : "The installation was abandoned: in " + place + ", " + std::to_string(files) +
                          " files installed, ";
    EXPECT_TRUE(t.said(line + c.said, place))
        << t.output().substr(t.output().size() > 300 ? t.output().size() - 300 : 0);
    EXPECT_EQ(config, c.code == 0);
  }
}

TEST_F(KitCommand, InstallsFromAFolder) {
  install({sample_folder().string()}, 1);
}

TEST_F(KitCommand, InstallsFromThreeImagesPuttingInEachDisketteAskedFor) {
  std::vector<fs::path> images;
  if (!sample_images(images)) GTEST_SKIP() << "mtools or lha missing: no sample images";
  install({images[0].string(), images[1].string(), images[2].string()}, 3);
  // The images are read, never written.
  EXPECT_EQ(fs::file_size(images[0]), 737280u);
}

// Archive sites hand out 1.44 MB images, in whose drive INSTALL would not ask for a diskette:
// given several, the drive asks for each one all the same.
TEST_F(KitCommand, InstallsFromThreeHighDensityImages) {
  std::vector<fs::path> images;
  if (!sample_images(images)) GTEST_SKIP() << "mtools or lha missing: no sample images";
  std::vector<std::string> big;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const fs::path files = root_ / ("files" + std::to_string(i + 1));
    const fs::path image = root_ / ("DISK" + std::to_string(i + 1) + "-144.IMG");
    fs::create_directories(files);
    const std::string copy =
        "mcopy -i " + shell_quoted(images[i].string()) + " '::*' " + shell_quoted(files.string()) +
        " && mformat -C -i " + shell_quoted(image.string()) + " -f 1440 :: && mcopy -i " +
        shell_quoted(image.string()) + " " + shell_quoted(files.string()) + "/* ::";
    ASSERT_EQ(plat::testing::run_shell(copy).status, 0) << copy;
    ASSERT_EQ(fs::file_size(image), 1474560u);
    big.push_back(image.string());
  }
  install(big, 3);
}

TEST_F(KitCommand, InstallsFromAZipOfImages) {
  std::vector<fs::path> images;
  if (!sample_images(images)) GTEST_SKIP() << "mtools or lha missing: no sample images";
  const fs::path zip = zip_of("qurel61.zip", {{"qurel61/disk1.img", images[0]},
                                              {"qurel61/disk2.img", images[1]},
                                              {"qurel61/disk3.img", images[2]}});
  install({zip.string()}, 3);
}

// A termination request while INSTALL runs is passed on to it; the command still cleans up,
// says that nothing was installed and ends with INSTALL's end.
TEST_F(KitCommand, ATerminationRequestEndsInstallAndTheCommandCleansUp) {
  const fs::path c = root_ / "c";
  fs::create_directories(c);
  OnTerminal t(QUREL_KIT, {"--to", c.string(), sample_folder().string()},
               {"TERM=xterm-256color", "QUREL_PACE=0", "PAGER=cat", "PATH=/usr/bin:/bin",
                "HOME=" + home_.string(), "TMPDIR=" + tmp_.string()});
  ASSERT_TRUE(t.shows("Would you like to print the INSTALL.DOC file? (Y/N)")) << t.screen();
  EXPECT_FALSE(left_in_tmp().empty());  // the program folder, while INSTALL runs
  t.signal(SIGTERM);
  EXPECT_EQ(t.exit_code(), 128 + SIGTERM) << t.screen();
  EXPECT_TRUE(
      t.said("The installation was abandoned before its output location was chosen; "
             "INSTALL ended with exit code 143.",
             ""))
      << t.output();
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

// A termination request (TERM, INT, HUP) while the command unpacks a zip, lays out INSTALL's
// program folder or cleans up after INSTALL ends it in order: its private folder is gone and
// it ends by that signal. The command sends itself the signal at each stretch of work.
TEST_F(KitCommand, ATerminationRequestAtAnyStepLeavesNothingInTmp) {
  const fs::path folder = sample_folder();
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files["qurel61/" + entry.path().filename().string()] = entry.path();
  }
  const fs::path zip = zip_of("qurel61.zip", files);
  struct Step {
    const char* point;
    fs::path kit;
  };
  const Step steps[] = {{"unpack", zip}, {"layout", folder}, {"cleanup", folder}};
  for (const Step& step : steps) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(step.point) + " " + std::to_string(sig));
      const auto result =
          run(QUREL_KIT, {"--to", home_.string(), step.kit.string()}, "",
              {{"QUREL_TEST_SIGNAL_AT", std::string(step.point) + ":" + std::to_string(sig)}});
      EXPECT_EQ(result.signal, sig) << result.errors;
      EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
    }
  }
}

// What only looks like a kit is refused in one line naming what the user gave: a zip whose
// only kit file is a named pipe, and an image whose READ.ME cannot be read (the image is to
// blame, not the command's own folder).
TEST_F(KitCommand, AKitFileThatIsNoFileOrCannotBeReadNamesTheKit) {
  const fs::path pipe_zip = zip_of_pipe("pipe.zip", "READ.ME");
  auto result = run(QUREL_KIT, {"--to", home_.string(), pipe_zip.string()});
  EXPECT_EQ(result.exit_code, 2) << result.errors;
  EXPECT_NE(result.errors.find("pipe.zip: holds no kit"), std::string::npos) << result.errors;
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});

  // READ.ME first on a 720 KB image (its chain from cluster 2), its chain led astray at
  // cluster 5.
  const fs::path image = root_ / "damaged.img";
  put_text(root_ / "READ.ME", std::string(20000, 'r'));
  const std::string make = "mformat -C -i " + shell_quoted(image.string()) + " -f 720 :: && " +
                           "mcopy -i " + shell_quoted(image.string()) + " " +
                           shell_quoted((root_ / "READ.ME").string()) + " ::READ.ME";
  if (plat::testing::run_shell(make).status != 0) GTEST_SKIP() << "mtools missing";
  std::string bytes = testing_files::file_text(image);
  const std::size_t at = 512 + 5 + 5 / 2;
  bytes[at] = static_cast<char>((bytes[at] & 0x0F) | 0x70);
  bytes[at + 1] = 0x00;
  put_text(image, bytes);
  result = run(QUREL_KIT, {"--to", home_.string(), image.string()});
  EXPECT_EQ(result.exit_code, 2) << result.errors;
  EXPECT_NE(result.errors.find(image.string() + ": READ.ME cannot be read"), std::string::npos)
      << result.errors;
  EXPECT_EQ(result.errors.find("program"), std::string::npos) << result.errors;
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

// A kit that cannot be used is one line on standard error and exit code 2, before anything
// else: nothing on standard output (no screen), nothing left behind.
TEST_F(KitCommand, AKitItCannotUseIsOneLineAndCodeTwo) {
  const fs::path folder = sample_folder();
  put_text(root_ / "notes.txt", "not a diskette\n");
  put_text(root_ / "readme.txt", "no kit here\n");
  fs::create_directories(root_ / "empty");
  const fs::path no_kit_zip = zip_of("nokit.zip", {{"README.TXT", root_ / "readme.txt"}});
  const fs::path fifo = root_ / "kit.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string img = (root_ / "notes.txt").string();
  struct Case {
    std::vector<std::string> args;
    std::string line;  // what the line holds
  };
  const std::string f = folder.string();
  const Case cases[] = {
      {{(root_ / "none.img").string()}, "none.img: no such file or folder"},
      {{img}, "notes.txt: not a FAT12 diskette image"},
      {{f, img}, "notes.txt: not a FAT12 diskette image"},
      {{no_kit_zip.string()}, "nokit.zip: holds no kit"},
      {{no_kit_zip.string(), f}, "a zip is the whole kit; give it alone"},
      {{(root_ / "empty").string()}, "not the first diskette of a Qurel kit"},
      // Read, a pipe would wait for a writer for ever and a device give bytes without end.
      {{fifo.string()}, "kit.fifo: not a file or folder"},
      {{"/dev/zero"}, "/dev/zero: not a file or folder"},
      {{f, "/dev/null"}, "/dev/null: not a file or folder"},
      {{f, f, f, f}, "4 diskettes: a kit has one to three"},
      {{"--to", (root_ / "nowhere").string(), f}, "nowhere: no such folder or disk image (--to)"},
      {{"--to"}, "--to needs a folder"},
      {{}, "no kit given"},
  };
  for (const Case& c : cases) {
    const auto result = run(QUREL_KIT, c.args);
    EXPECT_EQ(result.exit_code, 2) << c.line;
    EXPECT_EQ(result.output, "") << c.line;
    EXPECT_EQ(result.errors.rfind("qurel-kit: ", 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find(c.line), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{}) << c.line;
  }
}

// At 80 x 25 the last line takes the row INSTALL left below its last screen, with no line break
// before it, and fits that row: a path too long for it is shortened in its middle. Only the
// prompt's row after it scrolls the screen, by one row: the advice box's text at the top stays.
TEST_F(KitCommand, TheLastLineTakesOneRowBelowTheLastScreen) {
  const fs::path c = root_ / "a-club-machine-with-a-long-folder-name" / "c";
  fs::create_directories(c);
  OnTerminal t(QUREL_KIT, {"--to", c.string(), sample_folder().string()},
               {"TERM=xterm-256color", "QUREL_PACE=0", "PAGER=cat", "PATH=/usr/bin:/bin",
                "HOME=" + home_.string(), "TMPDIR=" + tmp_.string()});
  take_every_default(t, 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(t.shows("Your next step should be to have a look at the Manual")) << t.screen();
  ASSERT_TRUE(t.shows("When you run Qurel for the first time")) << t.screen();
  const int scrolled = t.scrolled();
  ASSERT_EQ(t.exit_code(), 0) << t.screen();
  EXPECT_LE(t.scrolled() - scrolled, 1) << t.screen();
  EXPECT_NE(t.row(0).find("When you run Qurel for the first time"), std::string::npos)
      << t.screen();
  const std::string last = t.row(23);
  EXPECT_EQ(last.rfind("Qurel is now in /", 0), 0u) << t.screen();
  EXPECT_NE(last.find("/.../c/QUREL (C:\\QUREL\\); INSTALL ended with exit code 0."),
            std::string::npos)
      << t.screen();
  EXPECT_NE(t.row(21).find("(Qurel's <F1> key"), std::string::npos) << t.screen();
  EXPECT_EQ(t.row(24), std::string(80, ' ')) << t.screen();
}

// Printed for want of a printer under the command, INSTALL.DOC goes into LPT1 in INSTALL's own
// folder, which goes at the end: it is kept in the folder the user started in, after what a
// file there held, and the last line says where. A relative printer file is taken from there.
TEST_F(KitCommand, APrintoutIsKeptInTheFolderTheUserStartedIn) {
  struct Case {
    const char* printer;  // QUREL_PRINTER, or nullptr
    const char* file;
    const char* before;  // what the file held, or nullptr
    bool said;
  };
  const Case cases[] = {
      {nullptr, "LPT1", nullptr, true},
      {nullptr, "LPT1", "an earlier printout\f", true},
      {"file:out/club.prn", "out/club.prn", nullptr, false},
  };
  const fs::path kit = sample_folder();
  const std::string document = testing_files::file_text(kit / "INSTALL.DOC");
  const std::string printed = document.back() == '\f' ? document : document + '\f';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path here = root_ / "here";
    fs::remove_all(here);
    fs::create_directories(here / "out");
    if (c.before != nullptr) put_text(here / c.file, c.before);
    std::vector<std::string> env{"TERM=xterm-256color", "QUREL_PACE=0", "PAGER=cat",
                                 "PATH=/usr/bin:/bin", "HOME=" + home_.string(),
                                 "TMPDIR=" + tmp_.string(),
                                 // No print server answers.
                                 "CUPS_SERVER=" + (root_ / "no-cupsd.sock").string()};
    if (c.printer != nullptr) env.push_back(std::string("QUREL_PRINTER=") + c.printer);
    OnTerminal t(QUREL_KIT, {"--to", home_.string(), kit.string()}, env, here);
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"Would you like to print the INSTALL.DOC file? (Y/N)", "y"},
        {"Which file would you like to print? <INSTALL.DOC>", "\r"},
        {"Extended ASCII characters (Y/N)?", "y"},
        {"Odd or Even pages (N/O/E)?", "\r"},
        {"Top Margin?", "\r"},
        {"Starting page number?", "\r"},
        {"Ending page number?", "\r"},
        {"OK to continue? <Y>", "y"},
        {"any more to print? <Y/N>", "n"},
        {"Which display setting do you prefer ? (1 or 2)?", "\x1b"}};
    for (const auto& [text, keys] : steps) {
      ASSERT_TRUE(t.shows(text)) << text << "\n" << t.screen();
      t.type(keys);
    }
    ASSERT_EQ(t.exit_code(), 0) << t.screen();
    EXPECT_EQ(testing_files::file_text(here / c.file),
              std::string(c.before != nullptr ? c.before : "") + printed);
    const std::string line =
        "No printer was found: what VELDRO printed is in the file LPT1 in the current folder.";
    EXPECT_EQ(t.output().find(line) != std::string::npos, c.said) << t.output();
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
  }
}

// Where Qurel lands is said whatever the folder is called, and a kit with a ':' in its path
// is still one diskette.
TEST_F(KitCommand, ADiskettePathWithAColonIsOneDiskette) {
  const fs::path odd = root_ / "kit:6.1";
  fs::rename(sample_folder(), odd);
  const auto result = run(QUREL_KIT, {"--to", home_.string(), odd.string()});
  // Standard input is no terminal: INSTALL says so, after the drives were set up without fault.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.errors.find("INSTALL: needs a terminal"), std::string::npos) << result.errors;
  EXPECT_NE(result.output.find("The installation failed before its output location was chosen; "
                               "INSTALL ended with exit code 1."),
            std::string::npos)
      << result.output;
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kit_test
