/*
 * Lays out a kit on disk from the table DIST_FILES and a set of options. build_sample_kit checks
 * the options, looks for an archiver, makes the folders and has the table's files and the
 * companions written; for an image kit it then fills the program folder and turns the diskette
 * folders into images. The later steps read what the earlier ones left on disk, so their order
 * matters. Sample contents depend on a file's name and size alone, which makes them the same from
 * run to run.
 */
#include "tools/kitbuilder/sample_kit.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "installer/files/dist_files.h"
#include "platform/dos/fat_volume.h"
#include "platform/host_command.h"
#include "platform/pc/face.h"
#include "tools/kitbuilder/lzh_writer.h"

namespace fs = std::filesystem;

namespace kit {

namespace {

// Counts the page heading and the blank line after it, which leaves 54 lines of text on a
// generated page.
constexpr int LINES_PER_PAGE = 56;
// The number of different three-digit endings in base 36, from "000" to "ZZZ"; a larger count
// would repeat names.
constexpr int MAX_EXTRA_MEMBERS = 36 * 36 * 36;

// The member installed for a pattern row: the pattern with its wildcard extension filled in.
std::string member_name(const DistFileEntry& row) {
  std::string name = row.target_name;
  std::size_t star = name.find('*');
  // "QURELCFG.*" becomes "QURELCFG.HLP"; whatever follows the star is dropped, and a name without
  // a star is returned unchanged.
  if (star != std::string::npos) name = name.substr(0, star) + "HLP";
  return name;
}

// The extra members of a pattern row: its wildcard extension filled with three digits in base 36
// ("QURELCFG.000", "QURELCFG.001", ...), never the member the row installs anyway.
std::vector<LzhMember> extra_members(const DistFileEntry& row, int count) {
  constexpr std::size_t EXTRA_MEMBER_BYTES = 512;
  constexpr std::string_view DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<LzhMember> members;
  const std::string name = row.target_name;
  const std::string base = name.substr(0, name.find('*'));
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::size_t>(i);
    std::string member = base;
    // Most significant digit first: i = 37 gives "011", i = 1295 gives "0ZZ" and i = 1296 gives
    // "100".
    member += DIGITS[n / (36 * 36) % 36];
    member += DIGITS[n / 36 % 36];
    member += DIGITS[n % 36];
    // The fill byte is i modulo 256, so members 0 and 256 have equal contents under different
    // names.
    members.push_back({member, std::vector<uint8_t>(EXTRA_MEMBER_BYTES, static_cast<uint8_t>(i))});
  }
  return members;
}

// The comparison heeds case, and a name that is nothing but an extension does not count as text.
// The answer decides which generator sample_contents uses.
bool is_text_name(std::string_view name) {
  for (std::string_view ext : {".DOC", ".HLP", ".INF", ".SCP", ".ME"}) {
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return true;
  }
  return false;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // A stream that failed to open ignores the write and stays failed, so this one test covers the
  // open as well.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The first page of the sample INSTALL.DOC: how to install from this kit, so that what the
// user reads (and can print with VELDRO) before the installation starts is of use.
constexpr const char INSTALL_DOC_FIRST_PAGE[] =
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
    "\xBA  Installing Qurel 6 from this sample kit  \xBA\r\n"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"
    "\r\n"
    "This kit holds every file of the Qurel 6 distribution with its real name and\r\n"
    "size; the contents are samples. INSTALL installs it as it installs the real one:\r\n"
    "\r\n"
    "  1. Answer N to the printing question (or Y to print this file with VELDRO).\r\n"
    "  2. Choose the display setting: 1 for monochrome, 2 for colour.\r\n"
    "  3. Choose \"Full Installation\" in the main menu and read the introduction.\r\n"
    "  4. Give the input location (the kit's drive and directory, offered as the\r\n"
    "     default) and the output location (C:\\QUREL\\ when C: is a hard disk).\r\n"
    "  5. Choose the help file of your TNC, or None.\r\n"
    "  6. Watch the files being extracted; a diskette kit asks for Disk 2 and 3.\r\n"
    "     Press Ctrl-F4 to put the next diskette in the drive, then any key.\r\n"
    "  7. Set the COM port, baud rate, parity, data bits and stop bits of your TNC\r\n"
    "     with Enter and the arrow keys; Esc when all finished.\r\n"
    "  8. The manual parts are joined into QUREL.DOC when there is room.\r\n"
    "\r\n"
    "Esc at any question leaves the installation. Drives are folders of this\r\n"
    "machine: QUREL_DRIVE_A=<folder> makes a folder drive A:, QUREL_DRIVE_A_TYPE=720\r\n"
    "makes it a 720 KB diskette drive, QUREL_DRIVE_C=<folder> chooses where C: is.\r\n"
    "\r\n"
    "To print the manual afterwards, section by section:  VELDRO MAN01.DOC\r\n"
    "\f";

// Writes whole lines until the size is reached or passed, then cuts to the exact size. The
// generator is seeded from the name, so a given name and size give the same bytes each time, and a
// larger size continues the same text.
std::vector<uint8_t> text_contents(const std::string& name, std::size_t size) {
  static constexpr const char* WORDS[] = {
      "Qurel", "talks",         "to",         "your",     "TNC",         "over",
      "a",     "serial",        "port",       "and",      "keeps",       "log",
      "of",    "every",         "connection", "press",    "<Alt-Z>",     "for",
      "the",   "configuration", "screens",    "<F1>",     "lists",       "command",
      "keys",  "scripts",       "can",        "dial",     "BBS",         "collect",
      "mail",  "hang",          "up",         "again",    "while",       "you",
      "sleep", "monitor",       "window",     "shows",    "frames",      "heard",
      "on",    "channel",       "as",         "they",     "arrive",      "binary",
      "files", "travel",        "with",       "YAPP",     "protocol",    "text",
      "may",   "simply",        "be",         "sent",     "set",         "MYCALL",
      "call",  "sign",          "before",     "transmit", "first",       "time",
      "baud",  "rate",          "parity",     "bits",     "digipeater",  "beacon",
      "node",  "unproto",       "mode",       "converse", "transparent", "KISS"};
  constexpr std::size_t WORD_COUNT = sizeof WORDS / sizeof WORDS[0];
  // An FNV-1a hash of the name is the seed, so that files of equal size but different names
  // differ.
  uint32_t state = 2166136261u;
  for (char c : name) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The low bits of a linear congruential generator modulo a power of two repeat after short
    // periods, and the callers take small remainders; the shift keeps those bits out of them.
    return state >> 8;
  };
  std::string text;
  text.reserve(size + 128);
  int line = 0;
  int page = 1;
  // The fixed page ends with its own form feed, so the generated text goes on with page 2; line is
  // still 0, which brings the heading first. A size below the length of the fixed page cuts that
  // page short in the resize below.
  if (name == "INSTALL.DOC") {
    text = INSTALL_DOC_FIRST_PAGE;
    page = 2;
  }
  while (text.size() < size) {
    if (line == 0) {
      text += "  " + name + " - page " + std::to_string(page) + "\r\n\r\n";
      // The heading and the blank line below it count towards the page length.
      line = 2;
    }
    // Gives 6 to 13 words a line.
    std::size_t words = 6 + next() % 8;
    for (std::size_t w = 0; w < words; ++w) {
      const char* word = WORDS[next() % WORD_COUNT];
      text += word;
      if (w + 1 < words) text += ' ';
    }
    text += ".\r\n";
    // The form feed follows the last line of a full page, and line = 0 makes the next round write
    // a heading with the new page number.
    if (++line == LINES_PER_PAGE) {
      text += '\f';
      line = 0;
      ++page;
    }
  }
  text.resize(size);
  // Replaces the last byte rather than adding one, so the size stays exact even when the cut falls
  // inside a word. The test is needed because back() on an empty string is undefined.
  if (size > 0) text.back() = '\f';  // every document ends its last page
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Like text_contents, seeded from the name, so the same name and size give the same bytes.
std::vector<uint8_t> program_contents(const std::string& name, std::size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t state = 2166136261u;
  for (char c : name) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  for (std::size_t i = 0; i < size; ++i) {
    // Runs of repeated code-like bytes between stretches of noise, so that the archiver has
    // something to compress, as with a real program.
    if ((i / 256) % 3 == 0) {
      // A xorshift step; its state moves on in the noise blocks only, and the low byte is what is
      // stored.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      data[i] = static_cast<uint8_t>(state);
    } else {
      // The literal holds ten bytes, so i % 10 stays inside it and never reaches its terminating
      // zero.
      data[i] = static_cast<uint8_t>("\x55\x8B\xEC\x83\xEC\x08\x56\x57\xC3\x90"[i % 10]);
    }
  }
  // The signature of a DOS EXE file, written over the first two generated bytes; a file too short
  // to hold it is left as it is.
  if (size >= 2) {
    data[0] = 'M';
    data[1] = 'Z';
  }
  return data;
}

// A self-extracting archive of the given members, compressed by the archiver when there is one.
std::vector<uint8_t> make_archive(const std::vector<LzhMember>& members,
                                  const std::optional<fs::path>& archiver, const fs::path& work) {
  // The stub comes first whichever way the archive is made, as the archive is appended to a
  // program. Without an archiver nothing but memory is used and the work folder is not touched.
  std::vector<uint8_t> out = program_stub();
  if (!archiver) {
    std::vector<uint8_t> lzh = stored_archive(members);
    out.insert(out.end(), lzh.begin(), lzh.end());
    return out;
  }
  // Starts from an empty folder, so that an ARCHIVE.LZH found afterwards cannot be left over from
  // an earlier call.
  fs::remove_all(work);
  fs::create_directories(work);
  // The first entry is the program's own name, as spawn_and_wait takes the whole argument list;
  // HostCommand, used in makes_archives, takes the arguments without it.
  std::vector<std::string> args = {"lha", "c1o5q", "ARCHIVE.LZH"};
  for (const LzhMember& m : members) {
    // Members are written under their bare names and the archiver is run in the work folder, so
    // the names it is given carry no path of this machine.
    write_file(work / m.stored_name, m.data);
    args.push_back(m.stored_name);
  }
  plat::StartResult started = plat::spawn_and_wait(*archiver, args, work);
  fs::path lzh_path = work / "ARCHIVE.LZH";
  if (started != plat::StartResult::Started || !fs::exists(lzh_path)) {
    throw std::runtime_error("the archiver did not make " + lzh_path.string());
  }
  std::vector<uint8_t> lzh = read_file(lzh_path);
  out.insert(out.end(), lzh.begin(), lzh.end());
  // The work folder lies inside the output folder, which is the kit itself with --single, so it
  // must not stay behind.
  fs::remove_all(work);
  return out;
}

// The built programs run on this host, so their copies in the kit stay runnable.
void make_runnable(const fs::path& path) {
  // Adding keeps the read and write permissions the file already has.
  fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add);
}

// The size of a row's sample file in a kit built with these options.
std::size_t sample_size(const KitOptions& options, const DistFileEntry& row) {
  // Both factors are widened before the multiplication, so the product is computed in size_t. A
  // row of 20000 bytes with a factor of 3 gives 60000.
  return static_cast<std::size_t>(row.size) * static_cast<std::size_t>(options.size_factor);
}

std::vector<uint8_t> program_or_stand_in(const std::optional<fs::path>& built,
                                         const KitOptions& options, const DistFileEntry& row) {
  // A built program goes in byte for byte; neither the row's size nor the size factor applies to
  // it.
  if (built) return read_file(*built);
  return sample_contents(row.target_name, sample_size(options, row));
}

// What the host runs of an image kit: the built programs and the documents of diskette 1.
void lay_out_program_folder(const KitOptions& options, const fs::path& first) {
  // Takes the documents from the first diskette folder, so it has to run after the table's files
  // and the companions are written and before make_images removes that folder. It needs the
  // options as the caller gave them: checked_options clears the program paths for an image kit,
  // and the loop below would then copy nothing.
  const fs::path folder = program_folder(options);
  fs::create_directories(folder);
  for (const char* doc : {"READ.ME", "INSTALL.DOC"}) {
    fs::copy_file(first / doc, folder / doc, fs::copy_options::overwrite_existing);
  }
  // Points at the options' own members instead of copying them, hence the double dereference
  // below.
  const std::pair<const std::optional<fs::path>*, const char*> programs[] = {
      {&options.install_exe, "INSTALL.EXE"},
      {&options.veldro_exe, "VELDRO.EXE"},
      {&options.list_com, "LIST.COM"}};
  for (const auto& [built, name] : programs) {
    if (!*built) continue;
    write_file(folder / name, read_file(**built));
    make_runnable(folder / name);
  }
}

// Runs one of the FAT image tools, which must be on the search path.
void run_tool(const char* tool, std::vector<std::string> args) {
  auto program = find_on_path(tool);
  if (!program) {
    throw std::runtime_error(std::string(tool) + " is not on the search path (Debian: mtools)");
  }
  // args is this function's own copy, so the caller's list stays without the tool's name.
  args.insert(args.begin(), tool);
  if (plat::spawn_and_wait(*program, args, {}) != plat::StartResult::Started) {
    throw std::runtime_error(std::string("cannot start ") + tool);
  }
}

// Each diskette folder becomes a 720 KB image, formatted and filled by mtools; the folder goes
// once its image is checked to hold every file at its size.
std::vector<fs::path> make_images(const KitOptions& options) {
  // For each diskette the order is: remove the old image, format, copy, read back and compare, and
  // only then remove the folder. A failure therefore throws while the folder of that diskette is
  // still there.
  std::vector<fs::path> images;
  for (int disk = 1; disk <= 3; ++disk) {
    const fs::path folder = disk_folder(options, disk);
    const fs::path image = disk_image(options, disk);
    fs::remove(image);
    run_tool("mformat", {"-C", "-i", image.string(), "-f", "720", "-v",
                         "QUREL6_D" + std::to_string(disk), "::"});
    std::vector<std::string> copy = {"-i", image.string()};
    // The size of each file handed to mcopy, kept under its bare name for the check against the
    // image.
    std::map<std::string, uintmax_t> sizes;
    for (const auto& e : fs::directory_iterator(folder)) {
      copy.push_back(e.path().string());
      sizes[e.path().filename().string()] = e.file_size();
    }
    copy.push_back("::");
    run_tool("mcopy", copy);

    std::string error;
    // The image is read back with the project's own FAT reader, so the check does not rest on what
    // mcopy reports.
    auto volume = plat::dos::fat::Volume::parse(read_file(image), error);
    if (!volume) throw std::runtime_error(image.string() + ": " + error);
    for (const auto& [name, size] : sizes) {
      auto entry = volume->find(plat::dos::fat::ROOT, name);
      // A file that is missing from the image or has another size there is taken as a sign that
      // the diskette was full.
      if (!entry || entry->size != size) {
        throw std::runtime_error(name + " does not fit on the 720 KB diskette " + image.string());
      }
    }
    fs::remove_all(folder);
    images.push_back(image);
  }
  return images;
}

// The options as the builder uses them; throws for a combination it cannot lay out.
KitOptions checked_options(const KitOptions& given) {
  // Callers can fill KitOptions without going through the command line, so the limits the layout
  // relies on are checked here too: sample_size casts the factor to an unsigned type, where a
  // negative one would turn huge.
  if (given.size_factor < 1) throw std::runtime_error("the size factor must be 1 or more");
  if (given.extra_members < 0 || given.extra_members > MAX_EXTRA_MEMBERS) {
    throw std::runtime_error("the extra members must be 0 to " + std::to_string(MAX_EXTRA_MEMBERS));
  }
  // Image kits need separate diskette folders to convert, and disk_folder gives the same folder
  // for all disks of a single-folder kit.
  if (given.images && (given.single_folder || given.stored_only)) {
    throw std::runtime_error("diskette images need three diskettes of compressed archives");
  }
  KitOptions options = given;
  if (options.images) {
    // The built programs go to the program folder; the diskettes get stand-ins.
    options.install_exe.reset();
    options.veldro_exe.reset();
    options.list_com.reset();
  }
  return options;
}

// The contents of a row that is a plain file of the kit: a built program where there is one.
std::vector<uint8_t> plain_file_contents(const KitOptions& options, const DistFileEntry& row) {
  const std::string_view name = row.target_name;
  if (name == "INSTALL.EXE") return program_or_stand_in(options.install_exe, options, row);
  if (name == "VELDRO.EXE") return program_or_stand_in(options.veldro_exe, options, row);
  if (name == "COMINIT@.EXE") {
    // A self-extracting archive itself, installed as it is: stored, so that the whole file
    // has the row's size.
    const std::string inner = "COMINIT.COM";
    // Stub, archive overhead and member add up to the sample size, so the member gets what the
    // other two leave. The subtraction is unsigned, so the size must be at least the stub plus the
    // overhead.
    std::size_t room = sample_size(options, row) - program_stub().size() - stored_overhead({inner});
    std::vector<uint8_t> archive = program_stub();
    std::vector<uint8_t> lzh = stored_archive({{inner, sample_contents(inner, room)}});
    archive.insert(archive.end(), lzh.begin(), lzh.end());
    return archive;
  }
  return sample_contents(row.target_name, sample_size(options, row));
}

bool is_plain_row(const DistFileEntry& row) {
  // A row whose archive and target have the same name is copied as it is, which is why
  // COMINIT@.EXE counts as plain although its contents are an archive.
  return std::strcmp(row.archive_name, row.target_name) == 0;
}

// Every file the distribution table names, on the diskette of its row: plain files as they
// install, and each archive with its members (the rows naming it, in table order).
void write_table_files(const KitOptions& options, const std::optional<fs::path>& archiver,
                       KitReport& report) {
  // Collected before anything is written, because the rows of one archive need not stand together
  // in the table. The indexes are added in ascending order, so front() is the first row that names
  // the archive.
  std::map<std::string, std::vector<int>> archive_rows;
  for (int i = 0; i < DIST_FILE_COUNT; ++i) {
    if (!is_plain_row(DIST_FILES[i])) archive_rows[DIST_FILES[i].archive_name].push_back(i);
  }
  const fs::path work = options.out / "KITWORK.TMP";
  for (int i = 0; i < DIST_FILE_COUNT; ++i) {
    const DistFileEntry& row = DIST_FILES[i];
    const fs::path dest = disk_folder(options, row.disk) / row.archive_name;
    if (is_plain_row(row)) {
      write_file(dest, plain_file_contents(options, row));
      const std::string_view name = row.target_name;
      if ((name == "INSTALL.EXE" && options.install_exe) ||
          (name == "VELDRO.EXE" && options.veldro_exe)) {
        make_runnable(dest);
      }
      ++report.plain_files;
      continue;
    }
    const std::vector<int>& rows = archive_rows[row.archive_name];
    // With rows 5, 6 and 9 naming one archive, it is written at row 5 with all three members, and
    // rows 6 and 9 are passed over. It lands on the diskette of row 5.
    if (rows.front() != i) continue;  // written with its first row
    std::vector<LzhMember> members;
    for (int r : rows) {
      std::string name = member_name(DIST_FILES[r]);
      // The contents follow from the filled-in name, not the pattern, so a .HLP member of a
      // pattern row becomes text.
      members.push_back({name, sample_contents(name, sample_size(options, DIST_FILES[r]))});
      if (std::strchr(DIST_FILES[r].target_name, '*') != nullptr) {
        const std::vector<LzhMember> extra = extra_members(DIST_FILES[r], options.extra_members);
        members.insert(members.end(), extra.begin(), extra.end());
      }
    }
    write_file(dest, make_archive(members, archiver, work));
    ++report.archives;
  }
}

// The installer's own companions in its folder, the first diskette.
void write_companions(const KitOptions& options, const fs::path& first) {
  const std::string readme =
      "QUREL 6 - sample distribution kit\r\n\r\n"
      "This kit was laid out by the kit builder. Its files have the sizes of the real\r\n"
      "distribution; their contents are samples. Run INSTALL to install them.\r\n"
      "\r\n"
      "INSTALL.DOC, shown next, says how the installation goes; INSTALL then offers\r\n"
      "to print it with VELDRO before its first question.\r\n";
  write_file(first / "READ.ME", std::vector<uint8_t>(readme.begin(), readme.end()));
  if (options.list_com) {
    write_file(first / "LIST.COM", read_file(*options.list_com));
    make_runnable(first / "LIST.COM");
  }
}

// Whether the program makes an archive when asked to: the `lha` alternative may be lhasa's,
// which only extracts.
bool makes_archives(const fs::path& program) {
  // The trial runs in a private folder of its own, so it leaves nothing in the kit or the current
  // folder. If that folder cannot be made, the program counts as unable to make archives.
  const auto probe = plat::make_private_folder("kitbuilder-probe-");
  if (!probe) return false;
  write_file(*probe / "PROBE.TXT", {'Q', 'U', 'R', 'E', 'L', '\r', '\n'});
  plat::HostCommand command;
  command.program = program;
  command.args = {"c1o5q", "PROBE.LZH", "PROBE.TXT"};
  command.folder = *probe;
  command.quiet = true;
  bool made = false;
  try {
    std::error_code ec;
    made = plat::run_host_command(command) == 0 && fs::file_size(*probe / "PROBE.LZH", ec) > 0;
  } catch (const std::runtime_error&) {
    // A program that cannot be run counts as no archiver and does not end the build.
    made = false;
  }
  std::error_code ec;
  // The error code form does not throw for a failed clean-up, so the answer already found is still
  // returned.
  fs::remove_all(*probe, ec);
  return made;
}

}  // namespace

