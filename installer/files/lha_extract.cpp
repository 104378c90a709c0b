#include "installer/files/lha_extract.h"

#include <lhasa.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "installer/files/staged_file.h"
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

constexpr std::size_t CHUNK = 32 * 1024;

// The archive is read through a DOS file handle, so that its name follows the drive rules
// like every other path of the installer. The reader asks for a few bytes at a time, so the
// handle is read in large blocks.
struct ArchiveInput {
  plat::dos::File file;
  std::vector<uint8_t> block = std::vector<uint8_t>(CHUNK);
  std::size_t pos = 0;
  std::size_t len = 0;
  bool failed = false;

  bool fill() {
    long got = file.read(block.data(), block.size());
    if (got < 0) failed = true;
    pos = 0;
    len = got > 0 ? static_cast<std::size_t>(got) : 0;
    return len > 0;
  }
};

int stream_read(void* handle, void* buf, std::size_t want) {
  auto* in = static_cast<ArchiveInput*>(handle);
  auto* out = static_cast<uint8_t*>(buf);
  std::size_t done = 0;
  while (done < want) {
    if (in->pos == in->len && !in->fill()) break;
    std::size_t n = std::min(want - done, in->len - in->pos);
    std::memcpy(out + done, in->block.data() + in->pos, n);
    in->pos += n;
    done += n;
  }
  if (done == 0 && in->failed) return -1;
  return static_cast<int>(done);
}

int stream_skip(void* handle, std::size_t bytes) {
  auto* in = static_cast<ArchiveInput*>(handle);
  while (bytes > 0) {
    if (in->pos == in->len && !in->fill()) return 0;
    std::size_t n = std::min(bytes, in->len - in->pos);
    in->pos += n;
    bytes -= n;
  }
  return 1;
}

void stream_close(void*) {}  // the File closes itself

constexpr LHAInputStreamType DOS_FILE_STREAM = {stream_read, stream_skip, stream_close};

struct StreamFree {
  void operator()(LHAInputStream* s) const { lha_input_stream_free(s); }
};
struct ReaderFree {
  void operator()(LHAReader* r) const { lha_reader_free(r); }
};

bool is_directory_entry(const LHAFileHeader& h) {
  return std::string_view(h.compress_method) == LHA_COMPRESS_TYPE_DIR;
}

