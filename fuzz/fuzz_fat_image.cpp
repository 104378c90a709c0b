// libFuzzer target for the disk image parser: any bytes as an image, a diskette or a hard disk
// whose partition table names the FAT12 or FAT16 volume (taken from where the table says, as a
// drive takes it). A parsed volume is
// walked (every directory, every file read whole) and then changed (files created, written,
// renamed, replaced and deleted, a directory made). The image's last byte chooses a change to
// stop at, as a killed process stops (1-127), or one to fail, as a failed write fails
// (128-255). Oracles: after every change the free count is the FAT's own; an image that was
// sound stays sound after every change, in memory and on the "disk" of the writes that got
// through, with nothing worse than lost clusters (no cluster with two owners, no entry that
// reaches a free cluster); a fresh parse of the final bytes finds the same free count.
// Crashes and sanitizer reports are findings too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/fat_volume.h"
#include "platform/dos/partition_table.h"
#include "testing/fat_check.h"

namespace {

using plat::dos::fat::DirId;
using plat::dos::fat::Entry;
using plat::dos::fat::Volume;

// Every directory once: a damaged image may name one directory from many entries.
void walk(const Volume& v, DirId dir, std::set<DirId>& seen) {
  if (!seen.insert(dir).second) return;
  std::vector<uint8_t> buffer(4096);
  for (const Entry& e : v.list(dir)) {
    if (e.attrib & plat::dos::ATTR_DIRECTORY) {
      if (e.first_cluster != plat::dos::fat::ROOT) walk(v, e.first_cluster, seen);
      continue;
    }
    for (uint32_t pos = 0; pos < e.size;) {
      const long n = v.read(e, pos, buffer.data(), buffer.size());
      if (n <= 0) break;
      pos += static_cast<uint32_t>(n);
    }
  }
}

void walk(const Volume& v) {
  std::set<DirId> seen;
  walk(v, plat::dos::fat::ROOT, seen);
}

// The bytes the writer let through: what a disk would hold after a stop or a failed write.
struct Disk {
  std::vector<uint8_t> bytes;
  int step = 0;
  int stop_at = 0;  // 0: never
  int fail_at = 0;  // 0: never
  bool stopped = false;
};

void judge(const Volume& v, bool sound, const char* where) {
  const fat_check::Verdict verdict = fat_check::judge(v);
  for (const std::string& fault : verdict.faults) {
    // A damaged image may stay damaged; only the free count is always the FAT's own.
    if (sound || fault.rfind("free count", 0) == 0) {
      qurel_fuzz::fail(std::string(where) + ": " + fault);
    }
  }
}

std::vector<uint8_t> copy_of(const plat::dos::fat::ImageBytes& b) {
  return {b.data(), b.data() + b.size()};
}

// The volume the input holds, or nothing when it is refused (with a reason, as it must be).
std::optional<Volume> volume_of(const uint8_t* data, std::size_t size) {
  std::string error;
  auto place = plat::dos::find_volume(data, size, size, error);
  if (!place) {
    if (error.empty()) std::abort();
    return std::nullopt;
  }
  // The table's place lies inside the image whenever it is given.
  if (place->offset > size || place->bytes > size - place->offset) std::abort();
  const uint8_t* start = data + place->offset;
  auto parsed = Volume::parse(
      std::vector<uint8_t>(start, start + static_cast<std::size_t>(place->bytes)), error);
  if (!parsed && error.empty()) std::abort();  // every refusal says why
  return parsed;
}

// The disk takes the volume's writes up to the step the input's last byte picks.
void attach_disk(Volume& v, Disk& disk, uint8_t choice) {
  disk.bytes = copy_of(v.bytes());
  if (choice >= 128) {
    disk.fail_at = choice - 127;
  } else {
    disk.stop_at = choice;
  }
  v.set_writer([&disk, &v](std::size_t offset, std::size_t count) {
    ++disk.step;
    if (disk.step == disk.fail_at) return false;
    if (disk.step == disk.stop_at) disk.stopped = true;
    if (!disk.stopped) {
      std::copy(v.bytes().data() + offset, v.bytes().data() + offset + count,
                disk.bytes.begin() + static_cast<long>(offset));
    }
    return true;
  });
}

// Every kind of change, each judged by after.
template <typename After>
void change_everything(Volume& v, const After& after) {
  std::vector<uint8_t> text(5000, 'q');
  if (auto e = v.create(plat::dos::fat::ROOT, "NEW.TXT")) {
    after("create");
    v.write(*e, 0, text.data(), text.size());
    after("write");
    v.write(*e, e->size, text.data(), 700);
    after("append");
  }
  v.make_directory(plat::dos::fat::ROOT, "SUB");
  after("make_directory");
  if (auto sub = v.directory({"SUB"}, 1)) {
    for (const char* name : {"A.DAT", "B.DAT"}) {
      if (auto e = v.create(*sub, name, true)) v.write(*e, 0, text.data(), 1500);
      after("create in SUB");
    }
    v.rename(*sub, "A.DAT", *sub, "B.DAT", true);
    after("replace");
    v.rename(plat::dos::fat::ROOT, "NEW.TXT", *sub, "MOVED.TXT", false);
    after("move");
  }
  for (const Entry& e : v.list(plat::dos::fat::ROOT)) {
    if (auto again = v.create(plat::dos::fat::ROOT, e.name)) v.write(*again, 0, text.data(), 10);
    after("rewrite");
    v.remove(plat::dos::fat::ROOT, e.name);
    after("remove");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto parsed = volume_of(data, size);
  if (!parsed) return 0;
  Volume& v = *parsed;
  const bool sound = fat_check::judge(v).faults.empty();
  walk(v);

  Disk disk;
  attach_disk(v, disk, size > 0 ? data[size - 1] : 0);
  // After a change: the volume in memory, and the disk as the writes left it.
  const auto after = [&](const char* what) {
    judge(v, sound, what);
    std::string reason;
    auto on_disk = Volume::parse(disk.bytes, reason);
    if (!on_disk) qurel_fuzz::fail(std::string(what) + ": the disk no longer reads: " + reason);
    judge(*on_disk, sound, what);
  };
  change_everything(v, after);
  walk(v);
  v.recover();
  after("recover");

  std::string error;
  auto reread = Volume::parse(copy_of(v.bytes()), error);
  if (!reread || reread->free_clusters() != v.free_clusters()) std::abort();
  return 0;
}
