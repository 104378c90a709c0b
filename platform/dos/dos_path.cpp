// DOS path rules: splitting, 8.3 names, and the wildcard comparison of the directory search.
#include "platform/dos/dos_path.h"

#include <array>

namespace plat::dos {

namespace {

constexpr std::string_view DEVICE_NAMES[] = {
    "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$",
};

// Characters a DOS file name may not hold, besides control characters and the separators.
constexpr std::string_view REFUSED_CHARACTERS = "\"*+,./:;<=>?[\\]| ";

constexpr std::size_t NAME_LENGTH = 8;
constexpr std::size_t EXT_LENGTH = 3;

bool is_separator(char ch) {
  return ch == '\\' || ch == '/';
}

// Name characters; bytes from 0x80 are refused too (unless stored says the name comes from a
// FAT directory), since a host name holding them could not be told apart from another spelling
// of itself.
bool name_char(char ch, bool wildcards, bool stored = false) {
  const auto byte = static_cast<unsigned char>(ch);
  if (byte < 0x20 || (byte >= 0x80 && !stored)) return false;
  if (wildcards && (ch == '*' || ch == '?')) return true;
  return REFUSED_CHARACTERS.find(ch) == std::string_view::npos;
}

bool valid_component(std::string_view name, bool wildcards, bool stored = false) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > NAME_LENGTH || ext.size() > EXT_LENGTH) return false;
  for (char ch : base) {
    if (!name_char(ch, wildcards, stored)) return false;
  }
  for (char ch : ext) {
    if (!name_char(ch, wildcards, stored)) return false;
  }
  return !is_device_name(name);
}

// A name or pattern part in the 11-character form of the directory search: the part padded with
// blanks, a '*' filling the rest of its part with '?'.
void fill_part(std::string_view part, std::size_t length, char* out) {
  std::size_t i = 0;
  for (char ch : part) {
    if (i == length) break;
    if (ch == '*') {
      while (i < length) out[i++] = '?';
      break;
    }
    out[i++] = upper_char(ch);
  }
  while (i < length) out[i++] = ' ';
}

std::array<char, NAME_LENGTH + EXT_LENGTH> search_form(std::string_view name) {
  std::array<char, NAME_LENGTH + EXT_LENGTH> form{};
  const std::size_t dot = name.find('.');
  fill_part(name.substr(0, dot), NAME_LENGTH, form.data());
  fill_part(dot == std::string_view::npos ? "" : name.substr(dot + 1), EXT_LENGTH,
            form.data() + NAME_LENGTH);
  return form;
}

}  // namespace

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = upper_char(ch);
  return out;
}

PathParts split_path(std::string_view path) {
  PathParts parts;
  while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = std::string(path.substr(0, 2));
    parts.flags |= HAS_DRIVE;
    path.remove_prefix(2);
  }
  std::size_t last_sep = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i])) last_sep = i;
  }
  std::string_view file = last_sep == std::string_view::npos ? path : path.substr(last_sep + 1);
  std::string_view dir = last_sep == std::string_view::npos ? "" : path.substr(0, last_sep + 1);
  // "." and ".." name directories, never files.
  if (file == "." || file == "..") {
    dir = path;
    file = {};
  }
  if (!dir.empty()) {
    parts.dir = std::string(dir);
    parts.flags |= HAS_DIRECTORY;
  }
  const std::size_t dot = file.rfind('.');
  std::string_view name = file.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : file.substr(dot);
  if (!name.empty()) {
    parts.name = std::string(name.substr(0, NAME_LENGTH));
    parts.flags |= HAS_FILENAME;
  }
  if (!ext.empty()) {
    parts.ext = std::string(ext.substr(0, EXT_LENGTH + 1));
    parts.flags |= HAS_EXTENSION;
  }
  if (file.find_first_of("*?") != std::string_view::npos) parts.flags |= HAS_WILDCARDS;
  return parts;
}

bool is_device_name(std::string_view name) {
  // A device answers to its name with any extension: "NUL.TXT" is the null device too.
  const std::string base = upper(name.substr(0, name.find('.')));
  for (std::string_view device : DEVICE_NAMES) {
    if (base == device) return true;
  }
  return false;
}

bool valid_name(std::string_view name) {
  return valid_component(name, false);
}
bool valid_stored_name(std::string_view name) {
  return valid_component(name, false, true);
}
bool valid_pattern(std::string_view pattern) {
  return valid_component(pattern, true);
}

bool match_name(std::string_view pattern, std::string_view name) {
  const auto p = search_form(pattern);
  const auto n = search_form(name);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

}  // namespace plat::dos
