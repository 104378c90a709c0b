// READ.ME and INSTALL.DOC shown with LIST.COM, INSTALL.DOC printed with VELDRO.EXE, and every
// way that can fail.
#include "installer/sequence/documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_drives.h"
#include "platform/pc/screen.h"
#include "tests/installer/sequence/sequence_fixture.h"

namespace {

namespace fs = std::filesystem;
using plat::StartResult;

class Documents : public DriverTest {
 protected:
  Documents() {
    kit_ = s.drive('C') / "KIT";
    fs::create_directories(kit_);
    // Drives count from 0 for A:, so 2 is C:. This has to come before the directory change,
    // because "\\KIT" names no drive and applies to the current one.
    plat::dos::set_current_drive(2);
    plat::dos::change_directory("\\KIT");
    put("LIST.COM");
    put("VELDRO.EXE");
  }

  // A program that cannot be found is really missing; the other reasons come from the start.
  void fail_start(const char* program, StartResult reason) {
    if (reason == StartResult::NotFound) {
      // The constructor has put both programs in the kit, so there is a file to remove, and no
      // scripted start result is needed.
      fs::remove(kit_ / program);
    } else {
      s.on_child(program, reason);
    }
  }

  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the code under test looks for it.
  void put(const char* name) { std::ofstream(kit_ / name) << "text of " << name << "\r\n"; }

  // One argument list for each child in the order they were started; the first argument is the
  // program's own name.
  std::vector<std::vector<std::string>> child_args() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& c : s.children()) out.push_back(c.args);
    return out;
  }

  // Looks for the length anywhere in the list, for tests that care about one pause and not about
  // the whole sequence.
  bool paused(uint32_t ms) const {
    return std::find(s.pauses().begin(), s.pauses().end(), ms) != s.pauses().end();
  }

  // The result starts at -100, which no test expects, so a run that ends before show_documents
  // returns cannot pass for 0 or -1.
  int show() {
    int result = -100;
    s.run([&] { result = show_documents(); });
    return result;
  }

  // The host folder behind C:\KIT: the tests write here directly, and the installer sees the same
  // files through its DOS drive.
  fs::path kit_;
};

TEST_F(Documents, BothAreShownThenNoPrintingWanted) {
  put("READ.ME");
  put("INSTALL.DOC");
  // Tests with both documents present get through on a single n, so x and F1 are surplus keys
  // here. Neither counts as an answer: the run goes on to n, as the N on the screen and the empty
  // key queue show.
  s.keys({key_word_for_char('x'), KEY_F1, key_word_for_char('n')});
  EXPECT_EQ(show(), 0);
  EXPECT_EQ(child_args(), (std::vector<std::vector<std::string>>{{"LIST.COM", "READ.ME"},
                                                                 {"LIST.COM", "INSTALL.DOC"}}));
  for (const auto& c : s.children()) {
    EXPECT_EQ(c.program, "LIST.COM");
    // The documents are passed as bare names, so the viewer finds them only if it starts in the
    // kit's directory.
    EXPECT_EQ(c.dos_directory, "C:\\KIT");
  }
  EXPECT_TRUE(screen_shows("Would you like to print the INSTALL.DOC file? (Y/N) N"));
  EXPECT_EQ(s.keys_left(), 0u);
  EXPECT_EQ(s.pauses(), (std::vector<uint32_t>{2000, 2000, 1000}));
}

TEST_F(Documents, EachDocumentGetsItsAnnouncementBeforeTheViewer) {
  put("READ.ME");
  put("INSTALL.DOC");
  std::vector<std::string> seen;
  // The callback runs when the viewer is started, so it catches what the user sees at that moment;
  // by the end of the run the row may hold something else.
  s.on_child("LIST.COM", StartResult::Started, [&] { seen.push_back(s.row_text(10)); });
  s.key(key_word_for_char('n'));
  EXPECT_EQ(show(), 0);
  ASSERT_EQ(seen.size(), 2u);
  // The 24 spaces and the 26 characters of the announcement make up the 50 compared.
  EXPECT_EQ(seen[0].substr(0, 50), std::string(24, ' ') + "Displaying READ.ME file...");
  EXPECT_EQ(seen[1].substr(24, 30), "Displaying INSTALL.DOC file...");
}

