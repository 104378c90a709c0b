#include "installer/files/lha_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "installer/files/lha_headers.h"
#include "installer/files/staged_file.h"
#include "platform/dos/archive_library.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"

namespace {

// Eight tables, so that the CRC takes eight bytes a step: the check runs over every byte
// installed and should cost little next to the decoding.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables make_crc_tables() {
  CrcTables t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      crc =
          (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    t[0][i] = crc;
  }
  for (unsigned i = 0; i < 256; ++i) {
    for (std::size_t k = 1; k < 8; ++k) {
      uint16_t prev = t[k - 1][i];
      t[k][i] = static_cast<uint16_t>(t[0][prev & 0xFF] ^ (prev >> 8));
    }
  }
  return t;
}

constexpr CrcTables CRC_TABLES = make_crc_tables();

constexpr std::size_t CHUNK = 64 * 1024;
// How far before a member's data its header may begin: a self-extracting program's stub
// comes before the first one.
constexpr uint64_t MOST_BEFORE_DATA = 1024 * 1024;

// The archive is read through a DOS file handle, so that its name follows the drive rules
// like every other path of the installer.
struct ArchiveInput {
  plat::dos::File file;
  std::vector<uint8_t> block = std::vector<uint8_t>(CHUNK);
  bool failed = false;
};

la_ssize_t input_read(struct archive*, void* handle, const void** buffer) {
  auto* in = static_cast<ArchiveInput*>(handle);
  const long got = in->file.read(in->block.data(), in->block.size());
  if (got < 0) {
    in->failed = true;
    return -1;
  }
  *buffer = in->block.data();
  return got;
}

