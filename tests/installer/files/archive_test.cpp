// Archives as an LHA archiver of the time made them, behind a DOS program stub: every
// compression method and header level the kits used extracts byte for byte. The fixtures were
// made with "lha c<level>o<method>" from TEXT.DOC and PROG.EXE, which lie beside them.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/files/lha_extract.h"
#include "installer/files/staged_file.h"
#include "platform/dos/file_faults.h"
#include "testing/file_helpers.h"
#include "testing/test_drives.h"
#include "tools/kitbuilder/lzh_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_files::file_bytes;
using testing_files::put_file;

// Passes archives behind a program stub to extract_members, from drive A: to drive C:, and checks
// both the returned ExtractResult and the files that land. The archives come from three sources:
// fixture files for the compressed methods, kit::stored_archive for stored members, and
// level2_member for headers with chosen directory paths. That last helper fills in its checksum
// with lha_crc16 itself, so an error there could go unnoticed by its tests; the known values in
// ArchiveCrc cover the function independently.
const fs::path FIXTURES = FIXTURE_DIR;

// A self-extracting archive: the program stub followed by the archive's bytes.
std::vector<uint8_t> behind_stub(const std::vector<uint8_t>& archive) {
  std::vector<uint8_t> sfx = kit::program_stub();
  sfx.insert(sfx.end(), archive.begin(), archive.end());
  return sfx;
}

struct FormatCase {
  const char* archive;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.archive;
}

class ArchiveFormats : public ::testing::TestWithParam<FormatCase> {
 protected:
  plat::headless::TestDrives s;
};

TEST_P(ArchiveFormats, ExtractByteForByteBehindAProgramStub) {
  fs::path in = s.drive('A');
  fs::path out = s.drive('C');
  std::vector<uint8_t> lzh = file_bytes(FIXTURES / GetParam().archive);
  // Stops an empty fixture here, before it can look like an extraction failure.
  ASSERT_FALSE(lzh.empty());
  put_file(in / "SAMPLE@.EXE", behind_stub(lzh));

  std::vector<std::string> seen;
  ExtractResult r = extract_members("A:\\SAMPLE@.EXE", "*.*", "C:\\",
                                    [&](std::string_view name, uint64_t done, uint64_t total) {
                                      // A name is noted only when its progress reaches the total,
                                      // so the list compared below proves that each member
                                      // finished once and in archive order.
                                      if (done == total) seen.emplace_back(name);
                                    });
  EXPECT_EQ(r.status, ExtractStatus::Ok);
  EXPECT_EQ(r.installed, 2);
  EXPECT_EQ(file_bytes(out / "TEXT.DOC"), file_bytes(FIXTURES / "TEXT.DOC"));
  EXPECT_EQ(file_bytes(out / "PROG.EXE"), file_bytes(FIXTURES / "PROG.EXE"));
  EXPECT_EQ(seen, (std::vector<std::string>{"TEXT.DOC", "PROG.EXE"}));
}

INSTANTIATE_TEST_SUITE_P(Methods, ArchiveFormats,
                         ::testing::Values(FormatCase{"LH5L0.LZH"}, FormatCase{"LH5L1.LZH"},
                                           FormatCase{"LH5L2.LZH"}, FormatCase{"LH6L0.LZH"},
                                           FormatCase{"LH6L1.LZH"}, FormatCase{"LH6L2.LZH"},
                                           FormatCase{"LH7L0.LZH"}, FormatCase{"LH7L1.LZH"},
                                           FormatCase{"LH7L2.LZH"}),
                         [](const auto& case_info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "LH5L0.LZH" becomes "LH5L0".
                           std::string n = case_info.param.archive;
                           return n.substr(0, n.find('.'));
                         });

struct PatternCase {
  const char* pattern;
  // Must be in sorted order, since the test sorts the folder listing before comparing. An empty
  // list also means that NoMember is the expected status.
  std::vector<std::string> installed;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << c.pattern;
}

class MemberChoice : public ::testing::TestWithParam<PatternCase> {
 protected:
  plat::headless::TestDrives s;
};

TEST_P(MemberChoice, NamesAndPatternsAreComparedAsDosCompares) {
  fs::path in = s.drive('A');
  fs::path out = s.drive('C');
  put_file(in / "SAMPLE@.EXE", behind_stub(file_bytes(FIXTURES / "LH5L1.LZH")));
  ExtractResult r = extract_members("A:\\SAMPLE@.EXE", GetParam().pattern, "C:\\");
  EXPECT_EQ(r.status, GetParam().installed.empty() ? ExtractStatus::NoMember : ExtractStatus::Ok);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, GetParam().installed);
}

INSTANTIATE_TEST_SUITE_P(Patterns, MemberChoice,
                         ::testing::Values(PatternCase{"TEXT.DOC", {"TEXT.DOC"}},
                                           PatternCase{"text.doc", {"TEXT.DOC"}},
                                           PatternCase{"TEXT.*", {"TEXT.DOC"}},
                                           PatternCase{"*.EXE", {"PROG.EXE"}},
                                           PatternCase{"????.*", {"PROG.EXE", "TEXT.DOC"}},
                                           PatternCase{"TEXT", {}}, PatternCase{"MAN01.DOC", {}}));

