// INSTALL's program folder for one run: the kit's programs as they run here (INSTALL.EXE,
// VELDRO.EXE, LIST.COM, from the installed kit) beside the kit's own READ.ME and INSTALL.DOC,
// taken from its first diskette. It stands in for the programs in the root of drive A:. The
// programs are links to the installed ones (copies only where no link can be made).
#pragma once

#include <filesystem>

namespace qurel_kit {

// The names of the programs INSTALL runs, as the kit ships them.
inline constexpr const char* KIT_PROGRAMS[] = {"INSTALL.EXE", "VELDRO.EXE", "LIST.COM"};

// The folder of the installed programs: the one this command was installed with.
std::filesystem::path installed_programs_folder();

// Fills the folder `into` from the programs in `programs` and the documents on first_diskette
// (a folder or an image); throws KitError when a program is missing.
void lay_out_program_folder(const std::filesystem::path& programs,
                            const std::filesystem::path& first_diskette,
                            const std::filesystem::path& into);

}  // namespace qurel_kit
