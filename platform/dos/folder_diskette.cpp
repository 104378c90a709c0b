// A host folder as a drive's diskette: DOS names looked up without case, host names that DOS
// could not have left unseen, and for a diskette kind the room of a FAT12 diskette of that
// kind enforced on every write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/dos/diskette.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_host.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_faults.h"
#include "platform/dos/folder_index.h"
#include "platform/unique_fd.h"

namespace plat::dos {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t BYTES_LIMIT = 0x7FFFFFFF;

uint64_t clusters_for(uint64_t bytes, uint64_t cluster_bytes) {
  return (bytes + cluster_bytes - 1) / cluster_bytes;
}

uint64_t entries_of(const fs::path& folder) {
  uint64_t entries = 0;
  list_host_folder(folder, [&](const std::string&) { ++entries; });
  return entries;
}

// The clusters a subdirectory's own entries take, with "." and "..".
uint64_t directory_clusters(uint64_t entries, uint64_t cluster_bytes) {
  return std::max<uint64_t>(1, clusters_for((entries + 2) * DIR_ENTRY_BYTES, cluster_bytes));
}

struct FolderUse {
  uint64_t clusters = 0;  // of its contents
  uint64_t entries = 0;   // its own
};

// What the contents of a folder take on a FAT disk: every file rounded up to whole clusters and
// every subdirectory's own entries in clusters of their own. Links to folders are not followed,
// so a loop of links cannot run away.
FolderUse folder_use(const fs::path& folder, uint64_t cluster_bytes) {
  FolderUse use;
  list_host_folder(folder, [&](const std::string& name) {
    ++use.entries;
    const fs::path p = folder / name;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      const FolderUse sub = folder_use(p, cluster_bytes);
      use.clusters += directory_clusters(sub.entries, cluster_bytes) + sub.clusters;
    } else if (S_ISREG(st.st_mode) || (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))) {
      use.clusters += clusters_for(static_cast<uint64_t>(st.st_size), cluster_bytes);
    }
  });
  return use;
}

// The room of a diskette kind over a folder.
struct KindLimit {
  uint64_t cluster_bytes;
  uint64_t clusters;
  uint64_t root_entries;

  uint64_t free_clusters(const fs::path& root) const {
    const uint64_t used = folder_use(root, cluster_bytes).clusters;
    return used >= clusters ? 0 : clusters - used;
  }
};

struct Visible {
  std::string host;
  FindResult found;
};

// What DOS sees of one host entry of a DOS name: nothing for what it could not list.
std::optional<FindResult> visible_entry(const fs::path& folder, const std::string& host,
                                        std::string form, uint8_t attrib) {
  struct stat st;
  if (::stat((folder / host).c_str(), &st) != 0) return std::nullopt;
  FindResult r;
  r.name = std::move(form);
  if (S_ISDIR(st.st_mode)) {
    if (!(attrib & ATTR_DIRECTORY)) return std::nullopt;
    r.attrib = ATTR_DIRECTORY;
  } else if (S_ISREG(st.st_mode)) {
    r.attrib = ATTR_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) r.attrib |= ATTR_READONLY;
    r.size =
        static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
  } else {
    return std::nullopt;
  }
  return r;
}

bool has_wildcards(std::string_view pattern) {
  return pattern.find_first_of("?*") != std::string_view::npos;
}

// The entry of a DOS name without wildcards, from the folder's index: its host spellings in
// order, the first that DOS sees.
std::vector<Visible> visible_named(const fs::path& folder, const std::string& name, uint8_t attrib,
                                   FolderIndex& index) {
  for (const std::string& host : index.spellings(folder, name)) {
    if (auto r = visible_entry(folder, host, name, attrib)) return {{host, std::move(*r)}};
  }
  return {};
}

