// Headers judged from their own bytes: what each level stores where, and what makes a member one
// the installer will not write.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "installer/files/lha_extract.h"
#include "installer/files/lha_headers.h"

namespace {

void put16(std::vector<uint8_t>& v, std::size_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// The fixed part of every level: method, sizes 0, a time, the attribute and the level.
std::vector<uint8_t> fixed_part(const char* method, uint8_t level) {
  std::vector<uint8_t> h = {0, 0};
  h.insert(h.end(), method, method + 5);
  h.insert(h.end(), 8, 0);                      // packed and original sizes
  h.insert(h.end(), {0x21, 0x43, 0x65, 0x07});  // time
  h.push_back(0x20);
  h.push_back(level);
  return h;
}

// A level-0 header with the stored name, with or without the data's CRC after it.
std::vector<uint8_t> level0(const std::string& name, bool with_crc) {
  std::vector<uint8_t> h = fixed_part("-lh5-", 0);
  h.push_back(static_cast<uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  if (with_crc) put16(h, 0x1234);
  h[0] = static_cast<uint8_t>(h.size() - 2);
  return h;
}

struct Extension {
  uint8_t type;
  std::string data;
};

// A level-2 header with the given extensions.
std::vector<uint8_t> level2(const char* method, const std::vector<Extension>& extensions) {
  std::vector<uint8_t> h = fixed_part(method, 2);
  put16(h, 0x1234);
  h.push_back('U');
  for (const Extension& e : extensions) {
    put16(h, e.data.size() + 3);
    h.push_back(e.type);
    h.insert(h.end(), e.data.begin(), e.data.end());
  }
  put16(h, 0);
  h[0] = static_cast<uint8_t>(h.size());
  h[1] = static_cast<uint8_t>(h.size() >> 8);
  return h;
}

// A level-1 header with the stored name and the given extensions, counted apart from its first
// byte's size.
std::vector<uint8_t> level1(const std::string& name, const std::vector<Extension>& extensions) {
  std::vector<uint8_t> h = fixed_part("-lh5-", 1);
  h.push_back(static_cast<uint8_t>(name.size()));
  h.insert(h.end(), name.begin(), name.end());
  put16(h, 0x1234);
  h.push_back('M');
  h[0] = static_cast<uint8_t>(h.size());  // the basic part and the first extension's size
  for (const Extension& e : extensions) {
    put16(h, e.data.size() + 3);
    h.push_back(e.type);
    h.insert(h.end(), e.data.begin(), e.data.end());
  }
  put16(h, 0);
  return h;
}

std::string unix_mode(unsigned mode) {
  return {static_cast<char>(mode & 0xFF), static_cast<char>(mode >> 8)};
}

struct HeaderCase {
  const char* label;
  std::vector<uint8_t> header;
  std::string name, folder;
  bool directory, names_safe, plain_file, has_crc;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.label;
}

class MemberHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MemberHeaders, AreReadFromTheirOwnBytes) {
  const HeaderCase& c = GetParam();
  ASSERT_EQ(member_header_length(c.header), c.header.size());
  const std::optional<MemberHeader> h = find_member_header(c.header);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->name, c.name);
  EXPECT_EQ(h->folder, c.folder);
  EXPECT_EQ(h->directory, c.directory);
  EXPECT_EQ(h->names_safe, c.names_safe);
  EXPECT_EQ(h->plain_file, c.plain_file);
  EXPECT_EQ(h->has_crc, c.has_crc);
  EXPECT_EQ(h->stamp, 0x07654321u);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MemberHeaders,
    ::testing::Values(
        HeaderCase{"Level0", level0("QUREL.EXE", true), "QUREL.EXE", "", false, true, true, true},
        HeaderCase{"Level0WithFolder", level0("DOCS\\MAN01.DOC", true), "MAN01.DOC", "DOCS\\",
                   false, true, true, true},
        HeaderCase{"Level0WithoutCrc", level0("OLD.TXT", false), "OLD.TXT", "", false, true, true,
                   false},
        HeaderCase{"Level0Climbs", level0("..\\X.TXT", true), "X.TXT", "..\\", false, false, true,
                   true},
        HeaderCase{"Level2", level2("-lh7-", {{1, "TNC2.HLP"}}), "TNC2.HLP", "", false, true, true,
                   true},
        HeaderCase{"Level2Folder", level2("-lh6-", {{1, "A.TXT"}, {2, "SUB\xFF"}}), "A.TXT",
                   "SUB\xFF", false, true, true, true},
        HeaderCase{"Level2Absolute", level2("-lh6-", {{1, "A.TXT"}, {2, "\xFFTMP\xFF"}}), "A.TXT",
                   "\xFFTMP\xFF", false, false, true, true},
        HeaderCase{"FolderEntry", level2("-lhd-", {{2, "SUB\xFF"}}), "", "SUB\xFF", true, true,
                   true, true},
        HeaderCase{"UnixPlainFile", level2("-lh5-", {{1, "A.TXT"}, {0x50, unix_mode(0100644)}}),
                   "A.TXT", "", false, true, true, true},
        HeaderCase{"UnixLink", level2("-lh5-", {{1, "A.TXT"}, {0x50, unix_mode(0120777)}}), "A.TXT",
                   "", false, true, false, true},
        HeaderCase{"UnixDevice", level2("-lh5-", {{1, "A.TXT"}, {0x50, unix_mode(0020666)}}),
                   "A.TXT", "", false, true, false, true}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// The first member's header is found behind whatever comes before it (a program's stub).
TEST(MemberHeaderSearch, FindsTheHeaderThatEndsWhereTheDataBegins) {
  std::vector<uint8_t> region(3000, 0x90);
  const std::vector<uint8_t> h = level2("-lh5-", {{1, "QUREL.EXE"}});
  region.insert(region.end(), h.begin(), h.end());
  const std::optional<MemberHeader> found = find_member_header(region);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "QUREL.EXE");
  EXPECT_FALSE(find_member_header(std::vector<uint8_t>(3000, 0x90)).has_value());
}

// A header whose extensions run past its end is no header.
TEST(MemberHeaderSearch, ExtensionsPastTheEndAreRefused) {
  std::vector<uint8_t> h = level2("-lh5-", {{1, "QUREL.EXE"}});
  h[24] = 0xF0;  // the first extension claims more than there is
  const std::optional<MemberHeader> found = find_member_header(h);
  EXPECT_TRUE(!found.has_value() || !found->names_safe);
}

// Where a header carries a CRC of itself (the extension of type 0), one that does not match
// makes it a damaged header: the data's own CRC alone would let a damaged stamp or attribute in.
TEST(MemberHeaderCrc, AHeaderMustMatchTheCrcItCarries) {
  struct Built {
    const char* label;
    std::vector<uint8_t> header;
  };
  const std::vector<Built> built = {
      {"level 1", level1("HF.SCP", {{0, std::string(2, '\0')}})},
      {"level 2", level2("-lh5-", {{0, std::string(2, '\0')}, {1, "HF.SCP"}})},
  };
  for (const Built& b : built) {
    std::vector<uint8_t> h = b.header;
    const std::size_t length = member_header_length(h);
    ASSERT_EQ(length, h.size()) << b.label;
    // The first extension's data: behind the name, data CRC and OS id (level 1) or behind the OS
    // id.
    const std::size_t crc_at = b.header[20] == 1 ? 34 : 27;
    const uint16_t crc = lha_crc16(0, h.data(), h.size());
    h[crc_at] = static_cast<uint8_t>(crc);
    h[crc_at + 1] = static_cast<uint8_t>(crc >> 8);
    std::optional<MemberHeader> found = find_member_header(h);
    ASSERT_TRUE(found.has_value()) << b.label;
    EXPECT_TRUE(found->header_whole) << b.label;
    EXPECT_EQ(found->name, "HF.SCP") << b.label;
    h[crc_at] ^= 0x09;
    found = find_member_header(h);
    ASSERT_TRUE(found.has_value()) << b.label;
    EXPECT_FALSE(found->header_whole) << b.label;
  }
  EXPECT_TRUE(find_member_header(level1("HF.SCP", {}))->header_whole);
  EXPECT_TRUE(find_member_header(level0("HF.SCP", true))->header_whole);
}

}  // namespace
