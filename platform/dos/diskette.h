// What a drive holds: a diskette (or a hard disk) that serves the DOS file services on names
// taken from its root. Two kinds stand behind a drive letter: a host folder and a raw FAT12
// diskette image; a changer may hold both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/disk_geometry.h"
#include "platform/dos/dos_files.h"

namespace plat::dos {

// Names from the diskette's root, upper case ("KIT", "INSTALL.EXE"); empty for the root.
using Names = std::vector<std::string>;

class OpenFile {
 public:
  virtual ~OpenFile() = default;
  virtual long read(void* buffer, std::size_t count) = 0;
  // From a place in the file, the position left where it was.
  virtual long read_at(void* buffer, std::size_t count, uint64_t offset) const = 0;
  virtual long write(const void* buffer, std::size_t count) = 0;
  // A second handle on the same file that stays open when this one is closed.
  virtual std::unique_ptr<OpenFile> duplicate() const = 0;
  // The host's descriptor, or -1 for none.
  virtual int native_handle() const { return -1; }
  virtual std::optional<FileStamp> stamp() const { return std::nullopt; }
  virtual std::optional<DosTime> modified() const = 0;
  virtual bool set_modified(DosTime t) = 0;
  // Brings the file's bytes to the disk. On an image, a file made anew takes its entry with its
  // rename, or its directory's sync, as a host folder's name reaches the disk with its folder.
  virtual bool sync() = 0;
  // Starts bringing what was written so far to the disk without waiting for it, so that the
  // sync that follows has less to wait for. Nothing where the file has no disk of its own.
  virtual void start_write_back() {}
  virtual bool close() = 0;
};

class Diskette {
 public:
  virtual ~Diskette() = default;
  virtual bool exists(const Names& names) = 0;
  virtual bool is_directory(const Names& names) = 0;
  // The entries of the directory dir whose names match pattern, directories only when attrib
  // asks for them.
  virtual std::vector<FindResult> find(const Names& dir, std::string_view pattern,
                                       uint8_t attrib) = 0;
  virtual std::unique_ptr<OpenFile> open(const Names& file, OpenMode mode) = 0;
  // For reading, only a plain file under the name itself; a diskette without links or devices
  // has nothing more to refuse than open does.
  virtual std::unique_ptr<OpenFile> open_plain(const Names& file) {
    return open(file, OpenMode::Read);
  }
  virtual std::unique_ptr<OpenFile> create(const Names& file) = 0;
  // A file made anew: nullptr when anything (in any case, a link too) already bears the name.
  virtual std::unique_ptr<OpenFile> create_new(const Names& file) = 0;
  // A file made without a name in the directory of file, to take that name (name_unnamed) once
  // it is whole and on the disk, so that no stop leaves anything of it behind: nullptr where
  // the name is taken already (in any case) or the diskette makes no such files, and the
  // caller writes under a staging name instead.
  virtual std::unique_ptr<OpenFile> create_unnamed(const Names& /*file*/) { return nullptr; }
  // Gives a file of create_unnamed the name to, which nothing may bear (it replaces nothing).
  virtual bool name_unnamed(OpenFile& /*file*/, const Names& /*to*/) { return false; }
  // The bytes one more entry of a directory takes from the free space (a directory that grows
  // by a cluster); nullopt when the directory can take no more entries.
  virtual std::optional<uint64_t> entry_room(const Names& dir) = 0;
  virtual bool remove(const Names& file) = 0;
  virtual bool rename(const Names& from, const Names& to, bool replace) = 0;
  virtual bool make_directory(const Names& dir) = 0;
  virtual bool sync_directory(const Names& dir) = 0;
  // Gives back the room of files that renames replaced, where the diskette holds it back until
  // the new entries are on the disk (an image); a host folder holds nothing back.
  virtual bool release_replaced() { return true; }
  // Whether a here and b on other (perhaps the same diskette) are one and the same file.
  virtual bool same_file(const Names& a, Diskette& other, const Names& b) = 0;
  virtual DiskFree free_space() = 0;
  // What the diskette itself says of its kind and media byte (an image's boot sector); a
  // folder says nothing and the drive's kind stands.
  virtual std::optional<DiskType> kind() const { return std::nullopt; }
  virtual std::optional<uint8_t> media() const { return std::nullopt; }
  // The host folder of a folder diskette.
  virtual std::optional<std::filesystem::path> folder() const { return std::nullopt; }
  // Why the diskette is not written although it could be (an image's damage), checked now.
  virtual std::optional<std::string> damage() { return std::nullopt; }
  // What the output lock is taken on: the host folder, or the image file.
  virtual std::optional<std::filesystem::path> lock_target() const { return folder(); }
};

// A host folder as a diskette of a kind: for a diskette kind, writes are held to what a FAT12
// diskette of that kind would take (its clusters and its root directory's entries); for a hard
// disk only the host's own room counts.
std::shared_ptr<Diskette> folder_diskette(const std::filesystem::path& root, DiskType kind);

// A diskette image file, read at once; nullptr with a one-line reason in error when it cannot
// be read or is damaged. It is opened for writing only when something is written to it; a
// host file that cannot be written is a write-protected diskette.
std::shared_ptr<Diskette> image_diskette(const std::filesystem::path& file, std::string& error);

// A diskette that cannot be read: every service fails as on a read error.
std::shared_ptr<Diskette> unreadable_diskette();

}  // namespace plat::dos
