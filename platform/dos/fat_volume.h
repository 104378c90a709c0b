// A FAT12 or FAT16 file system held in memory, as read from a raw diskette image or mapped from
// a hard disk's partition: the boot sector's parameters checked against the image, the file
// allocation table, the fixed root directory and the subdirectories of 8.3 entries, and files
// read and written cluster by cluster.
//
// Every change goes through the writer as the byte ranges it touched, in the order that keeps
// the disk consistent at every step: a file's data first, then the FAT, then its directory
// entry; freeing goes the other way. Where a disk may store what it was given in any order
// until it is flushed (a power cut keeps any part of it), a barrier flushes between the steps
// whose order matters, so that every state a cut can leave holds each file whole, old or new.
// When the writer fails, what the change had taken is given back. The bytes come from outside:
// nothing in them can make a read or a walk leave the image or run forever.
//
// Waits are shared where the order allows it. A file made by create is held: its entry stays
// empty on the disk while its data and its chain, which nothing on the disk reaches, are
// written without a barrier, and it takes its chain only when it is renamed (or its directory
// synced, or it is closed unsynced), after one barrier that brings the data of every held file
// to the disk at once. Since the held entry never named the chain on the disk, a rename over
// another file needs no barrier between dropping the one entry and writing the other. Clusters
// that an entry let go of are freed only after the next barrier, when that entry is on the
// disk; until then they are counted free but taken, and a write that needs them waits for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/disk_geometry.h"
#include "platform/dos/image_bytes.h"

namespace plat::dos::fat {

struct Layout {
  uint32_t bytes_per_sector = 0;
  uint32_t sectors_per_cluster = 0;
  uint32_t fat_count = 0;
  uint32_t root_entries = 0;
  uint32_t total_sectors = 0;
  uint8_t media = 0;
  uint32_t fat_bits = 12;  // of an entry: 12 below 4085 clusters, 16 from there
  // Derived: byte offsets into the image and the data area's clusters.
  uint32_t fat_offset = 0;
  uint32_t fat_bytes = 0;  // of one copy
  uint32_t root_offset = 0;
  uint32_t data_offset = 0;
  uint32_t cluster_bytes = 0;
  uint32_t clusters = 0;  // data clusters, numbered from 2
  DiskType kind = DiskType::D1440;
};

// The first cluster of a subdirectory, or ROOT.
using DirId = uint32_t;
constexpr DirId ROOT = 0;

struct Entry {
  std::string name;  // "NAME.EXT" as DOS names it, upper case
  uint8_t attrib = 0;
  uint32_t first_cluster = 0;
  uint32_t size = 0;
  uint32_t offset = 0;  // of the 32-byte entry in the image
  uint16_t date = 0;    // DOS date and time words
  uint16_t time = 0;
};

// Receives the byte range [offset, offset + count) of the image after a change; false when it
// could not be stored.
using Writer = std::function<bool(std::size_t offset, std::size_t count)>;
// Brings everything the writer was given to the disk before anything more is given; false when
// it could not.
using Barrier = std::function<bool()>;

class Volume {
 public:
  // Checks the image; nullopt with a one-line reason in error when it is no FAT12 or FAT16
  // volume or is damaged (bad boot sector, FAT or root outside the image, truncated).
  static std::optional<Volume> parse(ImageBytes image, std::string& error);
  static std::optional<Volume> parse(std::vector<uint8_t> image, std::string& error);

  const Layout& layout() const { return layout_; }
  const ImageBytes& bytes() const { return bytes_; }
  // Clusters freed after the next barrier count as free: a write that needs them waits.
  uint32_t free_clusters() const { return free_count_ + freed_later_count_; }
  void set_writer(Writer writer) { writer_ = std::move(writer); }
  void set_barrier(Barrier barrier) { barrier_ = std::move(barrier); }

  // The entries of a directory that DOS shows: 8.3 names only (long-name parts, the volume
  // label, "." and "..", deleted and invalid names are passed over), in directory order.
  std::vector<Entry> list(DirId dir) const;
  std::optional<Entry> find(DirId dir, std::string_view name) const;
  // The directory named by the first count names from the root.
  std::optional<DirId> directory(const std::vector<std::string>& names, std::size_t count) const;
  // The entry as it stands now at an offset found before (nullopt once it is deleted).
  std::optional<Entry> entry_at(uint32_t offset) const;

  // Bytes of a file from pos: the count read (0 at its end), -1 for a broken cluster chain.
  long read(const Entry& file, uint32_t pos, void* buffer, std::size_t count) const;

