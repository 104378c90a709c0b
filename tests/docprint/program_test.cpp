// VELDRO.EXE itself, scripted through a pipe, with the drives and the printer set in its
// environment.
#include <unistd.h>

#include <fstream>

#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "testing/program_host.h"
#include "veldro_fixture.h"

namespace veldro_test {
namespace {

using testing_files::file_text;

class Program : public ::testing::Test {
 protected:
  Program() : folder_(session_.folder("kit")) {}

  plat::testing::ProgramRun run(const std::vector<std::string>& args, const std::string& input,
                                std::map<std::string, std::string> settings = {}) {
    settings.emplace("QUREL_PRINTER", "file:" + (folder_ / "printer.out").string());
    settings.emplace("QUREL_PACE", "0");
    settings.emplace("QUREL_DRIVE_C", folder_.string());
    return plat::testing::run_with_input(VELDRO_EXE, args, settings, folder_, input);
  }

  plat::headless::Session session_;  // only for its temporary folder
  std::filesystem::path folder_;
};

TEST_F(Program, PrintsADocumentScriptedThroughAPipe) {
  std::ofstream(folder_ / "man01.doc", std::ios::binary) << "\xC9\xCD\xBB\r\n\fpage 2\r\n";
  // Enter takes the name from the command line; Y, N are keys; three empty lines; Y confirms;
  // N at the end is not taken for a key pressed while printing.
  const auto result = run({"man01.doc"}, "\nYN\n\n\nYN");
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(file_text(folder_ / "printer.out"), "\xC9\xCD\xBB\r\n\fpage 2\r\n\f");
  EXPECT_NE(result.output.find("  ╔═════"), std::string::npos);
  EXPECT_NE(result.output.find("Which file would you like to print? <MAN01.DOC>"),
            std::string::npos);
  EXPECT_NE(result.output.find("\rCounting the pages: 2"), std::string::npos);
  EXPECT_NE(result.output.find("Printing completed... any more to print? <Y/N> N"),
            std::string::npos);
}

TEST_F(Program, TwoDocumentsInOneRunConvertedAsAnsweredOnce) {
  std::ofstream(folder_ / "A.DOC", std::ios::binary) << "\xC4\xC4\f";
  std::ofstream(folder_ / "B.DOC", std::ios::binary) << "\xB3";
  const auto result = run({}, "a.doc\nNN\n\n\nYYb.doc\nN\n\n\nYN");
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(file_text(folder_ / "printer.out"), "--\f|\f");
}

// Printed as they are, documents are copied into the file printer a megabyte at a time: each
// gets its own bytes, and the pages of a range and the margin come where they belong.
TEST_F(Program, AFilePrinterGetsTheDocumentsAsTheyAre) {
  std::string a;
  for (int page = 0; a.size() < 3 * 1024 * 1024; ++page) {
    a += std::string(4999, static_cast<char>('a' + page % 26)) + "\f";
  }
  std::ofstream(folder_ / "A.DOC", std::ios::binary) << a;
  std::ofstream(folder_ / "B.DOC", std::ios::binary) << "b1\fb2\fb3";
  const auto result = run({}, "A.DOC\nYN\n\n\nYYB.DOC\nO2\n\n\nYYA.DOC\nE0\n3\n4\nYN");
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  const std::string expected = a + "\n\nb1\f\n\nb3\f" + a.substr(3 * 5000, 5000);
  const std::string printed = file_text(folder_ / "printer.out");
  EXPECT_EQ(printed.size(), expected.size());
  EXPECT_TRUE(printed == expected) << "the printed bytes differ";
}

TEST_F(Program, ScriptsWithCarriageReturnsReadTheSame) {
  std::ofstream(folder_ / "A.DOC", std::ios::binary) << "1\f2\f3\f";
  for (const std::string& script :
       {std::string("a.doc\nYO\n\n\nYN"), std::string("a.doc\r\nYO\r\n\r\n\r\nYN"),
        std::string("a.doc\rYO\r\r\rYN")}) {
    std::filesystem::remove(folder_ / "printer.out");
    const auto result = run({}, script);
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(file_text(folder_ / "printer.out"), "1\f3\f") << result.output;
  }
}

TEST_F(Program, AnEscapeInTheScriptCancelsPrinting) {
  std::string doc(3 * 1024 * 1024, 'x');
  std::ofstream(folder_ / "BIG.DOC", std::ios::binary) << doc;
  const auto result = run({"BIG.DOC"}, "\nYN\n\n\nY\x1b");
  EXPECT_EQ(result.exit_code, 1);
  const std::string printed = file_text(folder_ / "printer.out");
  EXPECT_LT(printed.size(), doc.size());
  EXPECT_EQ(printed.find('\f'), std::string::npos);
}

TEST_F(Program, TheEndOfTheScriptEndsTheDialog) {
  const auto result = run({}, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("<NONE>"), std::string::npos);
}

TEST_F(Program, ABadPrinterSettingStopsBeforeTheDialog) {
  const auto result = run({}, "\n", {{"QUREL_PRINTER", "parallel"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find("QUREL_PRINTER=parallel"), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
}

// Answers from a pipe that has ended, a printer that stays not ready: the program gives up as
// for Escape instead of waiting for ever.
struct EndedInputCase {
  const char* what;
  const char* printer;
  const char* script;
  const char* message;
};

void PrintTo(const EndedInputCase& c, std::ostream* os) {
  *os << c.what;
}

class EndedInputProgram : public Program, public ::testing::WithParamInterface<EndedInputCase> {};

TEST_P(EndedInputProgram, GivesUpAPrinterThatStaysNotReady) {
  const EndedInputCase& c = GetParam();
  std::ofstream(folder_ / "A.DOC", std::ios::binary) << "text\f";
  const auto result =
      run({}, c.script, {{"QUREL_PRINTER", c.printer}, {"CUPS_SERVER", "127.0.0.1:1"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find(std::string("\rPrinter is not ready... ") + c.message),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("Printing completed"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, EndedInputProgram,
    ::testing::Values(
        EndedInputCase{"refused network printer", "socket:127.0.0.1:1", "A.DOC\nYN\n\n\nY",
                       "(Error code 0x8)"},
        EndedInputCase{"missing device", "device:/no/such/device", "A.DOC\nYN\n\n\nY",
                       "(Error code 0x8)"},
        EndedInputCase{"full disk", "file:/dev/full", "A.DOC\nYN\n\n\nY", "(Error code 0x8)"},
        // The documented script: its last answer is left unread.
        EndedInputCase{"full disk, answers left", "file:/dev/full", "A.DOC\nYN\n\n\nYN",
                       "(Error code 0x8)"},
        EndedInputCase{"test sample on a full disk", "file:/dev/full", "TEST\n",
                       "(Error code 0x8)"},
        EndedInputCase{"no print server", "lp:office", "A.DOC\nYN\n\n\nY", "(Error code 0x9)"}),
    case_name<EndedInputCase>);

// The documented script on a small file system that is full (a tmpfs of the program's own, in
// a mount namespace of its own): it ends at the printer wait, its last answer left unread.
TEST_F(Program, TheDocumentedScriptEndsOnAFullDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare";
  std::string doc;
  for (int page = 0; page < 40; ++page) doc += std::string(2000, 'm') + "\r\n\f";
  ASSERT_TRUE(testing_files::put_text(folder_ / "MAN02.DOC", doc));
  const std::filesystem::path full = session_.folder("full");
  const std::string script =
      "mount -t tmpfs -o size=64k tmpfs \"$1\" && head -c 1M /dev/zero > \"$1/fill\" 2>/dev/null;"
      " exec \"$2\" MAN02.DOC";
  const auto result = plat::testing::run_with_input(
      "/usr/bin/unshare", {"-m", "sh", "-c", script, "sh", full.string(), VELDRO_EXE},
      {{"QUREL_PRINTER", "file:" + (full / "out.prn").string()},
       {"QUREL_PACE", "0"},
       {"QUREL_DRIVE_C", folder_.string()}},
      folder_, "\nYN\n\n\nYN");
  EXPECT_EQ(result.exit_code, 1) << result.output << result.errors;
  EXPECT_NE(result.output.find("\rPrinter is not ready... (Error code 0x8)...\r\n"),
            std::string::npos);
}

// A file printer that is the document itself (by its name or through a link) is refused at
// once with one line: printing would feed the document into itself without end.
TEST_F(Program, AFilePrinterThatIsTheDocumentIsRefused) {
  const std::string doc = "no form feed in this document";
  std::filesystem::create_symlink(folder_ / "SELF.DOC", folder_ / "link.prn");
  for (const char* printer : {"file:SELF.DOC", "file:link.prn"}) {
    ASSERT_TRUE(testing_files::put_text(folder_ / "SELF.DOC", doc));
    const auto result = run({"SELF.DOC"}, "\nYN\n\n\nYN", {{"QUREL_PRINTER", printer}});
    EXPECT_EQ(result.exit_code, 1) << printer;
    EXPECT_NE(
        result.output.find("I can't print SELF.DOC into itself: it is the printer's file.\r\n"),
        std::string::npos)
        << printer << result.output;
    EXPECT_EQ(result.output.find("Counting the pages"), std::string::npos) << printer;
    EXPECT_EQ(testing_files::file_text(folder_ / "SELF.DOC"), doc) << printer;
  }
}

}  // namespace
}  // namespace veldro_test