struct ReaderFree {
  void operator()(struct archive* a) const { plat::archive_lib::library()->archive_read_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderFree>;

// The reader over the input, or nullptr where the library is missing or the input is no LHA
// archive. The names installed are taken from the headers' own bytes; the library's reading of
// them must only not fail.
Reader open_reader(ArchiveInput& input) {
  const plat::archive_lib::ArchiveLibrary* lib = plat::archive_lib::library();
  if (lib == nullptr) return nullptr;
  Reader reader(lib->archive_read_new());
  if (!reader) return nullptr;
  lib->archive_read_support_format_lha(reader.get());
  lib->archive_read_set_format_option(reader.get(), "lha", "hdrcharset",
                                      plat::archive_lib::STORED_NAMES_CHARSET);
  if (lib->archive_read_open(reader.get(), &input, nullptr, input_read, nullptr) != ARCHIVE_OK) {
    return nullptr;
  }
  return reader;
}

// The header of the member the reader has just read, from the archive's own bytes.
std::optional<MemberHeader> current_header(struct archive* reader, const ArchiveInput& input) {
  const plat::archive_lib::ArchiveLibrary* lib = plat::archive_lib::library();
  const la_int64_t from = lib->archive_read_header_position(reader);
  const la_int64_t data = lib->archive_filter_bytes(reader, 0);
  if (from < 0 || data <= from || static_cast<uint64_t>(data - from) > MOST_BEFORE_DATA) {
    return std::nullopt;
  }
  std::vector<uint8_t> region(static_cast<std::size_t>(data - from));
  if (input.file.read_at(region.data(), region.size(), static_cast<uint64_t>(from)) !=
      static_cast<long>(region.size())) {
    return std::nullopt;
  }
  return find_member_header(region);
}

// The date and time a member's file gets, as the DOS archiver restores them: the DOS words of
// levels 0 and 1 as they stand (time in the low half), the Unix time of level 2 in local time.
plat::dos::DosTime member_time(const MemberHeader& h) {
  if (h.level == 2) return plat::dos::dos_time_of(h.stamp);
  return plat::dos::DosTime{static_cast<uint16_t>(h.stamp >> 16),
                            static_cast<uint16_t>(h.stamp & 0xFFFF)};
}

// Members decoded whole but not yet under their names. Their syncs run one after another and
// then their renames (or, for a file made without a name, the names given), so that the file system
// brings a batch's files to the disk in one commit of its journal rather than one for each file;
// each file is still whole on the disk before it takes its name.
class MemberBatch {
 public:
  static constexpr std::size_t MOST = 16;

  MemberBatch() = default;
  MemberBatch(const MemberBatch&) = delete;
  MemberBatch& operator=(const MemberBatch&) = delete;
  ~MemberBatch() = default;  // what never took its name is removed with its StagedFile

  bool full() const { return pending_.size() >= MOST; }
  // The staging names the batch holds, for the next staged file to pass over.
  std::vector<std::string> busy() const {
    std::vector<std::string> paths;
    for (const Pending& p : pending_) paths.push_back(p.staged->staging_path());
    return paths;
  }
  void add(std::unique_ptr<StagedFile> staged, std::string name) {
    pending_.push_back({std::move(staged), std::move(name)});
  }
  // The members of the batch under their names in order, counted in installed, up to the first
  // that could not be put in place, which is returned.
  std::optional<std::string> put_in_place(int& installed) {
    std::optional<std::string> failed;
    std::vector<bool> whole;
    for (Pending& p : pending_) whole.push_back(p.staged->finish());
    // As when each member took its name straight away, none after a failed one does.
    for (std::size_t i = 0; i < pending_.size() && !failed; ++i) {
      if (whole[i] && pending_[i].staged->take_name(pending_[i].name)) {
        ++installed;
      } else {
        failed = pending_[i].name;
      }
    }
    if (!pending_.empty()) release_replaced(pending_.front().staged->dir());
    pending_.clear();
    return failed;
  }

 private:
  struct Pending {
    std::unique_ptr<StagedFile> staged;
    std::string name;
  };
  std::vector<Pending> pending_;
};

// Decodes the current member into a staged file and puts it in place under name. The library
// checks the member's CRC as it reaches the member's end.
ExtractStatus write_member(struct archive* reader, uint64_t total, const std::string& name,
                           std::string_view out_dir, const ArchiveInput& input,
                           const MemberHeader& header, const ExtractProgress& progress,
                           MemberBatch& batch) {
  const plat::archive_lib::ArchiveLibrary* lib = plat::archive_lib::library();
  // A new file is made without a name and takes it in the batch: no staging name to rename.
  auto owned = std::make_unique<StagedFile>(out_dir, batch.busy(), name);
  StagedFile& staged = *owned;
  if (!staged.is_open()) return ExtractStatus::WriteFailed;
  staged.limit_to(total);
  staged.date_as(member_time(header));
  uint64_t done = 0;
  if (progress) progress(name, 0, total);
  for (;;) {
    const void* data = nullptr;
    std::size_t got = 0;
    la_int64_t offset = 0;
    const int r = lib->archive_read_data_block(reader, &data, &got, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return input.failed ? ExtractStatus::ReadFailed : ExtractStatus::Corrupt;
    if (static_cast<uint64_t>(offset) != done || done + got > total) return ExtractStatus::Corrupt;
    if (got == 0) continue;
    if (!staged.write(data, got)) {
      return staged.disk_full() ? ExtractStatus::DiskFull : ExtractStatus::WriteFailed;
    }
    done += got;
    if (progress) progress(name, done, total);
  }
  if (done != total) return ExtractStatus::Corrupt;
  staged.start_write_back();
  batch.add(std::move(owned), name);
  return ExtractStatus::Ok;
}

}  // namespace

uint16_t lha_crc16(uint16_t crc, const void* data, std::size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto& t = CRC_TABLES;
  while (count >= 8) {
    uint16_t lo = static_cast<uint16_t>(crc ^ (p[0] | (p[1] << 8)));
    crc = static_cast<uint16_t>(t[7][lo & 0xFF] ^ t[6][lo >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^
                                t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    count -= 8;
  }
  while (count-- > 0) crc = static_cast<uint16_t>(t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8));
  return crc;
}

namespace {

// The one member's fate: installed, passed over (not asked for, or a folder entry), or a fault.
std::optional<ExtractStatus> extract_current(struct archive* reader, const ArchiveInput& input,
                                             std::string_view pattern, std::string_view out_dir,
                                             std::set<std::string>& installed, std::string& name,
                                             const ExtractProgress& progress, la_int64_t length,
                                             MemberBatch& batch) {
  const std::optional<MemberHeader> h = current_header(reader, input);
  if (h && h->directory) return std::nullopt;  // a folder entry: nothing to install
  name = plat::dos::upper(h ? h->name : std::string());
  if (!h || h->name.empty()) return ExtractStatus::Refused;
  if (!plat::dos::match_name(pattern, name)) return std::nullopt;
  // A second copy of a member already in place is passed over: the first, checked whole,
  // stays, and a damaged later copy cannot leave an installed file behind a failure.
  if (installed.count(name) != 0) return std::nullopt;
  if (!h->plain_file || !h->names_safe || !plat::dos::valid_name(name) || is_staging_name(name) ||
      length < 0) {
    return ExtractStatus::Refused;
  }
  // Nothing to check the member against, or a header damaged itself.
  if (!h->has_crc || !h->header_whole) return ExtractStatus::Corrupt;
  const ExtractStatus status = write_member(reader, static_cast<uint64_t>(length), name, out_dir,
                                            input, *h, progress, batch);
  if (status == ExtractStatus::Ok) installed.insert(name);
  return status;
}

// The first fault is the one reported; the members after it are still looked at, so that a
// pattern row installs what it safely can.
void note_fault(ExtractResult& result, ExtractStatus status, const std::string& name) {
  if (result.status != ExtractStatus::Ok) return;
  result.status = status;
  result.member = name;
}

// The batch's members under their names; false where one could not be put in place.
bool put_batch_in_place(MemberBatch& batch, ExtractResult& result) {
  const std::optional<std::string> failed = batch.put_in_place(result.installed);
  if (failed) note_fault(result, ExtractStatus::WriteFailed, *failed);
  return !failed;
}

bool ends_the_archive(ExtractStatus status) {
  return status == ExtractStatus::WriteFailed || status == ExtractStatus::DiskFull ||
         status == ExtractStatus::ReadFailed;
}

}  // namespace

ExtractResult extract_members(std::string_view archive_path, std::string_view pattern,
                              std::string_view out_dir, const ExtractProgress& progress) {
  ExtractResult result;
  std::optional<plat::dos::File> file = plat::dos::open_file(archive_path);
  if (!file) return {ExtractStatus::NoArchive, 0, {}};
  ArchiveInput input{std::move(*file)};
  const plat::archive_lib::NameReading names;
  Reader reader = open_reader(input);
  if (!reader) {
    return {input.failed ? ExtractStatus::ReadFailed : ExtractStatus::NoArchive, 0, {}};
  }
  const plat::archive_lib::ArchiveLibrary* lib = plat::archive_lib::library();
  bool any_member = false;
  std::set<std::string> installed;  // looked up at every member: thousands in one archive
  MemberBatch batch;
  struct archive_entry* entry = nullptr;
  for (int r; (r = lib->archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK ||
              r == ARCHIVE_WARN;) {
    any_member = true;
    std::string name;
    const la_int64_t length =
        lib->archive_entry_size_is_set(entry) != 0 ? lib->archive_entry_size(entry) : 0;
    const std::optional<ExtractStatus> status = extract_current(
        reader.get(), input, pattern, out_dir, installed, name, progress, length, batch);
    if (!status) continue;
    if (*status == ExtractStatus::Ok) {
      if (batch.full() && !put_batch_in_place(batch, result)) break;
      continue;
    }
    // What was decoded before a fault is put in place before the fault is told.
    if (!put_batch_in_place(batch, result)) break;
    note_fault(result, *status, name);
    if (ends_the_archive(*status)) break;
  }
  put_batch_in_place(batch, result);
  // A read error is no damage of the archive: what it cut short is said as such.
  if (input.failed && result.status != ExtractStatus::ReadFailed) {
    result.status = ExtractStatus::ReadFailed;
    result.member.clear();
  }
  if (result.status == ExtractStatus::Ok && result.installed == 0) {
    result.status = any_member ? ExtractStatus::NoMember : ExtractStatus::NoArchive;
  }
  return result;
}
