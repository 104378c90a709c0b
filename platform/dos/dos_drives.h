// DOS drive letters over host folders and diskette images, the current drive and a current
// directory per drive, and diskette changers. A DOS path can never reach outside its drive's
// folder or image.
//
// Environment: QUREL_DRIVE_<L>=<diskette>[:<diskette>...] maps drive L (A to Z); a diskette is a
// host folder or a raw FAT12 diskette image file (.img, .ima, .dsk); several are the diskettes
// of a changer, the first one in the drive, Ctrl-F4 inserting the next. QUREL_DRIVE_<L>_TYPE =
// 360, 720, 1200, 1440 or hd gives the drive's kind and media descriptor (default: an image's
// own, hd for a folder); QUREL_DRIVE_<L>_FREE=<bytes> fixes the free space the drive reports.
// QUREL_DRIVE_<L>_PROGRAMS=<folder> holds the host programs that stand in for those in the
// drive's root (a kit's own DOS programs cannot run here, an image's not at all): a program in
// that folder runs as L:\<NAME>, in that folder. QUREL_DRIVE_<L>_CHANGER=auto makes a changer
// put in the diskette that a prompt names (request_diskette); Ctrl-F4 works in either case.
// Without settings drive C: is the home folder; the program's folder and the host's current
// directory fall on the mapped drive that contains them, or else on the first free letter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/disk_geometry.h"

namespace plat::dos {

class Diskette;

struct DriveMapping {
  // Folders or image files; one for a drive without a changer.
  std::vector<std::filesystem::path> diskettes;
  std::optional<DiskType> type;        // unset: an image's own kind, a hard disk for a folder
  std::optional<uint32_t> fixed_free;  // bytes
  std::optional<std::filesystem::path> programs = std::nullopt;  // host programs of its root
  bool puts_in_named = false;  // the changer obeys request_diskette
};

// Reads the QUREL_DRIVE_* settings and lays out the drives, the program's own folder
// (program_file, a host path) and the host's current directory. Throws SetupError for a bad
// setting or a damaged first diskette image.
void configure_drives_from_environment(const std::filesystem::path& program_file);
// Tests: start with no drives, then map them one by one. Throws SetupError when the first
// diskette is a damaged image.
void clear_drives();
void configure_drive(char letter, DriveMapping mapping);
// Makes a host folder the current drive and directory (it must lie on a mapped drive).
bool enter_host_directory(const std::filesystem::path& folder);

bool drive_valid(int drive);  // 0 = A
DiskType drive_type(int drive);
// The folder of the diskette that is in the drive now (none for an image).
std::optional<std::filesystem::path> drive_root(int drive);
// The diskette that is in the drive now; an unreadable one when its image is damaged.
std::shared_ptr<Diskette> inserted_diskette(int drive);

// Damage of the diskette in the drive that keeps it from being written although it could be
// (an image whose FAT is damaged beyond what a stopped run leaves), in a few words.
std::optional<std::string> drive_damage(int drive);

int current_drive();                // 0 = A
bool set_current_drive(int drive);  // false for an invalid drive
// "\" or "\KIT\SUB" (no final backslash but for the root), for drive 0 = A ...
std::string current_directory(int drive);
// DOS chdir: a path with a drive changes that drive's directory, not the current drive.
bool change_directory(std::string_view path);

// Ctrl-F4: every drive with a changer gets its next diskette (round the list). An image is read
// again as it is put in; a damaged one reads as an unreadable diskette.
void change_diskettes();

// Asking the drive for the diskette numbered from 1 in its changer: PutIn when it has put
// that one in itself, ByKey when the user must change diskettes (Ctrl-F4), NoChanger for a
// drive with one diskette or none.
enum class DisketteRequest { PutIn, ByKey, NoChanger };
DisketteRequest request_diskette(int drive, int number);
// The number (from 1) of the diskette in a changer drive and how many it holds.
struct ChangerState {
  std::size_t inserted;
  std::size_t count;
};
std::optional<ChangerState> changer_state(int drive);
// Called after Ctrl-F4 has changed the diskettes, so that a prompt can confirm the change;
// an empty function for none.
void set_diskette_change_listener(std::function<void()> listener);

// The host folder whose programs stand in for those in the drive's root, if it has one.
std::optional<std::filesystem::path> drive_programs(int drive);
// A program named in a drive's root ("A:INSTALL.EXE") that the drive's program folder stands
// in for: the host program and that folder.
struct StandInProgram {
  std::filesystem::path program;
  std::filesystem::path folder;
};
std::optional<StandInProgram> stand_in_program(std::string_view dos_name);

// The DOS form of a host entry's name ("readme." gives "README"), or empty when the name is not
// a valid DOS name and so is not seen.
std::string dos_form(std::string_view host_name);

// The DOS path of the running program, such as "A:\KIT\INSTALL.EXE".
std::string program_path();

// Host path of an existing file or directory named by a DOS path (names looked up without
// case); nullopt for an invalid drive, an invalid name, a missing file or a drive that holds an
// image.
std::optional<std::filesystem::path> resolve_existing(std::string_view dos_path);
// Host path at which a file named by a DOS path is created: its directory must exist; an
// existing file of that name (in any case) is reused, a new one gets the name in upper case.
std::optional<std::filesystem::path> resolve_for_create(std::string_view dos_path);
// The DOS path of a host path on a mapped drive.
std::optional<std::string> dos_path_of(const std::filesystem::path& host);

}  // namespace plat::dos
