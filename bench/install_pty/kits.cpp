#include "kits.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "installer/files/dist_files.h"
#include "testing/file_helpers.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

constexpr const char* CONFIG_FILE = "qurel.cfg";
constexpr const char* MANUAL_FILE = "QUREL.DOC";
constexpr int MANUAL_PARTS = 11;
constexpr const char* CROWD_PREFIX = "crwd";

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can have; hence the
  // cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether an installed file (lower case) is what a table row installs; a row's name may end
// in a wildcard extension.
bool row_installs(const DistFileEntry& row, const std::string& installed) {
  const std::string target = lower(row.target_name);
  const std::size_t star = target.find('*');
  if (star == std::string::npos) return installed == target;
  // Only the text before the star is compared: "abc.*" has its star at 4, so "abc.exe" and
  // "abc.txt" both match on "abc.".
  return installed.compare(0, star, target, 0, star) == 0;
}

bool installed_by(const DistFileEntry& row, const std::map<std::string, std::uintmax_t>& files) {
  for (const auto& [name, size] : files) {
    if (row_installs(row, name)) return true;
  }
  return false;
}

void copy_program(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
}

}  // namespace

bool is_crowd(const fs::path& file) {
  return lower(file.filename().string()).rfind(CROWD_PREFIX, 0) == 0;
}

std::map<std::string, std::uintmax_t> folder_contents(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file() && !is_crowd(e.path())) {
      files[lower(e.path().filename().string())] = e.file_size();
    }
  }
  return files;
}

void crowd_folder(const fs::path& folder, int count) {
  fs::create_directories(folder);
  const std::vector<uint8_t> data(200, 'c');
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "CRWD%04d.DAT", i % 10000);
    testing_files::put_file(folder / name, data);
  }
  // A folder that has held the files for a while, as a user's has: one changed a moment ago is
  // read again by INSTALL until the change has settled.
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::seconds(10));
}

Kit prepare_kit(const fs::path& parent, int size_factor, int extra_members,
                const BuiltPrograms& programs) {
  Kit kit;
  kit.size_factor = size_factor;
  kit.extra_members = extra_members;
  std::string name = "x";
  name += std::to_string(size_factor);  // (not "x" + ...: a false -Wrestrict of GCC 12 at -O3)
  if (extra_members > 0) name += "-m" + std::to_string(extra_members);
  kit.folder = parent / name;
  const fs::path done = parent / (name + ".txt");
  if (!fs::exists(done) || !fs::exists(kit.folder)) {
    // The kit builder's own process: the memory it takes for a large kit would otherwise stay
    // with this one and be counted in every program it starts.
    fs::remove_all(kit.folder);
    std::printf("laying out the kit x%d in %s ...\n", size_factor, kit.folder.string().c_str());
    std::fflush(stdout);
    run_commands(
        {{{programs.kitbuilder.string(), "--single", "--size-factor", std::to_string(size_factor),
           "--members", std::to_string(extra_members), kit.folder.string()},
          done}});
  }
  // "kitbuilder: 25 archives (-lh5-), 9 plain files in ..."
  const std::string report = testing_files::file_text(done);
  char method[16] = {};
  if (std::sscanf(report.c_str(), "kitbuilder: %d archives (%15[^)])", &kit.archives, method) !=
      2) {
    throw std::runtime_error("the kit builder said: " + report);
  }
  kit.compressed = std::string(method) == "-lh5-";
  copy_program(programs.install_exe, kit.folder / "INSTALL.EXE");
  copy_program(programs.veldro_exe, kit.folder / "VELDRO.EXE");
  copy_program(programs.list_com, kit.folder / "LIST.COM");
  return kit;
}

std::vector<Command> by_hand_commands(const Kit& kit, const fs::path& installed,
                                      const fs::path& out) {
  const std::map<std::string, std::uintmax_t> files = folder_contents(installed);
  std::vector<Command> commands;
  std::vector<std::string> archives;
  Command copy{{"cp"}, {}};
  for (const DistFileEntry& row : DIST_FILES) {
    if (!installed_by(row, files)) continue;
    const std::string source = (kit.folder / row.archive_name).string();
    // Equal names mean a plain file, which cp can take. Otherwise the row comes out of an archive,
    // and as several rows may name the same one, it is extracted only the first time.
    if (std::strcmp(row.archive_name, row.target_name) == 0) {
      copy.argv.push_back(source);
    } else if (std::find(archives.begin(), archives.end(), source) == archives.end()) {
      archives.push_back(source);
      commands.push_back({{"lhasa", "eqw=" + out.string(), source}, {}});
    }
  }
  copy.argv.push_back(out.string());
  commands.push_back(copy);

  // The manual's parts by the names the extraction gave them.
  fs::remove_all(out);
  // Starting empty keeps files of an earlier run out of the comparison. The commands run now
  // because the arguments for cat are the names found after extraction.
  fs::create_directories(out);
  run_commands(commands);
  Command join{{"cat"}, out / MANUAL_FILE};
  const std::map<std::string, std::uintmax_t> extracted = folder_contents(out);
  for (int part = 1; part <= MANUAL_PARTS; ++part) {
    char name[16];
    std::snprintf(name, sizeof name, "man%02d.doc", part);
    // A directory is listed in no fixed order, so the part number drives the outer loop; the name
    // goes to cat in the spelling found on disk.
    for (const auto& e : fs::directory_iterator(out)) {
      if (lower(e.path().filename().string()) == name) join.argv.push_back(e.path().string());
    }
  }
  // "cat" itself and 11 parts make 12 arguments.
  if (join.argv.size() != MANUAL_PARTS + 1) {
    throw std::runtime_error("lhasa did not extract the manual's " + std::to_string(MANUAL_PARTS) +
                             " parts");
  }
  commands.push_back(join);

  // The same files with the same sizes as the installation, but for the configuration.
  run_commands({join});
  std::map<std::string, std::uintmax_t> expected = files;
  expected.erase(CONFIG_FILE);
  const std::map<std::string, std::uintmax_t> got = folder_contents(out);
  // Names and sizes are compared, not contents; the message then lists each missing, extra or
  // differently sized file.
  if (got != expected) {
    std::string diff;
    for (const auto& [name, size] : expected) {
      auto it = got.find(name);
      if (it == got.end())
        diff += " missing " + name;
      else if (it->second != size)
        diff += " size of " + name;
    }
    for (const auto& [name, size] : got) {
      if (!expected.count(name)) diff += " extra " + name;
    }
    throw std::runtime_error("lhasa + cp + cat do not give what INSTALL installed:" + diff);
  }
  return commands;
}

std::vector<Command> synced(std::vector<Command> commands, const fs::path& out) {
  // sync with names brings each named file to the disk, and the folder's names with it.
  Command sync{{"sync"}, {}};
  for (const auto& e : fs::directory_iterator(out)) {
    if (!is_crowd(e.path())) sync.argv.push_back(e.path().string());
  }
  sync.argv.push_back(out.string());
  commands.push_back(sync);
  return commands;
}

std::vector<Command> floor_commands(const fs::path& installed, const fs::path& out) {
  Command copy{{"cp"}, {}};
  for (const auto& e : fs::directory_iterator(installed)) {
    if (!is_crowd(e.path())) copy.argv.push_back(e.path().string());
  }
  copy.argv.push_back(out.string());
  return {copy};
}

}  // namespace bench
