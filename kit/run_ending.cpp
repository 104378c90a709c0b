// Telling how INSTALL's run ended.
#include "kit/run_ending.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dos/dos_path.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

// INSTALL's exit codes of a run the user left (Esc at a question, a pause, between files; A at
// Abort, Retry or Skip) and the code of a run ended by a signal from 128 on.
constexpr int ABANDONED_CODES[] = {1, 2, 3, 7, 9};
constexpr int SIGNAL_BASE = 128;

bool abandoned(int code) {
  for (int c : ABANDONED_CODES) {
    if (code == c) return true;
  }
  return code > SIGNAL_BASE && code < SIGNAL_BASE + 65;
}

// The entry of folder whose DOS name is name, or name itself where there is none.
fs::path entry_named(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (plat::dos::upper(it->path().filename().string()) == name) return it->path();
  }
  return folder / name;
}

std::string files_text(const RunReport& r) {
  std::string text = std::to_string(r.installed) + (r.installed == 1 ? " file" : " files");
  text += " installed";
  if (r.failed > 0) text += ", " + std::to_string(r.failed) + " could not be";
  return text + (r.config ? ", QUREL.CFG written" : ", no QUREL.CFG");
}

// Columns a text takes: its characters, each UTF-8 sequence one.
std::size_t columns_of(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The text wrapped at spaces into rows of at most `columns`; a word longer than that is a row of
// its own, which the terminal wraps.
std::vector<std::string> wrapped(const std::string& text, std::size_t columns) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!row.empty() && columns_of(row) + 1 + columns_of(word) > columns) {
      rows.push_back(row);
      row.clear();
    }
    row += (row.empty() ? "" : " ") + word;
    start = end + 1;
  }
  rows.push_back(row);
  return rows;
}

// The host path at the start of place (before " (C:\\...)" where it has one) cut in its middle to
// at most `columns`: its first folder, "...", and as many of its last names as fit; empty where
// place is not an ASCII path or that is no shorter.
std::string place_shortened(const std::string& place, std::size_t columns) {
  if (place.empty() || place.size() != columns_of(place)) return {};
  const std::size_t dos = place.back() == ')' ? place.rfind(" (") : std::string::npos;
  const std::string path = place.substr(0, dos);
  const std::string rest = dos == std::string::npos ? std::string() : place.substr(dos);
  constexpr std::string_view MARK = "...";
  const std::size_t first = path.find('/', 1);
  if (first == std::string::npos || columns < rest.size() + first + 1 + MARK.size()) return {};
  const std::size_t room = columns - rest.size() - first - 1 - MARK.size();
  std::size_t tail = path.size();
  for (std::size_t at = path.rfind('/'); at != std::string::npos && at > first;
       at = path.rfind('/', at - 1)) {
    if (path.size() - at > room) break;
    tail = at + 1;
  }
  if (tail == path.size() || tail <= first + 1) return {};
  return path.substr(0, first + 1) + std::string(MARK) + "/" + path.substr(tail) + rest;
}

std::string with_place(const std::string& line, const std::string& place,
                       const std::string& instead) {
  const std::size_t at = place.empty() ? std::string::npos : line.find(place);
  if (at == std::string::npos) return line;
  return line.substr(0, at) + instead + line.substr(at + place.size());
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += (text.empty() ? "" : "\n") + row;
  return text;
}

}  // namespace

std::string laid_out(const std::string& line, const std::string& place, const LineRoom& room) {
  const auto width = static_cast<std::size_t>(room.columns);
  if (room.columns <= 0 || columns_of(line) <= width) return line;
  std::string short_place = place;
  const std::string& home_folder = room.home;
  if (home_folder.size() > 1 && place.rfind(home_folder + "/", 0) == 0) {
    short_place = "~" + place.substr(home_folder.size());
  }
  std::string shorter = with_place(line, place, short_place);
  if (columns_of(shorter) <= width) return shorter;
  const std::vector<std::string> rows = wrapped(line, width);
  // The row after the lines is the prompt's.
  if (static_cast<int>(rows.size()) + 1 <= room.rows) return joined(rows);
  const std::size_t around = columns_of(shorter) - columns_of(short_place);
  const std::string cut =
      width > around ? place_shortened(short_place, width - around) : std::string();
  if (!cut.empty()) return with_place(shorter, short_place, cut);
  return joined(wrapped(shorter, width));
}

std::optional<RunReport> read_run_report(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  RunReport r;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "output") r.output = value;
    if (key == "installed") r.installed = std::atoi(value.c_str());
    if (key == "failed") r.failed = std::atoi(value.c_str());
    if (key == "config") r.config = value == "yes";
  }
  return r;
}

std::string output_place(const std::string& dos_location, const fs::path& drive_c,
                         const std::string& drive_c_image) {
  if (dos_location.size() < 2 || dos_location[1] != ':') return dos_location;
  const char letter = static_cast<char>(plat::dos::upper(dos_location.substr(0, 1))[0]);
  std::string rest = dos_location.substr(2);
  if (letter == 'A') return dos_location + " on the kit's drive";
  if (letter != 'C') {
    const std::string setting = std::string("QUREL_DRIVE_") + letter;
    const char* value = std::getenv(setting.c_str());
    if (value == nullptr || *value == '\0') return dos_location;
    return dos_location + " on " + value;
  }
  if (!drive_c_image.empty()) return drive_c_image + " (" + dos_location + ")";
  fs::path place = drive_c;
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) place = entry_named(place, rest.substr(start, end - start));
    start = end + 1;
  }
  return place.string() + " (" + dos_location + ")";
}

std::string ending_line(int code, const std::optional<RunReport>& report,
                        const std::string& place) {
  const std::string tail = "; INSTALL ended with exit code " + std::to_string(code) + ".";
  if (!report || report->output.empty()) {
    if (code == 0) return "Nothing of Qurel was installed: no output location was chosen" + tail;
    if (abandoned(code) && report) {
      return "The installation was abandoned before its output location was chosen" + tail;
    }
    return "The installation failed before its output location was chosen" + tail;
  }
  const RunReport& r = *report;
  if (code == 0 && r.failed == 0 && r.config) return "Qurel is now in " + place + tail;
  if (code == 0) return "Qurel is in " + place + ", incomplete: " + files_text(r) + tail;
  const char* how = abandoned(code) ? "The installation was abandoned" : "The installation failed";
  return std::string(how) + ": in " + place + ", " + files_text(r) + tail;
}

}  // namespace qurel_kit
