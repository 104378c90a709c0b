/*
 * Concatenates eleven numbered files through one buffer into a single StagedFile and commits it
 * after the last; a return before that drops the partial result through the destructor.
 */
#include "installer/files/manual_join.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "installer/files/staged_file.h"
#include "platform/dos/dos_files.h"

namespace {

constexpr int MANUAL_PARTS = 11;

}  // namespace

bool join_manual_parts(std::string_view name) {
  StagedFile joined("");
  if (!joined.is_open()) return false;
  std::vector<uint8_t> buffer(64 * 1024);
  for (int part = 1; part <= MANUAL_PARTS; ++part) {
    char part_name[13];
    // Zero padding keeps the names at nine characters, MAN01.DOC for part 1 and MAN11.DOC for part
    // 11.
    std::snprintf(part_name, sizeof part_name, "MAN%02d.DOC", part);
    std::optional<plat::dos::File> in = plat::dos::open_file(part_name);
    if (!in) return false;
    for (;;) {
      long got = in->read(buffer.data(), buffer.size());
      if (got < 0) return false;
      if (got == 0) break;
      if (!joined.write(buffer.data(), static_cast<std::size_t>(got))) return false;
    }
  }
  return joined.commit(name);
}
