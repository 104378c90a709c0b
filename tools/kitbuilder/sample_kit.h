// The sample distribution kit: every row of the distribution table as a self-extracting
// archive or a plain file of the row's installed size, spread over three diskette folders by
// the rows' disk (or all in one folder, or on three 720 KB diskette images), with READ.ME,
// INSTALL.DOC, LIST.COM and the programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct KitOptions {
  std::filesystem::path out;   // made if missing
  bool single_folder = false;  // everything in out instead of out/DISK1..DISK3
  bool stored_only = false;    // never call the archiver: stored members written here
  // The three diskettes as 720 KB FAT12 images DISK1.IMG..DISK3.IMG made with mformat and
  // mcopy (the archiver is needed for the kit to fit), and beside them the folder PROGRAM with
  // what the host runs: INSTALL.EXE, VELDRO.EXE, LIST.COM, READ.ME and INSTALL.DOC. The images
  // hold stand-ins of the table's sizes for the programs, which are too big for a diskette.
  bool images = false;
  // Every sample file (not the built programs) this many times the size the table gives, to
  // see how the installation grows with the kit.
  int size_factor = 1;
  // This many more members in the archive of the table's pattern row (QURELCFG.*), small ones
  // of their own names, to see how the installation grows with an archive's members.
  int extra_members = 0;
  // Built programs for the kit; a missing one is stood in for by a file of the row's size.
  std::optional<std::filesystem::path> install_exe;
  std::optional<std::filesystem::path> veldro_exe;
  std::optional<std::filesystem::path> list_com;
};

struct KitReport {
  std::vector<std::filesystem::path> folders;  // DISK1..DISK3, or out alone
  std::vector<std::filesystem::path> images;   // DISK1.IMG..DISK3.IMG of an image kit
  bool compressed = false;                     // the archiver made -lh5- archives
  int archives = 0;
  int plain_files = 0;
};

// The folder of a distribution diskette (1-3) in a kit laid out with these options.
std::filesystem::path disk_folder(const KitOptions& options, int disk);
// The image of a distribution diskette (1-3) and the program folder of an image kit.
std::filesystem::path disk_image(const KitOptions& options, int disk);
std::filesystem::path program_folder(const KitOptions& options);

// Lays the kit out. Throws std::runtime_error when a file cannot be written or the archiver
// fails.
KitReport build_sample_kit(const KitOptions& given);

// The installed contents of a table row's file (or of a member of a pattern row): text for
// documents and help files, program-like bytes otherwise, exactly size bytes.
std::vector<uint8_t> sample_contents(const std::string& name, std::size_t size);

// The archiver that makes -lh5- archives: jlha-utils' `jlha` by its own name, or else an
// `lha` on the search path that shows it can make one; nullopt when there is none.
std::optional<std::filesystem::path> find_archiver();
// A program on the search path, if it is there.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace kit
