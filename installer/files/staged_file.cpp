#include "installer/files/staged_file.h"

#include "platform/dos/dos_path.h"

// One name serves every staged file: the installer writes one file at a time, and a leftover
// from an interrupted run is simply truncated and reused.
bool is_staging_name(std::string_view name) {
  return plat::dos::upper(name) == STAGING_NAME;
}

StagedFile::StagedFile(std::string_view dir) : dir_(dir), temp_path_(dir_ + STAGING_NAME) {
  file_ = plat::dos::create_file(temp_path_);
}

StagedFile::~StagedFile() {
  discard();
}

bool StagedFile::write(const void* data, std::size_t count) {
  if (!file_) return false;
  if (count == 0) return true;
  long written = file_->write(data, count);
  if (written >= 0 && static_cast<std::size_t>(written) < count) disk_full_ = true;
  return written >= 0 && static_cast<std::size_t>(written) == count;
}

bool StagedFile::commit(std::string_view name) {
  if (!file_) return false;
  bool closed = file_->close();
  file_.reset();
  std::string target = dir_ + std::string(name);
  if (closed && plat::dos::replace_file(temp_path_, target)) return true;
  plat::dos::delete_file(temp_path_);
  return false;
}

void StagedFile::discard() {
  if (!file_) return;
  file_->close();
  file_.reset();
  plat::dos::delete_file(temp_path_);
}
