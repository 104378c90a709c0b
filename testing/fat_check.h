// A FAT12 or FAT16 volume judged from its bytes alone, as a disk check would judge it: every
// entry's chain walked from the root down, with each cluster that two entries reach, each chain
// that runs into a free cluster or off the disk, and a free count that is not the FAT's own
// reported. Lost clusters (taken, but reached by no entry) are counted apart: they waste room
// but harm no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/fat_volume.h"

namespace fat_check {

struct Verdict {
  std::vector<std::string> faults;  // what harms a file
  uint32_t lost_clusters = 0;
};

namespace detail {

inline uint32_t fat_entry(const plat::dos::fat::ImageBytes& b, const plat::dos::fat::Layout& l,
                          uint32_t cluster) {
  if (l.fat_bits == 16) {
    const std::size_t wide = l.fat_offset + std::size_t{cluster} * 2;
    return static_cast<uint32_t>(b[wide] | (b[wide + 1] << 8));
  }
  const std::size_t at = l.fat_offset + cluster + cluster / 2;
  const uint32_t pair = static_cast<uint32_t>(b[at] | (b[at + 1] << 8));
  return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

inline uint32_t u16(const plat::dos::fat::ImageBytes& b, std::size_t at) {
  return static_cast<uint32_t>(b[at] | (b[at + 1] << 8));
}

constexpr std::size_t ENTRY = 32;

// What a judge walks: the volume's bytes and layout and who reached each cluster first.
struct Walk {
  const plat::dos::fat::ImageBytes& b;
  const plat::dos::fat::Layout& l;
  uint32_t limit;          // one past the last cluster
  uint32_t end_mark;       // the first value that ends a chain
  std::vector<int> owner;  // the entry offset that reached a cluster first, or -1
  Verdict out;
};

// The offsets of the entry slots of a directory (0: the root).
inline std::vector<uint32_t> directory_slots(const Walk& w, uint32_t first) {
  std::vector<uint32_t> slots;
  if (first == 0) {
    for (uint32_t i = 0; i < w.l.root_entries; ++i) slots.push_back(w.l.root_offset + i * ENTRY);
    return slots;
  }
  for (uint32_t c = first, n = 0; c >= 2 && c < w.limit && n < w.limit;
       c = fat_entry(w.b, w.l, c)) {
    const uint32_t at = w.l.data_offset + (c - 2) * w.l.cluster_bytes;
    for (uint32_t i = 0; i < w.l.cluster_bytes / ENTRY; ++i) slots.push_back(at + i * ENTRY);
    ++n;
  }
  return slots;
}

// Follows the chain of the entry at `at` from cluster c, noting the first fault on it.
inline void walk_chain(Walk& w, uint32_t at, uint32_t c) {
  const std::string name(reinterpret_cast<const char*>(w.b.data() + at), 11);
  for (uint32_t steps = 0; c < w.end_mark; ++steps) {
    if (c < 2 || c >= w.limit) {
      w.out.faults.push_back("'" + name + "' runs off the disk at " + std::to_string(c));
      break;
    }
    if (fat_entry(w.b, w.l, c) == 0) {
      w.out.faults.push_back("'" + name + "' reaches the free cluster " + std::to_string(c));
      break;
    }
    if (w.owner[c] >= 0) {
      w.out.faults.push_back("'" + name + "' shares cluster " + std::to_string(c) +
                             (w.owner[c] == static_cast<int>(at) ? " with itself" : ""));
      break;
    }
    w.owner[c] = static_cast<int>(at);
    c = fat_entry(w.b, w.l, c);
    if (steps > w.limit) break;
  }
}

}  // namespace detail

inline Verdict judge(const plat::dos::fat::Volume& v) {
  using detail::fat_entry;
  const auto& l = v.layout();
  const auto& b = v.bytes();
  const uint32_t limit = l.clusters + 2;
  const uint32_t end_mark = l.fat_bits == 16 ? 0xFFF8 : 0xFF8;
  const uint32_t bad_mark = end_mark - 1;
  detail::Walk w{b, l, limit, end_mark, std::vector<int>(limit, -1), {}};
  std::vector<uint32_t> dirs{0};  // 0: the root
  for (std::size_t d = 0; d < dirs.size() && d < limit; ++d) {
    for (uint32_t at : detail::directory_slots(w, dirs[d])) {
      if (b[at] == 0) break;
      if (b[at] == 0xE5 || b[at] == '.' || (b[at + 11] & 0x0F) == 0x0F || (b[at + 11] & 0x08)) {
        continue;
      }
      const uint32_t c = detail::u16(b, at + 26);
      if (c == 0) continue;
      if (b[at + 11] & 0x10) dirs.push_back(c);
      detail::walk_chain(w, at, c);
    }
  }
  uint32_t free_count = 0;
  for (uint32_t c = 2; c < limit; ++c) {
    const uint32_t value = fat_entry(b, l, c);
    if (value == 0) {
      ++free_count;
    } else if (w.owner[c] < 0 && value != bad_mark) {
      ++w.out.lost_clusters;
    }
  }
  if (free_count != v.free_clusters()) {
    w.out.faults.push_back("free count " + std::to_string(v.free_clusters()) + ", the FAT has " +
                           std::to_string(free_count));
  }
  return w.out;
}

}  // namespace fat_check
