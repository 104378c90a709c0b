// DOS drive letters over host folders, the current drive and a current directory per drive,
// and diskette changers. A DOS path can never reach outside its drive's folder.
//
// Environment: QUREL_DRIVE_<L>=<folder>[:<folder>...] maps drive L (A to Z); several folders are
// the diskettes of a changer, the first one in the drive, Ctrl-F4 inserting the next.
// QUREL_DRIVE_<L>_TYPE = 360, 720, 1200, 1440 or hd (default) gives the media descriptor;
// QUREL_DRIVE_<L>_FREE=<bytes> fixes the free space the drive reports. Without settings drive
// C: is the home folder; the program's folder and the host's current directory fall on the
// mapped drive that contains them, or else on the first free letter from A:.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dos {

enum class DiskType { D360, D720, D1200, D1440, Hard };

struct DriveMapping {
  std::vector<std::filesystem::path> diskettes;  // one folder for a drive without a changer
  DiskType type = DiskType::Hard;
  std::optional<uint32_t> fixed_free;  // bytes
};

// Reads the QUREL_DRIVE_* settings and lays out the drives, the program's own folder
// (program_file, a host path) and the host's current directory. Throws SetupError for a bad
// setting.
void configure_drives_from_environment(const std::filesystem::path& program_file);
// Tests: start with no drives, then map them one by one.
void clear_drives();
void configure_drive(char letter, DriveMapping mapping);
// Makes a host folder the current drive and directory (it must lie on a mapped drive).
bool enter_host_directory(const std::filesystem::path& folder);

bool drive_valid(int drive);  // 0 = A
DiskType drive_type(int drive);
// The folder of the diskette that is in the drive now.
std::optional<std::filesystem::path> drive_root(int drive);

int current_drive();                // 0 = A
bool set_current_drive(int drive);  // false for an invalid drive
// "\" or "\KIT\SUB" (no final backslash but for the root), for drive 0 = A ...
std::string current_directory(int drive);
// DOS chdir: a path with a drive changes that drive's directory, not the current drive.
bool change_directory(std::string_view path);

// Ctrl-F4: every drive with a changer gets its next diskette (round the list).
void change_diskettes();

// The DOS path of the running program, such as "A:\KIT\INSTALL.EXE".
std::string program_path();
// Tests: the program's own DOS path as a program started from there sees it.
void set_program_path(std::string dos_path);

// Host path of an existing file or directory named by a DOS path (names looked up without
// case); nullopt for an invalid drive, an invalid name or a missing file.
std::optional<std::filesystem::path> resolve_existing(std::string_view dos_path);
// Host path at which a file named by a DOS path is created: its directory must exist; an
// existing file of that name (in any case) is reused, a new one gets the name in upper case.
std::optional<std::filesystem::path> resolve_for_create(std::string_view dos_path);
// The DOS path of a host path on a mapped drive.
std::optional<std::string> dos_path_of(const std::filesystem::path& host);

}  // namespace plat::dos
