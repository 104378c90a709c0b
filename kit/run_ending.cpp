// Telling how INSTALL's run ended.
#include "kit/run_ending.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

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

}  // namespace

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
