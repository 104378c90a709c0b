// A kit as archive sites hand it out: a .zip (or any archive libarchive reads: .tar.gz, .7z,
// .lzh) holding the kit's folder or its diskette images, unpacked in-process into a private
// folder. Only plain files and folders come
// out, each strictly inside that folder; links, pipes, devices and names that climb out are
// left out.
#pragma once

#include <filesystem>

namespace qurel_kit {

// Whether the file is a zip archive (by its first bytes, whatever its name).
bool is_zip(const std::filesystem::path& file);
// Whether the archive library reads the file as an archive of any format it knows (a .tar.gz,
// a .7z, an .lzh...); a diskette image is none.
bool is_archive(const std::filesystem::path& file);
// Unpacks the zip (or other archive) into the folder `into`; throws KitError when it cannot be read
// or is larger than a kit can be.
void unpack_zip(const std::filesystem::path& zip, const std::filesystem::path& into);

}  // namespace qurel_kit
