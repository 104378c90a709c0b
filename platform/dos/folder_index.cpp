/*
 * Answers which host entries bear a DOS name, from listings held in memory per folder. Lookups go
 * through current(), which compares the folder's stamp with the stored one and reads the folder
 * again when they differ. added(), removed() and renamed() go through follow(), which takes the
 * folder's new stamp for a listing already held, so they belong after the change on disk. Both
 * paths share folders_, keyed by key_of().
 */
#include "platform/dos/folder_index.h"

#include <sys/stat.h>

#include <cstdint>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host.h"

namespace plat::dos {

namespace fs = std::filesystem;

namespace {

// A folder changed this recently may change again within the same tick of the clock that
// stamps it, unseen: its listing is read again at its next use, until the change is older.
constexpr int64_t UNSETTLED_NS = 50'000'000;

bool unsettled(const timespec& modified) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Modified at 10.99 s and now 11.02 s gives 1,000,000,000 - 970,000,000 = 30,000,000 ns, still
  // unsettled.
  const int64_t age = (static_cast<int64_t>(now.tv_sec) - modified.tv_sec) * 1'000'000'000 +
                      (now.tv_nsec - modified.tv_nsec);
  // A stamp ahead of the clock gives a negative age and so counts as unsettled too.
  return age < UNSETTLED_NS;
}

// One key for a folder however its path ends.
fs::path key_of(const fs::path& folder) {
  // Both "/a/b" and "/a/b/" become "/a/b/" and then "/a/b".
  return (folder / "").parent_path();
}

}  // namespace

bool FolderIndex::Stamp::operator==(const Stamp& other) const {
  // Device and inode tell apart another folder put at the same path.
  return device == other.device && inode == other.inode &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

std::optional<FolderIndex::Stamp> FolderIndex::stamp_of(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

FolderIndex::Listing* FolderIndex::current(const fs::path& folder) {
  const std::optional<Stamp> now = stamp_of(folder);
  if (!now) {
    // The listing goes with its folder, so a later one at this path starts afresh.
    folders_.erase(key_of(folder));
    return nullptr;
  }
  auto at = folders_.find(key_of(folder));
  if (at != folders_.end() && at->second.stamp == *now) return &at->second;
  // The stamp dates from before the reading, so a change made meanwhile shows up as a difference
  // afterwards.
  Listing listing{*now, {}};
  list_host_folder(folder, [&listing](const std::string& host) {
    const std::string form = dos_form(host);
    if (!form.empty()) listing.by_dos_name[form].insert(host);
  });
  // A folder changed while it was read, or changed just before, is read again at its next use.
  if (stamp_of(folder) != now || unsettled(now->modified)) listing.stamp = Stamp{};
  // Map nodes stay put, so the pointer holds until this folder's entry is erased; a new reading
  // replaces the contents in place.
  return &(folders_[key_of(folder)] = std::move(listing));
}

std::optional<fs::path> FolderIndex::find(const fs::path& folder, const std::string& dos_name) {
  bool is_folder = false;
  return find(folder, dos_name, is_folder);
}

std::optional<fs::path> FolderIndex::find(const fs::path& folder, const std::string& dos_name,
                                          bool& is_folder) {
  Listing* listing = current(folder);
  // Set before the name is looked up: true with an empty result means that only the name is
  // missing.
  is_folder = listing != nullptr;
  if (listing == nullptr) return std::nullopt;
  auto at = listing->by_dos_name.find(dos_name);
  if (at == listing->by_dos_name.end() || at->second.empty()) return std::nullopt;
  // The name as DOS spells it wins over other spellings, as it does on a lookup by hand.
  if (at->second.count(dos_name) != 0) return folder / dos_name;
  // The set is sorted by bytes, so of "Readme.txt" and "readme.txt" the first is taken.
  return folder / *at->second.begin();
}

const std::map<std::string, std::set<std::string>>& FolderIndex::names(const fs::path& folder) {
  static const std::map<std::string, std::set<std::string>> NONE;
  Listing* listing = current(folder);
  // The reference leads into the index itself: a later call for the same folder may change or drop
  // what it shows.
  return listing == nullptr ? NONE : listing->by_dos_name;
}

std::vector<std::string> FolderIndex::spellings(const fs::path& folder,
                                                const std::string& dos_name) {
  Listing* listing = current(folder);
  if (listing == nullptr) return {};
  auto at = listing->by_dos_name.find(dos_name);
  if (at == listing->by_dos_name.end()) return {};
  return {at->second.begin(), at->second.end()};
}

FolderIndex::Listing* FolderIndex::follow(const fs::path& folder) {
  auto at = folders_.find(key_of(folder));
  // A folder not yet listed needs no update, as its first lookup reads it whole.
  if (at == folders_.end()) return nullptr;
  const std::optional<Stamp> now = stamp_of(folder);
  if (!now) {
    folders_.erase(at);
    return nullptr;
  }
  // Without the new stamp, the program's own change would make current() read the folder again.
  at->second.stamp = *now;
  return &at->second;
}

void FolderIndex::added(const fs::path& folder, const std::string& host_name) {
  Listing* listing = follow(folder);
  if (listing == nullptr) return;
  const std::string form = dos_form(host_name);
  if (!form.empty()) listing->by_dos_name[form].insert(host_name);
}

void FolderIndex::removed(const fs::path& folder, const std::string& host_name) {
  Listing* listing = follow(folder);
  if (listing != nullptr) forget(*listing, host_name);
}

void FolderIndex::renamed(const fs::path& from, const fs::path& to) {
  if (key_of(from.parent_path()) != key_of(to.parent_path())) {
    removed(from.parent_path(), from.filename().string());
    added(to.parent_path(), to.filename().string());
    return;
  }
  Listing* listing = follow(to.parent_path());
  if (listing == nullptr) return;
  // The old name goes before the new one is put in, so a rename to the same name leaves it listed.
  forget(*listing, from.filename().string());
  const std::string name = to.filename().string();
  const std::string form = dos_form(name);
  if (!form.empty()) listing->by_dos_name[form].insert(name);
}

void FolderIndex::forget(Listing& listing, const std::string& host_name) {
  auto at = listing.by_dos_name.find(dos_form(host_name));
  if (at == listing.by_dos_name.end()) return;
  at->second.erase(host_name);
  // An emptied set is dropped, or names() would still show a DOS name with no host entry.
  if (at->second.empty()) listing.by_dos_name.erase(at);
}

}  // namespace plat::dos
