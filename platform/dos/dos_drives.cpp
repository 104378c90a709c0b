// The drive table: drive letters over host folders, diskette changers, the current drive and
// the current directory of each drive, and DOS path lookup on the host.
#include "platform/dos/dos_drives.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <system_error>

#include "platform/dos/diskette.h"
#include "platform/dos/dos_host.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/folder_index.h"
#include "platform/settings/quoted_setting.h"
#include "platform/settings/setup_error.h"

namespace plat::dos {

namespace fs = std::filesystem;

namespace {

constexpr int DRIVE_COUNT = 26;

// A mapped drive has a diskette in disk: configure_drive sets both together, and insert falls back
// to an unreadable diskette. The functions below therefore use disk after checking drive_valid
// alone.
struct Drive {
  bool mapped = false;
  DriveMapping mapping;
  std::size_t inserted = 0;        // which diskette of the changer is in the drive
  std::shared_ptr<Diskette> disk;  // the one inserted
  DiskType kind = DiskType::Hard;  // set, or the first diskette's own
  // The path from the root without the drive letter, starting with a backslash: "\" or
  // "\KIT\DATA". locate depends on that first backslash.
  std::string cwd = "\\";
};

std::array<Drive, DRIVE_COUNT> drives;

// Drive numbers are 0 for A: on; every caller has checked the range.
Drive& drive_at(int number) {
  return drives[static_cast<std::size_t>(number)];
}
int current = 0;
std::string own_path;
std::function<void()> change_listener;

struct TypeName {
  std::string_view text;
  DiskType type;
};

constexpr TypeName DISK_TYPE_NAMES[] = {
    {"360", DiskType::D360},   {"720", DiskType::D720}, {"1200", DiskType::D1200},
    {"1440", DiskType::D1440}, {"hd", DiskType::Hard},
};

bool is_separator(char ch) {
  return ch == '\\' || ch == '/';
}

// Roots and looked-up paths both go through here, so that they can be compared part by part with
// links resolved. The part of a path that does not exist is kept as written; on an error the path
// is only made absolute and tidied.
fs::path host_folder(const fs::path& p) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p).lexically_normal() : full;
}

// A variable set to nothing counts as not set.
const char* env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return (value && *value) ? value : nullptr;
}

int first_free_letter() {
  for (int d = 0; d < DRIVE_COUNT; ++d) {
    if (!drive_at(d).mapped) return d;
  }
  throw SetupError("no drive letter is left for the program's folder");
}

// QUREL_DRIVE_<L>_TYPE and QUREL_DRIVE_<L>_FREE of one drive.
void apply_drive_settings(const std::string& var, DriveMapping& mapping) {
  if (const char* type = env(var + "_TYPE")) {
    auto it = std::find_if(std::begin(DISK_TYPE_NAMES), std::end(DISK_TYPE_NAMES),
                           [&](const TypeName& t) { return t.text == type; });
    if (it == std::end(DISK_TYPE_NAMES)) {
      throw SetupError(var + "_TYPE must be 360, 720, 1200, 1440 or hd, not " +
                       quoted_setting(type));
    }
    mapping.type = it->type;
  }
  if (const char* free = env(var + "_FREE")) {
    const std::string_view text = free;
    uint64_t bytes = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    // The number must use up the whole text: "12k" stops at the k and is refused, as is a leading
    // minus sign.
    if (err != std::errc() || end != text.data() + text.size() || bytes > 0x7FFFFFFF) {
      throw SetupError(var + "_FREE must be a number of bytes from 0 to 2147483647, not " +
                       quoted_setting(text));
    }
    mapping.fixed_free = static_cast<uint32_t>(bytes);
  }
  if (const char* programs = env(var + "_PROGRAMS")) {
    std::error_code ec;
    if (!fs::is_directory(programs, ec)) {
      throw SetupError(var + "_PROGRAMS: " + quoted_setting(programs) + " is not a folder");
    }
    // Stored in the form of host_folder, because place_folder looks for this folder by plain path
    // equality.
    mapping.programs = host_folder(programs);
  }
  if (const char* changer = env(var + "_CHANGER")) {
    const std::string_view how = changer;
    if (how != "auto" && how != "key") {
      throw SetupError(var + "_CHANGER must be auto or key, not " + quoted_setting(how));
    }
    mapping.puts_in_named = how == "auto";
  }
}

