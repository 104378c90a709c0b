// Reading drive C: out of a DOSBox configuration.
#include "kit/dosbox_config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "kit/kit_error.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The words of a command line, a "quoted" word kept whole.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      word = line.substr(i + 1, end == std::string_view::npos ? end : end - i - 1);
      i = end == std::string_view::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

// The path a "mount c DIR ..." or "imgmount c IMAGE ..." line names, if it is one.
std::optional<std::string> mounted_c(std::string_view line) {
  std::vector<std::string> words = words_of(line);
  if (words.size() < 3) return std::nullopt;
  std::string command = lower(words[0]);
  if (!command.empty() && command[0] == '@') command.erase(0, 1);  // not echoed
  if (command != "mount" && command != "imgmount") return std::nullopt;
  const std::string drive = lower(words[1]);
  if (drive != "c" && drive != "c:") return std::nullopt;
  if (words[2].empty() || words[2][0] == '-') return std::nullopt;
  return words[2];
}

fs::path resolved(const std::string& path, const fs::path& base, const fs::path& home) {
  if (path == "~") return home;
  if (path.rfind("~/", 0) == 0) return home / path.substr(2);
  const fs::path p(path);
  return p.is_absolute() ? p : base / p;
}

}  // namespace

fs::path dosbox_config_file(const std::optional<fs::path>& given) {
  std::error_code ec;
  if (given) {
    if (!fs::is_regular_file(*given, ec))
      throw KitError(given->string() + ": no such file (--dosbox)");
    return *given;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw KitError("HOME is not set: give --dosbox CONF");
  const fs::path folder = fs::path(home) / ".dosbox";
  std::optional<fs::path> newest;
  fs::file_time_type newest_time{};
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("dosbox-", 0) != 0 || it->path().extension() != ".conf") continue;
    if (!it->is_regular_file(ec)) continue;
    const fs::file_time_type written = it->last_write_time(ec);
    if (!ec && (!newest || written > newest_time)) {
      newest = it->path();
      newest_time = written;
    }
  }
  if (!newest)
    throw KitError("no DOSBox configuration in " + folder.string() + ": give --dosbox CONF");
  return *newest;
}

std::optional<fs::path> dosbox_drive_c(std::string_view config, const fs::path& base,
                                       const fs::path& home) {
  std::istringstream in{std::string(config)};
  bool in_autoexec = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const std::string_view text = std::string_view(line).substr(start);
    if (text[0] == '[') {
      in_autoexec = lower(text.substr(0, 10)) == "[autoexec]";
      continue;
    }
    if (!in_autoexec) continue;
    // DOSBox mounts C: once: a later line would fail.
    if (auto path = mounted_c(text)) return resolved(*path, base, home);
  }
  return std::nullopt;
}

fs::path dosbox_drive_c_of(const fs::path& config_file) {
  std::ifstream in(config_file, std::ios::binary);
  if (!in) throw KitError(config_file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  const char* home = std::getenv("HOME");
  std::error_code ec;
  const fs::path base = fs::current_path(ec);
  auto place = dosbox_drive_c(text.str(), base, home ? fs::path(home) : base);
  if (!place) {
    throw KitError(config_file.string() +
                   " mounts no drive C:; add a line such as \"mount c ~/dosbox/c\" (a folder) or "
                   "\"imgmount c ~/dosbox/c.img\" (a disk image) to its [autoexec] section");
  }
  return *place;
}

void say_how_to_start(const std::string& dos_folder) {
  std::string folder = dos_folder.size() > 2 ? dos_folder.substr(2) : "\\";
  if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
  std::printf("To start Qurel, type in the emulator:\n    C:\n    CD %s\n    QUREL\n",
              folder.c_str());
}

}  // namespace qurel_kit
