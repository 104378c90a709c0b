// DOS file services over the mapped drives: find first match, open, create, read, write
// (no newline translation), delete, rename, directories, a drive's allocation information and
// free space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dos {

enum : uint8_t {
  ATTR_READONLY = 0x01,
  ATTR_HIDDEN = 0x02,
  ATTR_SYSTEM = 0x04,
  ATTR_VOLUME = 0x08,
  ATTR_DIRECTORY = 0x10,
  ATTR_ARCHIVE = 0x20,
  ATTR_ANY = 0x37,  // files of any attributes and directories
};

struct FindResult {
  std::string name;  // DOS name, upper case
  uint8_t attrib = 0;
  uint32_t size = 0;
};

// DOS find first / find next: every entry of the pattern's directory whose name matches the
// name part (wildcards allowed). Host names that are not valid DOS names are not seen.
// Directories are found only when attrib includes ATTR_DIRECTORY.
std::optional<FindResult> find_first(std::string_view pattern, uint8_t attrib = ATTR_ANY);
std::vector<FindResult> find_all(std::string_view pattern, uint8_t attrib = ATTR_ANY);

enum class OpenMode { Read, Write, ReadWrite };

class OpenFile;

// What tells one state of a file from another: the same file under its name, of the same size,
// not written or changed since. Equal stamps mean that what was read of the file still holds
// (within the host's clock tick).
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file's date and time as a DOS directory entry holds them (local time, two-second steps).
struct DosTime {
  uint16_t date = 0;  // year from 1980 << 9 | month << 5 | day
  uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
  bool operator==(const DosTime&) const = default;
};
// The DOS form of a host time (years before 1980 become 1980), and back (-1 for none).
DosTime dos_time_of(int64_t unix_seconds);
int64_t unix_seconds_of(DosTime t);

// An open DOS file handle; closed when it goes out of scope. It stays with the diskette it was
// opened on when another diskette is put in the drive.
class File {
 public:
  File();
  explicit File(std::unique_ptr<OpenFile> file);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return file_ != nullptr; }
  // Bytes read (0 at the end), or -1 on an error.
  [[nodiscard]] long read(void* buffer, std::size_t count);
  // The same from a place in the file, leaving the position where it was.
  [[nodiscard]] long read_at(void* buffer, std::size_t count, uint64_t offset) const;
  // Bytes written, or -1 on an error; fewer than count when the disk is full.
  [[nodiscard]] long write(const void* buffer, std::size_t count);
  [[nodiscard]] bool sync();  // flush to the disk
  // Starts the flush without waiting for it (see OpenFile::start_write_back).
  void start_write_back();
  [[nodiscard]] bool close();
  // A second handle on the same open file, which stays open when this one is closed.
  std::optional<File> duplicate() const;
  // The host's descriptor, for the platform's own copying between files.
  // -1 when the file has none (a file on a diskette image).
  int native_handle() const;
  // The file's stamp as it is now; nullopt where the drive keeps none (a diskette image).
  std::optional<FileStamp> stamp() const;
  // When the file was last written, as DOS tells it; and that time given to it (it holds until
  // the file is written again).
  std::optional<DosTime> modified() const;
  bool set_modified(DosTime t);
  // Gives a file of create_unnamed_file its name (see there); false, the file still unnamed,
  // when anything bears the name meanwhile or the name cannot be given.
  [[nodiscard]] bool give_name(std::string_view path);

 private:
  std::unique_ptr<OpenFile> file_;
};

std::optional<File> open_file(std::string_view path, OpenMode mode = OpenMode::Read);
// For reading, and only a plain file that bears the name itself: never through a link, never a
// directory, a device or a pipe (nullopt for those, as for a missing file).
std::optional<File> open_plain_file(std::string_view path);
// DOS create: a new empty file, or an existing one truncated.
std::optional<File> create_file(std::string_view path);
// A file made anew under a name that nothing bears yet, in any case; what someone else puts
// there meanwhile, a link included, is never opened. nullopt when the name is taken.
std::optional<File> create_new_file(std::string_view path);
// A file made without a name, for the name path once it is whole: it takes the name only with
// File::give_name, after its sync, so that no stop or power cut can leave the name on a part of
// it, and a stop before leaves nothing at all. nullopt when something bears the name (in any
// case) or the drive cannot make such files (a diskette image, a host file system without
// them): the caller then writes under a staging name of its own.
std::optional<File> create_unnamed_file(std::string_view path);
// A file, or a link under a file's name (the link itself goes); never a directory.
bool delete_file(std::string_view path);
[[nodiscard]] bool rename_file(std::string_view from, std::string_view to);  // same drive
// As rename_file, but an existing file named to is replaced in the same step, so that at every
// moment one of the two complete files bears the name. Refused when either name is a link or
// not a file.
[[nodiscard]] bool replace_file(std::string_view from, std::string_view to);
bool make_directory(std::string_view path);  // one level
// Whether a file or directory of that DOS path exists.
bool path_exists(std::string_view path);
// Two DOS paths that name one and the same existing file.
bool same_file(std::string_view a, std::string_view b);
[[nodiscard]] bool sync_directory(std::string_view path);  // flush a directory's entries
// The room of the files that renames replaced on the drive of path, free again (a disk image
// holds it until the new entries are on the disk, and pays one flush here for them all).
bool release_replaced(std::string_view path);
// The free bytes that one more entry of a directory takes (a cluster when it must grow, else 0);
// nullopt when it can take no more entries or does not exist.
std::optional<uint32_t> entry_room(std::string_view dir_path);

// Allocation information (DOS 0x1C) of drive n (0 = current, 1 = A, 2 = B ...): the media
// descriptor byte, or nullopt for an invalid drive.
std::optional<uint8_t> media_descriptor(int drive_number);

// Free space (DOS 0x36) of drive n (0 = current, 1 = A ...). sectors_per_cluster is 0xFFFF for
// an invalid drive. The product of the three first fields never exceeds 0x7FFFFFFF bytes.
struct DiskFree {
  uint32_t avail_clusters = 0;
  uint32_t sectors_per_cluster = 0xFFFF;
  uint32_t bytes_per_sector = 0;
  uint32_t total_clusters = 0;
};
DiskFree disk_free(int drive_number);

}  // namespace plat::dos
