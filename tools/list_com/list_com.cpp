// LIST.COM for the sample kit: shows the text file named by its argument with the user's pager
// ($PAGER, split on blanks, else less) and returns when the user leaves the pager. The pager is
// started directly, never through a shell. DOS names are looked up without case in the current
// folder, as the installer names its documents in upper case. The kit's documents are code page
// 437 text: one with box-drawing or other extended characters is shown from a copy in the
// terminal's own characters, as a pager would take it for a binary file otherwise.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/dos/dos_path.h"
#include "platform/host_command.h"
#include "platform/pc/cp437.h"

namespace {

std::vector<std::string> pager_command() {
  std::vector<std::string> words;
  if (const char* pager = std::getenv("PAGER")) {
    std::istringstream in(pager);
    for (std::string word; in >> word;) words.push_back(word);
  }
  if (words.empty()) words.push_back("less");
  return words;
}

// The file as named, or else the one entry of the current folder whose name matches it without
// case.
std::string find_document(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(name, ec) || name.find('/') != std::string::npos) return name;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    std::string candidate = entry.path().filename().string();
    if (plat::dos::upper(candidate) == plat::dos::upper(name)) return candidate;
  }
  return name;
}

// The document in the terminal's characters (UTF-8, or the nearest ASCII for any other character
// set), or nullopt when it is plain ASCII already or cannot be read.
constexpr auto is_extended = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };

std::optional<std::string> readable_text(const std::string& document) {
  std::ifstream in(document, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream whole;
  whole << in.rdbuf();  // in blocks, not a character at a time: a manual can be megabytes
  if (in.bad()) return std::nullopt;
  const std::string text = std::move(whole).str();
  auto next = std::find_if(text.begin(), text.end(), is_extended);
  if (next == text.end()) return std::nullopt;

  const bool utf8 = plat::locale_is_utf8();
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Line ends, tabs and form feeds stay what they are; only the extended codes change, so the
  // text goes over in runs between them.
  auto from = text.begin();
  while (next != text.end()) {
    out.append(from, next);
    const auto code = static_cast<unsigned char>(*next);
    if (utf8) {
      plat::append_utf8(out, plat::cp437_to_unicode(code));
    } else {
      out += plat::cp437_to_ascii(code);
    }
    from = next + 1;
    next = std::find_if(from, text.end(), is_extended);
  }
  out.append(from, text.end());
  return out;
}

// A private folder holding the converted copy under the document's own name, so that the pager
// shows that name; removed when the pager has ended.
class ReadableCopy {
 public:
  explicit ReadableCopy(const std::string& document) {
    std::optional<std::string> text = readable_text(document);
    if (!text) return;
    std::optional<std::filesystem::path> folder = plat::make_private_folder("list-");
    if (!folder) return;
    folder_ = *folder;
    const std::filesystem::path copy = folder_ / std::filesystem::path(document).filename();
    std::ofstream out(copy, std::ios::binary);
    out << *text;
    out.close();
    if (out) path_ = copy.string();
  }
  ~ReadableCopy() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  ReadableCopy(const ReadableCopy&) = delete;
  ReadableCopy& operator=(const ReadableCopy&) = delete;

  // The copy's path, or empty when the document is shown as it is.
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

}  // namespace

constexpr plat::CommandUsage USAGE{"LIST.COM", R"(Usage: LIST.COM FILE
Shows a text file of the kit (READ.ME, INSTALL.DOC) with your pager: $PAGER, split on blanks,
else less. FILE is found without case in the current folder, as INSTALL names it; code page
437 characters are shown in the terminal's own (UTF-8, else the nearest ASCII). The exit code
is the pager's.

  --help, -h, /?   this text
  --version        the kit's version
)"};

int main(int argc, char** argv) {
  if (auto answered = plat::answer_command_line(argc, argv, USAGE)) return *answered;
  if (argc != 2) {
    std::fprintf(stderr, "LIST.COM: one file to show (LIST.COM --help says more)\n");
    return plat::EXIT_USAGE;
  }
  const std::string document = find_document(argv[1]);
  const ReadableCopy copy(document);

  std::vector<std::string> words = pager_command();
  words.push_back(copy.path().empty() ? document : copy.path());
  plat::HostCommand pager;
  pager.program = words[0];
  pager.args.assign(words.begin() + 1, words.end());
  pager.search_path = true;
  try {
    return plat::run_host_command(pager);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "LIST.COM: %s\n", e.what());
    return 127;
  }
}