TEST_F(Documents, PrintingStartsVeldroWithTheManualOfTheKit) {
  put("READ.ME");
  put("INSTALL.DOC");
  std::string loading_screen;
  s.on_child("VELDRO.EXE", StartResult::Started, [&] { loading_screen = s.screen_text(); });
  s.key(key_word_for_char('Y'));
  EXPECT_EQ(show(), 0);
  // Must be an ASSERT: the lines below index the third child, after the two viewer starts.
  ASSERT_EQ(s.children().size(), 3u);
  EXPECT_EQ(s.children()[2].program, "VELDRO.EXE");
  EXPECT_EQ(s.children()[2].args, (std::vector<std::string>{"VELDRO.EXE", "INSTALL.DOC"}));
  EXPECT_NE(loading_screen.find("Loading the VELDRO program..."), std::string::npos);
  // The same pauses as after a no, with one more of 2000 ms at the end for the printing.
  EXPECT_EQ(s.pauses(), (std::vector<uint32_t>{2000, 2000, 1000, 2000}));
}

TEST_F(Documents, AMissingReadMeIsToleratedWithAWarningAndAPause) {
  put("INSTALL.DOC");
  int result = 0;
  // Calls list_document directly, so the pauses and children checked below come from this one
  // document alone.
  s.run([&] { result = list_document("READ.ME"); });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(screen_shows("I can't find the READ.ME file..."));
  EXPECT_TRUE(screen_shows("That's strange, because all these files should be together."));
  EXPECT_TRUE(screen_shows("I'll continue for now, but you should check this out"));
  EXPECT_TRUE(screen_shows("and type INSTALL again when ready to have another try."));
  EXPECT_EQ(s.pauses(), (std::vector<uint32_t>{5000}));
  EXPECT_TRUE(s.children().empty());
  EXPECT_EQ(missing_document_count(), 1);
}

TEST_F(Documents, AfterAMissingReadMeTheManualIsShownAndPrintingOffered) {
  put("INSTALL.DOC");
  s.key(key_word_for_char('n'));
  EXPECT_EQ(show(), 0);
  EXPECT_EQ(child_args(), (std::vector<std::vector<std::string>>{{"LIST.COM", "INSTALL.DOC"}}));
  EXPECT_TRUE(paused(5000));
  EXPECT_TRUE(screen_shows("Would you like to print the INSTALL.DOC file? (Y/N) N"));
}

TEST_F(Documents, AMissingManualAloneStillAsksAboutPrinting) {
  put("READ.ME");
  s.key(key_word_for_char('n'));
  EXPECT_EQ(show(), 0);
  EXPECT_EQ(child_args(), (std::vector<std::vector<std::string>>{{"LIST.COM", "READ.ME"}}));
  EXPECT_TRUE(screen_shows("I can't find the INSTALL.DOC file..."));
  EXPECT_TRUE(screen_shows("Would you like to print the INSTALL.DOC file? (Y/N) N"));
}

// No key is scripted, so the run must give up before it asks anything.
TEST_F(Documents, BothMissingGivesUp) {
  EXPECT_EQ(show(), -1);
  EXPECT_TRUE(screen_shows("I can't find the INSTALL.DOC file..."));
  EXPECT_TRUE(screen_shows("I give up!   There's definitely something wrong here."));
  EXPECT_TRUE(
      screen_shows("Perhaps you could try again with a copy of the original Qurel diskette?"));
  EXPECT_FALSE(screen_shows("Would you like to print"));
  EXPECT_TRUE(s.children().empty());
}

TEST_F(Documents, MessagesKeepTheirEmptyLines) {
  // From the top of a fresh screen: each message line, and an empty line after the texts that
  // end a message.
  const std::vector<std::string> rows = {
      "I can't find the READ.ME file...",
      "",
      "That's strange, because all these files should be together.",
      "I'll continue for now, but you should check this out",
      "and type INSTALL again when ready to have another try.",
      "",
      "I can't find the INSTALL.DOC file...",
      "",
      "I give up!   There's definitely something wrong here.",
      "Perhaps you could try again with a copy of the original Qurel diskette?",
      "",
  };
  EXPECT_EQ(show(), -1);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // row_text gives all 80 columns, so the expected text is padded and leftover characters to its
    // right would fail. Keep each line within 80 characters: the subtraction is unsigned and would
    // wrap.
    const std::string text = rows[row] + std::string(80 - rows[row].size(), ' ');
    EXPECT_EQ(s.row_text(static_cast<int>(row)), text) << row;
  }
  // Eleven rows, 0 to 10, leave the cursor at the start of row 11.
  EXPECT_EQ(plat::cursor_row(), static_cast<int>(rows.size()));
  EXPECT_EQ(plat::cursor_col(), 0);
}