// The order of the list is the order of the changer, and the first entry is the diskette inserted
// at the start. Empty parts are skipped, so "/a::/b" gives two diskettes, while ":" alone gives
// none and throws.
DriveMapping spec_from_environment(const std::string& var, const char* folders) {
  DriveMapping mapping;
  std::string_view list = folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view one = list.substr(0, colon);
    if (!one.empty()) {
      std::error_code ec;
      if (!fs::is_directory(fs::path(one), ec) && !fs::is_regular_file(fs::path(one), ec)) {
        throw SetupError(var + ": " + quoted_setting(one) +
                         " is neither a folder nor a diskette image");
      }
      mapping.diskettes.emplace_back(one);
    }
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  if (mapping.diskettes.empty()) throw SetupError(var + " names no folder or image");
  apply_drive_settings(var, mapping);
  return mapping;
}

// The diskette of a folder or an image file, as the drive's settings make it.
std::shared_ptr<Diskette> load_diskette(const DriveMapping& mapping, const fs::path& where,
                                        std::string& error) {
  std::error_code ec;
  if (fs::is_directory(where, ec)) {
    // A folder cannot tell its own kind, so without a _TYPE setting it is a hard disk and not held
    // to a diskette's limits.
    const DiskType kind = mapping.type.value_or(DiskType::Hard);
    return folder_diskette(where, kind);
  }
  return image_diskette(where, error);
}

// Puts a drive's diskette number index in it. An open file keeps the diskette it was opened
// on; an image that is still in use there is not read anew.
void insert(Drive& d, std::size_t index) {
  // index must be below the number of diskettes. The current directory is left as it is here; both
  // callers set it back to the root when they change the diskette.
  d.inserted = index;
  std::string error;
  d.disk = load_diskette(d.mapping, d.mapping.diskettes[index], error);
  // A later diskette that fails to load becomes a read error for the running program, whereas
  // configure_drive throws when the first one fails.
  if (!d.disk) d.disk = unreadable_diskette();
}

// A host file name as close to a DOS name as it can be made: the program's own file need not
// have a DOS name on the host.
std::string dos_file_name(const fs::path& file) {
  // A name that already has a DOS form keeps it. Otherwise the stem gives up to eight allowed
  // characters and the extension up to three, so "longprogram" becomes "LONGPROG".
  std::string form = dos_form(file.filename().string());
  if (!form.empty()) return form;
  auto keep = [](const std::string& part, std::size_t length) {
    std::string out;
    for (char ch : upper(part)) {
      if (out.size() < length && valid_name(std::string(1, ch))) out += ch;
    }
    return out;
  };
  std::string base = keep(file.stem().string(), 8);
  std::string ext = keep(file.extension().string(), 3);
  // A stem with no allowed character left, or one that comes out as a device name, could not name
  // a file in DOS.
  if (base.empty() || is_device_name(base)) base = "PROGRAM";
  return ext.empty() ? base : base + "." + ext;
}

// The DOS location of a host folder, mapping a new drive at the first free letter when no
// mapped drive holds it. A drive's program folder stands in for that drive's root.
DosLocation place_folder(const fs::path& folder) {
  // Program folders are tried before the drives' roots: a folder that could also be reached as
  // C:\BIN is still placed at the root of the drive it stands in for.
  for (int d = 0; d < DRIVE_COUNT; ++d) {
    const Drive& drive = drive_at(d);
    if (drive.mapped && drive.mapping.programs == folder) return DosLocation{d, {}};
  }
  if (auto dos = dos_path_of(folder)) {
    if (auto where = locate(*dos)) return *where;
  }
  // The drive mapped here stays in the table, so a second call for the same folder can find it
  // through dos_path_of instead of taking another letter.
  const int letter = first_free_letter();
  configure_drive(drive_letter(letter), DriveMapping{{folder}, DiskType::Hard, {}});
  return DosLocation{letter, {}};
}

