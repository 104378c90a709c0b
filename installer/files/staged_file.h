// A file written under a temporary name in its directory and renamed into place only when
// every byte of it is on the disk, so that an interrupted extraction or copy never leaves a
// partial file under the real name, and a stop at any moment leaves the old file or the new one.
// Where the file it becomes is new and the drive can, it is written without any name instead
// and given its own when whole: one entry of the directory made instead of two changed, and a
// stop leaves nothing of it.
//
// The directory may be shared: a staging name is only ever made anew (never a file, a link or
// a directory that someone else put there), and the final name is replaced only when it is a
// plain file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

// The name staged files are written under, and the pattern of the names tried when it is
// taken by something that cannot be removed. A member or file of such a name would be
// committed onto itself, so it is never installed.
inline constexpr const char STAGING_NAME[] = "QUREL$$$.TMP";
inline constexpr const char STAGING_PATTERN[] = "QUREL$$?.TMP";
// name is a staging name, in any case.
bool is_staging_name(std::string_view name);

// The staging name of the configuration file, which writes QUREL.CFG beside the old one.
inline constexpr const char CONFIG_STAGING_NAME[] = "QUREL.$$$";

// Removes what an interrupted run left under the staging names of a directory, the
// configuration's among them (files and links; a directory is left alone), so that its room is
// free again before anything is written there or its room is told.
void remove_leftover_staging(std::string_view dir);

// Brings the names given in a directory to the disk. A committed file is whole on the disk
// before it takes its name, so until then a power cut can only leave the old file under the
// name; the installer brings the names of a whole step (the distribution's files, the
// manual) to the disk at once, paying for one wait instead of one a file.
bool bring_names_to_disk(std::string_view dir);
// The room of the files that committed files replaced in a directory, free again: a disk image
// frees it only once their new entries are on the disk, with one flush for a whole batch.
void release_replaced(std::string_view dir);

class StagedFile {
 public:
  // dir is a DOS directory ending with a backslash ("C:\QUREL\"). Staging names that other
  // staged files of this run hold (their paths in busy) are passed over. name: the name the
  // file will take, when it is known now; nothing bearing it yet, the file is made unnamed.
  explicit StagedFile(std::string_view dir, const std::vector<std::string>& busy = {},
                      std::string_view name = {});
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool is_open() const { return file_.has_value(); }
  // No file grows past the bytes of its sources: a write that would take the file past most
  // fails (and over_limit says so), so that a source that keeps growing while it is read (the
  // file itself, read through another name) cannot fill the disk.
  void limit_to(uint64_t most) { limit_ = most; }
  bool write(const void* data, std::size_t count);
  // A write came back short: the disk is full (a failed write is some other fault).
  bool disk_full() const { return disk_full_; }
  bool over_limit() const { return over_limit_; }
  // The staging file's stamp, to tell it from the files it is made of; nullopt on a diskette
  // image or once closed.
  std::optional<plat::dos::FileStamp> stamp() const;
  // Brings the file to the disk and gives it the name (a valid DOS name) in the directory,
  // replacing a file of that name in one step (the name itself reaches the disk with the
  // directory's next bring_names_to_disk). On failure (also when the name is a link or no
  // plain file) the temporary file is removed and whatever bore the name is left as it was.
  bool commit(std::string_view name);
  // commit in two halves, so that several files can be brought to the disk together before
  // any of them takes its name: finish brings the bytes and the time to the disk and closes
  // the file; take_name then renames it as commit does. A finished file that never takes its
  // name is removed with its StagedFile.
  bool finish();
  // Starts bringing the bytes written so far to the disk, without waiting.
  void start_write_back() {
    if (file_) file_->start_write_back();
  }
  bool take_name(std::string_view name);
  const std::string& dir() const { return dir_; }
  // The staging file's DOS path while it is held; empty for a file made without a name.
  const std::string& staging_path() const { return temp_path_; }
  void discard();
  // The date and time the file takes with its name (its source's, or its archive member's);
  // without one it keeps the time it was written.
  void date_as(plat::dos::DosTime t) { modified_ = t; }

 private:
  bool name_unnamed(const std::string& target);

  std::string dir_;
  std::string temp_path_;
  std::optional<plat::dos::File> file_;
  uint64_t limit_ = UINT64_MAX;
  uint64_t written_ = 0;
  bool disk_full_ = false;
  bool over_limit_ = false;
  bool finished_ = false;
  bool unnamed_ = false;  // held open until it takes its name
  std::optional<plat::dos::DosTime> modified_;
};
