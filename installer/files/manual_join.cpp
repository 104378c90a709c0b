/*
 * Joins the eleven manual parts, in part order, into one file. A first pass records the size of
 * each part before the output is opened. Each part is then opened, held against that size and
 * against the record of what was placed, and appended block by block to a single staged file. The
 * first part that does not pass ends the join, and the target name is given only after the last
 * one.
 */
#include "installer/files/manual_join.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "installer/files/staged_file.h"
#include "platform/dos/dos_files.h"

namespace {

constexpr int MANUAL_PARTS = 11;
constexpr std::size_t BLOCK_BYTES = 64 * 1024;
constexpr uint8_t ANY_FILE = plat::dos::ATTR_ANY & ~plat::dos::ATTR_DIRECTORY;

using plat::dos::FileStamp;

std::string part_name(int part) {
  char name[24];
  std::snprintf(name, sizeof name, "MAN%02d.DOC", part);
  return name;
}

// Inode numbers are unique only within one device, so both must match. Size is left out: a file
// that has grown is still the same file.
bool one_file(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode;
}

// What the part opened as in is; begin is the size its name had when the join began. A
// diskette image keeps no stamps and is written by this run alone: its parts pass.
JoinStatus check_part(const std::string& name, const plat::dos::File& in, uint64_t begin,
                      const PlacedFiles& placed, const StagedFile& joined) {
  const std::optional<FileStamp> now = in.stamp();
  if (!now) return JoinStatus::Ok;
  // Tested first, because a part that is the joined file itself would be read while it is being
  // appended to.
  if (const std::optional<FileStamp> output = joined.stamp(); output && one_file(*now, *output)) {
    return JoinStatus::IsOutput;
  }
  // A placed part must still be the same file and have had its placed size when the join began:
  // placed at 5000 bytes but 5200 at the start is Changed, even if it is still 5200 now.
  if (placed.origin(name) == PlacedFiles::Origin::Placed) {
    const std::optional<FileStamp> was = placed.stamp(name);
    if (was && !one_file(*was, *now)) return JoinStatus::NotInstalled;
    if (was && was->size != begin) return JoinStatus::Changed;
  }
  return now->size == begin ? JoinStatus::Ok : JoinStatus::Changed;
}

// The part's first size bytes onto the joined file. A part that ends sooner or is longer after
// a block than it was has changed.
JoinStatus copy_part(const plat::dos::File& in, uint64_t size, StagedFile& joined,
                     std::vector<uint8_t>& buffer, const JoinStep& step) {
  uint64_t done = 0;
  while (done < size) {
    if (step) step();
    // A part of 150000 bytes is read as 65536, 65536 and 18928; an empty part skips the loop and
    // is Ok.
    const std::size_t want =
        static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - done));
    const long got = in.read_at(buffer.data(), want, done);
    if (got < 0) return JoinStatus::ReadFailed;
    if (got == 0) return JoinStatus::Changed;
    if (!joined.write(buffer.data(), static_cast<std::size_t>(got))) return JoinStatus::WriteFailed;
    done += static_cast<uint64_t>(got);
    if (const std::optional<FileStamp> now = in.stamp(); now && now->size != size) {
      return JoinStatus::Changed;
    }
  }
  return JoinStatus::Ok;
}

// One part: opened only as a plain file, checked, and copied.
JoinStatus join_part(const std::string& name, std::optional<uint64_t> begin,
                     const PlacedFiles& placed, StagedFile& joined, std::vector<uint8_t>& buffer,
                     const JoinStep& step) {
  std::optional<plat::dos::File> in = plat::dos::open_plain_file(name);
  if (!in) return plat::dos::path_exists(name) ? JoinStatus::NotPlain : JoinStatus::Missing;
  // The part appeared after the sizes were taken, so the total does not include it.
  if (!begin) return JoinStatus::Changed;
  if (placed.origin(name) == PlacedFiles::Origin::Failed) return JoinStatus::Old;
  const JoinStatus checked = check_part(name, *in, *begin, placed, joined);
  if (checked != JoinStatus::Ok) return checked;
  return copy_part(*in, *begin, joined, buffer, step);
}

}  // namespace

JoinResult join_manual_parts(std::string_view name, const PlacedFiles& placed,
                             const JoinStep& step) {
  std::array<std::optional<uint64_t>, MANUAL_PARTS> sizes;
  uint64_t total = 0;
  for (int part = 1; part <= MANUAL_PARTS; ++part) {
    // A part not found keeps an empty entry and is reported only when its turn comes, after any
    // fault in an earlier part.
    if (auto found = plat::dos::find_first(part_name(part), ANY_FILE)) {
      sizes[static_cast<std::size_t>(part - 1)] = found->size;
      total += found->size;
    }
  }
  StagedFile joined("");
  if (!joined.is_open()) return {JoinStatus::WriteFailed, {}};
  joined.limit_to(total);
  std::vector<uint8_t> buffer(BLOCK_BYTES);
  for (int part = 1; part <= MANUAL_PARTS; ++part) {
    const std::string part_file = part_name(part);
    const JoinStatus status = join_part(part_file, sizes[static_cast<std::size_t>(part - 1)],
                                        placed, joined, buffer, step);
    // A write fault concerns the joined file, so no part is named.
    if (status == JoinStatus::WriteFailed) return {status, {}};
    if (status != JoinStatus::Ok) return {status, part_file};
  }
  if (!joined.commit(name)) return {JoinStatus::WriteFailed, {}};
  return {};
}