// The program's file where a drive's program folder holds it: a link there to the program (as
// a front command lays the programs out without copying them) places the program in that
// folder, though the system names the program by the file the link leads to.
fs::path program_as_placed(const fs::path& program) {
  for (const Drive& drive : drives) {
    if (!drive.mapped || !drive.mapping.programs) continue;
    fs::path there = *drive.mapping.programs / program.filename();
    std::error_code ec;
    // equivalent compares the files themselves and follows links, so a link to the program
    // matches. A file that is missing there sets ec and counts as no match.
    if (fs::equivalent(there, program, ec)) return there;
  }
  return program;
}

}  // namespace

// Gives the upper case name without a final dot, so "readme." and "Readme" are the same file to
// DOS. An empty result means that the host name has no DOS form, and callers test for that.
std::string dos_form(std::string_view host_name) {
  if (!valid_name(host_name)) return {};
  std::string form = upper(host_name);
  if (!form.empty() && form.back() == '.') form.pop_back();
  return form;
}

// Works on the text alone: the drive must be mapped, but the names need not exist. With \KIT
// current on C:, the path "C:..\DATA\A.TXT" starts with KIT, drops it at the "..", and ends as
// DATA, A.TXT.
std::optional<DosLocation> locate(std::string_view path, bool pattern_last) {
  if (path.empty()) return std::nullopt;
  DosLocation where;
  where.drive = current;
  if (path.size() >= 2 && path[1] == ':') {
    where.drive = drive_index(path[0]);
    if (where.drive < 0) return std::nullopt;
    path.remove_prefix(2);
  }
  if (!drive_valid(where.drive)) return std::nullopt;
  // A path without a leading separator starts from its own drive's current directory, so "D:A.TXT"
  // follows D: even while C: is current. The inner call goes no deeper, because cwd begins with a
  // backslash.
  if (path.empty() || !is_separator(path.front())) {
    if (auto start =
            locate(std::string(1, drive_letter(where.drive)) + ":" + drive_at(where.drive).cwd)) {
      where.names = start->names;
    }
  }
  while (!path.empty()) {
    const auto sep = std::find_if(path.begin(), path.end(), is_separator);
    const std::string_view name(path.data(), static_cast<std::size_t>(sep - path.begin()));
    // Takes the name and the separator after it. The last name has no separator, hence the limit:
    // "KIT\A" loses four characters, then one.
    path.remove_prefix(std::min(path.size(), name.size() + 1));
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // At the root ".." stays at the root, so no path climbs out of the drive.
      if (!where.names.empty()) where.names.pop_back();
      continue;
    }
    // Read after the name was taken off, so a pattern passes in the final place only: "\KIT\*.EXE"
    // can be accepted with pattern_last, "\K*\A.EXE" is refused.
    const bool last = path.empty();
    if (!(valid_name(name) || (pattern_last && last && valid_pattern(name)))) return std::nullopt;
    std::string form = upper(name);
    if (form.back() == '.') form.pop_back();
    where.names.push_back(form);
  }
  return where;
}

// Looks in one folder for the entry that DOS would know as dos_name, which must already be in the
// form dos_form gives. The exact spelling is tested on the entry itself, so a link that leads
// nowhere is found too.
std::optional<fs::path> find_host_entry(const fs::path& folder, const std::string& dos_name) {
  std::error_code ec;
  // The name as DOS spells it is the common case, and wins over other spellings.
  if (fs::exists(fs::symlink_status(folder / dos_name, ec))) return folder / dos_name;
  std::optional<std::string> found;
  list_host_folder(folder, [&](const std::string& host) {
    // Most names differ in length or letters; only the rest need the full DOS check.
    const bool dotted = host.size() == dos_name.size() + 1 && host.back() == '.';
    if (host.size() != dos_name.size() && !dotted) return;
    if (strncasecmp(host.c_str(), dos_name.c_str(), dos_name.size()) != 0) return;
    // When several host names share one DOS name, the smallest in byte order wins, whatever order
    // the folder is listed in: of "readme.txt" and "Readme.txt" it is "Readme.txt".
    if (dos_form(host) == dos_name && (!found || host < *found)) found = host;
  });
  if (!found) return std::nullopt;
  return folder / *found;
}

