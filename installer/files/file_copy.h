// Copying a plain distribution file unchanged into the output directory, through a staged
// file so that a failed copy leaves nothing under the target name.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

enum class CopyStatus { Ok, NoSource, WriteFailed, DiskFull, ReadFailed };

using CopyProgress = std::function<void(std::string_view name, uint64_t done, uint64_t total)>;

// Copies source (a DOS path) to out_dir (a DOS directory ending with a backslash, which must
// exist) under name: the bytes the source has when it is opened, and no more (a source that
// grows past them is WriteFailed). progress is called before the first block and after each
// one; it may end the run by throwing, and then nothing is left under the staging name.
[[nodiscard]] CopyStatus copy_file(std::string_view source, std::string_view out_dir,
                                   std::string_view name, const CopyProgress& progress = {});
