// The front command's last line for every way INSTALL's run can end, from its exit code and
// its report; the report as INSTALL writes it; and where an output location is on this machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "kit/run_ending.h"
#include "testing/file_helpers.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using qurel_kit::ending_line;
using qurel_kit::RunReport;

struct EndingCase {
  int code;
  std::optional<RunReport> report;
  const char* line;
};

TEST(RunEnding, EveryEndingSaysWhatIsWhere) {
  const std::string at = "/home/op/pc/c/QUREL (C:\\QUREL\\)";
  const EndingCase cases[] = {
      {0, RunReport{"C:\\QUREL\\", 29, 0, true},
       "Qurel is now in /home/op/pc/c/QUREL (C:\\QUREL\\); INSTALL ended with exit code 0."},
      {0, RunReport{"C:\\QUREL\\", 26, 1, true},
       "Qurel is in /home/op/pc/c/QUREL (C:\\QUREL\\), incomplete: 26 files installed, 1 could "
       "not be, QUREL.CFG written; INSTALL ended with exit code 0."},
      {0, RunReport{"C:\\QUREL\\", 29, 0, false},
       "Qurel is in /home/op/pc/c/QUREL (C:\\QUREL\\), incomplete: 29 files installed, no "
       "QUREL.CFG; INSTALL ended with exit code 0."},
      {7, RunReport{"C:\\QUREL\\", 9, 0, false},
       "The installation was abandoned: in /home/op/pc/c/QUREL (C:\\QUREL\\), 9 files "
       "installed, no QUREL.CFG; INSTALL ended with exit code 7."},
      {9, RunReport{"C:\\QUREL\\", 1, 1, false},
       "The installation was abandoned: in /home/op/pc/c/QUREL (C:\\QUREL\\), 1 file installed, "
       "1 could not be, no QUREL.CFG; INSTALL ended with exit code 9."},
      {130, RunReport{"C:\\QUREL\\", 3, 0, false},
       "The installation was abandoned: in /home/op/pc/c/QUREL (C:\\QUREL\\), 3 files "
       "installed, no QUREL.CFG; INSTALL ended with exit code 130."},
      {4, RunReport{"C:\\QUREL\\", 12, 0, false},
       "The installation failed: in /home/op/pc/c/QUREL (C:\\QUREL\\), 12 files installed, no "
       "QUREL.CFG; INSTALL ended with exit code 4."},
      {0, RunReport{},
       "Nothing of Qurel was installed: no output location was chosen; INSTALL "
       "ended with exit code 0."},
      {2, RunReport{},
       "The installation was abandoned before its output location was chosen; "
       "INSTALL ended with exit code 2."},
      {255, RunReport{},
       "The installation failed before its output location was chosen; "
       "INSTALL ended with exit code 255."},
      {1, std::nullopt,
       "The installation failed before its output location was chosen; "
       "INSTALL ended with exit code 1."},
  };
  for (const EndingCase& c : cases) {
    EXPECT_EQ(ending_line(c.code, c.report, at), c.line);
  }
}

// C: is the --to folder with the names as they are there; the kit's drive and any other drive
// are named as the user set them up.
TEST(RunEnding, TheOutputLocationIsNamedOnEveryDrive) {
  plat::testing::TempFolder c("run-ending");
  fs::create_directories(c / "qurel" / "Net");
  ::setenv("QUREL_DRIVE_B", "/home/op/b.img", 1);
  ::unsetenv("QUREL_DRIVE_D");
  EXPECT_EQ(qurel_kit::output_place("C:\\QUREL\\NET\\", c.path()),
            (c / "qurel" / "Net").string() + " (C:\\QUREL\\NET\\)");
  EXPECT_EQ(qurel_kit::output_place("C:\\NEW\\", c.path()), (c / "NEW").string() + " (C:\\NEW\\)");
  EXPECT_EQ(qurel_kit::output_place("C:\\", c.path()), c.path().string() + " (C:\\)");
  EXPECT_EQ(qurel_kit::output_place("B:\\QUREL\\", c.path()), "B:\\QUREL\\ on /home/op/b.img");
  EXPECT_EQ(qurel_kit::output_place("D:\\QUREL\\", c.path()), "D:\\QUREL\\");
  EXPECT_EQ(qurel_kit::output_place("A:\\Q\\", c.path()), "A:\\Q\\ on the kit's drive");
  ::unsetenv("QUREL_DRIVE_B");
}

// Laid out on a terminal, a line that does not fit its row keeps its words: the home folder
// becomes "~"; with rows below for it the line wraps at spaces; in the one row left below
// INSTALL's screen the path loses its middle folders; a line that cannot fit even so wraps.
TEST(RunEnding, ALongLineIsLaidOutInTheRoomBelowTheScreen) {
  const std::string tail = " (C:\\QUREL\\); INSTALL ended with exit code 0.";
  const std::string club = "/srv/club-machines/station-4/dosbox/drive-c/QUREL";
  const std::string home = "/home/op/dosbox/c/QUREL";
  struct Case {
    std::string path;
    qurel_kit::LineRoom room;
    std::string laid_out;
  };
  auto now = [](const std::string& text) { return "Qurel is now in " + text; };
  const Case cases[] = {
      {club, {0, 0, "/home/op"}, now(club + tail)},  // not on a terminal
      {"/home/op/pc/c/QUREL", {80, 1, "/home/op"}, now("/home/op/pc/c/QUREL" + tail)},
      {home, {80, 1, "/home/op"}, now("~/dosbox/c/QUREL" + tail)},
      {home, {80, 1, ""}, now("/home/.../c/QUREL" + tail)},
      {club, {80, 1, "/home/op"}, now("/srv/.../QUREL" + tail)},
      {club, {80, 3, "/home/op"}, now(club + " (C:\\QUREL\\);\nINSTALL ended with exit code 0.")},
      // Too narrow for the words around the path: wrapped all the same.
      {club,
       {60, 1, "/home/op"},
       "Qurel is now in\n" + club + "\n(C:\\QUREL\\); INSTALL ended with exit code 0."},
  };
  for (const Case& c : cases) {
    const std::string place = c.path + " (C:\\QUREL\\)";
    const std::string line = "Qurel is now in " + place + "; INSTALL ended with exit code 0.";
    EXPECT_EQ(qurel_kit::laid_out(line, place, c.room), c.laid_out)
        << c.room.columns << "x" << c.room.rows;
  }
  // The incomplete run's words alone are longer than a row.
  const std::string place = club + " (C:\\QUREL\\)";
  const std::string line = ending_line(0, RunReport{"C:\\QUREL\\", 26, 1, true}, place);
  EXPECT_EQ(qurel_kit::laid_out(line, place, {80, 1, "/home/op"}),
            "Qurel is in " + club +
                " (C:\\QUREL\\),\nincomplete: 26 files installed, 1 could not be, QUREL.CFG "
                "written; INSTALL ended\nwith exit code 0.");
}

TEST(RunEnding, TheReportIsReadAsWritten) {
  plat::testing::TempFolder folder("run-report");
  EXPECT_FALSE(qurel_kit::read_run_report(folder / "none").has_value());
  ASSERT_TRUE(testing_files::put_text(folder / "report",
                                      "output=B:\\QUREL\\\ninstalled=27\nfailed=2\nconfig=yes\n"));
  const auto r = qurel_kit::read_run_report(folder / "report");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->output, "B:\\QUREL\\");
  EXPECT_EQ(r->installed, 27);
  EXPECT_EQ(r->failed, 2);
  EXPECT_TRUE(r->config);
}

}  // namespace