TEST_F(Documents, ThePrintingQuestionFollowsTwoLineBreaks) {
  put("READ.ME");
  put("INSTALL.DOC");
  s.key(key_word_for_char('n'));
  EXPECT_EQ(show(), 0);
  // The announcement of INSTALL.DOC ends on row 12; the question stands two rows below it.
  EXPECT_EQ(s.row_text(13), std::string(80, ' '));
  // The 53 characters are the question and its echoed answer.
  EXPECT_EQ(at(14, 0, 53), "Would you like to print the INSTALL.DOC file? (Y/N) N");
  // The answer is followed by a line feed and a carriage return.
  EXPECT_EQ(plat::cursor_row(), 15);
  EXPECT_EQ(plat::cursor_col(), 0);
}

// The name also becomes the end of the test's name, so it must be unique in its suite and made of
// letters and digits. The lines may be empty, which leaves only the result and the test's fixed
// checks.
struct StartFailureCase {
  const char* name;
  StartResult reason;
  std::vector<std::string> lines;
};

void PrintTo(const StartFailureCase& c, std::ostream* os) {
  *os << c.name;
}

// Documents is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ListFailure : public Documents, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(ListFailure, EndsTheDocumentsWithTheReasonsWords) {
  put("READ.ME");
  put("INSTALL.DOC");
  fail_start("LIST.COM", GetParam().reason);
  EXPECT_EQ(show(), -1);
  // Nothing is started after the first failed start.
  EXPECT_LE(s.children().size(), 1u);
  for (const std::string& line : GetParam().lines) EXPECT_TRUE(screen_shows(line)) << line;
  EXPECT_TRUE(screen_shows("Displaying READ.ME file..."));
  EXPECT_FALSE(screen_shows("Would you like to print"));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ListFailure,
    ::testing::Values(StartFailureCase{"NotFound",
                                       StartResult::NotFound,
                                       {"I can't find the LIST.COM program.",
                                        "COPY it to this directory and type INSTALL again."}},
                      StartFailureCase{
                          "NoMemory",
                          StartResult::NoMemory,
                          {"There's not enough memory to load the LIST program!",
                           "What else HAVE you got running?",
                           "I give up... try again when you've got some more memory available."}},
                      StartFailureCase{"NotProgram",
                                       StartResult::NotProgram,
                                       {"There's something wrong with the LIST program.",
                                        "Check it out and try INSTALL again."}},
                      StartFailureCase{"Other", StartResult::Other, {}}),
    [](const auto& case_info) { return case_info.param.name; });

class VeldroFailure : public Documents, public ::testing::WithParamInterface<StartFailureCase> {};

// Both documents are present and LIST.COM starts normally, so the -1 can only come from
// VELDRO.EXE, which is reached by answering yes.
TEST_P(VeldroFailure, EndsTheDocumentsWithTheReasonsWords) {
  put("READ.ME");
  put("INSTALL.DOC");
  fail_start("VELDRO.EXE", GetParam().reason);
  s.key(key_word_for_char('y'));
  EXPECT_EQ(show(), -1);
  // The two viewer starts come first; whether the failed VELDRO start adds a third is left open.
  EXPECT_GE(s.children().size(), 2u);
  for (const std::string& line : GetParam().lines) EXPECT_TRUE(screen_shows(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, VeldroFailure,
    ::testing::Values(
        StartFailureCase{
            "NotFound",
            StartResult::NotFound,
            {"I can't find the VELDRO.EXE program!",
             "All the Qurel input files should be together.", "Let's start again shall we?",
             "Insert the original Qurel diskette and type INSTALL from there."}},
        StartFailureCase{"NoMemory",
                         StartResult::NoMemory,
                         {"There's not enough memory for me to load the VELDRO program here!",
                          "Try running VELDRO yourself.    Press <Esc> to leave the INSTALL",
                          "program; do the print; then type INSTALL again"}},
        StartFailureCase{
            "NotProgram",
            StartResult::NotProgram,
            {"There's something wrong with the VELDRO program.", "Let's start again shall we?",
             "Insert the original Qurel diskette and type INSTALL from there.",
             "VELDRO was aborted"}},
        StartFailureCase{"Other", StartResult::Other, {"VELDRO was aborted"}}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
