// Laying out INSTALL's program folder.
#include "kit/program_folder.h"

#include <fstream>
#include <string>
#include <system_error>

#include "kit/kit_error.h"
#include "platform/dos/diskette.h"
#include "platform/host_command.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

constexpr const char* KIT_DOCUMENTS[] = {"READ.ME", "INSTALL.DOC"};
constexpr std::size_t COPY_BLOCK = 64 * 1024;

std::shared_ptr<plat::dos::Diskette> diskette_of(const fs::path& p) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) return plat::dos::folder_diskette(p, plat::dos::DiskType::Hard);
  std::string why;
  auto image = plat::dos::image_diskette(p, why);
  if (!image) throw KitError(p.string() + ": " + why);
  return image;
}

// A document of the kit copied out of the diskette; a kit without it is told so by INSTALL.
void copy_document(plat::dos::Diskette& disk, const char* name, const fs::path& to) {
  std::unique_ptr<plat::dos::OpenFile> in = disk.open({name}, plat::dos::OpenMode::Read);
  if (!in) return;
  std::ofstream out(to, std::ios::binary);
  std::string block(COPY_BLOCK, '\0');
  for (;;) {
    const long got = in->read(block.data(), block.size());
    if (got <= 0) break;
    out.write(block.data(), got);
  }
  in->close();
  if (!out.flush()) throw KitError(to.string() + ": cannot be written");
}

}  // namespace

fs::path installed_programs_folder() {
  return (plat::own_program_file().parent_path() / QUREL_KIT_PROGRAMS_FROM_BIN).lexically_normal();
}

void lay_out_program_folder(const fs::path& programs, const fs::path& first_diskette,
                            const fs::path& into) {
  for (const char* name : KIT_PROGRAMS) {
    std::error_code ec;
    fs::copy_file(programs / name, into / name, ec);
    if (ec) {
      throw KitError((programs / name).string() + ": " + ec.message() +
                     " (the kit's programs are not installed completely)");
    }
  }
  auto disk = diskette_of(first_diskette);
  for (const char* name : KIT_DOCUMENTS) copy_document(*disk, name, into / name);
}

}  // namespace kit
