// libFuzzer target for the diskette image parser: any bytes as an image. A parsed image is
// walked (every directory, every file read whole) and then changed (files created, written,
// renamed and deleted, a directory made), after which its free-cluster count must still be the
// one a fresh parse of the changed bytes finds. Crashes, sanitizer reports and a broken count
// are findings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/fat_volume.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string error;
  auto parsed = Volume::parse(std::vector<uint8_t>(data, data + size), error);
  if (!parsed) {
    if (error.empty()) std::abort();  // every refusal says why
    return 0;
  }
  Volume& v = *parsed;
  walk(v);

  std::vector<uint8_t> text(5000, 'q');
  if (auto e = v.create(plat::dos::fat::ROOT, "NEW.TXT")) {
    v.write(*e, 0, text.data(), text.size());
    v.write(*e, e->size, text.data(), 700);
  }
  v.make_directory(plat::dos::fat::ROOT, "SUB");
  if (auto sub = v.directory({"SUB"}, 1)) {
    for (const char* name : {"A.DAT", "B.DAT"}) {
      if (auto e = v.create(*sub, name)) v.write(*e, 0, text.data(), 1500);
    }
    v.rename(*sub, "A.DAT", *sub, "B.DAT", true);
    v.rename(plat::dos::fat::ROOT, "NEW.TXT", *sub, "MOVED.TXT", false);
  }
  for (const Entry& e : v.list(plat::dos::fat::ROOT)) {
    if (auto again = v.create(plat::dos::fat::ROOT, e.name)) v.write(*again, 0, text.data(), 10);
    v.remove(plat::dos::fat::ROOT, e.name);
  }
  walk(v);

  auto reread = Volume::parse(v.bytes(), error);
  if (!reread || reread->free_clusters() != v.free_clusters()) std::abort();
  return 0;
}
