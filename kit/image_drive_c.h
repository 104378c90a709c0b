// A disk image (a PC emulator's hard-disk image, usually) as qurel-kit's drive C:: checked and
// locked before INSTALL starts, so that a damaged image or one another run is writing is one
// line and nothing else, and looked into afterwards for where the installation went (the
// folder of a QUREL.EXE or QUREL.CFG that is new or changed).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qurel_kit {

// The Qurel files of an image by DOS path ("C:\QUREL\QUREL.CFG"), with their bytes.
using QurelFiles = std::map<std::string, std::string>;

// The image as drive C: now: its Qurel files. Throws KitError with one line for an image that
// is no FAT12 or FAT16 disk or that another run holds.
QurelFiles image_qurel_files(const std::filesystem::path& image);

// The DOS folder ("C:\QUREL\") of the newest change between two looks, if there is one.
std::optional<std::string> changed_qurel_folder(const QurelFiles& before, const QurelFiles& after);

}  // namespace qurel_kit
