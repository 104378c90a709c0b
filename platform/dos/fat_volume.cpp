// The FAT12 and FAT16 file system of a disk image: boot sector check, FAT, directories and files.
#include "platform/dos/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"

namespace plat::dos::fat {

namespace {

constexpr uint32_t FAT12_CLUSTER_LIMIT = 4085;   // from here on a FAT has 16-bit entries
constexpr uint32_t FAT16_CLUSTER_LIMIT = 65525;  // and from here on 32-bit ones
constexpr uint64_t MAX_CLUSTER_BYTES = 32768;
constexpr uint8_t FIXED_DISK_MEDIA = 0xF8;
constexpr uint64_t LARGEST_DISKETTE_BYTES = 2949120;
constexpr uint8_t LONG_NAME_ATTRIB = 0x0F;
constexpr uint8_t DELETED_MARK = 0xE5;
constexpr uint8_t KANJI_E5 = 0x05;  // a name whose first byte really is 0xE5
constexpr std::size_t NAME_FIELD = 11;

// Entry field offsets.
constexpr std::size_t ATTRIB_AT = 11;
constexpr std::size_t TIME_AT = 22;
constexpr std::size_t DATE_AT = 24;
constexpr std::size_t CLUSTER_AT = 26;
constexpr std::size_t SIZE_AT = 28;

// Boot sector fields.
constexpr std::size_t BYTES_PER_SECTOR_AT = 11;
constexpr std::size_t SECTORS_PER_CLUSTER_AT = 13;
constexpr std::size_t RESERVED_AT = 14;
constexpr std::size_t FAT_COUNT_AT = 16;
constexpr std::size_t ROOT_ENTRIES_AT = 17;
constexpr std::size_t TOTAL16_AT = 19;
constexpr std::size_t MEDIA_AT = 21;
constexpr std::size_t SECTORS_PER_FAT_AT = 22;
constexpr std::size_t TOTAL32_AT = 32;

// The highest value of a FAT entry (the end of a chain) and the marks below it.
uint32_t end_of_chain(const Layout& l) {
  return l.fat_bits == 16 ? 0xFFFF : 0xFFF;
}
uint32_t first_end_mark(const Layout& l) {
  return end_of_chain(l) - 7;
}
uint32_t bad_cluster(const Layout& l) {
  return end_of_chain(l) - 8;
}
uint32_t first_reserved(const Layout& l) {
  return end_of_chain(l) - 15;
}

uint32_t u16(const ImageBytes& b, std::size_t at) {
  return static_cast<uint32_t>(b[at] | (b[at + 1] << 8));
}
uint32_t u32(const ImageBytes& b, std::size_t at) {
  return u16(b, at) | (u16(b, at + 2) << 16);
}
void put16(ImageBytes& b, std::size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void put32(ImageBytes& b, std::size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

bool power_of_two(uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

bool media_byte(uint32_t m) {
  return m == 0xF0 || m >= 0xF8;
}

// Every standard diskette format has one reserved sector and two FATs; an image without disk
// parameters in its boot sector (DOS 1 diskettes) is taken in the format of its size.
constexpr uint32_t STANDARD_RESERVED = 1;
constexpr uint32_t STANDARD_FATS = 2;

const DiskGeometry* standard_format_of_size(std::size_t bytes) {
  for (const DiskGeometry& g : DISK_GEOMETRIES) {
    if (g.image_bytes != 0 && g.image_bytes == bytes) return &g;
  }
  return nullptr;
}

// What the boot sector gives besides the layout itself.
struct BootFields {
  Layout layout;
  uint64_t reserved = 0;
  uint64_t sectors_per_fat = 0;
};

// A disk with the fixed disk's media byte, or larger than the largest diskette (2.88 MB), is a
// hard disk; otherwise the smallest kind of diskette that holds it, at most a 1.44 MB one.
DiskType kind_of(uint64_t disk_bytes, uint8_t media) {
  if (media == FIXED_DISK_MEDIA || disk_bytes > LARGEST_DISKETTE_BYTES) return DiskType::Hard;
  for (const DiskGeometry& g : DISK_GEOMETRIES) {
    if (g.image_bytes != 0 && g.image_bytes >= disk_bytes) return g.type;
  }
  return DiskType::D1440;
}

// The 11-byte directory form of a valid DOS name ("README.TXT" gives "README  TXT").
void name_field(std::string_view name, uint8_t* out) {
  std::memset(out, ' ', NAME_FIELD);
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  std::memcpy(out, base.data(), std::min<std::size_t>(base.size(), 8));
  std::memcpy(out + 8, ext.data(), std::min<std::size_t>(ext.size(), 3));
  if (out[0] == DELETED_MARK) out[0] = KANJI_E5;
}

// The DOS date and time words of now.
void stamp_now(ImageBytes& b, std::size_t entry) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return;
  const int year = std::clamp(tm.tm_year - 80, 0, 127);
  const auto time_word =
      static_cast<uint32_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  const auto date_word = static_cast<uint32_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  put16(b, entry + TIME_AT, time_word);
  put16(b, entry + DATE_AT, date_word);
}

}  // namespace

namespace {

// The boot sector's own disk parameters. Values that no disk can have make it damaged, never a
// disk of the standard format of its size.
bool boot_parameters(const ImageBytes& image, BootFields& f, std::string& error) {
  const uint32_t bps = u16(image, BYTES_PER_SECTOR_AT);
  const uint32_t spc = image[SECTORS_PER_CLUSTER_AT];
  const bool possible =
      power_of_two(bps) && bps >= SECTOR_BYTES && bps <= 4096 && power_of_two(spc) && spc <= 128;
  if (!possible) {
    error = "the boot sector's disk parameters are damaged";
    return false;
  }
  f.layout.bytes_per_sector = bps;
  f.layout.sectors_per_cluster = spc;
  f.reserved = u16(image, RESERVED_AT);
  f.layout.fat_count = image[FAT_COUNT_AT];
  f.layout.root_entries = u16(image, ROOT_ENTRIES_AT);
  f.layout.total_sectors = u16(image, TOTAL16_AT);
  if (f.layout.total_sectors == 0) f.layout.total_sectors = u32(image, TOTAL32_AT);
  f.layout.media = image[MEDIA_AT];
  f.sectors_per_fat = u16(image, SECTORS_PER_FAT_AT);
  if (f.layout.root_entries == 0 && f.sectors_per_fat == 0 && f.reserved != 0) {
    error = "a FAT32 volume, which DOS cannot read (FAT12 and FAT16 only)";
    return false;
  }
  const Layout& l = f.layout;
  if (f.reserved == 0 || l.fat_count == 0 || l.fat_count > 2 || l.root_entries == 0 ||
      f.sectors_per_fat == 0 || l.total_sectors == 0 || !media_byte(l.media)) {
    error = "the boot sector's disk parameters are damaged";
    return false;
  }
  if (uint64_t{bps} * spc > MAX_CLUSTER_BYTES) {
    error = "clusters of more than 32 KB, which DOS cannot read";
    return false;
  }
  return true;
}

// An image without disk parameters in its boot sector (DOS 1 diskettes), taken in the standard
// format of its size when its FAT starts with that format's media byte.
bool standard_geometry(const ImageBytes& image, BootFields& f, std::string& error) {
  const DiskGeometry* found = standard_format_of_size(image.size());
  if (!found) {
    error = "no diskette parameters in the boot sector, and not the size of a diskette";
    return false;
  }
  f.layout.bytes_per_sector = SECTOR_BYTES;
  f.layout.sectors_per_cluster = found->sectors_per_cluster;
  f.reserved = STANDARD_RESERVED;
  f.layout.fat_count = STANDARD_FATS;
  f.layout.root_entries = found->root_entries;
  f.layout.total_sectors = found->image_bytes / SECTOR_BYTES;
  f.layout.media = found->media;
  // Twelve bits an entry, for the data clusters and the two reserved entries.
  const uint32_t fat_entry_bytes = ((found->clusters + 2) * 3 + 1) / 2;
  f.sectors_per_fat = (fat_entry_bytes + SECTOR_BYTES - 1) / SECTOR_BYTES;
  if (image[static_cast<std::size_t>(f.reserved * SECTOR_BYTES)] != f.layout.media) {
    error = "no boot sector and no FAT: not a diskette image";
    return false;
  }
  return true;
}

// The FAT entries' width from the count of clusters, as DOS decides it.
bool fat_width(uint64_t clusters, uint64_t fat_bytes, Layout& l, std::string& error) {
  if (clusters >= FAT16_CLUSTER_LIMIT) {
    error = "a FAT32 volume, which DOS cannot read (FAT12 and FAT16 only)";
    return false;
  }
  l.fat_bits = clusters < FAT12_CLUSTER_LIMIT ? 12 : 16;
  const uint64_t needed = l.fat_bits == 12 ? ((clusters + 2) * 3 + 1) / 2 : (clusters + 2) * 2;
  if (fat_bytes < needed) {
    error = "the FAT is too small for the disk's clusters";
    return false;
  }
  return true;
}

// Where the FATs, the root directory and the data area lie, checked against the image.
bool derived_layout(std::size_t image_bytes, BootFields& f, std::string& error) {
  Layout& l = f.layout;
  const uint64_t fat_offset = f.reserved * l.bytes_per_sector;
  const uint64_t fat_bytes = f.sectors_per_fat * l.bytes_per_sector;
  const uint64_t root_offset = fat_offset + fat_bytes * l.fat_count;
  const uint64_t root_bytes = uint64_t{l.root_entries} * DIR_ENTRY_BYTES;
  const uint64_t root_sectors = (root_bytes + l.bytes_per_sector - 1) / l.bytes_per_sector;
  const uint64_t data_offset = root_offset + root_sectors * l.bytes_per_sector;
  const uint64_t disk_bytes = uint64_t{l.total_sectors} * l.bytes_per_sector;
  const uint64_t cluster_bytes = uint64_t{l.sectors_per_cluster} * l.bytes_per_sector;
  if (data_offset + cluster_bytes > disk_bytes) {
    error = "the FAT and root directory leave no room for data";
    return false;
  }
  const uint64_t clusters = (disk_bytes - data_offset) / cluster_bytes;
  if (!fat_width(clusters, fat_bytes, l, error)) return false;
  if (image_bytes < disk_bytes) {
    error = "the image is truncated (" + std::to_string(image_bytes) + " of " +
            std::to_string(disk_bytes) + " bytes)";
    return false;
  }
  l.fat_offset = static_cast<uint32_t>(fat_offset);
  l.fat_bytes = static_cast<uint32_t>(fat_bytes);
  l.root_offset = static_cast<uint32_t>(root_offset);
  l.data_offset = static_cast<uint32_t>(data_offset);
  l.cluster_bytes = static_cast<uint32_t>(cluster_bytes);
  l.clusters = static_cast<uint32_t>(clusters);
  l.kind = kind_of(disk_bytes, l.media);
  return true;
}

}  // namespace

std::optional<Volume> Volume::parse(std::vector<uint8_t> image, std::string& error) {
  return parse(ImageBytes(std::move(image)), error);
}

std::optional<Volume> Volume::parse(ImageBytes image, std::string& error) {
  if (image.size() < SECTOR_BYTES) {
    error = "too short for a disk image";
    return std::nullopt;
  }
  BootFields f;
  // A jump at the start is a boot sector that carries its disk's parameters.
  const bool has_parameters = image[0] == 0xEB || image[0] == 0xE9;
  const bool read =
      has_parameters ? boot_parameters(image, f, error) : standard_geometry(image, f, error);
  if (!read || !derived_layout(image.size(), f, error)) return std::nullopt;

  Volume v;
  v.bytes_ = std::move(image);
  v.layout_ = f.layout;
  for (uint32_t c = 2; c < f.layout.clusters + 2; ++c) {
    if (v.fat_get(c) == 0) ++v.free_count_;
  }
  return v;
}

uint32_t Volume::fat_get(uint32_t cluster) const {
  if (layout_.fat_bits == 16) return u16(bytes_, layout_.fat_offset + cluster * 2);
  const std::size_t at = layout_.fat_offset + cluster + cluster / 2;
  const uint32_t pair = u16(bytes_, at);
  return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

void Volume::fat_set(uint32_t cluster, uint32_t value) {
  for (uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    const std::size_t fat = layout_.fat_offset + copy * layout_.fat_bytes;
    if (layout_.fat_bits == 16) {
      put16(bytes_, fat + cluster * 2, value & 0xFFFF);
      continue;
    }
    const std::size_t at = fat + cluster + cluster / 2;
    uint32_t pair = u16(bytes_, at);
    pair = (cluster & 1) ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
    put16(bytes_, at, pair);
  }
}

bool Volume::is_data_cluster(uint32_t cluster) const {
  return cluster >= 2 && cluster < layout_.clusters + 2;
}

std::optional<std::vector<uint32_t>> Volume::chain(uint32_t first) const {
  std::vector<uint32_t> clusters;
  if (first == 0) return clusters;
  uint32_t c = first;
  while (true) {
    // A chain longer than the disk has clusters runs in a loop.
    if (!is_data_cluster(c) || clusters.size() >= layout_.clusters) return std::nullopt;
    clusters.push_back(c);
    const uint32_t next = fat_get(c);
    if (next >= first_end_mark(layout_)) return clusters;
    c = next;
  }
}

uint32_t Volume::cluster_offset(uint32_t cluster) const {
  return layout_.data_offset + (cluster - 2) * layout_.cluster_bytes;
}

std::optional<std::vector<uint32_t>> Volume::slots(DirId dir) const {
  std::vector<uint32_t> out;
  if (dir == ROOT) {
    for (uint32_t i = 0; i < layout_.root_entries; ++i) {
      out.push_back(layout_.root_offset + i * DIR_ENTRY_BYTES);
    }
    return out;
  }
  auto clusters = chain(dir);
  if (!clusters) return std::nullopt;
  for (uint32_t c : *clusters) {
    for (uint32_t i = 0; i < layout_.cluster_bytes / DIR_ENTRY_BYTES; ++i) {
      out.push_back(cluster_offset(c) + i * DIR_ENTRY_BYTES);
    }
  }
  return out;
}

std::optional<Entry> Volume::decode(uint32_t offset) const {
  const uint8_t* p = bytes_.data() + offset;
  if (p[0] == 0 || p[0] == DELETED_MARK) return std::nullopt;
  const uint8_t attrib = p[ATTRIB_AT];
  if ((attrib & LONG_NAME_ATTRIB) == LONG_NAME_ATTRIB || (attrib & ATTR_VOLUME)) {
    return std::nullopt;
  }
  std::string base(reinterpret_cast<const char*>(p), 8);
  std::string ext(reinterpret_cast<const char*>(p + 8), 3);
  if (static_cast<uint8_t>(base[0]) == KANJI_E5) base[0] = static_cast<char>(DELETED_MARK);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  std::string name = ext.empty() ? base : base + "." + ext;
  // ".", ".." and names DOS could not open; code-page letters from 0x80 are names as DOS lists
  // them.
  if (!valid_stored_name(name)) return std::nullopt;
  Entry e;
  e.name = upper(name);
  e.attrib = attrib;
  e.first_cluster = u16(bytes_, offset + CLUSTER_AT);
  e.size = u32(bytes_, offset + SIZE_AT);
  e.offset = offset;
  e.time = static_cast<uint16_t>(u16(bytes_, offset + TIME_AT));
  e.date = static_cast<uint16_t>(u16(bytes_, offset + DATE_AT));
  return e;
}

std::vector<Entry> Volume::list(DirId dir) const {
  std::vector<Entry> out;
  auto all = slots(dir);
  if (!all) return out;
  for (uint32_t offset : *all) {
    if (bytes_[offset] == 0) break;  // no entry was ever made from here on
    if (auto e = decode(offset)) out.push_back(std::move(*e));
  }
  return out;
}

std::optional<Entry> Volume::find(DirId dir, std::string_view name) const {
  for (Entry& e : list(dir)) {
    if (e.name == name) return std::move(e);
  }
  return std::nullopt;
}

std::optional<DirId> Volume::directory(const std::vector<std::string>& names,
                                       std::size_t count) const {
  DirId dir = ROOT;
  std::vector<DirId> seen;
  for (std::size_t i = 0; i < std::min(count, names.size()); ++i) {
    auto e = find(dir, names[i]);
    if (!e || !(e->attrib & ATTR_DIRECTORY)) return std::nullopt;
    // A subdirectory that points at the root or above itself would make a walk without end.
    if (!is_data_cluster(e->first_cluster) ||
        std::find(seen.begin(), seen.end(), e->first_cluster) != seen.end()) {
      return std::nullopt;
    }
    dir = e->first_cluster;
    seen.push_back(dir);
  }
  return dir;
}

std::optional<Entry> Volume::entry_at(uint32_t offset) const {
  if (offset + DIR_ENTRY_BYTES > bytes_.size()) return std::nullopt;
  return decode(offset);
}

long Volume::read(const Entry& file, uint32_t pos, void* buffer, std::size_t count) const {
  if (pos >= file.size) return 0;
  count = std::min<std::size_t>(count, file.size - pos);
  auto clusters = chain(file.first_cluster);
  const std::size_t cb = layout_.cluster_bytes;
  if (!clusters || clusters->size() * cb < file.size) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t at = pos + done;
    const std::size_t in_cluster = at % cb;
    const std::size_t n = std::min(count - done, cb - in_cluster);
    std::memcpy(out + done, bytes_.data() + cluster_offset((*clusters)[at / cb]) + in_cluster, n);
    done += n;
  }
  return static_cast<long>(done);
}

bool Volume::flush(std::size_t offset, std::size_t count) {
  return !writer_ || writer_(offset, count);
}

// The fresh clusters' own links, which no entry reaches yet: a cut that keeps any part of them
// leaves lost clusters at worst. They are on the disk before the chain that a file owns is
// linked on to them; a held file's chain is owned by nothing on the disk yet.
bool Volume::link_fresh_clusters(const std::vector<uint32_t>& fresh, bool hold) {
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    fat_set(fresh[i], i + 1 < fresh.size() ? fresh[i + 1] : end_of_chain(layout_));
  }
  return flush_fat(*std::min_element(fresh.begin(), fresh.end()),
                   *std::max_element(fresh.begin(), fresh.end())) &&
         (hold || settle());
}

// The one entry that links a file's chain on to the fresh clusters, then on the disk before the
// file's entry names the longer file.
bool Volume::attach_to_chain(uint32_t old_end, const std::vector<uint32_t>& fresh, bool hold) {
  fat_set(old_end, fresh.front());
  return flush_fat(old_end, old_end) && (hold || settle());
}

// After a barrier everything written before it is on the disk: the held files' data, and the
// entries that let go of the chains waiting to be freed.
bool Volume::settle() {
  const std::size_t waiting = freed_later_.size();
  if (barrier_ && !barrier_()) return false;
  for (Held& h : held_) h.data_on_disk = true;
  std::vector<std::vector<uint32_t>> now(freed_later_.begin(),
                                         freed_later_.begin() + static_cast<long>(waiting));
  freed_later_.erase(freed_later_.begin(), freed_later_.begin() + static_cast<long>(waiting));
  for (const std::vector<uint32_t>& clusters : now) {
    freed_later_count_ -= static_cast<uint32_t>(clusters.size());
    free_clusters_now(clusters);
  }
  return true;
}

void Volume::free_after_barrier(uint32_t first) {
  // Without a barrier the writes reach the disk in the order given: nothing needs to wait.
  if (!barrier_) {
    free_chain(first);
    return;
  }
  std::vector<uint32_t> clusters = chain_to_free(first);
  if (clusters.empty()) return;
  freed_later_count_ += static_cast<uint32_t>(clusters.size());
  freed_later_.push_back(std::move(clusters));
}

Volume::Held* Volume::held(uint32_t offset) {
  for (Held& h : held_) {
    if (h.offset == offset) return &h;
  }
  return nullptr;
}

void Volume::forget(uint32_t offset) {
  std::erase_if(held_, [offset](const Held& h) { return h.offset == offset; });
}

// A held file's entry on the disk as memory has it, once its data is.
bool Volume::record(uint32_t offset) {
  const Held* h = held(offset);
  if (!h) return true;
  if (!h->data_on_disk && !settle()) return false;
  if (!flush(offset, DIR_ENTRY_BYTES)) return false;
  forget(offset);
  return true;
}

bool Volume::sync_file(uint32_t offset) {
  const Held* h = held(offset);
  if (h && h->data_on_disk) return true;
  return settle();
}

bool Volume::release(uint32_t offset) {
  const Held* h = held(offset);
  return !h || h->data_on_disk || record(offset);
}

bool Volume::sync_all() {
  std::vector<uint32_t> offsets;
  for (const Held& h : held_) offsets.push_back(h.offset);
  for (uint32_t offset : offsets) {
    if (!record(offset)) return false;
  }
  return settle();
}

bool Volume::flush_fat(uint32_t low_cluster, uint32_t high_cluster) {
  const bool wide = layout_.fat_bits == 16;
  const uint32_t from = wide ? low_cluster * 2 : low_cluster + low_cluster / 2;
  const uint32_t to = wide ? high_cluster * 2 + 2 : high_cluster + high_cluster / 2 + 2;
  for (uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    if (!flush(layout_.fat_offset + copy * layout_.fat_bytes + from, to - from)) return false;
  }
  return true;
}

bool Volume::entry_straddles(uint32_t cluster) const {
  if (layout_.fat_bits != 12) return false;
  const uint32_t at = cluster + cluster / 2;
  return at % layout_.bytes_per_sector == layout_.bytes_per_sector - 1;
}

std::vector<uint32_t> Volume::take_free(uint32_t count) {
  // What waits to be freed is needed: it is free once a barrier has passed.
  if (count > free_count_ && !freed_later_.empty()) settle();
  std::vector<uint32_t> found;
  const uint32_t limit = layout_.clusters + 2;
  for (uint32_t i = 0; i < layout_.clusters && found.size() < count; ++i) {
    const uint32_t c = 2 + (next_free_ - 2 + i) % layout_.clusters;
    if (c >= limit || fat_get(c) != 0) continue;
    // The last cluster of a run is the one a later write links on from, in a file that owns it
    // by then: its entry must not lie across two sectors, half of which a cut could keep.
    if (found.size() + 1 == count && entry_straddles(c)) continue;
    found.push_back(c);
  }
  if (!found.empty()) next_free_ = found.back() + 1 < limit ? found.back() + 1 : 2;
  return found;
}

void Volume::free_chain(uint32_t first) {
  free_clusters_now(chain_to_free(first));
}

// A damaged chain is freed as far as it is sound; the rest stays as it was. A chain that runs
// back into itself frees each of its clusters once.
std::vector<uint32_t> Volume::chain_to_free(uint32_t first) const {
  std::vector<uint32_t> clusters;
  std::vector<bool> seen(layout_.clusters + 2, false);
  for (uint32_t c = first; is_data_cluster(c) && !seen[c];) {
    const uint32_t next = fat_get(c);
    if (next == 0) break;
    seen[c] = true;
    clusters.push_back(c);
    c = next;
  }
  return clusters;
}

void Volume::free_clusters_now(const std::vector<uint32_t>& clusters) {
  std::vector<uint32_t> taken;
  for (uint32_t c : clusters) {
    if (fat_get(c) != 0) taken.push_back(c);
  }
  if (taken.empty()) return;
  for (uint32_t c : taken) fat_set(c, 0);
  free_count_ += static_cast<uint32_t>(taken.size());
  flush_fat(*std::min_element(taken.begin(), taken.end()),
            *std::max_element(taken.begin(), taken.end()));
}

void Volume::put_entry(uint32_t offset, std::string_view name, uint8_t attrib, uint32_t cluster,
                       uint32_t size) {
  uint8_t* p = bytes_.data() + offset;
  std::memset(p, 0, DIR_ENTRY_BYTES);
  name_field(name, p);
  p[ATTRIB_AT] = attrib;
  stamp_now(bytes_, offset);
  put16(bytes_, offset + CLUSTER_AT, cluster);
  put32(bytes_, offset + SIZE_AT, size);
}

std::optional<uint32_t> Volume::free_slot(DirId dir) {
  auto all = slots(dir);
  if (!all) return std::nullopt;
  for (std::size_t i = 0; i < all->size(); ++i) {
    const uint32_t offset = (*all)[i];
    if (bytes_[offset] == DELETED_MARK) return offset;
    if (bytes_[offset] != 0) continue;
    // The end mark moves one slot on before this one is used, so that whatever stale bytes lie
    // past it never read as entries.
    if (i + 1 < all->size() && bytes_[(*all)[i + 1]] != 0) {
      bytes_[(*all)[i + 1]] = 0;
      if (!flush((*all)[i + 1], 1) || !settle()) return std::nullopt;
    }
    return offset;
  }
  if (dir == ROOT) return std::nullopt;
  // A subdirectory grows by a zeroed cluster at the end of its chain.
  std::vector<uint32_t> got = take_free(1);
  if (got.empty()) return std::nullopt;
  const uint32_t c = got[0];
  std::memset(bytes_.data() + cluster_offset(c), 0, layout_.cluster_bytes);
  // The cluster is empty on the disk before the chain takes it in, and in the chain before an
  // entry is written into it.
  if (!flush(cluster_offset(c), layout_.cluster_bytes) || !settle()) return std::nullopt;
  auto clusters = chain(dir);
  const uint32_t last = clusters->back();
  fat_set(c, end_of_chain(layout_));
  fat_set(last, c);
  --free_count_;
  if (!flush_fat(std::min(c, last), std::max(c, last))) {
    fat_set(last, end_of_chain(layout_));
    fat_set(c, 0);
    ++free_count_;
    flush_fat(std::min(c, last), std::max(c, last));
    return std::nullopt;
  }
  if (!settle()) return std::nullopt;
  return cluster_offset(c);
}

bool Volume::delete_entry(DirId dir, uint32_t offset, bool long_name_only) {
  auto all = slots(dir);
  if (!all) return false;
  auto it = std::find(all->begin(), all->end(), offset);
  if (it == all->end()) return false;
  bool stored = true;
  if (!long_name_only) {
    bytes_[offset] = DELETED_MARK;
    stored = flush(offset, DIR_ENTRY_BYTES);
  }
  while (it != all->begin()) {
    --it;
    const uint8_t* p = bytes_.data() + *it;
    if (p[ATTRIB_AT] != LONG_NAME_ATTRIB || p[0] == DELETED_MARK || p[0] == 0) break;
    bytes_[*it] = DELETED_MARK;
    flush(*it, 1);
  }
  return stored;
}

std::optional<uint32_t> Volume::entry_growth(DirId dir) const {
  auto all = slots(dir);
  if (!all) return std::nullopt;
  for (uint32_t offset : *all) {
    if (bytes_[offset] == 0 || bytes_[offset] == DELETED_MARK) return 0;
  }
  if (dir == ROOT) return std::nullopt;
  return 1;
}

std::optional<Entry> Volume::create(DirId dir, std::string_view name, bool exclusive) {
  if (auto existing = find(dir, name)) {
    if (exclusive || (existing->attrib & (ATTR_DIRECTORY | ATTR_READONLY))) return std::nullopt;
    // The entry lets go of its clusters before they are freed.
    const uint32_t old_first = existing->first_cluster;
    put16(bytes_, existing->offset + CLUSTER_AT, 0);
    put32(bytes_, existing->offset + SIZE_AT, 0);
    stamp_now(bytes_, existing->offset);
    if (!flush(existing->offset, DIR_ENTRY_BYTES)) return std::nullopt;
    free_after_barrier(old_first);
    existing->first_cluster = 0;
    existing->size = 0;
    forget(existing->offset);  // a held file made again is held afresh
    held_.push_back(Held{existing->offset});
    return existing;
  }
  auto slot = free_slot(dir);
  if (!slot) return std::nullopt;
  put_entry(*slot, name, ATTR_ARCHIVE, 0, 0);
  if (!flush(*slot, DIR_ENTRY_BYTES)) {
    bytes_[*slot] = DELETED_MARK;
    return std::nullopt;
  }
  held_.push_back(Held{*slot});
  return decode(*slot);
}

// The fresh clusters linked on to the file's chain and the file's entry with its new size; on
// failure the fresh clusters go back, so that the FAT holds no chain that no entry owns.
bool Volume::link_and_record(Entry& file, const std::vector<uint32_t>& clusters,
                             const std::vector<uint32_t>& fresh, uint32_t size, bool hold) {
  const std::size_t have = clusters.size();
  // The FAT entries the fresh clusters change: theirs, and the end of the file's old chain.
  uint32_t low = 0;
  uint32_t high = 0;
  if (!fresh.empty()) {
    low = *std::min_element(fresh.begin(), fresh.end());
    high = *std::max_element(fresh.begin(), fresh.end());
    if (have > 0) {
      low = std::min(low, clusters.back());
      high = std::max(high, clusters.back());
    }
  }
  const auto give_back = [&] {
    if (fresh.empty()) return false;
    for (uint32_t c : fresh) fat_set(c, 0);
    if (have > 0) fat_set(clusters.back(), end_of_chain(layout_));
    free_count_ += static_cast<uint32_t>(fresh.size());
    flush_fat(low, high);
    return false;
  };
  if (!fresh.empty()) {
    free_count_ -= static_cast<uint32_t>(fresh.size());
    const uint32_t old_end = have > 0 ? clusters.back() : 0;
    if (!link_fresh_clusters(fresh, hold) ||
        (old_end != 0 && !attach_to_chain(old_end, fresh, hold))) {
      return give_back();
    }
  }
  const uint32_t first = have == 0 ? fresh.front() : file.first_cluster;
  return record_size(file, first, size, hold) || give_back();
}

long Volume::write(Entry& file, uint32_t pos, const void* data, std::size_t count) {
  if (pos > file.size) return -1;
  auto clusters = chain(file.first_cluster);
  const std::size_t cb = layout_.cluster_bytes;
  if (!clusters || clusters->size() * cb < file.size) return -1;
  if (count == 0) return 0;
  // DOS files end below 4 GiB.
  count = std::min<std::size_t>(count, UINT32_MAX - pos);

  const std::size_t end = pos + count;
  const std::size_t have = clusters->size();
  const std::size_t need = (end + cb - 1) / cb;
  std::vector<uint32_t> fresh;
  if (need > have) fresh = take_free(static_cast<uint32_t>(need - have));
  const std::size_t room = (have + fresh.size()) * cb;
  if (room < end) count = room > pos ? room - pos : 0;
  if (count == 0) return 0;

  std::vector<uint32_t> all = *clusters;
  all.insert(all.end(), fresh.begin(), fresh.end());
  Held* const hold = held(file.offset);
  if (hold) hold->data_on_disk = false;
  // The new clusters are not taken yet if this fails.
  if (!store_data(all, pos, static_cast<const uint8_t*>(data), count)) return -1;

  const auto size = std::max<uint32_t>(file.size, static_cast<uint32_t>(pos + count));
  if (!link_and_record(file, *clusters, fresh, size, hold != nullptr)) return -1;
  return static_cast<long>(count);
}

// Clusters that follow each other on the disk are stored in one write.
bool Volume::store_data(const std::vector<uint32_t>& all, std::size_t pos, const uint8_t* in,
                        std::size_t count) {
  const std::size_t cb = layout_.cluster_bytes;
  std::size_t run_start = 0;
  std::size_t run_bytes = 0;
  for (std::size_t done = 0; done < count;) {
    const std::size_t at = pos + done;
    const std::size_t in_cluster = at % cb;
    const std::size_t n = std::min(count - done, cb - in_cluster);
    const std::size_t offset = cluster_offset(all[at / cb]) + in_cluster;
    std::memcpy(bytes_.data() + offset, in + done, n);
    if (run_bytes > 0 && run_start + run_bytes != offset) {
      if (!flush(run_start, run_bytes)) return false;
      run_bytes = 0;
    }
    if (run_bytes == 0) run_start = offset;
    run_bytes += n;
    done += n;
  }
  return flush(run_start, run_bytes);
}

// The file's entry with its first cluster and size, stamped and on the disk (a held file's only
// in memory); as it was when the write fails.
bool Volume::record_size(Entry& file, uint32_t first, uint32_t size, bool hold) {
  const uint32_t old_first = file.first_cluster;
  const uint32_t old_size = file.size;
  file.first_cluster = first;
  file.size = size;
  put16(bytes_, file.offset + CLUSTER_AT, file.first_cluster);
  put32(bytes_, file.offset + SIZE_AT, file.size);
  bytes_[file.offset + ATTRIB_AT] |= ATTR_ARCHIVE;
  stamp_now(bytes_, file.offset);
  if (hold || flush(file.offset, DIR_ENTRY_BYTES)) return true;
  put16(bytes_, file.offset + CLUSTER_AT, old_first);
  put32(bytes_, file.offset + SIZE_AT, old_size);
  file.first_cluster = old_first;
  file.size = old_size;
  return false;
}

bool Volume::set_time(uint32_t offset, uint16_t date, uint16_t time) {
  if (!entry_at(offset)) return false;
  put16(bytes_, offset + TIME_AT, time);
  put16(bytes_, offset + DATE_AT, date);
  return held(offset) || flush(offset, DIR_ENTRY_BYTES);
}

bool Volume::remove(DirId dir, std::string_view name) {
  auto e = find(dir, name);
  if (!e || (e->attrib & (ATTR_DIRECTORY | ATTR_READONLY))) return false;
  // The clusters are freed only once no entry on the disk names them; a held file's entry never
  // named them there.
  const uint8_t mark = bytes_[e->offset];
  if (!delete_entry(dir, e->offset)) {
    bytes_[e->offset] = mark;
    return false;
  }
  if (held(e->offset)) {
    forget(e->offset);
  } else if (!settle()) {
    return false;  // the clusters stay taken: lost, not shared
  }
  free_chain(e->first_cluster);
  return true;
}

bool Volume::rename(DirId from_dir, std::string_view from, DirId to_dir, std::string_view to,
                    bool replace) {
  auto source = find(from_dir, from);
  if (!source) return false;
  const bool is_dir = (source->attrib & ATTR_DIRECTORY) != 0;
  if (is_dir && from_dir != to_dir) return false;  // its ".." would have to follow
  auto target = find(to_dir, to);
  if (target && target->offset == source->offset) {
    return true;  // the same entry, named in another case
  }
  uint8_t entry[DIR_ENTRY_BYTES];
  std::memcpy(entry, bytes_.data() + source->offset, DIR_ENTRY_BYTES);
  name_field(to, entry);
  if (target && (!replace || is_dir || (target->attrib & (ATTR_DIRECTORY | ATTR_READONLY)))) {
    return false;
  }
  if (held(source->offset)) return rename_held(from_dir, *source, to_dir, target, entry);
  if (target) return replace_entry(from_dir, *source, to_dir, *target, entry);
  if (from_dir == to_dir) {
    std::memcpy(bytes_.data() + source->offset, entry, DIR_ENTRY_BYTES);
    if (!flush(source->offset, DIR_ENTRY_BYTES)) return false;
    // Long-name parts would name the file by its old name.
    delete_entry(from_dir, source->offset, true);
    return true;
  }
  // Into another directory: the old entry goes before the new one is written, so that the
  // file never has two entries; a stop between the two leaves its clusters lost.
  auto slot = free_slot(to_dir);
  if (!slot) return false;
  const uint8_t mark = bytes_[source->offset];
  if (!delete_entry(from_dir, source->offset)) {
    bytes_[source->offset] = mark;
    return false;
  }
  if (!settle()) return false;
  const uint8_t slot_mark = bytes_[*slot];
  std::memcpy(bytes_.data() + *slot, entry, DIR_ENTRY_BYTES);
  if (!flush(*slot, DIR_ENTRY_BYTES)) {
    bytes_[*slot] = slot_mark;
    bytes_[source->offset] = mark;
    if (!flush(source->offset, DIR_ENTRY_BYTES)) bytes_[source->offset] = DELETED_MARK;
    return false;
  }
  return true;
}

// No cluster may have two owners in any state a stop or a power cut can leave, so each step is
// on the disk before the next one starts: the source's entry goes first (its chain is lost until
// the next step), then the target's entry takes that chain in one sector write, and only after
// the next barrier are the target's old clusters, which nothing names any more, freed in both
// FATs. A stop
// between two steps leaves the old file or the new one under the name, and lost clusters.
bool Volume::replace_entry(DirId from_dir, const Entry& source, DirId to_dir, const Entry& target,
                           const uint8_t (&entry)[32]) {
  const uint32_t old_first = target.first_cluster;
  const uint8_t source_mark = bytes_[source.offset];
  if (!delete_entry(from_dir, source.offset)) {
    bytes_[source.offset] = source_mark;
    return false;
  }
  if (!settle()) return false;
  uint8_t old_entry[DIR_ENTRY_BYTES];
  std::memcpy(old_entry, bytes_.data() + target.offset, DIR_ENTRY_BYTES);
  std::memcpy(bytes_.data() + target.offset, entry, DIR_ENTRY_BYTES);
  if (!flush(target.offset, DIR_ENTRY_BYTES)) {
    // The old file keeps its name; the source is gone, and its clusters go back.
    std::memcpy(bytes_.data() + target.offset, old_entry, DIR_ENTRY_BYTES);
    free_chain(source.first_cluster);
    return false;
  }
  forget(target.offset);
  delete_entry(to_dir, target.offset, true);
  free_after_barrier(old_first);
  return true;
}

// A held file takes its name and its chain in one entry written after its data is on the disk.
// Its own entry never named the chain on the disk, so it can go with no barrier before the
// entry that takes the chain; the clusters of a file it replaces are freed after the next one.
bool Volume::rename_held(DirId from_dir, const Entry& source, DirId to_dir,
                         const std::optional<Entry>& target, const uint8_t (&entry)[32]) {
  if (!held(source.offset)->data_on_disk && !settle()) return false;
  if (from_dir == to_dir && !target) {
    uint8_t old_entry[DIR_ENTRY_BYTES];
    std::memcpy(old_entry, bytes_.data() + source.offset, DIR_ENTRY_BYTES);
    std::memcpy(bytes_.data() + source.offset, entry, DIR_ENTRY_BYTES);
    if (!flush(source.offset, DIR_ENTRY_BYTES)) {
      std::memcpy(bytes_.data() + source.offset, old_entry, DIR_ENTRY_BYTES);
      return false;
    }
    forget(source.offset);
    delete_entry(from_dir, source.offset, true);
    return true;
  }
  auto slot = target ? std::optional<uint32_t>(target->offset) : free_slot(to_dir);
  if (!slot) return false;
  const uint8_t mark = bytes_[source.offset];
  if (!delete_entry(from_dir, source.offset)) {
    bytes_[source.offset] = mark;
    return false;
  }
  forget(source.offset);
  uint8_t old_entry[DIR_ENTRY_BYTES];
  std::memcpy(old_entry, bytes_.data() + *slot, DIR_ENTRY_BYTES);
  std::memcpy(bytes_.data() + *slot, entry, DIR_ENTRY_BYTES);
  if (!flush(*slot, DIR_ENTRY_BYTES)) {
    // Whatever bore the name keeps it; the source is gone, and its clusters go back.
    std::memcpy(bytes_.data() + *slot, old_entry, DIR_ENTRY_BYTES);
    free_chain(source.first_cluster);
    return false;
  }
  if (target) {
    forget(target->offset);
    delete_entry(to_dir, target->offset, true);
    free_after_barrier(target->first_cluster);
  }
  return true;
}

// What a walk of the whole tree finds: who owns each cluster, and what a stopped run left.
struct Volume::Survey {
  std::optional<std::string> damage;
  std::vector<bool> owned;
  std::vector<uint32_t> new_ends;  // the last cluster a file keeps
  std::vector<uint32_t> beyond;    // the clusters a file's chain has past its size
  std::vector<uint32_t> owner;     // the offset of the entry that owns each cluster

