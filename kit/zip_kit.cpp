// Unpacking a zipped (or otherwise archived) kit with libarchive.
#include "kit/zip_kit.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "kit/kit_error.h"
#include "kit/zip_member_kinds.h"
#include "platform/dos/archive_library.h"
#include "platform/ending_watch.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

// Three 1.44 MB diskettes are the largest kit there is; a zip that unpacks to far more is not
// a kit (and may be built to fill the disk).
constexpr uint64_t MOST_UNPACKED_BYTES = 64ull * 1024 * 1024;
constexpr std::size_t BLOCK_BYTES = 64 * 1024;
constexpr std::array<char, 4> ZIP_MAGIC = {'P', 'K', '\x03', '\x04'};
// An archive without entries begins with this signature instead, so is_zip says yes to an empty
// zip too.
constexpr std::array<char, 4> EMPTY_ZIP_MAGIC = {'P', 'K', '\x05', '\x06'};

using plat::archive_lib::ArchiveLibrary;

// The library, loaded at the first kit that needs it: a folder or diskette images never do.
const ArchiveLibrary& library() {
  const ArchiveLibrary* lib = plat::archive_lib::library();
  if (lib == nullptr) throw KitError("the archive library (libarchive) is not installed");
  return *lib;
}

struct ArchiveCloser {
  void operator()(archive* a) const { plat::archive_lib::library()->archive_read_free(a); }
};

// The entry's name as a path inside the folder, or empty when it would reach outside it.
fs::path inner_path(const char* name) {
  if (name == nullptr || *name == '\0') return {};
  // Normalizing comes before the checks, so a ".." that stays inside is folded away and one that
  // climbs out is left in front: "kit/../a" becomes "a", while "kit/../../a" becomes "../a" and is
  // refused below.
  fs::path p = fs::path(name).lexically_normal();
  if (p.is_absolute() || p.has_root_name()) return {};
  for (const fs::path& part : p) {
    if (part == "..") return {};
  }
  return p;
}

std::string archive_fault(const fs::path& zip, archive* a) {
  const char* why = library().archive_error_string(a);
  return zip.filename().string() + ": not a readable archive (" + (why ? why : "unknown fault") +
         ")";
}

}  // namespace

bool is_archive(const fs::path& file) {
  if (plat::archive_lib::library() == nullptr) return false;
  std::unique_ptr<archive, ArchiveCloser> a(library().archive_read_new());
  if (!a) return false;
  library().archive_read_support_format_all(a.get());
  library().archive_read_support_filter_all(a.get());
  if (library().archive_read_open_filename(a.get(), file.c_str(), BLOCK_BYTES) != ARCHIVE_OK)
    return false;
  archive_entry* entry = nullptr;
  const int first = library().archive_read_next_header(a.get(), &entry);
  return first == ARCHIVE_OK || first == ARCHIVE_WARN || first == ARCHIVE_EOF;
}

bool is_zip(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<char, 4> head{};
  // A file that cannot be opened or has fewer than four bytes fails this read and counts as no
  // zip.
  if (!in.read(head.data(), head.size())) return false;
  return head == ZIP_MAGIC || head == EMPTY_ZIP_MAGIC;
}

void unpack_zip(const fs::path& zip, const fs::path& into) {
  std::unique_ptr<archive, ArchiveCloser> a(library().archive_read_new());
  if (!a) throw KitError("no memory to read " + zip.string());
  // Archive sites hand kits out as .zip, .tar.gz, .7z, .lzh and the like: whatever the
  // archive library reads.
  library().archive_read_support_format_all(a.get());
  library().archive_read_support_filter_all(a.get());
  if (library().archive_read_open_filename(a.get(), zip.c_str(), BLOCK_BYTES) != ARCHIVE_OK) {
    throw KitError(archive_fault(zip, a.get()));
  }
  std::error_code made;
  fs::create_directories(into, made);
  // What the zip itself stores as a pipe or a device is none of the kit's files.
  const std::set<std::string> odd = odd_zip_members(zip);
  uint64_t unpacked = 0;
  std::string block(BLOCK_BYTES, '\0');
  archive_entry* entry = nullptr;
  for (;;) {
    const int next = library().archive_read_next_header(a.get(), &entry);
    if (next == ARCHIVE_EOF) break;
    if (next != ARCHIVE_OK && next != ARCHIVE_WARN) throw KitError(archive_fault(zip, a.get()));
    const fs::path inner = inner_path(library().archive_entry_pathname(entry));
    if (inner.empty()) continue;
    const fs::path target = into / inner;
    std::error_code ec;
    if (library().archive_entry_filetype(entry) == AE_IFDIR) {
      fs::create_directories(target, ec);
      continue;
    }
    if (library().archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* stored = library().archive_entry_pathname(entry);
    if (stored != nullptr && odd.count(stored) > 0) continue;
    fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw KitError(target.string() + ": cannot be written");
    for (;;) {
      const la_ssize_t got = library().archive_read_data(a.get(), block.data(), block.size());
      if (got < 0) throw KitError(archive_fault(zip, a.get()));
      if (got == 0) break;
      unpacked += static_cast<uint64_t>(got);
      if (unpacked > MOST_UNPACKED_BYTES) {
        throw KitError(zip.filename().string() + ": unpacks to more than a kit can hold");
      }
      out.write(block.data(), got);
      plat::test_signal_point("unpack");
      plat::check_ending_requested();
    }
    if (!out.flush()) throw KitError(target.string() + ": cannot be written");
  }
}

}  // namespace qurel_kit
