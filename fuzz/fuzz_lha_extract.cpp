// LHA extraction of any archive from drive A: into C:\OUT\ (the first byte chooses the member
// pattern). Oracle: nothing is written outside the output folder, no file is left under the
// staging name, and every member counted as installed is there, unless a later member of the
// same name replaced it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "installer/files/lha_extract.h"
#include "installer/files/staged_file.h"
#include "testing/headless_face.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  qurel_fuzz::FuzzInput in(data, size);
  const char* pattern = PATTERNS[in.byte() % std::size(PATTERNS)];
  const std::string_view archive = in.rest();

  plat::headless::Session session;
  const fs::path input = session.drive('A');
  const fs::path output = session.drive('C');
  fs::create_directory(output / "OUT");
  std::ofstream(output / "KEEP.TXT") << "stays";
  std::ofstream(input / "KIT@.EXE", std::ios::binary) << archive;
  const std::set<std::string> input_before = entries(input);

  // Members in the order they were written, with the length each one has when whole.
  std::vector<std::string> started;
  std::map<std::string, uint64_t> length;
  const ExtractResult result =
      extract_members("A:\\KIT@.EXE", pattern, "C:\\OUT\\",
                      [&](std::string_view name, uint64_t done, uint64_t total) {
                        if (done == 0) started.emplace_back(name);
                        length[std::string(name)] = total;
                      });

  if (entries(input) != input_before) qurel_fuzz::fail("the archive's drive was written to");
  const std::set<std::string> output_entries = entries(output);
  for (const std::string& e : output_entries) {
    if (e != "OUT" && e != "KEEP.TXT" && e.rfind("OUT/", 0) != 0)
      qurel_fuzz::fail("written outside the output folder: " + e);
  }
  const std::set<std::string> installed = entries(output / "OUT");
  const std::set<std::string> names(started.begin(), started.end());
  for (const std::string& name : installed) {
    if (is_staging_name(name)) qurel_fuzz::fail("a file is left under the staging name");
    if (names.count(name) == 0) qurel_fuzz::fail("a file that no member was written as: " + name);
    if (fs::is_directory(output / "OUT" / name)) qurel_fuzz::fail("a folder was made: " + name);
  }
  // A file of a member whose name no other member shares is the whole member.
  if (started.size() == names.size()) {
    for (const std::string& name : installed) {
      if (fs::file_size(output / "OUT" / name) != length[name])
        qurel_fuzz::fail("an installed member is not whole: " + name);
    }
  }
  // Members that share a name leave one file: the count can only exceed the files by those.
  const std::size_t repeated = started.size() - names.size();
  if (result.installed < 0 ||
      static_cast<std::size_t>(result.installed) > installed.size() + repeated) {
    qurel_fuzz::fail("more members counted as installed than are there");
  }
  if (result.status == ExtractStatus::Ok && result.installed == 0)
    qurel_fuzz::fail("no member installed, yet the extraction is reported as done");
  return 0;
}