// A stored member with a level-2 header, whose directory travels in an extension with 0xFF
// separators, behind the extension with the header's CRC.
std::vector<uint8_t> level2_member(const std::string& name, const std::string& dir,
                                   const std::vector<uint8_t>& data) {
  auto put16 = [](std::vector<uint8_t>& v, std::size_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  };
  auto put32 = [&](std::vector<uint8_t>& v, std::size_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  std::vector<uint8_t> h = {0, 0, '-', 'l', 'h', '0', '-'};
  put32(h, data.size());
  put32(h, data.size());
  put32(h, 0);
  h.push_back(0x20);
  h.push_back(2);
  put16(h, lha_crc16(0, data.data(), data.size()));
  h.push_back('M');
  // The header's own CRC comes first, as the archivers write it; it is filled in last.
  const std::string no_crc_yet(2, '\0');
  for (auto [type, value] : {std::pair<uint8_t, std::string>{0, no_crc_yet}, {1, name}, {2, dir}}) {
    if (type == 2 && value.empty()) continue;  // no folder: no extension for it
    put16(h, value.size() + 3);
    h.push_back(type);
    h.insert(h.end(), value.begin(), value.end());
  }
  put16(h, 0);
  h[0] = static_cast<uint8_t>(h.size());
  h[1] = static_cast<uint8_t>(h.size() >> 8);
  const uint16_t header_crc = lha_crc16(0, h.data(), h.size());
  h[27] = static_cast<uint8_t>(header_crc);
  h[28] = static_cast<uint8_t>(header_crc >> 8);
  h.insert(h.end(), data.begin(), data.end());
  return h;
}

struct Level2Case {
  const char* label;
  std::string dir;
  bool installed;
};

void PrintTo(const Level2Case& c, std::ostream* os) {
  *os << c.label;
}

class Level2Paths : public ::testing::TestWithParam<Level2Case> {
 protected:
  plat::headless::TestDrives s;
};

// The decoder rewrites the paths it hands out; the header itself decides.
TEST_P(Level2Paths, OnlyPathsThatLeadDownAreTakenAndThenOnlyTheName) {
  fs::path in = s.drive('A');
  fs::path out = s.drive('C');
  std::vector<uint8_t> sfx = kit::program_stub();
  std::vector<uint8_t> member = level2_member("QUREL.EXE", GetParam().dir, {'q', 'r', 'l'});
  sfx.insert(sfx.end(), member.begin(), member.end());
  // A zero byte where the next header would begin marks the end of the archive.
  sfx.push_back(0);
  put_file(in / "L2@.EXE", sfx);
  ExtractResult r = extract_members("A:\\L2@.EXE", "QUREL.EXE", "C:\\");
  // The member's name matches the pattern in every case, so a bad path must be reported as Refused
  // and not as NoMember.
  EXPECT_EQ(r.status, GetParam().installed ? ExtractStatus::Ok : ExtractStatus::Refused);
  EXPECT_EQ(fs::exists(out / "QUREL.EXE"), GetParam().installed);
  // Counts files at any depth, so a copy placed in a DOCS subfolder would be noticed as well as
  // one under the plain name.
  std::size_t entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) entries += e.is_regular_file();
  EXPECT_EQ(entries, GetParam().installed ? 1u : 0u);
}