// Goes down one name at a time, each search starting from the host spelling found before it. The
// first name not found ends the search; a count of 0 gives the root itself, and a count above the
// number of names means all of them.
std::optional<fs::path> host_path_in(const fs::path& root, const std::vector<std::string>& names,
                                     std::size_t count, FolderIndex* index) {
  fs::path p = root;
  count = std::min(count, names.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::error_code ec;
    // The index finds nothing in what is no folder, by the status call it checks itself by.
    if (index == nullptr && i > 0 && !fs::is_directory(p, ec)) return std::nullopt;
    auto next = index != nullptr ? index->find(p, names[i]) : find_host_entry(p, names[i]);
    if (!next) return std::nullopt;
    p = *next;
  }
  return p;
}

std::optional<fs::path> host_path_for_create_in(const fs::path& root,
                                                const std::vector<std::string>& names,
                                                FolderIndex* index) {
  // No names means the root, which cannot be created.
  if (names.empty()) return std::nullopt;
  // Every folder above the last name must exist already; none is made here.
  auto folder = host_path_in(root, names, names.size() - 1, index);
  if (!folder) return std::nullopt;
  bool is_folder = false;
  std::optional<fs::path> existing;
  if (index != nullptr) {
    existing = index->find(*folder, names.back(), is_folder);
  } else {
    std::error_code ec;
    is_folder = fs::is_directory(*folder, ec);
    if (is_folder) existing = find_host_entry(*folder, names.back());
  }
  if (!is_folder) return std::nullopt;
  // An existing entry keeps its host spelling. Creating README.TXT beside "readme.txt" thus
  // reaches that file instead of adding a second one with the same DOS name.
  if (existing) return existing;
  return *folder / names.back();
}

std::optional<fs::path> host_path(const DosLocation& where, std::size_t count) {
  auto root = drive_root(where.drive);
  if (!root) return std::nullopt;
  return host_path_in(*root, where.names, count);
}

// Only the root ends in a backslash: "C:\" but "C:\KIT". Code that appends a name must check for
// it, and code that stores a current directory cuts off the first two characters.
std::string dos_text(const DosLocation& where) {
  std::string text = std::string(1, drive_letter(where.drive)) + ":";
  if (where.names.empty()) return text + "\\";
  for (const std::string& name : where.names) text += "\\" + name;
  return text;
}

// The change listener is kept; only the drives, the current drive and the program's path go back
// to their starting values.
void clear_drives() {
  drives = {};
  current = 0;
  own_path.clear();
}

void configure_drive(char letter, DriveMapping mapping) {
  const int d = drive_index(letter);
  if (d < 0 || d >= DRIVE_COUNT) return;
  // Roots are stored with links resolved, because dos_path_of compares them with paths treated the
  // same way.
  for (fs::path& folder : mapping.diskettes) folder = host_folder(folder);
  if (mapping.programs) mapping.programs = host_folder(*mapping.programs);
  // The diskette the drive held goes first, so that an image mapped anew is read anew unless a
  // file is still open on it.
  drive_at(d) = Drive{};
  // An empty mapping is how a drive is unmapped.
  if (mapping.diskettes.empty()) return;
  std::string error;
  // Only the first diskette is loaded now; the others are loaded when they are put in. On failure
  // the drive stays unmapped, since its old entry is already gone.
  std::shared_ptr<Diskette> first = load_diskette(mapping, mapping.diskettes[0], error);
  if (!first) {
    throw SetupError(std::string("drive ") + drive_letter(d) + ": " +
                     mapping.diskettes[0].string() + ": " + error);
  }
  // The setting wins, then what an image says of itself; a folder without a setting counts as a
  // hard disk.
  const DiskType kind = mapping.type.value_or(first->kind().value_or(DiskType::Hard));
  drive_at(d) = Drive{true, std::move(mapping), 0, std::move(first), kind, "\\"};
  // Keeps the current drive on a mapped one where it can: after clear_drives it is A:, so if D: is
  // mapped first, D: becomes current and remains so when A: follows.
  if (!drive_valid(current)) current = d;
}