  // The entry at offset owns the clusters; false, with the damage said, when one already had
  // an owner.
  bool take(const std::vector<uint32_t>& clusters, uint32_t offset, const ImageBytes& b);
};

namespace {

// An entry's name as it stands, for a line that names a damaged file.
std::string raw_name(const ImageBytes& b, uint32_t offset) {
  std::string base(reinterpret_cast<const char*>(b.data() + offset), 8);
  std::string ext(reinterpret_cast<const char*>(b.data() + offset + 8), 3);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  std::string name = ext.empty() ? base : base + "." + ext;
  for (char& ch : name) {
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) ch = '?';
  }
  return name;
}

}  // namespace

bool Volume::Survey::take(const std::vector<uint32_t>& clusters, uint32_t offset,
                          const ImageBytes& b) {
  for (uint32_t c : clusters) {
    if (owned[c]) {
      damage = raw_name(b, offset) + " shares clusters with " + raw_name(b, owner[c]);
      return false;
    }
    owned[c] = true;
    owner[c] = offset;
  }
  return true;
}

Volume::Survey Volume::survey() const {
  const uint32_t limit = layout_.clusters + 2;
  const uint64_t cb = layout_.cluster_bytes;
  Survey found;
  found.owned.assign(limit, false);
  found.owner.assign(limit, 0);
  std::vector<DirId> pending{ROOT};
  std::size_t walked = 0;
  while (!pending.empty() && !found.damage) {
    const DirId dir = pending.back();
    pending.pop_back();
    auto all = slots(dir);
    if (++walked > limit || !all) {
      found.damage = "a directory's cluster chain is broken";
      break;
    }
    // Every slot that looks like an entry counts, also past the end mark and with a name that
    // DOS would not show: what might own a cluster is never taken for lost.
    for (uint32_t offset : *all) {
      const uint8_t* p = bytes_.data() + offset;
      if (p[0] == 0 || p[0] == DELETED_MARK || p[0] == '.') continue;
      const uint8_t attrib = p[ATTRIB_AT];
      if ((attrib & LONG_NAME_ATTRIB) == LONG_NAME_ATTRIB || (attrib & ATTR_VOLUME)) continue;
      const uint32_t first = u16(bytes_, offset + CLUSTER_AT);
      if (first == 0) continue;
      const std::string name = raw_name(bytes_, offset);
      auto clusters = chain(first);
      if (!clusters) {
        found.damage = name + "'s cluster chain is broken";
        break;
      }
      std::size_t keep = clusters->size();
      if (attrib & ATTR_DIRECTORY) {
        pending.push_back(first);
      } else {
        const uint64_t size = u32(bytes_, offset + SIZE_AT);
        keep = static_cast<std::size_t>(std::max<uint64_t>(1, (size + cb - 1) / cb));
        if (clusters->size() < keep) {
          found.damage = name + " has fewer clusters than its size";
          break;
        }
      }
      if (!found.take(*clusters, offset, bytes_)) break;
      if (keep < clusters->size()) {
        found.new_ends.push_back((*clusters)[keep - 1]);
        found.beyond.insert(found.beyond.end(), clusters->begin() + static_cast<long>(keep),
                            clusters->end());
      }
    }
  }
  // A chain's tail past its file's size is given back, but only once no other chain was found
  // to reach into it: a tail that another file shares is damage.
  for (uint32_t c : found.beyond) found.owned[c] = false;
  return found;
}

std::optional<std::string> Volume::damage() const {
  return survey().damage;
}

bool Volume::recover(bool apply) {
  const Survey found = survey();
  if (found.damage) return false;
  const uint32_t limit = layout_.clusters + 2;
  bool changed = !found.new_ends.empty();
  for (uint32_t c = 2; c < limit && !changed; ++c) {
    const uint32_t value = fat_get(c);
    changed = value != 0 && !found.owned[c] &&
              (value < first_reserved(layout_) || value > bad_cluster(layout_));
  }
  const uint8_t* first_fat = bytes_.data() + layout_.fat_offset;
  for (uint32_t copy = 1; copy < layout_.fat_count && !changed; ++copy) {
    changed = std::memcmp(first_fat, first_fat + copy * layout_.fat_bytes, layout_.fat_bytes) != 0;
  }
  if (!changed || !apply) return changed;
  return apply_recovery(found);
}

// A chain cut short takes its new end on the disk before the clusters past it are freed, so
// that no state a cut leaves has a chain that runs into a free cluster.
bool Volume::apply_recovery(const Survey& found) {
  const uint32_t limit = layout_.clusters + 2;
  const uint8_t* first_fat = bytes_.data() + layout_.fat_offset;
  if (!found.new_ends.empty()) {
    for (uint32_t c : found.new_ends) fat_set(c, end_of_chain(layout_));
    for (uint32_t c : found.new_ends) {
      if (!flush_fat(c, c)) return false;
    }
    if (!settle()) return false;
  }
  for (uint32_t c = 2; c < limit; ++c) {
    const uint32_t value = fat_get(c);
    if (value == 0 || found.owned[c] ||
        (value >= first_reserved(layout_) && value <= bad_cluster(layout_))) {
      continue;
    }
    fat_set(c, 0);
  }
  // The first FAT is written first at every change, so it is the one that holds.
  for (uint32_t copy = 1; copy < layout_.fat_count; ++copy) {
    std::memmove(bytes_.data() + layout_.fat_offset + copy * layout_.fat_bytes, first_fat,
                 layout_.fat_bytes);
  }
  free_count_ = 0;
  for (uint32_t c = 2; c < limit; ++c) {
    if (fat_get(c) == 0) ++free_count_;
  }
  next_free_ = 2;
  for (uint32_t copy = 0; copy < layout_.fat_count; ++copy) {
    if (!flush(layout_.fat_offset + copy * layout_.fat_bytes, layout_.fat_bytes)) return false;
  }
  return settle();
}

bool Volume::make_directory(DirId parent, std::string_view name) {
  if (find(parent, name)) return false;
  std::vector<uint32_t> got = take_free(1);
  if (got.empty()) return false;
  const uint32_t c = got[0];
  const uint32_t at = cluster_offset(c);
  std::memset(bytes_.data() + at, 0, layout_.cluster_bytes);
  put_entry(at, "", ATTR_DIRECTORY, c, 0);
  std::memcpy(bytes_.data() + at, ".          ", NAME_FIELD);
  put_entry(at + DIR_ENTRY_BYTES, "", ATTR_DIRECTORY, parent, 0);
  std::memcpy(bytes_.data() + at + DIR_ENTRY_BYTES, "..         ", NAME_FIELD);
  if (!flush(at, layout_.cluster_bytes)) return false;
  fat_set(c, end_of_chain(layout_));
  --free_count_;
  if (!flush_fat(c, c) || !settle()) {
    fat_set(c, 0);
    ++free_count_;
    flush_fat(c, c);
    return false;
  }
  auto slot = free_slot(parent);
  if (slot) {
    put_entry(*slot, name, ATTR_DIRECTORY, c, 0);
    if (flush(*slot, DIR_ENTRY_BYTES)) return true;
    bytes_[*slot] = DELETED_MARK;
  }
  fat_set(c, 0);
  ++free_count_;
  flush_fat(c, c);
  return false;
}

}  // namespace plat::dos::fat