// A stored path may only lead further down: nothing absolute, no drive, no "..". Separators
// are '/', '\\' and the 0xFF of level-2 headers.
bool stored_path_is_safe(std::string_view p) {
  if (p.empty()) return true;
  auto separator = [](char c) { return c == '/' || c == '\\' || static_cast<uint8_t>(c) == 0xFF; };
  if (separator(p.front())) return false;
  if (p.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = start;
    while (end < p.size() && !separator(p[end])) ++end;
    if (p.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

uint16_t get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The reader tidies stored paths before it hands them out (it drops "..", for one), so the
// names are judged as the header itself carries them: the name field of levels 0 and 1, and
// the file name and directory extensions of levels 1 and 2.
bool header_names_are_safe(const LHAFileHeader& h) {
  const uint8_t* raw = h.raw_data;
  const std::size_t len = h.raw_data_len;
  if (raw == nullptr) return false;
  auto text = [raw](std::size_t at, std::size_t n) {
    return std::string_view(reinterpret_cast<const char*>(raw + at), n);
  };
  std::size_t ext = 0;  // offset of the first extension's size field
  if (h.header_level == 0 || h.header_level == 1) {
    if (len < 22) return false;
    std::size_t name_len = raw[21];
    if (22 + name_len > len) return false;
    if (!stored_path_is_safe(text(22, name_len))) return false;
    if (h.header_level == 0) return true;
    ext = 22 + name_len + 3;  // CRC and OS id
  } else if (h.header_level == 2) {
    ext = 24;
  } else {
    return false;  // level 3 is not used by DOS archivers
  }
  while (ext + 2 <= len) {
    std::size_t size = get16(raw + ext);
    if (size == 0) break;
    std::size_t at = ext + 2;
    if (size < 3 || at + size > len) return false;
    uint8_t type = raw[at];
    if ((type == 0x01 || type == 0x02) && !stored_path_is_safe(text(at + 1, size - 3)))
      return false;
    ext = at + size - 2;
  }
  return true;
}

// Unix archives carry the file type in their permission bits; only plain files are installed.
bool is_plain_file(const LHAFileHeader& h) {
  if (h.symlink_target != nullptr) return false;
  if (LHA_FILE_HAVE_EXTRA(&h, LHA_FILE_UNIX_PERMS)) {
    unsigned type = h.unix_perms & 0170000u;
    if (type != 0 && type != 0100000u) return false;
  }
  return true;
}

// Decodes the current member into a staged file and puts it in place under name.
ExtractStatus write_member(LHAReader* reader, const LHAFileHeader& h, const std::string& name,
                           std::string_view out_dir, const ArchiveInput& input,
                           const ExtractProgress& progress) {
  StagedFile staged(out_dir);
  if (!staged.is_open()) return ExtractStatus::WriteFailed;
  std::vector<uint8_t> buffer(CHUNK);
  uint64_t total = h.length;
  uint64_t done = 0;
  uint16_t crc = 0;
  if (progress) progress(name, 0, total);
  for (;;) {
    std::size_t got = lha_reader_read(reader, buffer.data(), buffer.size());
    if (got == 0) break;
    if (done + got > total) return ExtractStatus::Corrupt;
    crc = lha_crc16(crc, buffer.data(), got);
    if (!staged.write(buffer.data(), got)) {
      return staged.disk_full() ? ExtractStatus::DiskFull : ExtractStatus::WriteFailed;
    }
    done += got;
    if (progress) progress(name, done, total);
  }
  // lha_reader_check decodes the member again from where reading stopped, so after reading the
  // data ourselves the check is made here, on what was actually written.
  if (input.failed) return ExtractStatus::ReadFailed;
  if (done != total || crc != h.crc) return ExtractStatus::Corrupt;
  if (!staged.commit(name)) return ExtractStatus::WriteFailed;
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

ExtractResult extract_members(std::string_view archive_path, std::string_view pattern,
                              std::string_view out_dir, const ExtractProgress& progress) {
  ExtractResult result;
  std::optional<plat::dos::File> file = plat::dos::open_file(archive_path);
  if (!file) {
    result.status = ExtractStatus::NoArchive;
    return result;
  }
  ArchiveInput input{std::move(*file)};
  std::unique_ptr<LHAInputStream, StreamFree> stream(
      lha_input_stream_new(&DOS_FILE_STREAM, &input));
  if (!stream) {
    result.status = ExtractStatus::NoArchive;
    return result;
  }
  std::unique_ptr<LHAReader, ReaderFree> reader(lha_reader_new(stream.get()));
  if (!reader) {
    result.status = ExtractStatus::NoArchive;
    return result;
  }
  // The reader may hand out a directory a second time to set its metadata; plain policy keeps
  // the entries as they stand in the archive.
  lha_reader_set_dir_policy(reader.get(), LHA_READER_DIR_PLAIN);

  bool any_member = false;
  std::vector<std::string> installed;
  while (LHAFileHeader* h = lha_reader_next_file(reader.get())) {
    any_member = true;
    if (lha_reader_current_is_fake(reader.get())) continue;
    if (h->filename == nullptr) continue;  // a directory entry: nothing to install
    std::string name = plat::dos::upper(h->filename);
    if (!plat::dos::match_name(pattern, name)) continue;
    // A second copy of a member already in place is passed over: the first, checked whole,
    // stays, and a damaged later copy cannot leave an installed file behind a failure.
    if (std::find(installed.begin(), installed.end(), name) != installed.end()) continue;
    ExtractStatus status;
    if (is_directory_entry(*h) || !is_plain_file(*h) || !header_names_are_safe(*h) ||
        !stored_path_is_safe(h->path ? h->path : "") || !plat::dos::valid_name(name) ||
        is_staging_name(name)) {
      status = ExtractStatus::Refused;
    } else {
      status = write_member(reader.get(), *h, name, out_dir, input, progress);
    }
    if (status == ExtractStatus::Ok) {
      ++result.installed;
      installed.push_back(name);
      continue;
    }
    // The first fault is the one reported; the members after it are still looked at, so
    // that a pattern row installs what it safely can.
    if (result.status == ExtractStatus::Ok) {
      result.status = status;
      result.member = name;
    }
    if (status == ExtractStatus::WriteFailed || status == ExtractStatus::DiskFull ||
        status == ExtractStatus::ReadFailed) {
      break;
    }
  }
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