void configure_drives_from_environment(const fs::path& program_file) {
  clear_drives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("QUREL_DRIVE_") + letter;
    std::error_code ec;
    if (const char* folders = env(var)) {
      configure_drive(letter, spec_from_environment(var, folders));
    } else if (letter == 'C' && env("HOME") && fs::is_directory(env("HOME"), ec)) {
      // Without QUREL_DRIVE_C the home folder serves as C:, and the other C: settings apply to it.
      // That is why they cause no error in this case, as they do for a letter that is not mapped.
      DriveMapping home{{env("HOME")}, DiskType::Hard, {}};
      apply_drive_settings(var, home);
      configure_drive(letter, std::move(home));
    } else if (env(var + "_TYPE") || env(var + "_FREE") || env(var + "_PROGRAMS") ||
               env(var + "_CHANGER")) {
      std::string message = var;
      message.append("_TYPE, _FREE, _PROGRAMS or _CHANGER is set, but ").append(var);
      throw SetupError(message + " is not");
    }
  }

  // Comes after the loop, because place_folder may take the first free letter and must not take
  // one that the environment still has to map. The program is also looked for in the program
  // folders, which the loop has just filled in.
  const fs::path program = program_as_placed(host_folder(program_file));
  const DosLocation program_dir = place_folder(program.parent_path());
  std::string path = dos_text(program_dir);
  // "D:\" already ends in the separator, "C:\KIT" does not.
  if (path.back() != '\\') path += '\\';
  own_path = path + dos_file_name(program);

  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (!ec) {
    // The host's current folder becomes the DOS one, and may take a further letter if no drive
    // reaches it. If the host cannot name it, the current drive stays as the mapping left it.
    const DosLocation cwd = place_folder(host_folder(here));
    current = cwd.drive;
    std::string dir = dos_text(cwd).substr(2);
    drive_at(cwd.drive).cwd = dir;
  }
}

// Changes the current drive as well as its directory, and neither on failure. The folder is
// checked separately because dos_path_of translates paths that need not exist.
bool enter_host_directory(const fs::path& folder) {
  auto dos = dos_path_of(folder);
  if (!dos) return false;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  current = drive_index((*dos)[0]);
  drive_at(current).cwd = dos->substr(2);
  return true;
}

bool drive_valid(int drive) {
  return drive >= 0 && drive < DRIVE_COUNT && drive_at(drive).mapped;
}

DiskType drive_type(int drive) {
  return drive_valid(drive) ? drive_at(drive).kind : DiskType::Hard;
}

std::optional<uint32_t> drive_fixed_free(int drive) {
  if (!drive_valid(drive)) return std::nullopt;
  return drive_at(drive).mapping.fixed_free;
}

// Answers for the diskette inserted now, so it can change with the changer. It is empty for an
// unmapped drive and also for a diskette with no host folder, such as an image; code that needs
// host paths stops there.
std::optional<fs::path> drive_root(int drive) {
  if (!drive_valid(drive)) return std::nullopt;
  return drive_at(drive).disk->folder();
}

std::shared_ptr<Diskette> inserted_diskette(int drive) {
  if (!drive_valid(drive)) return nullptr;
  return drive_at(drive).disk;
}

std::optional<std::string> drive_damage(int drive) {
  if (!drive_valid(drive)) return std::nullopt;
  return drive_at(drive).disk->damage();
}

int current_drive() {
  return current;
}

bool set_current_drive(int drive) {
  if (!drive_valid(drive)) return false;
  current = drive;
  return true;
}

std::string current_directory(int drive) {
  return drive_valid(drive) ? drive_at(drive).cwd : std::string();
}

// Sets the directory of the drive named in the path but leaves the current drive alone, as CD does
// in DOS. The diskette itself is asked, so this works on images too. locate returns mapped drives
// only, so disk is there to ask.
bool change_directory(std::string_view path) {
  auto where = locate(path);
  if (!where || !drive_at(where->drive).disk->is_directory(where->names)) return false;
  drive_at(where->drive).cwd = dos_text(*where).substr(2);
  return true;
}

void change_diskettes() {
  for (Drive& d : drives) {
    if (!d.mapped || d.mapping.diskettes.size() < 2) continue;
    // Every changer moves on by one and wraps round: of three diskettes the indexes go 0, 1, 2, 0.
    insert(d, (d.inserted + 1) % d.mapping.diskettes.size());
    // The directory that was current on the last diskette need not exist on this one.
    d.cwd.assign(1, '\\');
  }
  // Called once, after all changers have moved, and also when no drive had a second diskette.
  // request_diskette does not call it.
  if (change_listener) change_listener();
}

