// Laying out INSTALL's program folder.
#include "kit/program_folder.h"

#include <fstream>
#include <string>
#include <system_error>

#include "kit/kit_error.h"
#include "platform/dos/loose_diskette.h"
#include "platform/ending_watch.h"
#include "platform/host_command.h"

namespace qurel_kit {

namespace fs = std::filesystem;

namespace {

constexpr const char* KIT_DOCUMENTS[] = {"READ.ME", "INSTALL.DOC"};

// Turns a failed open into a KitError carrying the path and the reason, so callers need no check
// of their own.
plat::dos::LooseDiskette diskette_of(const fs::path& p) {
  std::string why;
  std::optional<plat::dos::LooseDiskette> disk = plat::dos::LooseDiskette::open(p, why);
  if (!disk) throw KitError(p.string() + ": " + why);
  return std::move(*disk);
}

// A document of the kit copied out of the diskette; a kit without it is told so by INSTALL.
// One that cannot be read is the diskette's fault, and the diskette is named.
void copy_document(const plat::dos::LooseDiskette& disk, const fs::path& diskette, const char* name,
                   const fs::path& to) {
  if (!disk.has(name)) return;
  using CopyOut = plat::dos::LooseDiskette::CopyOut;
  const CopyOut copied = disk.copy_out(name, to);
  if (copied == CopyOut::CannotRead) {
    throw KitError(diskette.string() + ": " + name + " cannot be read (a damaged diskette?)");
  }
  if (copied == CopyOut::CannotWrite) throw KitError(to.string() + ": cannot be written");
}

// A program put in the folder without copying it (megabytes at every run): a link to the
// installed one, or where no link can be made there, a copy. The drive places a program by a
// link to it in its program folder.
void place_program(const fs::path& from, const fs::path& to, std::error_code& ec) {
  const fs::path target = fs::absolute(from, ec);
  if (ec) return;
  if (!fs::is_regular_file(target, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return;
  }
  fs::create_symlink(target, to, ec);
  if (!ec) return;
  ec.clear();
  fs::copy_file(target, to, ec);
}

}  // namespace

fs::path installed_programs_folder() {
  // The path is folded as text only, so a folder that does not exist shows up later, when the
  // first program is copied.
  return (plat::own_program_file().parent_path() / QUREL_KIT_PROGRAMS_FROM_BIN).lexically_normal();
}

void lay_out_program_folder(const fs::path& programs, const fs::path& first_diskette,
                            const fs::path& into) {
  for (const char* name : KIT_PROGRAMS) {
    std::error_code ec;
    place_program(programs / name, into / name, ec);
    if (ec) {
      throw KitError((programs / name).string() + ": " + ec.message() +
                     " (the kit's programs are not installed completely)");
    }
    plat::test_signal_point("layout");
    plat::check_ending_requested();
  }
  const plat::dos::LooseDiskette disk = diskette_of(first_diskette);
  for (const char* name : KIT_DOCUMENTS) copy_document(disk, first_diskette, name, into / name);
}

}  // namespace qurel_kit
