// qurel-kit's other ways to answer INSTALL: a run on a terminal saved with --save-answers and
// repeated without one from its file (the same files, the same QUREL.CFG), an answer file that
// fails its check, and the dialog as lines through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit_fixture.h"
#include "testing/file_helpers.h"

namespace kit_test {
namespace {

using testing_files::file_text;
using testing_files::put_text;

// Every file below folder, by its path there, with its bytes.
std::map<std::string, std::string> files_below(const fs::path& folder) {
  // The keys are paths relative to folder, so two installations under different roots compare
  // equal when their files do, and the sorted map makes the order in which the directories are
  // walked irrelevant.
  std::map<std::string, std::string> files;
  // A folder that was never made gives an empty map instead of an exception from the iterator, so
  // to a caller it looks the same as an empty folder.
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Directories themselves are not recorded, so an empty subfolder makes no difference to a
    // comparison.
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = file_text(entry.path());
  }
  return files;
}

class DialogWays : public KitFolder {
 protected:
  // qurel-kit --save-answers on a terminal, answered with some answers other than Enter's:
  // the monochrome setting, the TNC item below the highlighted one, COM port 2.
  void install_on_terminal(const fs::path& c, const fs::path& saved,
                           const std::vector<fs::path>& images) {
    std::vector<std::string> args{"--save-answers", saved.string(), "--to", c.string()};
    for (const fs::path& image : images) args.push_back(image.string());
    OnTerminal t(QUREL_KIT, args,
                 {"TERM=xterm-256color", "QUREL_PACE=0", "PAGER=cat", "PATH=/usr/bin:/bin",
                  "HOME=" + home_.string(), "TMPDIR=" + tmp_.string()});
    // The order is that of the dialog. "\x1b[B" is the Down arrow's sequence, so "\x1b[B\r" moves
    // one item down and takes it, which the saved file later shows as TNC=TINY231.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"Would you like to print the INSTALL.DOC file? (Y/N)", "n"},
        {"Which display setting do you prefer ? (1 or 2)?", "1"},
        {"1. Full Installation of the Qurel system", "1"},
        {"Press any OTHER key to Continue with the installation", "x"},
        {"> A:\\", "\r"},
        {"> C:\\QUREL\\", "\r"},
        {"Choose the TNC Help File to be installed", "\x1b[B\r"},
        {"It should be on Disk 2", "x"},
        {"It should be on Disk 3", "x"},
        {"Esc when all finished", "\r\x1b"},
        {"The individual MANnn.DOC files have been left on the disk", "\r"}};
    // Keys are typed only once their prompt is on the screen, so none can land on an earlier
    // question. A prompt that does not come ends this helper with the remaining steps untyped.
    for (const auto& [text, keys] : steps) {
      ASSERT_TRUE(t.shows(text)) << text << "\n" << t.screen();
      t.type(keys);
    }
    EXPECT_EQ(t.exit_code(), 0) << t.screen();
  }

  // The folder has to exist before the run, because qurel-kit refuses a --to folder that is not
  // there.
  fs::path folder(const char* name) {
    fs::path c = root_ / name;
    fs::create_directories(c);
    return c;
  }
};