// The entries of a host folder that DOS sees, one per DOS name, in the order of their names.
std::vector<Visible> visible_entries(const fs::path& folder, std::string_view pattern,
                                     uint8_t attrib, FolderIndex& index) {
  if (!has_wildcards(pattern)) {
    const std::string name = upper(pattern);
    if (valid_name(name)) return visible_named(folder, name, attrib, index);
  }
  // The names in the folder's index are DOS names already, in order: no entry is read again.
  std::vector<Visible> all;
  for (const auto& [form, hosts] : index.names(folder)) {
    if (!match_name(pattern, form)) continue;
    for (const std::string& host : hosts) {
      if (auto r = visible_entry(folder, host, form, attrib)) {
        all.push_back({host, std::move(*r)});
        break;
      }
    }
  }
  return all;
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// What a host name itself is, a link not followed.
enum class HostKind { None, Regular, Link, Other };

HostKind host_kind(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return HostKind::None;
  if (S_ISLNK(st.st_mode)) return HostKind::Link;
  return S_ISREG(st.st_mode) ? HostKind::Regular : HostKind::Other;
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

// A file about to take a program name becomes runnable wherever it can be read (the umask
// chose who can read it when it was created). The mode is set through a descriptor of the file
// itself before the rename, never by a name afterwards: a link put under either name meanwhile
// would hand its execute bits to whatever it leads to.
void mark_runnable(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    ::fchmod(fd, (st.st_mode & 07777) | (readable >> 2));
  }
}

void mark_runnable_if_program(const fs::path& source, const fs::path& new_name) {
  if (!is_program_name(new_name)) return;
  UniqueFd fd;
  do fd.reset(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  while (!fd && errno == EINTR);
  if (fd) mark_runnable(fd.get());
}

uint64_t inode_of(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

uint64_t inode_at(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

// Tells a listening test what was done (see HostIoEvent); nothing when none listens.
void tell(HostIo op, uint64_t inode, const fs::path& path = {}, const fs::path& to = {}) {
  if (host_io_heard()) report_host_io({op, inode, path.string(), to.string()});
}

// The file of descriptor fd, made without a name, under the name target, which nothing bears.
// Through the descriptor's entry in /proc no privilege is needed; without /proc, the
// descriptor itself serves where the process may name any file it holds.
bool link_unnamed(int fd, const fs::path& target) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0;
}

// What a host says when its file system makes no file without a name.
bool unnamed_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

class HostFile : public OpenFile {
 public:
  // limit and root: the diskette's room, when writes are held to it.
  HostFile(int fd, std::optional<KindLimit> limit, fs::path root)
      : fd_(fd), limit_(limit), root_(std::move(root)) {}
  ~HostFile() override { close(); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  long read(void* buffer, std::size_t count) override {
    if (!fd_) return -1;
    ssize_t n;
    do n = ::read(fd_.get(), buffer, count);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
  }

  long read_at(void* buffer, std::size_t count, uint64_t offset) const override {
    if (!fd_) return -1;
    ssize_t n;
    do n = ::pread(fd_.get(), buffer, count, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
  }

  std::unique_ptr<OpenFile> duplicate() const override {
    if (!fd_) return nullptr;
    const int fd = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::make_unique<HostFile>(fd, limit_, root_);
  }

  int native_handle() const override { return fd_.get(); }

  std::optional<FileStamp> stamp() const override {
    struct stat st {};
    if (!fd_ || ::fstat(fd_.get(), &st) != 0) return std::nullopt;
    constexpr int64_t NS = 1'000'000'000;
    return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec * NS + st.st_mtim.tv_nsec,
                     st.st_ctim.tv_sec * NS + st.st_ctim.tv_nsec};
  }

  std::optional<DosTime> modified() const override {
    struct stat st {};
    if (!fd_ || ::fstat(fd_.get(), &st) != 0) return std::nullopt;
    return dos_time_of(st.st_mtim.tv_sec);
  }

  bool set_modified(DosTime t) override {
    const int64_t seconds = unix_seconds_of(t);
    if (!fd_ || seconds < 0) return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return ::futimens(fd_.get(), times) == 0;
  }

  long write(const void* buffer, std::size_t count) override {
    if (!fd_ || !change_allowed(FileChange::Write)) return -1;
    if (limit_) count = fitting(count);
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_.get(), p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // A full disk ends the write short, as DOS reports it; other errors are errors.
        if (errno == ENOSPC || errno == EDQUOT) break;
        return done > 0 ? static_cast<long>(done) : -1;
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done > 0) tell(HostIo::Written, host_io_heard() ? inode_of(fd_.get()) : 0);
    return static_cast<long>(done);
  }

  bool sync() override {
    if (!fd_ || !change_allowed(FileChange::Sync) || ::fsync(fd_.get()) != 0) return false;
    tell(HostIo::Synced, host_io_heard() ? inode_of(fd_.get()) : 0);
    return true;
  }

  void start_write_back() override {
    if (fd_.get()) ::sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  bool close() override { return fd_ && fd_.close(); }

 private:
  // How much of a write of count bytes at the file's position the diskette has room for: the
  // clusters the file already has, and the free ones.
  std::size_t fitting(std::size_t count) {
    struct stat st {};
    const off_t pos = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (pos < 0 || ::fstat(fd_.get(), &st) != 0) return count;
    const uint64_t cb = limit_->cluster_bytes;
    const uint64_t have = clusters_for(static_cast<uint64_t>(st.st_size), cb);
    const uint64_t end = static_cast<uint64_t>(pos) + count;
    if (clusters_for(end, cb) <= have) return count;
    const uint64_t room = (have + limit_->free_clusters(root_)) * cb;
    const uint64_t start = static_cast<uint64_t>(pos);
    return static_cast<std::size_t>(room > start ? std::min<uint64_t>(count, room - start) : 0);
  }

  UniqueFd fd_;
  std::optional<KindLimit> limit_;
  fs::path root_;
};

class FolderDiskette : public Diskette {
 public:
  FolderDiskette(fs::path root, DiskType kind) : root_(std::move(root)) {
    const DiskGeometry& g = geometry_of(kind);
    cluster_bytes_ = uint64_t{g.sectors_per_cluster} * SECTOR_BYTES;
    // A hard disk has no clusters of its own: only the host's room counts there.
    if (g.clusters != 0) limit_ = KindLimit{cluster_bytes_, g.clusters, g.root_entries};
    sectors_per_cluster_ = g.sectors_per_cluster;
  }

  bool exists(const Names& names) override { return host(names).has_value(); }

  bool is_directory(const Names& names) override {
    auto p = host(names);
    std::error_code ec;
    return p && fs::is_directory(*p, ec);
  }

  std::vector<FindResult> find(const Names& dir, std::string_view pattern,
                               uint8_t attrib) override {
    std::vector<FindResult> found;
    auto folder = host(dir);
    std::error_code ec;
    if (!folder || !fs::is_directory(*folder, ec)) return found;
    for (Visible& v : visible_entries(*folder, pattern, attrib, index_)) {
      found.push_back(std::move(v.found));
    }
    return found;
  }

  std::unique_ptr<OpenFile> open(const Names& file, OpenMode mode) override {
    auto p = host(file);
    if (!p || !is_regular(*p)) return nullptr;
    // What is written goes to the file under the name itself, never through a link.
    const int flags = mode == OpenMode::Read    ? O_RDONLY
                      : mode == OpenMode::Write ? O_WRONLY | O_NOFOLLOW
                                                : O_RDWR | O_NOFOLLOW;
    return open_host(*p, flags);
  }

  // The name itself must be a plain file: a link is not followed, and a pipe put there cannot
  // hold the open up (non-blocking), and is refused by what the descriptor itself is.
  std::unique_ptr<OpenFile> open_plain(const Names& file) override {
    auto p = host(file);
    if (!p) return nullptr;
    std::unique_ptr<OpenFile> opened = open_host(*p, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (!opened || ::fstat(opened->native_handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return nullptr;
    }
    return opened;
  }

  std::unique_ptr<OpenFile> create(const Names& file) override {
    auto p = for_create(file);
    if (!p) return nullptr;
    const HostKind kind = host_kind(*p);
    if (kind != HostKind::None && kind != HostKind::Regular) return nullptr;
    if (kind == HostKind::None && limit_ && !room_for_entry(p->parent_path(), file.size() == 1)) {
      return nullptr;
    }
    if (!change_allowed(FileChange::Create)) return nullptr;
    auto made = open_host(*p, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
    if (made && kind == HostKind::None) note_added(*p);
    if (made && kind == HostKind::None) tell_made(*made, *p);
    if (made && kind != HostKind::None) tell(HostIo::Written, host_io_heard() ? inode_at(*p) : 0);
    return made;
  }

  std::unique_ptr<OpenFile> create_new(const Names& file) override {
    auto p = for_create(file);
    if (!p || host_kind(*p) != HostKind::None) return nullptr;
    if (limit_ && !room_for_entry(p->parent_path(), file.size() == 1)) return nullptr;
    if (!change_allowed(FileChange::Create)) return nullptr;
    // Exclusive: whatever another user puts under the name meanwhile, a link too, is left alone.
    auto made = open_host(*p, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (made) note_added(*p);
    if (made) tell_made(*made, *p);
    return made;
  }

  // Only where the host alone holds the room: on a diskette kind the room of what is written
  // is counted from the folder's named files.
  std::unique_ptr<OpenFile> create_unnamed(const Names& file) override {
    if (limit_ || unnamed_refused_ || !unnamed_file_allowed()) return nullptr;
    auto p = for_create(file);
    if (!p || host_kind(*p) != HostKind::None) return nullptr;
    if (!change_allowed(FileChange::Create)) return nullptr;
    // Made as a staging file is; a program's execute bits come with its name.
    auto made = open_host(p->parent_path(), O_TMPFILE | O_RDWR, 0666);
    if (!made) {
      // Asked once: a file system without such files says so at each try.
      unnamed_refused_ = unnamed_unsupported(errno);
      return nullptr;
    }
    tell_made(*made, {});
    unnamed_folder_ = UnnamedFolder{Names(file.begin(), file.end() - 1), p->parent_path()};
    return made;
  }

  bool name_unnamed(OpenFile& file, const Names& to) override {
    auto target = for_naming(to);
    const int fd = file.native_handle();
    // A name taken meanwhile, in any case, is the one found; the link then fails as taken.
    if (!target || fd < 0) return false;
    if (!change_allowed(FileChange::Rename)) return false;
    if (is_program_name(*target)) mark_runnable(fd);
    if (!link_unnamed(fd, *target)) return false;
    note_added(*target);
    tell(HostIo::Named, host_io_heard() ? inode_of(fd) : 0, *target);
    return true;
  }

  std::optional<uint64_t> entry_room(const Names& dir) override {
    auto p = host(dir);
    std::error_code ec;
    if (!p || !fs::is_directory(*p, ec)) return std::nullopt;
    if (!limit_) return 0;  // the host's own directories
    auto growth = growth_for_entry(*p, dir.empty());
    if (!growth) return std::nullopt;
    return *growth * limit_->cluster_bytes;
  }

  // A file, or a link that bears a file's name (the link goes, not what it leads to).
  bool remove(const Names& file) override {
    auto p = host(file);
    if (!p) return false;
    const HostKind kind = host_kind(*p);
    if (kind != HostKind::Regular && kind != HostKind::Link) return false;
    if (!change_allowed(FileChange::Remove)) return false;
    if (::unlink(p->c_str()) != 0) return false;
    note_removed(*p);
    tell(HostIo::Removed, 0, *p);
    return true;
  }

  // Only a file moves, and only a file is replaced: a link or anything else under either name
  // is refused, so that nothing is written, or renamed, through it.
  bool rename(const Names& from, const Names& to, bool replace) override {
    unnamed_folder_.reset();  // a folder may move
    auto source = host(from);
    auto target = for_create(to);
    if (!source || !target) return false;
    const HostKind source_kind = host_kind(*source);
    if (source_kind == HostKind::Link || source_kind == HostKind::None) return false;
    const HostKind target_kind = host_kind(*target);
    std::error_code ec;
    if (target_kind != HostKind::None && !fs::equivalent(*source, *target, ec)) {
      if (!replace || target_kind != HostKind::Regular || source_kind != HostKind::Regular) {
        return false;
      }
      if (!change_allowed(FileChange::Rename)) return false;
      // The existing host name (in whatever case) is the one replaced.
      mark_runnable_if_program(*source, *target);
      const uint64_t inode = host_io_heard() ? inode_at(*source) : 0;
      fs::rename(*source, *target, ec);
      if (ec) return false;
      note_removed(*source);
      tell(HostIo::Renamed, inode, *source, *target);
      return true;
    }
    const fs::path moved = target->parent_path() / to.back();
    if (limit_ && source->parent_path() != moved.parent_path() &&
        !room_for_entry(moved.parent_path(), to.size() == 1)) {
      return false;
    }
    if (!change_allowed(FileChange::Rename)) return false;
    mark_runnable_if_program(*source, moved);
    const uint64_t inode = host_io_heard() ? inode_at(*source) : 0;
    fs::rename(*source, moved, ec);
    if (ec) return false;
    index_.renamed(*source, moved);
    tell(HostIo::Renamed, inode, *source, moved);
    return true;
  }

  bool make_directory(const Names& dir) override {
    auto p = for_create(dir);
    std::error_code ec;
    if (!p || fs::exists(*p, ec)) return false;
    // The new directory takes a cluster of its own, so any growth of its parent is covered by
    // the same check.
    if (limit_ && (!growth_for_entry(p->parent_path(), dir.size() == 1) ||
                   limit_->free_clusters(root_) == 0)) {
      return false;
    }
    if (!change_allowed(FileChange::Create)) return false;
    if (!fs::create_directory(*p, ec)) return false;
    note_added(*p);
    return true;
  }

  bool sync_directory(const Names& dir) override {
    auto p = host(dir);
    std::error_code ec;
    if (!p || !fs::is_directory(*p, ec) || !change_allowed(FileChange::Sync)) return false;
    int fd;
    do fd = ::open(p->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (ok) tell(HostIo::FolderSynced, 0, *p);
    return ok;
  }

  bool same_file(const Names& a, Diskette& other, const Names& b) override {
    auto other_root = other.folder();
    if (!other_root) return false;
    auto pa = host(a);
    auto pb = host_path_in(*other_root, b);
    std::error_code ec;
    return pa && pb && fs::equivalent(*pa, *pb, ec);
  }

  DiskFree free_space() override {
    DiskFree free;
    free.sectors_per_cluster = sectors_per_cluster_;
    free.bytes_per_sector = SECTOR_BYTES;
    if (limit_) {
      free.total_clusters = static_cast<uint32_t>(limit_->clusters);
      free.avail_clusters = static_cast<uint32_t>(limit_->free_clusters(root_));
      return free;
    }
    // A modern disk's free space must not wrap around 32 bits into a false shortage.
    std::error_code ec;
    const fs::space_info space = fs::space(root_, ec);
    if (ec) return free;
    free.avail_clusters =
        static_cast<uint32_t>(std::min<uintmax_t>(space.available, BYTES_LIMIT) / cluster_bytes_);
    free.total_clusters = static_cast<uint32_t>(std::max<uintmax_t>(
        std::min<uintmax_t>(space.capacity, BYTES_LIMIT) / cluster_bytes_, free.avail_clusters));
    return free;
  }

  std::optional<fs::path> folder() const override { return root_; }

 private:
  std::optional<fs::path> host(const Names& names) const {
    return host_path_in(root_, names, std::string::npos, &index_);
  }

  // Where a file of these names is made: its directory must exist; an existing entry of that
  // name (in any case) is reused, a new one gets the name in upper case.
  std::optional<fs::path> for_create(const Names& names) const {
    return host_path_for_create_in(root_, names, &index_);
  }

  // A name for a file made unnamed goes into the folder its making found, while the names above
  // are the same: that folder's own status call checks its index again, as the walk from the
  // root would at its end, without the walk's status call of every folder above it.
  std::optional<fs::path> for_naming(const Names& names) const {
    if (!unnamed_folder_ || names.empty() ||
        !std::equal(names.begin(), names.end() - 1, unnamed_folder_->names.begin(),
                    unnamed_folder_->names.end())) {
      return for_create(names);
    }
    bool is_folder = false;
    auto existing = index_.find(unnamed_folder_->path, names.back(), is_folder);
    if (!is_folder) return std::nullopt;
    if (existing) return existing;
    return unnamed_folder_->path / names.back();
  }

  void note_added(const fs::path& p) const { index_.added(p.parent_path(), p.filename()); }
  void note_removed(const fs::path& p) const { index_.removed(p.parent_path(), p.filename()); }

  // Whether a directory of the diskette can take one more entry: the root has a fixed number,
  // a subdirectory grows by a cluster when its last one is full.
  bool room_for_entry(const fs::path& folder, bool in_root) const {
    const std::optional<uint64_t> growth = growth_for_entry(folder, in_root);
    return growth && (*growth == 0 || limit_->free_clusters(root_) > 0);
  }

  // The clusters a directory grows by for one more entry (0 or 1); nullopt when it is the root
  // and its entries are all taken.
  std::optional<uint64_t> growth_for_entry(const fs::path& folder, bool in_root) const {
    const uint64_t entries = entries_of(folder);
    if (in_root) return entries < limit_->root_entries ? std::optional<uint64_t>(0) : std::nullopt;
    const uint64_t cb = limit_->cluster_bytes;
    return directory_clusters(entries + 1, cb) - directory_clusters(entries, cb);
  }

  std::unique_ptr<OpenFile> open_host(const fs::path& p, int flags) const {
    return open_host(p, flags, creation_mode(p));
  }

  std::unique_ptr<OpenFile> open_host(const fs::path& p, int flags, mode_t mode) const {
    int fd;
    do fd = ::open(p.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    return std::make_unique<HostFile>(fd, limit_, root_);
  }

  static void tell_made(const OpenFile& made, const fs::path& name) {
    if (!host_io_heard()) return;
    const uint64_t inode = inode_of(made.native_handle());
    tell(HostIo::Made, inode);
    if (!name.empty()) tell(HostIo::Named, inode, name);
  }

  fs::path root_;
  uint64_t cluster_bytes_ = 0;
  uint32_t sectors_per_cluster_ = 0;
  std::optional<KindLimit> limit_;
  bool unnamed_refused_ = false;  // by the host's file system
  struct UnnamedFolder {
    Names names;    // the DOS names of the folder, from the root
    fs::path path;  // its host folder, as the last file made unnamed found it
  };
  std::optional<UnnamedFolder> unnamed_folder_;
  // Every lookup below the root goes through it, so that new names cost no folder scan.
  mutable FolderIndex index_;
};

}  // namespace

std::shared_ptr<Diskette> folder_diskette(const fs::path& root, DiskType kind) {
  return std::make_shared<FolderDiskette>(root, kind);
}

}  // namespace plat::dos
