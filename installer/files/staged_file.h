// A file written under a temporary name in its directory and renamed into place only when
// every byte has arrived, so that an interrupted extraction or copy never leaves a partial file
// under the real name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

// The one name every staged file is written under. A member or file of that name would be
// committed onto itself and then overwritten by the next staged file, so it is never installed.
inline constexpr const char STAGING_NAME[] = "QUREL$$$.TMP";
// name is the staging name, in any case.
bool is_staging_name(std::string_view name);

class StagedFile {
 public:
  // dir is a DOS directory ending with a backslash ("C:\QUREL\").
  explicit StagedFile(std::string_view dir);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool is_open() const { return file_.has_value(); }
  bool write(const void* data, std::size_t count);
  // A write came back short: the disk is full (a failed write is some other fault).
  bool disk_full() const { return disk_full_; }
  // Closes the file and gives it the name (a valid DOS name) in the directory, replacing a
  // file of that name. On failure the temporary file is removed.
  bool commit(std::string_view name);
  void discard();

 private:
  std::string dir_;
  std::string temp_path_;
  std::optional<plat::dos::File> file_;
  bool disk_full_ = false;
};
