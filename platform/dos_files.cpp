// DOS file services over the host folders of the mapped drives.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/dos_drives.h"
#include "platform/dos_host.h"
#include "platform/dos_path.h"

namespace plat::dos {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t DIR_ENTRY_BYTES = 32;
constexpr uint32_t FAT_SECTOR_BYTES = 512;
constexpr uint32_t BYTES_LIMIT = 0x7FFFFFFF;

struct Geometry {
  DiskType type;
  uint8_t media;
  uint32_t sectors_per_cluster;
  uint32_t clusters;  // data clusters of a formatted disk; 0 for a hard disk (from the host)
};

constexpr Geometry GEOMETRIES[] = {
    {DiskType::D360, 0xFD, 2, 354},   {DiskType::D720, 0xF9, 2, 713},
    {DiskType::D1200, 0xF9, 1, 2371}, {DiskType::D1440, 0xF0, 1, 2847},
    {DiskType::Hard, 0xF8, 64, 0},
};

const Geometry& geometry_of(DiskType type) {
  for (const Geometry& g : GEOMETRIES) {
    if (g.type == type) return g;
  }
  return GEOMETRIES[std::size(GEOMETRIES) - 1];
}

uint64_t clusters_for(uint64_t bytes, uint64_t cluster_bytes) {
  return (bytes + cluster_bytes - 1) / cluster_bytes;
}

// Clusters that the contents of a folder take on a FAT disk: every file rounded up to whole
// clusters and every subdirectory's own entries (with "." and "..") in clusters of their own.
// Links to folders are not followed, so a loop of links cannot run away.
uint64_t clusters_used(const fs::path& folder, uint64_t cluster_bytes) {
  uint64_t used = 0;
  list_host_folder(folder, [&](const std::string& name) {
    const fs::path p = folder / name;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      uint64_t entries = 2;
      list_host_folder(p, [&](const std::string&) { ++entries; });
      used += std::max<uint64_t>(1, clusters_for(entries * DIR_ENTRY_BYTES, cluster_bytes));
      used += clusters_used(p, cluster_bytes);
    } else if (S_ISREG(st.st_mode) || (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))) {
      used += clusters_for(static_cast<uint64_t>(st.st_size), cluster_bytes);
    }
  });
  return used;
}

int drive_index(int drive_number) {
  return drive_number == 0 ? current_drive() : drive_number - 1;
}

struct Visible {
  std::string host;
  FindResult found;
};