std::vector<uint8_t> sample_contents(const std::string& name, std::size_t size) {
  return is_text_name(name) ? text_contents(name, size) : program_contents(name, size);
}

std::optional<fs::path> find_archiver() {
  // jlha is accepted by its name alone; an lha has to pass the trial in makes_archives first.
  if (auto jlha = find_on_path("jlha")) return jlha;
  auto lha = find_on_path("lha");
  if (lha && makes_archives(*lha)) return lha;
  return std::nullopt;
}

std::optional<fs::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty entry is skipped, so it does not stand for the current folder as it would in a
    // shell: "/usr/bin::/bin" looks in /usr/bin and then in /bin.
    if (!dir.empty()) {
      fs::path candidate = fs::path(std::string(dir)) / std::string(name);
      std::error_code ec;
      // With the error code form, a folder that is missing or cannot be read counts as not holding
      // the program, and the search goes on.
      if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    // The last entry has no colon after it; adding 1 to npos would wrap to 0, and the loop would
    // never end.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

fs::path disk_folder(const KitOptions& options, int disk) {
  // The disk number is ignored here, so rows of different diskettes land in the same folder.
  if (options.single_folder) return options.out;
  return options.out / ("DISK" + std::to_string(disk));
}

fs::path disk_image(const KitOptions& options, int disk) {
  return options.out / ("DISK" + std::to_string(disk) + ".IMG");
}

fs::path program_folder(const KitOptions& options) {
  return options.out / "PROGRAM";
}

KitReport build_sample_kit(const KitOptions& given) {
  // The checked copy serves the layout; given is kept for the one step that needs the caller's
  // program paths.
  const KitOptions options = checked_options(given);
  KitReport report;
  std::optional<fs::path> archiver;
  // With stored_only the archiver stays empty, which makes make_archive write stored members.
  if (!options.stored_only) archiver = find_archiver();
  report.compressed = archiver.has_value();
  // A single-folder kit needs one round, as its three disk numbers name the same folder; more
  // would list it repeatedly in the report.
  for (int disk = 1; disk <= (options.single_folder ? 1 : 3); ++disk) {
    fs::create_directories(disk_folder(options, disk));
    report.folders.push_back(disk_folder(options, disk));
  }
  write_table_files(options, archiver, report);
  const fs::path first = disk_folder(options, 1);
  write_companions(options, first);
  if (options.images) {
    if (!report.compressed) {
      throw std::runtime_error(
          "diskette images need an archiver that makes -lh5- archives (jlha, Debian: "
          "jlha-utils) for the kit to fit");
    }
    lay_out_program_folder(given, first);
    report.images = make_images(options);
    // make_images has removed the diskette folders, so the report must not name them any more.
    report.folders.clear();
  }
  return report;
}

}  // namespace kit
