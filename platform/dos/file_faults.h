// A seam for tests of what a failing or vanishing process leaves on a disk: every change that
// the drives make to a host folder or a diskette image (a write, a rename, a removal, a sync, a
// new file or directory) is first offered to a hook, which may let it fail or end the process
// right there; so is every write of a printer port to its file, device or connection, which may
// also be cut short. Programs never set one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plat::dos {

enum class FileChange { Create, Write, Rename, Remove, Sync };

// Called before each change; false makes the change fail as the host would fail it.
using FaultHook = std::function<bool(FileChange)>;

// Replaces the hook (an empty one lets every change through).
void set_fault_hook(FaultHook hook);
// Whether a change may go ahead.
bool change_allowed(FileChange change);

// Whether the host may make a file without a name (see create_unnamed_file); false refuses it as
// a file system without such files does, so that the staging names serve instead.
using UnnamedFileHook = std::function<bool()>;
void set_unnamed_file_hook(UnnamedFileHook hook);
bool unnamed_file_allowed();

// How many bytes of a write of `count` the host takes, as a short write would (at least one).
using ShortWriteHook = std::function<std::size_t(std::size_t count)>;
void set_short_write_hook(ShortWriteHook hook);
std::size_t write_allowed(std::size_t count);

// What reaches a diskette image file, in order: the bytes written at an offset, or (data null,
// count 0) a flush that brought everything before it to the disk. Tests rebuild from it every
// state that a power cut could leave.
using ImageIoHook = std::function<void(uint64_t offset, const uint8_t* data, std::size_t count)>;
void set_image_io_hook(ImageIoHook hook);
void report_image_io(uint64_t offset, const uint8_t* data, std::size_t count);

// What a host folder's drive does to names and files, in order, for tests that rebuild the
// states a power cut could leave: a file made (without a name yet), written, brought to the
// disk; a name given to a file, moved onto another (replacing what bore it) or taken away;
// a folder's names brought to the disk. Files are told by their inode number, names by their
// host paths.
enum class HostIo { Made, Written, Synced, Named, Renamed, Removed, FolderSynced };
struct HostIoEvent {
  HostIo op = HostIo::Made;
  uint64_t inode = 0;
  std::string path;  // the name, the folder for FolderSynced, the old name for Renamed
  std::string to;    // the new name of a rename
};
using HostIoHook = std::function<void(const HostIoEvent&)>;
void set_host_io_hook(HostIoHook hook);
// Whether anyone listens, so that what is told costs nothing otherwise.
bool host_io_heard();
void report_host_io(const HostIoEvent& event);

}  // namespace plat::dos
