// A disk image as a drive's diskette: a raw FAT12 diskette image, or a hard-disk image whose
// first FAT partition (or whole self) is the drive. A diskette is read whole when it is put in
// the drive, a larger volume mapped privately; either is served from memory, and every change
// written through to the image file at once. The file is opened for writing only on the first
// change, so that an image that is only read is never opened for writing at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

#include "platform/dos/diskette.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat_volume.h"
#include "platform/dos/file_faults.h"
#include "platform/dos/partition_table.h"

namespace plat::dos {

namespace fs = std::filesystem;

namespace {

// Larger than any diskette: a volume this big is mapped rather than read into memory.
constexpr uint64_t READ_WHOLE_LIMIT = 16u << 20;
// Larger than FAT16 with 32 KB clusters can be.
constexpr uint64_t VOLUME_SIZE_LIMIT = uint64_t{4} << 30;

int open_retrying(const fs::path& file, int flags) {
  int fd;
  do fd = ::open(file.c_str(), flags | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// One image file in use: its contents and the descriptor changes go to. Shared by the drive
// and the files open on it, and by every drive that maps the same image.
class ImageState {
 public:
  ImageState(fs::path file, int fd, fat::Volume volume, uint64_t volume_offset)
      : file_(std::move(file)), fd_(fd), volume_(std::move(volume)), base_(volume_offset) {
    volume_.set_writer(
        [this](std::size_t offset, std::size_t count) { return store(offset, count); });
    volume_.set_barrier([this] { return sync(); });
  }
  ~ImageState() {
    // Held files take their entries, and waiting clusters are freed, before the image goes.
    if (writable_ && volume_.has_pending()) volume_.sync_all();
    if (fd_ >= 0) ::close(fd_);
  }
  ImageState(const ImageState&) = delete;
  ImageState& operator=(const ImageState&) = delete;

  fat::Volume& volume() { return volume_; }
  const fs::path& file() const { return file_; }

  // Opens the file for writing before the first change; false when it is write-protected.
  bool writable() {
    if (writable_) return true;
    if (protected_ || damage_) return false;
    // A disk damaged beyond what a stopped run leaves is not written at all: a run that went
    // on would take clusters that a file still holds, and free them again through it.
    damage_ = volume_.damage();
    if (damage_) return false;
    // A file without write permission is write-protected even for a user whom the host would
    // let write it.
    struct stat st {};
    const bool permitted = ::fstat(fd_, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    const int fd = permitted ? open_retrying(file_, O_RDWR) : -1;
    if (fd < 0) {
      protected_ = true;
      return false;
    }
    ::close(fd_);
    fd_ = fd;
    writable_ = true;
    // What an earlier run stopped half-way left is given back before anything new is written.
    volume_.recover();
    return true;
  }

  // What a stopped run left is given back before the free space is told, so that the room it
  // held counts; an image with nothing to give back is not opened for writing for it. The
  // bytes in memory change only through our own writes, which recover first: one look at an
  // image that is only read is enough, not a walk of its tree at every question of room.
  void recover_for_free_space() {
    if (writable_ || protected_ || looked_for_leftovers_) return;
    looked_for_leftovers_ = true;
    if (volume_.recover(false)) writable();
  }

  // What the image holds wrong, once a write was refused for it.
  const std::optional<std::string>& damage() const { return damage_; }

  // A flush that fails leaves unknown what reached the disk: nothing more is written, so that
  // no later step can rest on an earlier one that is not there.
  // Only the data is flushed: the image keeps its size, so nothing but its times would go to
  // the disk besides (and an image made sparse gets the blocks it needs flushed with the data).
  // A flush with nothing written since the last one has nothing to bring to the disk.
  bool sync() {
    if (!writable_) return true;
    if (failed_) return false;
    if (!unflushed_) return true;
    if (!change_allowed(FileChange::Sync) || ::fdatasync(fd_) != 0) {
      failed_ = true;
      return false;
    }
    unflushed_ = false;
    report_image_io(0, nullptr, 0);
    return true;
  }

 private:
  bool store(std::size_t offset, std::size_t count) {
    if (!writable_ || failed_ || !change_allowed(FileChange::Write)) return false;
    const uint8_t* data = volume_.bytes().data() + offset;
    unflushed_ = true;  // a write cut short may have changed some of it
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n =
          ::pwrite(fd_, data + done, count - done, static_cast<off_t>(base_ + offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    report_image_io(base_ + offset, data, count);
    return true;
  }

  fs::path file_;
  int fd_;
  fat::Volume volume_;
  uint64_t base_;  // where the volume starts in the file
  bool writable_ = false;
  bool protected_ = false;
  bool looked_for_leftovers_ = false;
  bool failed_ = false;
  bool unflushed_ = false;  // written since the last flush
  std::optional<std::string> damage_;
};

// Images in use by canonical path: a drive that gets an image put in again while a file is
// still open on it, or a second drive over the same image, shares the one in use.
std::map<fs::path, std::weak_ptr<ImageState>>& images_in_use() {
  static std::map<fs::path, std::weak_ptr<ImageState>> images;
  return images;
}

class ImageFile : public OpenFile {
 public:
  ImageFile(std::shared_ptr<ImageState> image, uint32_t entry, OpenMode mode)
      : image_(std::move(image)), entry_(entry), mode_(mode) {}
  ~ImageFile() override {
    if (image_) (void)close();
  }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  long read(void* buffer, std::size_t count) override {
    if (!image_ || mode_ == OpenMode::Write) return -1;
    auto e = image_->volume().entry_at(entry_);
    if (!e) return -1;
    const long n = image_->volume().read(*e, pos_, buffer, count);
    if (n > 0) pos_ += static_cast<uint32_t>(n);
    return n;
  }

  long read_at(void* buffer, std::size_t count, uint64_t offset) const override {
    if (!image_ || mode_ == OpenMode::Write) return -1;
    auto e = image_->volume().entry_at(entry_);
    if (!e) return -1;
    if (offset >= e->size) return 0;
    return image_->volume().read(*e, static_cast<uint32_t>(offset), buffer, count);
  }

  std::unique_ptr<OpenFile> duplicate() const override {
    if (!image_) return nullptr;
    auto copy = std::make_unique<ImageFile>(image_, entry_, mode_);
    copy->pos_ = pos_;
    return copy;
  }

  long write(const void* buffer, std::size_t count) override {
    if (!image_ || mode_ == OpenMode::Read || !image_->writable()) return -1;
    auto e = image_->volume().entry_at(entry_);
    if (!e) return -1;
    const long n = image_->volume().write(*e, pos_, buffer, count);
    if (n > 0) pos_ += static_cast<uint32_t>(n);
    return n;
  }

  bool sync() override { return image_ && image_->volume().sync_file(entry_); }

  std::optional<DosTime> modified() const override {
    if (!image_) return std::nullopt;
    auto e = image_->volume().entry_at(entry_);
    if (!e) return std::nullopt;
    return DosTime{e->date, e->time};
  }

  bool set_modified(DosTime t) override {
    if (!image_ || mode_ == OpenMode::Read || !image_->writable()) return false;
    return image_->volume().set_time(entry_, t.date, t.time);
  }

  bool close() override {
    if (!image_) return false;
    const bool ok = mode_ == OpenMode::Read || image_->volume().release(entry_);
    image_.reset();
    return ok;
  }

 private:
  std::shared_ptr<ImageState> image_;
  uint32_t entry_;
  OpenMode mode_;
  uint32_t pos_ = 0;
};

class ImageDiskette : public Diskette {
 public:
  explicit ImageDiskette(std::shared_ptr<ImageState> image) : image_(std::move(image)) {}

  bool exists(const Names& names) override { return names.empty() || entry(names).has_value(); }

  bool is_directory(const Names& names) override {
    return vol().directory(names, names.size()).has_value();
  }

  std::vector<FindResult> find(const Names& dir, std::string_view pattern,
                               uint8_t attrib) override {
    std::vector<FindResult> found;
    auto d = vol().directory(dir, dir.size());
    if (!d) return found;
    // Hidden, system and directory entries are found only when asked for, as DOS finds them.
    const uint8_t hidden = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;
    for (const fat::Entry& e : vol().list(*d)) {
      if ((e.attrib & hidden & ~attrib) != 0 || !match_name(pattern, e.name)) continue;
      const bool is_dir = (e.attrib & ATTR_DIRECTORY) != 0;
      found.push_back(FindResult{e.name, e.attrib, is_dir ? 0 : e.size});
    }
    return found;
  }

  std::unique_ptr<OpenFile> open(const Names& file, OpenMode mode) override {
    auto e = entry(file);
    if (!e || (e->attrib & ATTR_DIRECTORY)) return nullptr;
    if (mode != OpenMode::Read && ((e->attrib & ATTR_READONLY) || !image_->writable())) {
      return nullptr;
    }
    return std::make_unique<ImageFile>(image_, e->offset, mode);
  }

  std::unique_ptr<OpenFile> create(const Names& file) override {
    if (file.empty() || !image_->writable()) return nullptr;
    auto d = vol().directory(file, file.size() - 1);
    if (!d) return nullptr;
    auto e = vol().create(*d, file.back());
    if (!e) return nullptr;
    return std::make_unique<ImageFile>(image_, e->offset, OpenMode::ReadWrite);
  }

  std::unique_ptr<OpenFile> create_new(const Names& file) override {
    if (file.empty() || !image_->writable()) return nullptr;
    auto d = vol().directory(file, file.size() - 1);
    if (!d) return nullptr;
    auto e = vol().create(*d, file.back(), true);
    if (!e) return nullptr;
    return std::make_unique<ImageFile>(image_, e->offset, OpenMode::ReadWrite);
  }

  std::optional<uint64_t> entry_room(const Names& dir) override {
    auto d = vol().directory(dir, dir.size());
    if (!d) return std::nullopt;
    auto clusters = vol().entry_growth(*d);
    if (!clusters) return std::nullopt;
    return uint64_t{*clusters} * vol().layout().cluster_bytes;
  }

  bool remove(const Names& file) override {
    if (file.empty() || !image_->writable()) return false;
    auto d = vol().directory(file, file.size() - 1);
    return d && vol().remove(*d, file.back());
  }

  bool rename(const Names& from, const Names& to, bool replace) override {
    if (from.empty() || to.empty() || !image_->writable()) return false;
    auto a = vol().directory(from, from.size() - 1);
    auto b = vol().directory(to, to.size() - 1);
    return a && b && vol().rename(*a, from.back(), *b, to.back(), replace);
  }

  bool make_directory(const Names& dir) override {
    if (dir.empty() || !image_->writable()) return false;
    auto parent = vol().directory(dir, dir.size() - 1);
    return parent && vol().make_directory(*parent, dir.back());
  }

  bool sync_directory(const Names& dir) override { return is_directory(dir) && vol().sync_all(); }

  bool release_replaced() override { return vol().release_replaced(); }

  bool same_file(const Names& a, Diskette& other, const Names& b) override {
    auto* image = dynamic_cast<ImageDiskette*>(&other);
    if (!image || image->image_ != image_) return false;
    auto ea = entry(a);
    auto eb = entry(b);
    return ea && eb && ea->offset == eb->offset;
  }

  DiskFree free_space() override {
    image_->recover_for_free_space();
    const fat::Layout& l = vol().layout();
    DiskFree free;
    free.avail_clusters = vol().free_clusters();
    free.sectors_per_cluster = l.sectors_per_cluster;
    free.bytes_per_sector = l.bytes_per_sector;
    free.total_clusters = l.clusters;
    return free;
  }

  std::optional<DiskType> kind() const override { return image_->volume().layout().kind; }
  std::optional<uint8_t> media() const override { return image_->volume().layout().media; }
  std::optional<fs::path> lock_target() const override { return image_->file(); }
  std::optional<std::string> damage() override {
    image_->writable();
    return image_->damage();
  }

 private:
  fat::Volume& vol() { return image_->volume(); }

  std::optional<fat::Entry> entry(const Names& names) {
    if (names.empty()) return std::nullopt;
    auto d = vol().directory(names, names.size() - 1);
    if (!d) return std::nullopt;
    return vol().find(*d, names.back());
  }

  std::shared_ptr<ImageState> image_;
};

class UnreadableDiskette : public Diskette {
 public:
  bool exists(const Names&) override { return false; }
  bool is_directory(const Names&) override { return false; }
  std::vector<FindResult> find(const Names&, std::string_view, uint8_t) override { return {}; }
  std::unique_ptr<OpenFile> open(const Names&, OpenMode) override { return nullptr; }
  std::unique_ptr<OpenFile> create(const Names&) override { return nullptr; }
  std::unique_ptr<OpenFile> create_new(const Names&) override { return nullptr; }
  std::optional<uint64_t> entry_room(const Names&) override { return std::nullopt; }
  bool remove(const Names&) override { return false; }
  bool rename(const Names&, const Names&, bool) override { return false; }
  bool make_directory(const Names&) override { return false; }
  bool sync_directory(const Names&) override { return false; }
  bool same_file(const Names&, Diskette&, const Names&) override { return false; }
  DiskFree free_space() override { return DiskFree{}; }
};

bool read_at(int fd, uint8_t* out, std::size_t count, uint64_t offset, std::size_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The volume's bytes: a diskette's read whole, a hard disk's mapped.
std::optional<fat::ImageBytes> volume_bytes(int fd, const VolumePlace& place, std::string& error) {
  if (place.bytes > VOLUME_SIZE_LIMIT) {
    error = "larger than a FAT12 or FAT16 volume can be";
    return std::nullopt;
  }
  const auto count = static_cast<std::size_t>(place.bytes);
  if (place.bytes <= READ_WHOLE_LIMIT) {
    std::vector<uint8_t> bytes(count);
    std::size_t done = 0;
    if (!read_at(fd, bytes.data(), count, place.offset, done)) {
      error = std::error_code(errno, std::generic_category()).message();
      return std::nullopt;
    }
    bytes.resize(done);
    return fat::ImageBytes(std::move(bytes));
  }
  fat::ImageBytes mapped = fat::ImageBytes::map(fd, place.offset, count);
  if (mapped.size() == 0) {
    error = "the image cannot be mapped into memory";
    return std::nullopt;
  }
  return mapped;
}

std::shared_ptr<ImageState> read_image(const fs::path& file, std::string& error) {
  const int fd = open_retrying(file, O_RDONLY);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category()).message();
    return nullptr;
  }
  struct stat st {};
  uint8_t first[2 * SECTOR_BYTES] = {};
  std::size_t got = 0;
  std::optional<VolumePlace> place;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a disk image";
  } else if (!read_at(fd, first, sizeof first, 0, got)) {
    error = std::error_code(errno, std::generic_category()).message();
  } else {
    place = find_volume(first, got, static_cast<uint64_t>(st.st_size), error);
  }
  std::optional<fat::ImageBytes> bytes;
  if (place) bytes = volume_bytes(fd, *place, error);
  std::optional<fat::Volume> volume;
  if (bytes) volume = fat::Volume::parse(std::move(*bytes), error);
  if (!volume) {
    ::close(fd);
    return nullptr;
  }
  return std::make_shared<ImageState>(file, fd, std::move(*volume), place->offset);
}

}  // namespace

std::shared_ptr<Diskette> image_diskette(const fs::path& file, std::string& error) {
  std::error_code ec;
  fs::path key = fs::weakly_canonical(file, ec);
  if (ec) key = file;
  auto& images = images_in_use();
  std::shared_ptr<ImageState> image = images[key].lock();
  if (!image) {
    image = read_image(file, error);
    if (!image) {
      images.erase(key);
      return nullptr;
    }
    images[key] = image;
  }
  return std::make_shared<ImageDiskette>(std::move(image));
}

std::shared_ptr<Diskette> unreadable_diskette() {
  return std::make_shared<UnreadableDiskette>();
}

}  // namespace plat::dos
