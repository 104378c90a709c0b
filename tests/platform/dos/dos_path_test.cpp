// DOS path rules: splitting, valid names and the directory search's wildcards.
#include <gtest/gtest.h>

#include "platform/dos/dos_path.h"

namespace {

using namespace plat::dos;

// Parts keep their punctuation: the drive its colon, the directory its closing separator, the
// extension its dot. Joined in order they give the path back, except where a long name or
// extension is cut.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
  // The exact set of HAS_ bits expected, so a bit too many fails the case just as a missing one
  // does.
  unsigned flags;
};

// GoogleTest finds this by argument type and names the case by its path; without it a failure
// would show the struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.path;
}

class SplitPath : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, GivesThePartsPresent) {
  const SplitCase& c = GetParam();
  const PathParts p = split_path(c.path);
  EXPECT_EQ(p.drive, c.drive);
  EXPECT_EQ(p.dir, c.dir);
  EXPECT_EQ(p.name, c.name);
  EXPECT_EQ(p.ext, c.ext);
  EXPECT_EQ(p.flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPath,
    ::testing::Values(
        SplitCase{"A:\\KIT\\INSTALL.EXE", "A:", "\\KIT\\", "INSTALL", ".EXE",
                  HAS_DRIVE | HAS_DIRECTORY | HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"A:\\INSTALL.EXE", "A:", "\\", "INSTALL", ".EXE",
                  HAS_DRIVE | HAS_DIRECTORY | HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"a:", "a:", "", "", "", HAS_DRIVE},
        SplitCase{"A:FOO", "A:", "", "FOO", "", HAS_DRIVE | HAS_FILENAME},
        SplitCase{"\\", "", "\\", "", "", HAS_DIRECTORY},
        SplitCase{"..\\X.", "", "..\\", "X", ".", HAS_DIRECTORY | HAS_FILENAME | HAS_EXTENSION},
        // Wildcards count only in the name and the extension.
        SplitCase{"A:\\K*\\X.Y", "A:", "\\K*\\", "X", ".Y",
                  HAS_DRIVE | HAS_DIRECTORY | HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"A:\\", "A:", "\\", "", "", HAS_DRIVE | HAS_DIRECTORY},
        SplitCase{"C:\\QUREL\\", "C:", "\\QUREL\\", "", "", HAS_DRIVE | HAS_DIRECTORY},
        SplitCase{"\\QUREL\\", "", "\\QUREL\\", "", "", HAS_DIRECTORY},
        SplitCase{"QUREL\\", "", "QUREL\\", "", "", HAS_DIRECTORY},
        SplitCase{"README", "", "", "README", "", HAS_FILENAME},
        SplitCase{"NAME.", "", "", "NAME", ".", HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"*.DOC", "", "", "*", ".DOC", HAS_WILDCARDS | HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"B:KIT/SUB/A?.B", "B:", "KIT/SUB/", "A?", ".B",
                  HAS_WILDCARDS | HAS_DRIVE | HAS_DIRECTORY | HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"A:..", "A:", "..", "", "", HAS_DRIVE | HAS_DIRECTORY},
        SplitCase{"\\KIT\\.", "", "\\KIT\\.", "", "", HAS_DIRECTORY},
        SplitCase{"LONGFILENAME.TEXT", "", "", "LONGFILE", ".TEX", HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"A.B.C", "", "", "A.B", ".C", HAS_FILENAME | HAS_EXTENSION},
        SplitCase{"", "", "", "", "", 0}));

TEST(DosNames, ValidNames) {
  struct Case {
    const char* name;
    bool valid;
    // Whether the name may be searched for. It differs from valid just in the rows with * or ?; a
    // name refused for another reason is refused as a pattern too.
    bool pattern;
  };
  // Eight characters and three are the limit: 12345678.123 passes, the nine of TOOLONGNA do not.
  // Device names are refused in either case and with an extension, as con.txt is. The literal with
  // the bytes C3 84 is split before its B, which would otherwise be read as another hex digit of
  // the escape.
  const Case cases[] = {
      {"INSTALL.EXE", true, true},
      {"install.exe", true, true},
      {"README", true, true},
      {"README.", true, true},
      {"A", true, true},
      {"~1$", true, true},
      {"COM5", true, true},
      {"12345678.123", true, true},
      {"TOOLONGNA", false, false},
      {"FILE.TEXT", false, false},
      {".EXE", false, false},
      {"A B", false, false},
      {"A+B", false, false},
      {"A,B", false, false},
      {"A;B", false, false},
      {"A=B", false, false},
      {"A[1]", false, false},
      {"A|B", false, false},
      {"A\"B", false, false},
      {"A.B.C", false, false},
      {"CON", false, false},
      {"con.txt", false, false},
      {"LPT1", false, false},
      {"NUL.DOC", false, false},
      {"CLOCK$", false, false},
      {".", false, false},
      {"..", false, false},
      {"", false, false},
      {"\xC3\x84"
       "B",
       false, false},
      {"A\tB", false, false},
      {"A*", false, true},
      {"*.*", false, true},
      {"MAN??.DOC", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valid_name(c.name), c.valid) << c.name;
    EXPECT_EQ(valid_pattern(c.name), c.pattern) << c.name;
  }
}

TEST(DosNames, WildcardsMatchAsTheDirectorySearchDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", "READ.ME", true},
      {"*", "README", true},
      {"*", "READ.ME", false},
      {"*.", "README", true},
      {"*.", "READ.ME", false},
      {"*.DOC", "man01.doc", true},
      {"*.DOC", "MAN01.TXT", false},
      {"MAN??.DOC", "MAN01.DOC", true},
      {"MAN??.DOC", "MAN1.DOC", true},
      {"MAN??.DOC", "MAN123.DOC", false},
      {"?", "AB", false},
      {"A*B", "AXYZ", true},
      {"INSTALL.EXE", "install.exe", true},
      {"INSTALL.EXE", "INSTALL.EX", false},
      {"README.*", "README", true},
      {"R?ADME", "README", true},
      {"TNC*.HLP", "TNC2.HLP", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(match_name(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(DosNames, Upper) {
  // The byte 0x84 must come back unchanged: letters outside ASCII are not raised.
  EXPECT_EQ(upper("c:\\qurel\\Ab1\x84"), "C:\\QUREL\\AB1\x84");
}

}  // namespace
