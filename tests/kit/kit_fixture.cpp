// The kit commands' test folder, sample kits and terminal.
#include "kit_fixture.h"

#include <archive.h>
#include <archive_entry.h>

#include <chrono>

#include "kit/run_ending.h"
#include "platform/pc/cp437.h"
#include "testing/file_helpers.h"
#include "tools/kitbuilder/sample_kit.h"

namespace kit_test {

namespace {

// The limit holds for each single wait in shows() and exit_code(), not for a whole dialogue.
constexpr int WAIT_MS = 120000;  // for something that must happen at all
// Passed to each read in shows(), which looks at the screen and the deadline again between reads.
constexpr int STEP_MS = 50;

}  // namespace

void KitFolder::SetUp() {
  tmp_ = root_ / "tmp";
  home_ = root_ / "home";
  // left_in_tmp() iterates this folder, and directory_iterator throws if it is missing. The sample
  // kits are built beside it under root_, so they never count as leftovers.
  fs::create_directories(tmp_);
  fs::create_directories(home_);
}

fs::path KitFolder::sample_folder() {
  kit::KitOptions options;
  options.out = root_ / "folder-kit";
  options.single_folder = true;
  options.stored_only = true;
  kit::build_sample_kit(options);
  return options.out;
}

bool KitFolder::sample_images(std::vector<fs::path>& images) {
  // Both tools are looked for before anything is built, so images is unchanged when this returns
  // false.
  if (!kit::find_on_path("mformat") || !kit::find_archiver()) return false;
  kit::KitOptions options;
  options.out = root_ / "image-kit";
  options.images = true;
  kit::build_sample_kit(options);
  for (const char* name : {"DISK1.IMG", "DISK2.IMG", "DISK3.IMG"}) {
    images.push_back(options.out / name);
  }
  return true;
}

fs::path KitFolder::zip_of(const std::string& name,
                           const std::map<std::string, fs::path>& members) {
  fs::path zip = root_ / name;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, zip.c_str());
  for (const auto& [inner, file] : members) {
    // The file is read whole first because its size goes into the entry's header, ahead of the
    // data.
    const std::string bytes = testing_files::file_text(file);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, inner.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  // Closing writes the zip's central directory, without which the archive is incomplete.
  archive_write_close(a);
  archive_write_free(a);
  return zip;
}

namespace {

// Appends the low bytes first: 0x0314 in 2 bytes becomes 14 03. bytes may be at most 4, since a
// shift by 32 would be undefined.
void put_le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

fs::path KitFolder::zip_of_pipe(const std::string& name, const std::string& member) {
  constexpr uint32_t FIFO_MODE = 010644;  // S_IFIFO | 0644
  const auto name_length = static_cast<uint32_t>(member.size());
  std::string zip;
  // Local header: version 2.0, stored, no data, the date 1980-01-01.
  put_le(zip, 0x04034b50, 4);
  // The date packs years since 1980, month and day as year << 9 | month << 5 | day, so 1 << 5 | 1
  // is 0x21.
  for (uint32_t v : {20u, 0u, 0u, 0u, 0x21u}) put_le(zip, v, 2);
  // Checksum, stored size and full size; the CRC-32 of no data is 0 too.
  for (int i = 0; i < 3; ++i) put_le(zip, 0, 4);
  put_le(zip, name_length, 2);
  put_le(zip, 0, 2);
  zip += member;
  // The end record needs this offset: 30 bytes of local header plus the name, so 34 for a name of
  // four letters.
  const auto directory_at = static_cast<uint32_t>(zip.size());
  // Central directory entry, made on Unix (system 3), the mode in the high external bits.
  put_le(zip, 0x02014b50, 4);
  // In 0x0314 the high byte 3 is the system and the low byte 20 is version 2.0.
  for (uint32_t v : {0x0314u, 20u, 0u, 0u, 0u, 0x21u}) put_le(zip, v, 2);
  for (int i = 0; i < 3; ++i) put_le(zip, 0, 4);
  for (uint32_t v : {name_length, 0u, 0u, 0u, 0u}) put_le(zip, v, 2);
  // The local header has no field for the mode, so only this entry marks the member as a pipe.
  put_le(zip, FIFO_MODE << 16, 4);
  // The local header's offset is 0 because it opens the file.
  put_le(zip, 0, 4);
  zip += member;
  // Taken before the end record is appended, which must not count towards the directory's size.
  const auto directory_size = static_cast<uint32_t>(zip.size()) - directory_at;
  put_le(zip, 0x06054b50, 4);
  for (uint32_t v : {0u, 0u, 1u, 1u}) put_le(zip, v, 2);
  put_le(zip, directory_size, 4);
  put_le(zip, directory_at, 4);
  put_le(zip, 0, 2);
  fs::path path = root_ / name;
  testing_files::put_text(path, zip);
  return path;
}

plat::testing::ProgramRun KitFolder::run(const fs::path& program,
                                         const std::vector<std::string>& args,
                                         const std::string& input,
                                         const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> all = {
      {"TMPDIR", tmp_.string()}, {"HOME", home_.string()}, {"QUREL_PACE", "0"}};
  // Applied after the defaults, so a test can replace TMPDIR, HOME or QUREL_PACE as well as add to
  // them.
  for (const auto& [name, value] : settings) all[name] = value;
  return plat::testing::run_with_input(program, args, all, root_.path(), input);
}

std::vector<std::string> KitFolder::left_in_tmp() const {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp_)) {
    left.push_back(entry.path().filename().string());
  }
  return left;
}