  // A new empty file, or an existing one emptied (with exclusive, an existing name fails);
  // nullopt when the name is a directory or read-only, the directory is full or the writer
  // failed.
  std::optional<Entry> create(DirId dir, std::string_view name, bool exclusive = false);
  // The clusters one more entry of a directory takes (0 when it has a free slot); nullopt for a
  // full root directory or a broken chain.
  std::optional<uint32_t> entry_growth(DirId dir) const;
  // Writes at pos (at most the file's size) and grows the file: the count written, fewer when
  // the disk fills up, -1 when the writer failed or the chain is broken. file is updated.
  long write(Entry& file, uint32_t pos, const void* data, std::size_t count);
  bool remove(DirId dir, std::string_view name);
  // The date and time words of the entry at offset, which holds them until its file is written
  // again.
  bool set_time(uint32_t offset, uint16_t date, uint16_t time);
  // A file or directory renamed, a file also moved to another directory; with replace an
  // existing file of the new name is replaced in the same step.
  bool rename(DirId from_dir, std::string_view from, DirId to_dir, std::string_view to,
              bool replace);
  bool make_directory(DirId parent, std::string_view name);
  // Brings a file's bytes to the disk: for a held file only its data and chain (its entry
  // follows with its rename), which a barrier brought already when nothing was written since.
  bool sync_file(uint32_t offset);
  // A file's handle closed: a held file that was not synced takes its entry now, its data on
  // the disk before.
  bool release(uint32_t offset);
  // Every held file's entry on the disk, and everything written before it flushed.
  bool sync_all();
  // The clusters waiting to be freed, freed after one barrier.
  bool release_replaced() { return freed_later_.empty() || settle(); }
  // Held files or clusters still to free: what sync_all would bring to the disk.
  bool has_pending() const { return !held_.empty() || !freed_later_.empty(); }
  // Gives back what a stopped change can leave, as a disk check would: clusters that no entry
  // reaches, those of a file's chain past its size, and a second FAT that lags behind the
  // first. Only when every chain on the disk is sound and no cluster has two owners; a disk
  // damaged otherwise is left as it is. Without apply only tells whether there is any.
  bool recover(bool apply = true);
  // Damage that no stopped run of ours leaves (a broken chain, a file cut short, a cluster with
  // two owners), in a few words that name the file; nullopt for a sound disk.
  std::optional<std::string> damage() const;

 private:
  Volume() = default;

  uint32_t fat_get(uint32_t cluster) const;
  void fat_set(uint32_t cluster, uint32_t value);
  bool is_data_cluster(uint32_t cluster) const;
  std::optional<std::vector<uint32_t>> chain(uint32_t first) const;
  uint32_t cluster_offset(uint32_t cluster) const;
  // Byte offsets of every entry slot of a directory, in order; nullopt for a broken chain.
  std::optional<std::vector<uint32_t>> slots(DirId dir) const;
  std::optional<Entry> decode(uint32_t offset) const;
  std::vector<uint32_t> take_free(uint32_t count);
  // A free slot of a directory, growing a subdirectory by a cluster when it has none.
  std::optional<uint32_t> free_slot(DirId dir);
  void put_entry(uint32_t offset, std::string_view name, uint8_t attrib, uint32_t cluster,
                 uint32_t size);
  // Marks an entry deleted, and the long-name parts in the slots before it (only those with
  // long_name_only). false when the entry's own deletion could not be stored.
  bool delete_entry(DirId dir, uint32_t offset, bool long_name_only = false);
  bool flush(std::size_t offset, std::size_t count);
  bool store_data(const std::vector<uint32_t>& all, std::size_t pos, const uint8_t* in,
                  std::size_t count);
  bool record_size(Entry& file, uint32_t first, uint32_t size, bool hold);
  bool link_and_record(Entry& file, const std::vector<uint32_t>& clusters,
                       const std::vector<uint32_t>& fresh, uint32_t size, bool hold);
  bool flush_fat(uint32_t low_cluster, uint32_t high_cluster);
  void free_chain(uint32_t first);
  // The clusters of a chain, as far as it is sound, each once.
  std::vector<uint32_t> chain_to_free(uint32_t first) const;
  void free_clusters_now(const std::vector<uint32_t>& clusters);
  // A chain that an entry let go of, freed after the next barrier has brought that entry to
  // the disk.
  void free_after_barrier(uint32_t first);
  // Held files: their entries empty on the disk until they take their chains.
  struct Held {
    uint32_t offset = 0;
    bool data_on_disk = true;  // nothing written since the last barrier
  };
  Held* held(uint32_t offset);
  void forget(uint32_t offset);
  bool record(uint32_t offset);
  bool rename_held(DirId from_dir, const Entry& source, DirId to_dir,
                   const std::optional<Entry>& target, const uint8_t (&entry)[32]);
  // The ordered steps. settle flushes what came before; each step of a replacement settles
  // before the next one starts.
  bool settle();
  bool link_fresh_clusters(const std::vector<uint32_t>& fresh, bool hold);
  bool attach_to_chain(uint32_t old_end, const std::vector<uint32_t>& fresh, bool hold);
  // A FAT12 entry whose two bytes lie in two sectors.
  bool entry_straddles(uint32_t cluster) const;
  bool replace_entry(DirId from_dir, const Entry& source, DirId to_dir, const Entry& target,
                     const uint8_t (&entry)[32]);
  struct Survey;
  Survey survey() const;
  bool apply_recovery(const Survey& found);

  ImageBytes bytes_;
  Layout layout_;
  uint32_t free_count_ = 0;
  uint32_t next_free_ = 2;
  Writer writer_;
  Barrier barrier_;
  std::vector<Held> held_;
  std::vector<std::vector<uint32_t>> freed_later_;
  uint32_t freed_later_count_ = 0;
};

}  // namespace plat::dos::fat
