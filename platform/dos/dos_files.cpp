// DOS file services over the mapped drives: each call goes to the diskette that is in the
// drive its path names.
#include "platform/dos/dos_files.h"

#include <algorithm>
#include <ctime>

#include "platform/dos/diskette.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host.h"

namespace plat::dos {

namespace {

// Turns the DOS drive number (0 the current drive, 1 = A) into the index that the drive functions
// take (0 = A): 3 gives 2, drive C. The range is not checked here, so callers must look at whether
// a diskette comes back.
int drive_index(int drive_number) {
  return drive_number == 0 ? current_drive() : drive_number - 1;
}

// A DOS path's location and the diskette that holds it.
struct Target {
  DosLocation where;
  // A shared hold on the diskette, so that it outlives the call even when the drive gets another
  // one meanwhile.
  std::shared_ptr<Diskette> disk;
};

// The first step of every call that takes a path. nullopt stands for a path that cannot be located
// and for a drive without a diskette alike; names may still be empty, which callers that need an
// entry name must test. pattern_last is for a last name with wildcards.
std::optional<Target> target_of(std::string_view path, bool pattern_last = false) {
  auto where = locate(path, pattern_last);
  if (!where) return std::nullopt;
  auto disk = inserted_diskette(where->drive);
  if (!disk) return std::nullopt;
  return Target{std::move(*where), std::move(disk)};
}

}  // namespace

// Defined here because the header only declares OpenFile, and unique_ptr needs the whole type to
// destroy one.
File::File() = default;
File::File(std::unique_ptr<OpenFile> file) : file_(std::move(file)) {}
File::File(File&& other) noexcept = default;

File& File::operator=(File&& other) noexcept {
  // Without this test a handle moved onto itself would be closed and lost.
  if (this != &other) {
    // A handle dropped unclosed: whoever needs to know that the data reached the disk closes
    // it first and looks at the result.
    (void)close();
    file_ = std::move(other.file_);
  }
  return *this;
}

File::~File() {
  (void)close();
}

long File::read(void* buffer, std::size_t count) {
  return file_ ? file_->read(buffer, count) : -1;
}

std::optional<File> File::duplicate() const {
  if (!file_) return std::nullopt;
  auto copy = file_->duplicate();
  if (!copy) return std::nullopt;
  return File(std::move(copy));
}

long File::read_at(void* buffer, std::size_t count, uint64_t offset) const {
  return file_ ? file_->read_at(buffer, count, offset) : -1;
}

int File::native_handle() const {
  return file_ ? file_->native_handle() : -1;
}

std::optional<FileStamp> File::stamp() const {
  return file_ ? file_->stamp() : std::nullopt;
}

std::optional<DosTime> File::modified() const {
  return file_ ? file_->modified() : std::nullopt;
}

bool File::set_modified(DosTime t) {
  return file_ && file_->set_modified(t);
}

DosTime dos_time_of(int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  // Month and day count from 1 in a DOS date, so the earliest one is 1 January 1980, the value 33,
  // and not 0.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return DosTime{(1 << 5) | 1, 0};
  // The year has seven bits: 127 is 2107, and a later year would spill out of the 16-bit date.
  const int year = std::min(tm.tm_year - 80, 127);
  // 15 March 2024 at 13:45:30 gives the date 44 << 9 | 3 << 5 | 15 = 22639 and the time 13 << 11 |
  // 45 << 5 | 15 = 28079. An odd second is rounded down.
  return DosTime{static_cast<uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday),
                 static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2))};
}

int64_t unix_seconds_of(DosTime t) {
  std::tm tm{};
  tm.tm_year = (t.date >> 9) + 80;
  tm.tm_mon = ((t.date >> 5) & 0x0F) - 1;
  tm.tm_mday = t.date & 0x1F;
  tm.tm_hour = t.time >> 11;
  tm.tm_min = (t.time >> 5) & 0x3F;
  tm.tm_sec = (t.time & 0x1F) * 2;
  // mktime would do, but it checks the zone file again on every call (glibc, TZ unset): one
  // status call a file installed. localtime_r reads the zone once, so the local clock reading is
  // taken as UTC and moved by the offset in force then, taken again from the result, which
  // settles it but in the hour a clock change skips.
  const std::time_t as_utc = ::timegm(&tm);
  // No real result is mistaken for the error value, since DOS years start at 1980, long after the
  // second before 1970.
  if (as_utc == static_cast<std::time_t>(-1)) return -1;
  std::time_t guess = as_utc;
  for (int round = 0; round < 2; ++round) {
    std::tm local{};
    if (!localtime_r(&guess, &local)) return -1;
    // Each round subtracts from as_utc, not from the last guess, or the offset would count twice.
    // In a zone going from +1 to +2 hours at 01:00 UTC, the reading 01:30 of that day first takes
    // +2 and gives 23:30 UTC; the offset there is +1, so the second round gives 00:30 UTC, which
    // is right.
    guess = as_utc - static_cast<std::time_t>(local.tm_gmtoff);
  }
  return static_cast<int64_t>(guess);
}

long File::write(const void* buffer, std::size_t count) {
  return file_ ? file_->write(buffer, count) : -1;
}

bool File::sync() {
  return file_ && file_->sync();
}

void File::start_write_back() {
  if (file_) file_->start_write_back();
}

bool File::close() {
  if (!file_) return false;
  const bool ok = file_->close();
  // The handle is given up even when closing failed, so the result can be had only once: a second
  // close returns false.
  file_.reset();
  return ok;
}