DisketteRequest request_diskette(int drive, int number) {
  if (!drive_valid(drive) || drive_at(drive).mapping.diskettes.size() < 2) {
    return DisketteRequest::NoChanger;
  }
  Drive& d = drive_at(drive);
  // Numbers count from 1. One outside the changer is left to the key, just as when the drive does
  // not put diskettes in by itself.
  if (!d.mapping.puts_in_named || number < 1 ||
      static_cast<std::size_t>(number) > d.mapping.diskettes.size()) {
    return DisketteRequest::ByKey;
  }
  const auto index = static_cast<std::size_t>(number - 1);
  // The diskette already in the drive is not loaded again, and its current directory is kept.
  if (index != d.inserted) {
    insert(d, index);
    d.cwd.assign(1, '\\');
  }
  return DisketteRequest::PutIn;
}

std::optional<ChangerState> changer_state(int drive) {
  if (!drive_valid(drive) || drive_at(drive).mapping.diskettes.size() < 2) return std::nullopt;
  const Drive& d = drive_at(drive);
  // The position is given counting from 1, in line with the numbers request_diskette takes.
  return ChangerState{d.inserted + 1, d.mapping.diskettes.size()};
}

void set_diskette_change_listener(std::function<void()> listener) {
  change_listener = std::move(listener);
}

std::optional<fs::path> drive_programs(int drive) {
  if (!drive_valid(drive)) return std::nullopt;
  return drive_at(drive).mapping.programs;
}

std::optional<StandInProgram> stand_in_program(std::string_view dos_name) {
  auto where = locate(dos_name);
  if (!where || where->names.size() != 1) return std::nullopt;
  auto programs = drive_programs(where->drive);
  if (!programs) return std::nullopt;
  auto program = find_host_entry(*programs, where->names.front());
  if (!program) return std::nullopt;
  return StandInProgram{*program, *programs};
}

std::string program_path() {
  return own_path;
}
std::optional<fs::path> resolve_existing(std::string_view dos_path) {
  auto where = locate(dos_path);
  if (!where) return std::nullopt;
  return host_path(*where);
}

// Unlike resolve_existing, the last name may be missing, but its folder must exist. Both give
// nothing for a drive without a host folder.
std::optional<fs::path> resolve_for_create(std::string_view dos_path) {
  auto where = locate(dos_path);
  if (!where) return std::nullopt;
  auto root = drive_root(where->drive);
  if (!root) return std::nullopt;
  return host_path_for_create_in(*root, where->names);
}

std::optional<std::string> dos_path_of(const fs::path& host) {
  const fs::path full = host_folder(host);
  std::optional<std::string> best;
  std::size_t best_depth = 0;
  for (int d = 0; d < DRIVE_COUNT; ++d) {
    auto root = drive_root(d);
    if (!root) continue;
    const fs::path rel = full.lexically_relative(*root);
    // Outside the root the relative path begins with ".."; an empty one means that the two paths
    // cannot be related.
    if (rel.empty() || *rel.begin() == "..") continue;
    DosLocation where{d, {}};
    bool valid = true;
    for (const fs::path& part : rel) {
      // The root itself comes out as ".", which adds no name and ends as "C:\".
      if (part == ".") continue;
      std::string form = dos_form(part.string());
      // One part without a DOS form rules out this drive only; a drive rooted below that part can
      // still give a path.
      if (form.empty()) {
        valid = false;
        break;
      }
      where.names.push_back(form);
    }
    const auto depth = static_cast<std::size_t>(std::distance(root->begin(), root->end()));
    // The deepest root wins: with C: on /home/u (depth 3) and D: on /home/u/kit (depth 4),
    // /home/u/kit/a.txt is D:\A.TXT. Between equal roots the lower letter stays.
    if (valid && (!best || depth > best_depth)) {
      best = dos_text(where);
      best_depth = depth;
    }
  }
  return best;
}

}  // namespace plat::dos
