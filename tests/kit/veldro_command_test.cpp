// veldro with documents named as on Linux: an absolute path, a relative one that climbs out of
// the folder it runs in, and names DOS cannot take; the printed bytes are the document's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "kit_fixture.h"
#include "testing/file_helpers.h"

namespace kit_test {
namespace {

using testing_files::file_text;
using testing_files::put_text;

class VeldroCommand : public KitFolder {
 protected:
  // Enter takes the document from the command line, Y: the printer has the extended
  // characters, N: normal printing, no margin, every page, Y to print, N for no more.
  plat::testing::ProgramRun print(const fs::path& from, const std::string& document) {
    const fs::path printer = root_ / "printer.out";
    fs::remove(printer);
    return plat::testing::run_with_input(VELDRO_COMMAND, {document},
                                         {{"TMPDIR", tmp_.string()},
                                          {"HOME", home_.string()},
                                          {"QUREL_PACE", "0"},
                                          {"QUREL_PRINTER", "file:" + printer.string()}},
                                         from, "\nYN\n\n\nYN");
  }
};

TEST_F(VeldroCommand, PrintsADocumentHoweverItIsNamed) {
  const fs::path docs = root_ / "Documents" / "Qurel manual";
  const fs::path work = root_ / "work";
  fs::create_directories(docs);
  fs::create_directories(work);
  const std::string text = "page one\r\n\fpage two\r\n";
  struct Case {
    const char* file;      // in docs
    fs::path from;         // the folder veldro runs in
    std::string argument;  // as the user types it
    const char* twin;      // another file of docs that DOS takes for the same name, or null
  };
  const Case cases[] = {
      {"MAN01.DOC", work, (docs / "MAN01.DOC").string(), nullptr},
      {"man02.doc", work, "../Documents/Qurel manual/man02.doc", nullptr},
      {"My Manual.txt", docs, "My Manual.txt", nullptr},
      {"qurel-manual.document", work, (docs / "qurel-manual.document").string(), nullptr},
      {"Case.doc", docs, "Case.doc", "CASE.DOC"},
      {"LPT1", docs, "LPT1", nullptr},
      {"con", docs, "con", nullptr},
      {"nul.txt", work, (docs / "nul.txt").string(), nullptr},
  };
  for (const Case& c : cases) {
    if (c.twin != nullptr) put_text(docs / c.twin, "another document\r\n");
    put_text(docs / c.file, text);
    const auto result = print(c.from, c.argument);
    EXPECT_EQ(result.exit_code, 0) << c.file << ": " << result.errors;
    EXPECT_EQ(file_text(root_ / "printer.out"), text + "\f") << c.file << "\n" << result.output;
    EXPECT_NE(result.output.find("Printing completed"), std::string::npos) << result.output;
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{}) << c.file;
  }
}

// A termination request while veldro removes the folder its document's alias was in waits
// for the folder to go, and then ends it by that signal.
TEST_F(VeldroCommand, ATerminationRequestWhileItCleansUpLeavesNothingInTmp) {
  put_text(root_ / "My Manual.txt", "page one\r\n");
  for (int sig : {SIGTERM, SIGHUP}) {
    const auto result = run(VELDRO_COMMAND, {(root_ / "My Manual.txt").string()}, "\nYN\n\n\nYN",
                            {{"QUREL_PRINTER", "file:" + (root_ / "printer.out").string()},
                             {"QUREL_TEST_SIGNAL_AT", "cleanup:" + std::to_string(sig)}});
    EXPECT_EQ(result.signal, sig) << result.errors;
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
  }
}

TEST_F(VeldroCommand, ADocumentThatIsNotThereIsOneLineAndCodeTwo) {
  const auto result = print(root_.path(), (root_ / "none.doc").string());
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.errors, "veldro: " + (root_ / "none.doc").string() + ": no such document\n");
  EXPECT_EQ(result.output, "");
}

// Ctrl-C sent to the veldro process itself (kill -INT), not by the terminal to its whole
// group, still reaches VELDRO.EXE: the dialog ends by it.
TEST_F(VeldroCommand, AnInterruptSentToItEndsTheDialog) {
  put_text(root_ / "A.DOC", "page one\r\n");
  const auto result = plat::testing::run_on_terminal(
      VELDRO_COMMAND, {(root_ / "A.DOC").string()},
      {{"TMPDIR", tmp_.string()},
       {"HOME", home_.string()},
       {"QUREL_PACE", "0"},
       {"QUREL_PRINTER", "file:" + (root_ / "printer.out").string()}},
      root_.path(), {{"Which file would you like to print?", "", SIGINT}});
  EXPECT_TRUE(result.signal == SIGINT || result.exit_code == 128 + SIGINT)
      << result.exit_code << " " << result.signal << result.output;
  EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

// A request that comes just before VELDRO.EXE is started ends veldro without it; one that comes
// once it runs, before veldro has its process id (VELDRO.EXE may already be at its first
// question), is passed on to it. None is lost, to leave a dialog that nothing ends.
TEST_F(VeldroCommand, ARequestWhileVeldroStartsEndsIt) {
  put_text(root_ / "My Manual.txt", "page one\r\n");
  for (const char* point : {"spawn", "spawned"}) {
    for (int sig : {SIGINT, SIGTERM}) {
      const auto result = plat::testing::run_on_terminal(
          VELDRO_COMMAND, {(root_ / "My Manual.txt").string()},
          {{"TMPDIR", tmp_.string()},
           {"HOME", home_.string()},
           {"QUREL_PACE", "0"},
           {"QUREL_PRINTER", "file:" + (root_ / "printer.out").string()},
           {"QUREL_TEST_SIGNAL_AT", std::string(point) + ":" + std::to_string(sig)}},
          root_.path(), {});
      EXPECT_TRUE(result.signal == sig || result.exit_code == 128 + sig)
          << point << " " << sig << ": " << result.exit_code << " " << result.signal
          << result.output;
      if (std::string(point) == "spawn") {
        EXPECT_EQ(result.output.find("Which file"), std::string::npos) << result.output;
      }
      EXPECT_FALSE(fs::exists(root_ / "printer.out")) << point;
      EXPECT_EQ(left_in_tmp(), std::vector<std::string>{}) << point << " " << sig;
    }
  }
}

// A path that is there but is no document to print says what it is, with code 1, and VELDRO
// is not started.
TEST_F(VeldroCommand, WhatIsNoDocumentSaysWhatItIs) {
  const fs::path folder = root_ / "a folder";
  fs::create_directories(folder);
  const fs::path fifo = root_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path locked = root_ / "locked.doc";
  put_text(locked, "secret\r\n");
  fs::permissions(locked, fs::perms::none);
  struct Case {
    fs::path path;
    std::string says;
  };
  std::vector<Case> cases = {
      {folder, "is a folder, not a document"},
      {fifo, "is a FIFO (a named pipe), not a document"},
      {"/dev/null", "is a device, not a document"},
  };
  // Root reads a file whatever its permissions.
  if (::geteuid() != 0) cases.push_back({locked, "cannot be read: Permission denied"});
  for (const Case& c : cases) {
    const auto result = print(root_.path(), c.path.string());
    EXPECT_EQ(result.exit_code, 1) << c.path;
    EXPECT_EQ(result.errors, "veldro: " + c.path.string() + ": " + c.says + "\n");
    EXPECT_EQ(result.output, "") << c.path;
  }
}

}  // namespace
}  // namespace kit_test
