/*
 * Keeps one record per upper-cased DOS name, so lookups ignore case and the latest call for a name
 * replaces the earlier one.
 */
#include "installer/files/placed_files.h"

#include "platform/dos/dos_path.h"

void PlacedFiles::placed(std::string_view name, std::optional<plat::dos::FileStamp> stamp) {
  entries_[plat::dos::upper(name)] = Entry{Origin::Placed, stamp};
}

void PlacedFiles::failed(std::string_view name) {
  entries_[plat::dos::upper(name)] = Entry{Origin::Failed, std::nullopt};
}

PlacedFiles::Origin PlacedFiles::origin(std::string_view name) const {
  auto it = entries_.find(plat::dos::upper(name));
  return it == entries_.end() ? Origin::Before : it->second.origin;
}

// Nullopt for an untouched name, a failed one or one placed without a stamp.
std::optional<plat::dos::FileStamp> PlacedFiles::stamp(std::string_view name) const {
  auto it = entries_.find(plat::dos::upper(name));
  return it == entries_.end() ? std::nullopt : it->second.stamp;
}