std::vector<FindResult> find_all(std::string_view pattern, uint8_t attrib) {
  auto t = target_of(pattern, true);
  if (!t || t->where.names.empty()) return {};
  // A copy, as pop_back destroys the element. What stays in names is the directory to search: KIT
  // for "C:\KIT\*.EXE".
  const std::string name = t->where.names.back();
  t->where.names.pop_back();
  return t->disk->find(t->where.names, name, attrib);
}

// Builds the whole list to take its first entry; a caller that wants further matches does better
// with one find_all.
std::optional<FindResult> find_first(std::string_view pattern, uint8_t attrib) {
  auto all = find_all(pattern, attrib);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<File> open_file(std::string_view path, OpenMode mode) {
  auto t = target_of(path);
  if (!t) return std::nullopt;
  auto file = t->disk->open(t->where.names, mode);
  if (!file) return std::nullopt;
  return File(std::move(file));
}

std::optional<File> open_plain_file(std::string_view path) {
  auto t = target_of(path);
  if (!t) return std::nullopt;
  auto file = t->disk->open_plain(t->where.names);
  if (!file) return std::nullopt;
  return File(std::move(file));
}

// A path without an entry name, such as a drive's root, is refused here before the diskette is
// asked.
std::optional<File> create_file(std::string_view path) {
  auto t = target_of(path);
  if (!t || t->where.names.empty()) return std::nullopt;
  auto file = t->disk->create(t->where.names);
  if (!file) return std::nullopt;
  return File(std::move(file));
}

std::optional<File> create_new_file(std::string_view path) {
  auto t = target_of(path);
  if (!t || t->where.names.empty()) return std::nullopt;
  auto file = t->disk->create_new(t->where.names);
  if (!file) return std::nullopt;
  return File(std::move(file));
}

std::optional<File> create_unnamed_file(std::string_view path) {
  auto t = target_of(path);
  if (!t || t->where.names.empty()) return std::nullopt;
  auto file = t->disk->create_unnamed(t->where.names);
  if (!file) return std::nullopt;
  return File(std::move(file));
}

// The diskette is looked up from path at this moment, not remembered from create_unnamed_file. The
// handle keeps the file and stays open afterwards.
bool File::give_name(std::string_view path) {
  auto t = target_of(path);
  return file_ && t && !t->where.names.empty() && t->disk->name_unnamed(*file_, t->where.names);
}

bool delete_file(std::string_view path) {
  auto t = target_of(path);
  return t && !t->where.names.empty() && t->disk->remove(t->where.names);
}

namespace {

bool move_file(std::string_view from, std::string_view to, bool replace) {
  auto a = target_of(from);
  // Only the location is needed: both names must be on one drive, so the diskette of the source
  // serves for both. Drives are compared by letter, even if two letters map the same folder.
  auto b = locate(to);
  if (!a || !b || a->where.drive != b->drive || a->where.names.empty() || b->names.empty()) {
    return false;
  }
  return a->disk->rename(a->where.names, b->names, replace);
}

}  // namespace

bool rename_file(std::string_view from, std::string_view to) {
  return move_file(from, to, false);
}

bool replace_file(std::string_view from, std::string_view to) {
  return move_file(from, to, true);
}

bool make_directory(std::string_view path) {
  auto t = target_of(path);
  return t && !t->where.names.empty() && t->disk->make_directory(t->where.names);
}

// Empty names are let through here, unlike in make_directory, so that a root directory can be
// flushed too.
bool sync_directory(std::string_view path) {
  auto t = target_of(path);
  return t && t->disk->sync_directory(t->where.names);
}

// Only the drive of path matters, but the path as a whole must still be one that can be located.
bool release_replaced(std::string_view path) {
  auto t = target_of(path);
  return t && t->disk->release_replaced();
}

std::optional<uint32_t> entry_room(std::string_view dir_path) {
  auto t = target_of(dir_path);
  if (!t) return std::nullopt;
  auto room = t->disk->entry_room(t->where.names);
  if (!room) return std::nullopt;
  // Room beyond 32 bits is reported as UINT32_MAX instead of wrapping round to a small number.
  return static_cast<uint32_t>(std::min<uint64_t>(*room, UINT32_MAX));
}

bool path_exists(std::string_view path) {
  auto t = target_of(path);
  return t && t->disk->exists(t->where.names);
}

bool same_file(std::string_view a, std::string_view b) {
  auto ta = target_of(a);
  auto tb = target_of(b);
  // The second diskette is passed along because the two paths may be on different drives.
  return ta && tb && ta->disk->same_file(ta->where.names, *tb->disk, tb->where.names);
}

std::optional<uint8_t> media_descriptor(int drive_number) {
  const int d = drive_index(drive_number);
  auto disk = inserted_diskette(d);
  if (!disk) return std::nullopt;
  // An image's own media byte, unless the drive's kind was set to another.
  const DiskType kind = drive_type(d);
  // With a 720 image in a drive set to 1440 the kinds differ, so the byte comes from the geometry
  // of the 1440 kind.
  if (disk->media() && disk->kind() == kind) return disk->media();
  return geometry_of(kind).media;
}

DiskFree disk_free(int drive_number) {
  const int d = drive_index(drive_number);
  auto disk = inserted_diskette(d);
  // The default DiskFree carries 0xFFFF sectors per cluster, the mark of an invalid drive. This
  // comes before the fixed amount, so a drive without a diskette reports no free space setting.
  if (!disk) return DiskFree{};
  if (auto fixed = drive_fixed_free(d)) {
    // One byte a sector and a sector a cluster: the product is the fixed amount exactly.
    DiskFree free;
    free.avail_clusters = *fixed;
    free.total_clusters = *fixed;
    free.sectors_per_cluster = 1;
    free.bytes_per_sector = 1;
    return free;
  }
  return disk->free_space();
}

}  // namespace plat::dos
