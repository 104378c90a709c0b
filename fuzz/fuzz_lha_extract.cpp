// LHA extraction of any archive from drive A: into C:\OUT\ (the first byte chooses the member
// pattern), a folder that already holds an old installation and names planted by someone else:
// a link under the staging name to a file outside, a folder under the next staging name, a link
// under a member's name. Oracle: nothing is written outside the output folder, nothing through a
// link, no file is left under a staging name, every file there is an old file as it was or a
// whole member (the length and CRC of a member of its name, read from the archive's headers
// apart), and every member counted as installed is there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <lhasa.h>

#include "fuzz/fuzz_input.h"
#include "installer/files/lha_extract.h"
#include "installer/files/staged_file.h"
#include "platform/dos/dos_path.h"
#include "testing/file_helpers.h"
#include "testing/test_drives.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* PATTERNS[] = {"*.*", "*.DOC", "QUREL.EXE", "????????.???", "MAN0?.*"};

// Every entry below a folder, by its path relative to the folder.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    found.insert(fs::relative(e.path(), folder).string());
  return found;
}

struct MemberCheck {
  uint64_t length;
  uint16_t crc;
};

// The members lhasa reads from an archive that begins at the start of bytes.
void add_member_checks(const std::string_view bytes,
                       std::multimap<std::string, MemberCheck>& checks) {
  FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr) return;
  if (LHAInputStream* stream = lha_input_stream_from_FILE(file)) {
    if (LHAReader* reader = lha_reader_new(stream)) {
      while (LHAFileHeader* h = lha_reader_next_file(reader)) {
        if (h->filename != nullptr) {
          checks.emplace(plat::dos::upper(h->filename), MemberCheck{h->length, h->crc});
        }
      }
      lha_reader_free(reader);
    }
    lha_input_stream_free(stream);
  }
  std::fclose(file);
}

// Every member's length and CRC as its header gives them, by DOS name. The two readers look for
// the first header behind a program's stub each in their own way (one passes over a damaged
// header-like run of bytes that the other stops at), so lhasa is also asked from every place
// where a header may begin: it still reads each header's fields by itself.
std::multimap<std::string, MemberCheck> member_checks(const fs::path& archive) {
  std::multimap<std::string, MemberCheck> checks;
  const std::vector<uint8_t> data = testing_files::file_bytes(archive);
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  add_member_checks(bytes, checks);
  constexpr int MOST_STARTS = 64;
  int starts = 0;
  for (std::size_t at = bytes.find("-lh"); at != std::string_view::npos && starts < MOST_STARTS;
       at = bytes.find("-lh", at + 1)) {
    if (at < 2) continue;
    add_member_checks(bytes.substr(at - 2), checks);
    ++starts;
  }
  return checks;
}

const std::map<std::string, std::vector<uint8_t>> OLD_FILES = {
    {"QUREL.EXE", std::vector<uint8_t>(3000, 'o')},
    {"README.DOC", std::vector<uint8_t>(200, 'r')},
};

// The output folder with old files, and links and a folder planted under the names a careless
// extraction would write through.
void plant_outputs(const fs::path& output) {
  fs::create_directory(output / "OUT");
  std::ofstream(output / "KEEP.TXT") << "stays";
  std::ofstream(output / "THEIRS.DOC") << "theirs";
  for (const auto& [name, bytes] : OLD_FILES) testing_files::put_file(output / "OUT" / name, bytes);
  fs::create_symlink(output / "KEEP.TXT", output / "OUT" / "QUREL$$$.TMP");
  fs::create_directory(output / "OUT" / "QUREL$$1.TMP");
  fs::create_symlink(output / "THEIRS.DOC", output / "OUT" / "MAN01.DOC");
}