// "ClimbsFromBelow" goes down one level and up two, ending above the start, so looking at the
// first component alone would not catch it. When adding cases, keep hex digits from directly
// following \xFF: the compiler would read them as part of the escape.
INSTANTIATE_TEST_SUITE_P(Headers, Level2Paths,
                         ::testing::Values(Level2Case{"SubFolder", "DOCS\xFF", true},
                                           Level2Case{"Climbs", "..\xFF", false},
                                           Level2Case{"ClimbsFromBelow", "DOCS\xFF..\xFF..\xFF",
                                                      false},
                                           Level2Case{"Absolute", "\xFFTMP\xFF", false}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

// A stored name with a character of code page 437 that the host's character set lacks is
// judged like any other (it is not a DOS name the installer writes), and the archive goes on.
TEST(Level2Names, ANameInCodePage437DoesNotStopTheArchive) {
  plat::headless::TestDrives s;
  fs::path in = s.drive('A');
  fs::path out = s.drive('C');
  std::vector<uint8_t> sfx = kit::program_stub();
  for (const auto& member : {level2_member("\x81"
                                           "BER.TXT",
                                           "", {'u'}),
                             level2_member("PLAIN.TXT", "", {'p'})}) {
    sfx.insert(sfx.end(), member.begin(), member.end());
  }
  sfx.push_back(0);
  put_file(in / "L2@.EXE", sfx);
  ExtractResult r = extract_members("A:\\L2@.EXE", "*.*", "C:\\");
  EXPECT_EQ(r.status, ExtractStatus::Refused);
  EXPECT_EQ(r.installed, 1);
  EXPECT_EQ(file_bytes(out / "PLAIN.TXT"), std::vector<uint8_t>{'p'});
}

TEST(ArchiveCrc, KnownValues) {
  // CRC-16 of "123456789" with the archive polynomial is 0xBB3D.
  EXPECT_EQ(lha_crc16(0, "123456789", 9), 0xBB3D);
  // Feeding the first result back in as the start value must equal one pass, which lets data be
  // checked in blocks.
  EXPECT_EQ(lha_crc16(lha_crc16(0, "1234", 4), "56789", 5), 0xBB3D);
}

TEST(StoredArchives, WhatTheKitBuilderWritesReadsBack) {
  plat::headless::TestDrives s;
  fs::path in = s.drive('A');
  fs::path out = s.drive('C');
  std::vector<uint8_t> big(70000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31 + i / 7);
  put_file(in / "S@.EXE", behind_stub(kit::stored_archive({{"EMPTY.TXT", {}}, {"BIG.BIN", big}})));
  ExtractResult r = extract_members("A:\\S@.EXE", "*.*", "C:\\");
  EXPECT_EQ(r.status, ExtractStatus::Ok);
  EXPECT_EQ(file_bytes(out / "BIG.BIN"), big);
  EXPECT_TRUE(fs::exists(out / "EMPTY.TXT"));
  EXPECT_EQ(fs::file_size(out / "EMPTY.TXT"), 0u);
}

// A member named like the staging file would be committed onto itself and then overwritten by
// the next member's staging file, yet counted as installed.
TEST(StoredArchives, MemberNamedLikeTheStagingFileIsRefused) {
  plat::headless::TestDrives s;
  fs::path in = s.drive('A');
  fs::path out = s.drive('C');
  const std::vector<uint8_t> first{'1'}, last{'2', '2'};
  put_file(in / "S@.EXE",
           behind_stub(kit::stored_archive({{"qurel$$$.tmp", first}, {"LAST.TXT", last}})));
  ExtractResult r = extract_members("A:\\S@.EXE", "*.*", "C:\\");
  EXPECT_EQ(r.status, ExtractStatus::Refused);
  EXPECT_EQ(r.member, "QUREL$$$.TMP");
  EXPECT_EQ(r.installed, 1);
  EXPECT_EQ(file_bytes(out / "LAST.TXT"), last);
  EXPECT_FALSE(fs::exists(out / "QUREL$$$.TMP"));
}

// Members are brought to the disk in batches before they take their names: every member of an
// archive larger than a batch arrives, and a rename that fails half-way leaves the members
// before it in place, none after it, the old files as they were, and no staging file.
TEST(StoredArchives, ManyMembersArriveInBatchesAndAFailedRenameStopsCleanly) {
  constexpr int MEMBERS = 40;
  std::vector<kit::LzhMember> members;
  for (int i = 0; i < MEMBERS; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PART%02d.TXT", i);
    members.push_back({name, std::vector<uint8_t>(100 + static_cast<std::size_t>(i), 'a')});
  }
  for (const int failing_rename : {0, 25}) {
    SCOPED_TRACE(failing_rename);
    plat::headless::TestDrives s;
    fs::path in = s.drive('A');
    fs::path out = s.drive('C');
    put_file(in / "M@.EXE", behind_stub(kit::stored_archive(members)));
    put_file(out / "PART30.TXT", std::vector<uint8_t>{'o', 'l', 'd'});
    int renames = 0;
    plat::dos::set_fault_hook([&](plat::dos::FileChange c) {
      return c != plat::dos::FileChange::Rename || ++renames != failing_rename;
    });
    const ExtractResult r = extract_members("A:\\M@.EXE", "*.*", "C:\\");
    plat::dos::set_fault_hook({});
    int present = 0;
    for (const kit::LzhMember& m : members) {
      if (fs::exists(out / m.stored_name) && file_bytes(out / m.stored_name) == m.data) ++present;
    }
    for (const auto& e : fs::directory_iterator(out)) {
      EXPECT_FALSE(is_staging_name(e.path().filename().string())) << e.path();
    }
    if (failing_rename == 0) {
      EXPECT_EQ(r.status, ExtractStatus::Ok);
      EXPECT_EQ(r.installed, MEMBERS);
      EXPECT_EQ(present, MEMBERS);
      continue;
    }
    EXPECT_EQ(r.status, ExtractStatus::WriteFailed);
    EXPECT_EQ(r.member, "PART24.TXT");
    EXPECT_EQ(r.installed, failing_rename - 1);
    EXPECT_EQ(present, failing_rename - 1);
    EXPECT_FALSE(fs::exists(out / "PART24.TXT"));
    EXPECT_EQ(file_bytes(out / "PART30.TXT"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

TEST(StoredArchives, NotAnArchive) {
  plat::headless::TestDrives s;
  fs::path in = s.drive('A');
  s.drive('C');
  put_file(in / "JUNK@.EXE", std::vector<uint8_t>(3000, 0x90));
  EXPECT_EQ(extract_members("A:\\JUNK@.EXE", "*.*", "C:\\").status, ExtractStatus::NoArchive);
  EXPECT_EQ(extract_members("A:\\NONE@.EXE", "*.*", "C:\\").status, ExtractStatus::NoArchive);
}

}  // namespace