// The entries of a host folder that DOS sees, one per DOS name, in the order of their names.
std::vector<Visible> visible_entries(const fs::path& folder, std::string_view pattern,
                                     uint8_t attrib) {
  std::vector<Visible> all;
  list_host_folder(folder, [&](const std::string& host) {
    std::string form = dos_form(host);
    if (form.empty() || !match_name(pattern, form)) return;
    struct stat st;
    if (::stat((folder / host).c_str(), &st) != 0) return;
    FindResult r;
    r.name = std::move(form);
    if (S_ISDIR(st.st_mode)) {
      if (!(attrib & ATTR_DIRECTORY)) return;
      r.attrib = ATTR_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
      r.attrib = ATTR_ARCHIVE;
      if (!(st.st_mode & S_IWUSR)) r.attrib |= ATTR_READONLY;
      r.size =
          static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
    } else {
      return;
    }
    all.push_back({host, std::move(r)});
  });
  std::sort(all.begin(), all.end(), [](const Visible& a, const Visible& b) {
    return a.found.name != b.found.name ? a.found.name < b.found.name : a.host < b.host;
  });
  all.erase(
      std::unique(all.begin(), all.end(),
                  [](const Visible& a, const Visible& b) { return a.found.name == b.found.name; }),
      all.end());
  return all;
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// DOS runs a file as a program by its extension; on the host the same file needs its execute
// bits, so that an installed VELDRO.EXE or LIST.COM can be started like the kit's own.
bool is_program_name(const fs::path& p) {
  const std::string ext = upper(p.extension().string());
  return ext == ".EXE" || ext == ".COM";
}

mode_t creation_mode(const fs::path& p) {
  return is_program_name(p) ? 0777 : 0666;
}

// A file renamed to a program name becomes runnable wherever it can be read (the umask chose
// who can read it when it was created).
void mark_runnable_if_program(const fs::path& p) {
  if (!is_program_name(p)) return;
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  ::chmod(p.c_str(), st.st_mode | (readable >> 2));
}

std::optional<File> open_host(const fs::path& p, int flags) {
  int fd;
  do fd = ::open(p.c_str(), flags | O_CLOEXEC, creation_mode(p));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  return File(fd);
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  close();
}

long File::read(void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  ssize_t n;
  do n = ::read(fd_, buffer, count);
  while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

std::optional<File> File::duplicate() const {
  if (fd_ < 0) return std::nullopt;
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  return File(fd);
}

long File::read_at(void* buffer, std::size_t count, uint64_t offset) const {
  if (fd_ < 0) return -1;
  ssize_t n;
  do n = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

long File::write(const void* buffer, std::size_t count) {
  if (fd_ < 0) return -1;
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A full disk ends the write short, as DOS reports it; other errors are errors.
      if (errno == ENOSPC || errno == EDQUOT) break;
      return done > 0 ? static_cast<long>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool File::sync() {
  return fd_ >= 0 && ::fsync(fd_) == 0;
}

bool File::close() {
  if (fd_ < 0) return false;
  const int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

std::vector<FindResult> find_all(std::string_view pattern, uint8_t attrib) {
  auto where = locate(pattern, true);
  if (!where || where->names.empty()) return {};
  auto folder = host_path(*where, where->names.size() - 1);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return {};
  std::vector<FindResult> found;
  for (Visible& v : visible_entries(*folder, where->names.back(), attrib)) {
    found.push_back(std::move(v.found));
  }
  return found;
}

std::optional<FindResult> find_first(std::string_view pattern, uint8_t attrib) {
  auto all = find_all(pattern, attrib);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<File> open_file(std::string_view path, OpenMode mode) {
  auto host = resolve_existing(path);
  if (!host || !is_regular(*host)) return std::nullopt;
  const int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  return open_host(*host, flags);
}

std::optional<File> create_file(std::string_view path) {
  auto host = resolve_for_create(path);
  if (!host) return std::nullopt;
  std::error_code ec;
  if (fs::exists(*host, ec) && !is_regular(*host)) return std::nullopt;
  return open_host(*host, O_RDWR | O_CREAT | O_TRUNC);
}

bool delete_file(std::string_view path) {
  auto host = resolve_existing(path);
  if (!host || !is_regular(*host)) return false;
  std::error_code ec;
  return fs::remove(*host, ec);
}

namespace {

bool move_file(std::string_view from, std::string_view to, bool replace) {
  auto a = locate(from);
  auto b = locate(to);
  if (!a || !b || a->drive != b->drive) return false;
  auto source = host_path(*a);
  auto target = resolve_for_create(to);
  if (!source || !target) return false;
  std::error_code ec;
  if (fs::exists(*target, ec) && !fs::equivalent(*source, *target, ec)) {
    if (!replace || !fs::is_regular_file(*target, ec)) return false;
    // The existing host name (in whatever case) is the one replaced.
    fs::rename(*source, *target, ec);
    if (!ec) mark_runnable_if_program(*target);
    return !ec;
  }
  const fs::path moved = target->parent_path() / b->names.back();
  fs::rename(*source, moved, ec);
  if (!ec) mark_runnable_if_program(moved);
  return !ec;
}

}  // namespace

bool rename_file(std::string_view from, std::string_view to) {
  return move_file(from, to, false);
}

bool replace_file(std::string_view from, std::string_view to) {
  return move_file(from, to, true);
}

bool make_directory(std::string_view path) {
  auto host = resolve_for_create(path);
  std::error_code ec;
  if (!host || fs::exists(*host, ec)) return false;
  return fs::create_directory(*host, ec);
}

bool sync_directory(std::string_view path) {
  auto host = resolve_existing(path);
  std::error_code ec;
  if (!host || !fs::is_directory(*host, ec)) return false;
  auto dir = open_host(*host, O_RDONLY | O_DIRECTORY);
  return dir && dir->sync();
}

std::optional<uint8_t> media_descriptor(int drive_number) {
  const int d = drive_index(drive_number);
  if (!drive_valid(d)) return std::nullopt;
  return geometry_of(drive_type(d)).media;
}

DiskFree disk_free(int drive_number) {
  const int d = drive_index(drive_number);
  DiskFree free;
  auto root = drive_root(d);
  if (!root) return free;

  if (auto fixed = drive_fixed_free(d)) {
    // One byte a sector and a sector a cluster: the product is the fixed amount exactly.
    free.avail_clusters = *fixed;
    free.total_clusters = *fixed;
    free.sectors_per_cluster = 1;
    free.bytes_per_sector = 1;
    return free;
  }

  const Geometry& g = geometry_of(drive_type(d));
  free.sectors_per_cluster = g.sectors_per_cluster;
  free.bytes_per_sector = FAT_SECTOR_BYTES;
  const uint64_t cluster_bytes = uint64_t{g.sectors_per_cluster} * FAT_SECTOR_BYTES;
  if (g.clusters != 0) {
    const uint64_t used = clusters_used(*root, cluster_bytes);
    free.total_clusters = g.clusters;
    free.avail_clusters = used >= g.clusters ? 0 : static_cast<uint32_t>(g.clusters - used);
    return free;
  }
  // A modern disk's free space must not wrap around 32 bits into a false shortage.
  std::error_code ec;
  const fs::space_info space = fs::space(*root, ec);
  if (ec) return free;
  free.avail_clusters =
      static_cast<uint32_t>(std::min<uintmax_t>(space.available, BYTES_LIMIT) / cluster_bytes);
  free.total_clusters = static_cast<uint32_t>(std::max<uintmax_t>(
      std::min<uintmax_t>(space.capacity, BYTES_LIMIT) / cluster_bytes, free.avail_clusters));
  return free;
}

}  // namespace plat::dos
