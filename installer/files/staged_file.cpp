#include "installer/files/staged_file.h"

#include <algorithm>
#include <array>

#include "platform/dos/dos_path.h"

namespace {

// The first name is the usual one; the others serve when something that this run cannot
// remove (a directory, another user's file) bears it, and when several files are brought to
// the disk together.
constexpr std::array<const char*, 20> STAGING_NAMES = {
    STAGING_NAME,   "QUREL$$1.TMP", "QUREL$$2.TMP", "QUREL$$3.TMP", "QUREL$$4.TMP",
    "QUREL$$5.TMP", "QUREL$$6.TMP", "QUREL$$7.TMP", "QUREL$$8.TMP", "QUREL$$9.TMP",
    "QUREL$$A.TMP", "QUREL$$B.TMP", "QUREL$$C.TMP", "QUREL$$D.TMP", "QUREL$$E.TMP",
    "QUREL$$F.TMP", "QUREL$$G.TMP", "QUREL$$H.TMP", "QUREL$$I.TMP", "QUREL$$J.TMP"};

constexpr uint8_t ANY_FILE = plat::dos::ATTR_ANY & ~plat::dos::ATTR_DIRECTORY;

constexpr uint64_t WRITE_BACK_STRIDE = 4 * 1024 * 1024;

// "C:\QUREL\" names its directory as "C:\QUREL"; a root stays "C:\" and "" the current one.
std::string directory_of(const std::string& dir) {
  std::string path = dir.empty() ? "." : dir;
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

bool is_staging_name(std::string_view name) {
  return plat::dos::match_name(STAGING_PATTERN, plat::dos::upper(name));
}

void remove_leftover_staging(std::string_view dir) {
  const std::string d(dir);
  for (const char* pattern : {STAGING_PATTERN, CONFIG_STAGING_NAME}) {
    for (const plat::dos::FindResult& found : plat::dos::find_all(d + pattern, ANY_FILE)) {
      plat::dos::delete_file(d + found.name);
    }
  }
}

StagedFile::StagedFile(std::string_view dir, const std::vector<std::string>& busy,
                       std::string_view name)
    : dir_(dir) {
  if (!name.empty()) {
    file_ = plat::dos::create_unnamed_file(dir_ + std::string(name));
    unnamed_ = file_.has_value();
    if (unnamed_) return;
  }
  for (const char* staging : STAGING_NAMES) {
    const std::string path = dir_ + staging;
    if (std::find(busy.begin(), busy.end(), path) != busy.end()) continue;
    // A leftover of an interrupted run goes first; what cannot go is passed over.
    plat::dos::delete_file(path);
    file_ = plat::dos::create_new_file(path);
    if (file_) {
      temp_path_ = path;
      return;
    }
  }
}

StagedFile::~StagedFile() {
  discard();
}

bool StagedFile::write(const void* data, std::size_t count) {
  if (!file_) return false;
  if (count == 0) return true;
  if (count > limit_ - written_) {
    over_limit_ = true;
    return false;
  }
  long written = file_->write(data, count);
  if (written > 0) {
    // Large files go to the disk while the rest is still being decoded, so that the sync at
    // the end has little left to wait for.
    if ((written_ + static_cast<uint64_t>(written)) / WRITE_BACK_STRIDE !=
        written_ / WRITE_BACK_STRIDE) {
      file_->start_write_back();
    }
    written_ += static_cast<uint64_t>(written);
  }
  if (written >= 0 && static_cast<std::size_t>(written) < count) disk_full_ = true;
  return written >= 0 && static_cast<std::size_t>(written) == count;
}

std::optional<plat::dos::FileStamp> StagedFile::stamp() const {
  return file_ ? file_->stamp() : std::nullopt;
}

bool StagedFile::commit(std::string_view name) {
  const bool done = finish() && take_name(name);
  release_replaced(dir_);
  return done;
}

bool StagedFile::finish() {
  if (!file_) return false;
  // The bytes reach the disk before the name does, so that a power loss after the rename
  // cannot leave the name on a file without its contents.
  // A time set after the last write, so that no write stamps it over.
  if (modified_) file_->set_modified(*modified_);
  bool complete = file_->sync();
  if (unnamed_) {
    // Its descriptor is all it has until it takes its name.
    finished_ = complete;
    return complete;
  }
  complete = file_->close() && complete;
  file_.reset();
  finished_ = true;
  if (!complete) {
    plat::dos::delete_file(temp_path_);
    finished_ = false;
  }
  return complete;
}

bool StagedFile::take_name(std::string_view name) {
  if (!finished_) return false;
  finished_ = false;
  const std::string target = dir_ + std::string(name);
  if (unnamed_) return name_unnamed(target);
  if (plat::dos::replace_file(temp_path_, target)) return true;
  plat::dos::delete_file(temp_path_);
  return false;
}

bool bring_names_to_disk(std::string_view dir) {
  return plat::dos::sync_directory(directory_of(std::string(dir)));
}

void release_replaced(std::string_view dir) {
  (void)plat::dos::release_replaced(directory_of(std::string(dir)));
}

// An unnamed file that bears no name once closed is gone with its descriptor.
bool StagedFile::name_unnamed(const std::string& target) {
  const bool named = file_ && file_->give_name(target);
  const bool closed = file_ && file_->close();
  file_.reset();
  if (named && !closed) plat::dos::delete_file(target);
  return named && closed;
}

void StagedFile::discard() {
  if (unnamed_) {
    finished_ = false;
    if (file_) (void)file_->close();
    file_.reset();
    return;
  }
  if (finished_) {
    finished_ = false;
    plat::dos::delete_file(temp_path_);
    return;
  }
  if (!file_) return;
  // Removed while still open, so that a disk image never brings to the disk the entry of a file
  // it drops.
  plat::dos::delete_file(temp_path_);
  (void)file_->close();
  file_.reset();
}