TEST_F(DialogWays, ASavedRunRepeatedFromItsFileWithoutATerminalGivesTheSameFiles) {
  std::vector<fs::path> images;
  if (!sample_images(images)) GTEST_SKIP() << "mtools or lha missing: no sample images";
  const fs::path on_terminal = folder("c-terminal");
  const fs::path saved = root_ / "saved.txt";
  install_on_terminal(on_terminal, saved, images);
  const std::string answers = file_text(saved);
  // The trailing line break makes each check cover the value to its end: PORT=2 would not be
  // satisfied by PORT=21. The first three values come from answers other than Enter's, INPUT from
  // plain Enter.
  for (const char* line : {"DISPLAY=mono\n", "TNC=TINY231\n", "PORT=2\n", "INPUT=A:\\\n"}) {
    EXPECT_NE(answers.find(line), std::string::npos) << line << answers;
  }

  // The second run gets its own drive C:, so that the first installation stays untouched for the
  // comparison, and it depends on the answer file the first run wrote.
  const fs::path from_file = folder("c-answers");
  std::vector<std::string> args{"--answers", saved.string(), "--to", from_file.string()};
  for (const fs::path& image : images) args.push_back(image.string());
  // The local variable hides the fixture's method of the same name, so the call needs this->.
  // Standard input is empty, so the answers can come only from the file.
  const auto run = this->run(QUREL_KIT, args, "");
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  // Each installed file and each diskette put in is a line of its own.
  for (const char* line : {"\nMelted   QUREL.EXE\n", "\nMelted   TINY231.HLP\n",
                           "\nDisk 3 is now in drive A:\n", "\nCopied   VELDRO.EXE\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
  const auto expected = files_below(on_terminal / "QUREL");
  // files_below gives an empty map for a missing folder, so without this check two runs that
  // installed nothing would compare equal.
  ASSERT_TRUE(expected.count("QUREL.CFG"));
  EXPECT_EQ(files_below(from_file / "QUREL"), expected);
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

struct BadFile {
  const char* text;
  const char* line;  // what standard error says
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of BadFile;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.line;
}

// KitFolder is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BadAnswerFile : public KitFolder, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadAnswerFile, IsCodeTwoWithOneLineAndNothingWritten) {
  const fs::path kit = sample_folder();
  const fs::path c = root_ / "c";
  fs::create_directories(c);
  const fs::path answers = root_ / "answers.txt";
  put_text(answers, GetParam().text);
  const auto run =
      this->run(QUREL_KIT, {"--answers", answers.string(), "--to", c.string(), kit.string()}, "");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.errors, "INSTALL.EXE: " + answers.string() + " " + GetParam().line + "\n");
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(files_below(c), (std::map<std::string, std::string>{}));
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadAnswerFile,
    ::testing::Values(BadFile{"DISPLAY=mono\nBAUD=1234\n",
                              "line 2: BAUD: \"1234\" is not one of 50, 75, 110, 150, 300, 600, "
                              "1200, 1800, 2000, 2400, 3600, 4800, 7200, 9600, 19200"},
                      BadFile{"# club set-up\nCOLOURS=mono\n", "line 2: COLOURS: unknown key"},
                      BadFile{"TNC TNC2\n", "line 1: \"TNC TNC2\" is not KEY=VALUE"},
                      BadFile{"TNC=TNC9\n",
                              "line 1: TNC: \"TNC9\" is not one of NONE, TNC2, "
                              "TINY231, KAM, KPC-3, MFJ1270, MFJ1278, PK-232, "
                              "PK-88, TNC1, PTC, DSP-12"}));

TEST_F(KitFolder, AnAnswerTheDialogRefusesEndsTheRunWithItsCodeAndALineNamingIt) {
  const fs::path kit = sample_folder();
  const fs::path c = root_ / "c";
  fs::create_directories(c);
  // A file stands where the output folder must be made.
  put_text(c / "QUREL", "not a folder");
  const fs::path answers = root_ / "answers.txt";
  // The line is well formed and passes the file's check; it is refused only when the dialog tries
  // to make the folder, hence exit code 1 here and not 2.
  put_text(answers, "OUTPUT=C:\\QUREL\\\n");
  const auto run =
      this->run(QUREL_KIT, {"--answers", answers.string(), "--to", c.string(), kit.string()}, "");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  // The text is matched as one piece across its line break, so nothing may be printed between the
  // dialog's refusal and the line that names the answer.
  EXPECT_NE(run.output.find("\nThere is a file of that name there: please choose another "
                            "directory\nINSTALL.EXE: OUTPUT was not taken: Where shall I put the "
                            "Output files? (Drive and directory)\n"),
            std::string::npos)
      << run.output;
  // The file in the way must keep its contents, and nothing may be written beside it.
  EXPECT_EQ(files_below(c), (std::map<std::string, std::string>{{"QUREL", "not a folder"}}));
}

struct LinesCase {
  // This becomes the suffix of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<std::string> options;
  const char* term;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
  *os << c.name;
}

class LinesThroughAPipe : public KitFolder, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(LinesThroughAPipe, EnterForEveryQuestionInstallsWithoutAnEscapeByte) {
  std::vector<fs::path> images;
  if (!sample_images(images)) GTEST_SKIP() << "mtools or lha missing: no sample images";
  const fs::path c = root_ / "c";
  fs::create_directories(c);
  std::vector<std::string> args = GetParam().options;
  args.insert(args.end(), {"--to", c.string()});
  for (const fs::path& image : images) args.push_back(image.string());
  // Forty line feeds are forty Enters, one for each question until the input ends. TERM comes from
  // the case: one run is plain by its option on a capable terminal, the other by the terminal type
  // alone.
  const auto run = plat::testing::run_with_input(QUREL_KIT, args,
                                                 {{"TMPDIR", tmp_.string()},
                                                  {"HOME", home_.string()},
                                                  {"QUREL_PACE", "0"},
                                                  {"TERM", GetParam().term},
                                                  {"COLUMNS", "80"}},
                                                 root_.path(), std::string(40, '\n'));
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  // INSTALL's lines, before the one in which qurel-kit names the folder Qurel is in.
  std::istringstream lines(run.output.substr(0, run.output.rfind("\nQurel is now in /")));
  // The closing line is cut off because its length depends on the test folder's path. If it is
  // absent, rfind gives npos and the whole output is measured.
  for (std::string line; std::getline(lines, line);) {
    // Characters, not bytes: the documents' box drawing comes as UTF-8.
    const auto characters = std::count_if(line.begin(), line.end(), [](char byte) {
      // UTF-8 continuation bytes have the form 10xxxxxx and are left out. A box-drawing line, E2
      // 94 80, counts as one character: E2 masks to C0, while 94 and 80 both mask to 80.
      return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
    // At most 79 characters, so no line fills the last of the 80 columns.
    EXPECT_LT(characters, 80) << line;
  }
  // The leading line break ties each text to the start of a line. Enter takes TNC2, so its help
  // file is installed here and not TINY231.HLP.
  for (const char* line :
       {"\n2. Standard TAPR TNCs incl TNC 2, TINY 2, TNC 220, etc (TNC2)\n",
        "\nWhere can I find the Input files? (Drive and directory) [A:\\] \n",
        "\nBaud Rate [2400] \n", "\nMelted   TNC2.HLP\n", "\nMelted   MAN11.DOC\n",
        // The documents the viewer would show, as lines.
        "\nREAD.ME\nQUREL 6 - sample distribution kit\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
  for (const char* file : {"QUREL.CFG", "QUREL.DOC", "QUREL.EXE", "TNC2.HLP"}) {
    EXPECT_TRUE(fs::exists(c / "QUREL" / file)) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinesThroughAPipe,
                         ::testing::Values(LinesCase{"Plain", {"--plain"}, "xterm-256color"},
                                           LinesCase{"DumbTerminal", {}, "dumb"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kit_test