// Nothing but the output folder's files changed, and none through a planted link or folder.
void check_outside(const fs::path& input, const std::set<std::string>& input_before,
                   const fs::path& output) {
  if (entries(input) != input_before) qurel_fuzz::fail("the archive's drive was written to");
  const std::set<std::string> output_entries = entries(output);
  for (const std::string& e : output_entries) {
    if (e != "OUT" && e != "KEEP.TXT" && e != "THEIRS.DOC" && e.rfind("OUT/", 0) != 0)
      qurel_fuzz::fail("written outside the output folder: " + e);
  }
  if (testing_files::file_text(output / "KEEP.TXT") != "stays" ||
      testing_files::file_text(output / "THEIRS.DOC") != "theirs") {
    qurel_fuzz::fail("a file outside the output folder was written through a link");
  }
  if (!fs::is_directory(output / "OUT" / "QUREL$$1.TMP") ||
      !fs::is_empty(output / "OUT" / "QUREL$$1.TMP")) {
    qurel_fuzz::fail("the folder planted under a staging name was changed");
  }
  if (!fs::is_symlink(output / "OUT" / "MAN01.DOC"))
    qurel_fuzz::fail("the link planted under a member's name was replaced");
}

// Each file of the output folder is whole-old or a whole member; returns how many are members.
std::size_t check_files(const fs::path& out, const std::vector<std::string>& started,
                        std::map<std::string, uint64_t>& length,
                        const std::multimap<std::string, MemberCheck>& checks) {
  const std::set<std::string> names(started.begin(), started.end());
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink() || e.is_directory()) continue;  // the planted ones, checked apart
    if (is_staging_name(name)) qurel_fuzz::fail("a file is left under a staging name: " + name);
    const std::vector<uint8_t> bytes = testing_files::file_bytes(e.path());
    auto old = OLD_FILES.find(name);
    if (old != OLD_FILES.end() && bytes == old->second) continue;  // whole-old
    if (names.count(name) == 0) qurel_fuzz::fail("a file that no member was written as: " + name);
    // Whole-new: the length and CRC of one of the members of its name.
    const uint16_t crc = lha_crc16(0, bytes.data(), bytes.size());
    bool whole = false;
    auto [from, to] = checks.equal_range(name);
    for (auto it = from; it != to; ++it) {
      whole = whole || (it->second.length == bytes.size() && it->second.crc == crc);
    }
    if (!whole) qurel_fuzz::fail("an installed file is no whole member: " + name);
    if (bytes.size() != length[name] && checks.count(name) == 1)
      qurel_fuzz::fail("an installed member is not whole: " + name);
    ++files;
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  qurel_fuzz::FuzzInput in(data, size);
  const char* pattern = PATTERNS[in.byte() % std::size(PATTERNS)];
  const std::string_view archive = in.rest();

  plat::headless::TestDrives session;
  const fs::path input = session.drive('A');
  const fs::path output = session.drive('C');
  plant_outputs(output);
  std::ofstream(input / "KIT@.EXE", std::ios::binary) << archive;
  const std::set<std::string> input_before = entries(input);
  const std::multimap<std::string, MemberCheck> checks = member_checks(input / "KIT@.EXE");

  // Members in the order they were written, with the length each one has when whole.
  std::vector<std::string> started;
  std::map<std::string, uint64_t> length;
  const ExtractResult result =
      extract_members("A:\\KIT@.EXE", pattern, "C:\\OUT\\",
                      [&](std::string_view name, uint64_t done, uint64_t total) {
                        if (done == 0) started.emplace_back(name);
                        length[std::string(name)] = total;
                      });

  check_outside(input, input_before, output);
  const std::size_t files = check_files(output / "OUT", started, length, checks);
  // Of members that share a name only the first is installed.
  if (result.installed < 0 || static_cast<std::size_t>(result.installed) > files) {
    qurel_fuzz::fail("more members counted as installed than are there");
  }
  if (result.status == ExtractStatus::Ok && result.installed == 0)
    qurel_fuzz::fail("no member installed, yet the extraction is reported as done");
  return 0;
}
