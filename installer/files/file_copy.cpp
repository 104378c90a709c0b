#include "installer/files/file_copy.h"

#include <optional>
#include <vector>

#include "installer/files/staged_file.h"
#include "platform/dos/dos_files.h"

CopyStatus copy_file(std::string_view source, std::string_view out_dir, std::string_view name,
                     const CopyProgress& progress) {
  std::optional<plat::dos::FindResult> found = plat::dos::find_first(source);
  std::optional<plat::dos::File> in = plat::dos::open_file(source);
  if (!in) return CopyStatus::NoSource;
  // The size the source has as it is opened is all the copy may take: a source that grows
  // meanwhile (the copy itself, seen through another name) is not followed.
  const std::optional<plat::dos::FileStamp> opened = in->stamp();
  const uint64_t total = opened ? opened->size : found ? found->size : 0;
  StagedFile staged(out_dir);
  if (!staged.is_open()) return CopyStatus::WriteFailed;
  staged.limit_to(total);
  if (const std::optional<plat::dos::DosTime> t = in->modified()) staged.date_as(*t);
  std::vector<uint8_t> buffer(64 * 1024);
  uint64_t done = 0;
  if (progress) progress(name, 0, total);
  for (;;) {
    long got = in->read(buffer.data(), buffer.size());
    if (got < 0) return CopyStatus::ReadFailed;
    if (got == 0) break;
    if (!staged.write(buffer.data(), static_cast<std::size_t>(got))) {
      return staged.disk_full() ? CopyStatus::DiskFull : CopyStatus::WriteFailed;
    }
    done += static_cast<uint64_t>(got);
    if (progress) progress(name, done, total);
  }
  return staged.commit(name) ? CopyStatus::Ok : CopyStatus::WriteFailed;
}
