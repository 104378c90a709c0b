// A kit as archive sites hand it out: a .zip holding the kit's folder or its diskette images,
// unpacked in-process (libarchive) into a private folder. Only plain files and folders come
// out, each strictly inside that folder; links, pipes, devices and names that climb out are
// left out.
#pragma once

#include <filesystem>

namespace qurel_kit {

// Whether the file is a zip archive (by its first bytes, whatever its name).
bool is_zip(const std::filesystem::path& file);
// Unpacks the zip into the folder `into`; throws KitError when it cannot be read or is larger
// than a kit can be.
void unpack_zip(const std::filesystem::path& zip, const std::filesystem::path& into);

}  // namespace qurel_kit
