// The sample kit's LIST.COM: the user's pager ($PAGER split on blanks, else less), started
// without a shell, with the document found without case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/file_helpers.h"
#include "testing/shell_command.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using plat::testing::shell_quoted;
using testing_files::file_text;

struct PagerCase {
  const char* name;
  const char* pager;         // $PAGER; nullptr leaves it unset
  const char* file_on_disk;  // name of the document in the folder
  const char* argument;      // what LIST.COM is given
  const char* seen;          // the pager's arguments, one a line, as recorded
  int exit_code;
};

void PrintTo(const PagerCase& c, std::ostream* os) {
  *os << c.name;
}

// A folder with a bin/ of stand-in pagers.
class PagerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "bin");
    // A pager that notes its arguments; installed both as "recorder" and as "less".
    const std::string recorder =
        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (dir_ / "seen").string() + "\"\n";
    for (const char* name : {"recorder", "less"}) {
      std::ofstream(dir_ / "bin" / name) << recorder;
      fs::permissions(dir_ / "bin" / name, fs::perms::owner_all, fs::perm_options::add);
    }
  }
  plat::testing::TempFolder dir_{"qurel-list"};
};

class ListCom : public PagerFolder, public ::testing::WithParamInterface<PagerCase> {};

TEST_P(ListCom, ShowsTheDocumentWithThePager) {
  const PagerCase& c = GetParam();
  std::ofstream(dir_ / c.file_on_disk) << "text\n";
  std::string cmd = "cd " + shell_quoted(dir_.path().string()) +
                    " && PATH=" + shell_quoted((dir_ / "bin").string() + ":/usr/bin:/bin") + " ";
  cmd += c.pager ? "PAGER=" + shell_quoted(c.pager) + " " : "env -u PAGER ";
  cmd += shell_quoted(LIST_COM) + " " + shell_quoted(c.argument) + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_NE(status, -1);
  EXPECT_EQ(WEXITSTATUS(status), c.exit_code);

  EXPECT_EQ(file_text(dir_ / "seen"), c.seen);
  // Nothing was run through a shell.
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(
    Pagers, ListCom,
    ::testing::Values(
        PagerCase{"PagerWithOptions", "recorder  -R   +G", "READ.ME", "READ.ME",
                  "-R\n+G\nREAD.ME\n", 0},
        PagerCase{"LessWithoutPager", nullptr, "INSTALL.DOC", "INSTALL.DOC", "INSTALL.DOC\n", 0},
        PagerCase{"LessForABlankPager", "   ", "INSTALL.DOC", "INSTALL.DOC", "INSTALL.DOC\n", 0},
        PagerCase{"NameFoundWithoutCase", "recorder", "read.me", "READ.ME", "read.me\n", 0},
        PagerCase{"NoShell", "recorder ;touch pwned", "READ.ME", "READ.ME",
                  ";touch\npwned\nREAD.ME\n", 0},
        PagerCase{"MissingPager", "no-such-pager", "READ.ME", "READ.ME", "", 127}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace

// A document with code page 437 box-drawing characters reaches the pager in the terminal's own
// characters, from a copy under the same name that is gone afterwards; the document itself stays
// as it was.
struct CharsetCase {
  const char* name;
  const char* locale;  // LC_ALL for LIST.COM
  const char* shown;   // what the pager read
};

static void PrintTo(const CharsetCase& c, std::ostream* os) {
  *os << c.name;
}

class ListComCharset : public PagerFolder, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(ListComCharset, ShowsExtendedCharactersAsTheTerminalHasThem) {
  const CharsetCase& c = GetParam();
  const std::string document =
      "\xC9\xCD\xBB\r\n\xBA"
      "a\t\xBA\r\n\f";
  std::ofstream(dir_ / "INSTALL.DOC", std::ios::binary) << document;
  // The pager notes the name it was given and what it read there.
  std::ofstream(dir_ / "bin" / "keeper")
      << "#!/bin/sh\necho \"$1\" > \"" << (dir_ / "seen").string() << "\"\ncat \"$1\" > \""
      << (dir_ / "content").string() << "\"\n";
  fs::permissions(dir_ / "bin" / "keeper", fs::perms::owner_all, fs::perm_options::add);

  const std::string cmd = "cd " + shell_quoted(dir_.path().string()) +
                          " && PATH=" + shell_quoted((dir_ / "bin").string() + ":/usr/bin:/bin") +
                          " PAGER=keeper LC_ALL=" + c.locale +
                          " TMPDIR=" + shell_quoted(dir_.path().string()) + " " +
                          shell_quoted(LIST_COM) + " INSTALL.DOC >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_NE(status, -1);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_EQ(file_text(dir_ / "content"), c.shown);
  std::string seen = file_text(dir_ / "seen");
  if (!seen.empty() && seen.back() == '\n') seen.pop_back();
  EXPECT_EQ(fs::path(seen).filename(), "INSTALL.DOC");
  EXPECT_NE(fs::path(seen).parent_path(), dir_.path()) << "the document itself was shown";
  EXPECT_FALSE(fs::exists(fs::path(seen).parent_path())) << "the copy was left behind";
  EXPECT_EQ(file_text(dir_ / "INSTALL.DOC"), document);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ListComCharset,
                         ::testing::Values(CharsetCase{"Utf8", "C.UTF-8", "╔═╗\r\n║a\t║\r\n\f"},
                                           CharsetCase{"Ascii", "C", "+-+\r\n|a\t|\r\n\f"}),
                         [](const auto& case_info) { return case_info.param.name; });