OnTerminal::OnTerminal(const fs::path& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const fs::path& dir)
    : program_(std::make_unique<plat::testing::PtyProgram>(
          program, args, dir.empty() ? fs::current_path() : dir, env, 25, 80)) {
  // Without a HOME entry home_ stays empty.
  for (const std::string& setting : env) {
    if (setting.rfind("HOME=", 0) == 0) home_ = setting.substr(5);
  }
}

bool OnTerminal::said(const std::string& line, const std::string& place) const {
  std::string rows;
  // The expected text goes through the same layout function, for 80 columns and one free row, then
  // gets the terminal's line ends. Searching the raw output also finds lines that have scrolled
  // away.
  for (const char c : qurel_kit::laid_out(line, place, {80, 1, home_})) {
    rows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return output_.find(rows) != std::string::npos;
}

void OnTerminal::take(int ms) {
  std::string bytes;
  if (program_->read_some(bytes, ms)) {
    // The raw bytes and the screen model are fed together, so output() and screen() describe the
    // same moment.
    output_ += bytes;
    model_.feed(bytes);
  }
}

bool OnTerminal::shows(const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
  while (screen().find(text) == std::string::npos) {
    // Giving up when the output ends spares the full wait after a command that died early. Text
    // broken over two rows is not found, since screen() puts a newline after each row.
    if (std::chrono::steady_clock::now() > until || program_->output_ended()) {
      return screen().find(text) != std::string::npos;
    }
    take(STEP_MS);
  }
  return true;
}

void OnTerminal::type(const std::string& keys) {
  program_->type(keys);
}

void OnTerminal::signal(int sig) {
  program_->signal(sig);
}

int OnTerminal::exit_code() {
  std::string rest;
  if (!program_->wait_exit(WAIT_MS, rest)) return -1;
  // The last output arrives with the exit, so tests call exit_code() before they look at output()
  // or said().
  output_ += rest;
  model_.feed(rest);
  return program_->exit_code();
}

std::string OnTerminal::row(int r) const {
  std::string text;
  // Blanks at the end of the row are kept; 80 here and 25 in screen() must match the size given to
  // PtyProgram and model_.
  for (int col = 0; col < 80; ++col) plat::append_utf8(text, model_.ch(r, col));
  return text;
}

std::string OnTerminal::screen() const {
  std::string text;
  for (int r = 0; r < 25; ++r) text += row(r) + '\n';
  return text;
}

void answer_the_opening(OnTerminal& t) {
  const std::vector<std::pair<std::string, std::string>> opening = {
      {"Would you like to print the INSTALL.DOC file? (Y/N)", "n"},
      {"Which display setting do you prefer ? (1 or 2)?", "2"},
      {"1. Full Installation of the Qurel system", "1"},
      {"Press any OTHER key to Continue with the installation", "x"},
      // The kit is what the input question offers.
      {"> A:\\", "\r"},
      {"> C:\\QUREL\\", "\r"},
      {"Choose the TNC Help File to be installed", "\r"}};
  for (const auto& [text, keys] : opening) {
    // Each key waits for its own question, so it cannot answer an earlier one.
    ASSERT_TRUE(t.shows(text)) << text << "\n" << t.screen();
    t.type(keys);
  }
}

void take_every_default(OnTerminal& t, int diskettes) {
  answer_the_opening(t);
  if (::testing::Test::HasFatalFailure()) return;
  // Disk 1 is in the drive from the start, so prompts begin with 2 and a value of 1 skips the
  // loop.
  for (int disk = 2; disk <= diskettes; ++disk) {
    const std::string asked = "It should be on Disk " + std::to_string(disk);
    ASSERT_TRUE(t.shows(asked)) << asked << "\n" << t.screen();
    EXPECT_TRUE(t.shows("Disk " + std::to_string(disk) + " is now in drive A:")) << t.screen();
    EXPECT_TRUE(t.shows("Change diskettes and press any key when ready")) << t.screen();
    t.type("x");
  }
  ASSERT_TRUE(t.shows("Esc when all finished")) << t.screen();
  t.type("\x1b");
  ASSERT_TRUE(t.shows("The individual MANnn.DOC files have been left on the disk")) << t.screen();
  // This does not wait for the command to end; the caller does that with exit_code().
  t.type("\r");
}

}  // namespace kit_test
