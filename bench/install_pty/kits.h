// The kits the benchmark installs, and what a user would type instead of running INSTALL:
// lhasa's command line for the archives, cp for the plain files and cat to join the manual,
// and, as the floor, one cp of the files a finished installation holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "commands.h"

namespace bench {

struct BuiltPrograms {
  std::filesystem::path install_exe, veldro_exe, list_com, kitbuilder;
};

struct Kit {
  int size_factor = 1;
  int extra_members = 0;         // small members more in one archive (the pattern row's)
  std::filesystem::path folder;  // everything in one folder, as drive A: (a hard disk)
  bool compressed = false;       // -lh5- archives, else stored members
  int archives = 0;
};

// The sample kit of this size in parent/x<factor>, laid out by the kit builder unless an
// earlier run left it complete there (with the builder's report in parent/x<factor>.txt); the
// built programs are copied in fresh either way.
Kit prepare_kit(const std::filesystem::path& parent, int size_factor, int extra_members,
                const BuiltPrograms& programs);

// Fills a folder with count small files of other programs (CRWD0001.DAT, ...), to see what an
// output folder that already holds many files costs.
void crowd_folder(const std::filesystem::path& folder, int count);

// The files of a folder by name in lower case, with their sizes; the crowd left out.
std::map<std::string, std::uintmax_t> folder_contents(const std::filesystem::path& folder);

// The commands that install by hand what an installation put in installed (its output
// folder) into out: lhasa for each archive a file came from, one cp for the plain files and
// cat for the manual. The extraction is made once here to learn the names lhasa gives the
// manual's parts; the result is checked against installed (all but the configuration file).
std::vector<Command> by_hand_commands(const Kit& kit, const std::filesystem::path& installed,
                                      const std::filesystem::path& out);

// The same with each file brought to the disk (its data and its name), as INSTALL does: called
// right after by_hand_commands, while out holds what they made.
std::vector<Command> synced(std::vector<Command> commands, const std::filesystem::path& out);

// One cp of every file in installed into out (the crowd left out).
std::vector<Command> floor_commands(const std::filesystem::path& installed,
                                    const std::filesystem::path& out);

}  // namespace bench
