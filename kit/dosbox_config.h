// Drive C: as a DOSBox configuration names it: the first "mount c DIR" or "imgmount c IMAGE"
// line of its [autoexec] section, which DOSBox runs at start. The configuration is the one the
// user names, or else the newest ~/.dosbox/dosbox-*.conf (DOSBox writes one per version).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qurel_kit {

// The configuration to read: given, or the newest of the home folder's. Throws KitError with
// one line when there is none.
std::filesystem::path dosbox_config_file(const std::optional<std::filesystem::path>& given);

// The folder or image of drive C: in the configuration's text; nullopt when no line mounts C:.
// A relative path is taken from base (DOSBox takes it from the folder it was started in), "~/"
// from home.
std::optional<std::filesystem::path> dosbox_drive_c(std::string_view config,
                                                    const std::filesystem::path& base,
                                                    const std::filesystem::path& home);

// The place of drive C: from the configuration file; KitError with one line that says which
// line to add when it mounts no C:.
std::filesystem::path dosbox_drive_c_of(const std::filesystem::path& config_file);

// What the user types in the emulator to start Qurel from a DOS folder ("C:\QUREL\").
void say_how_to_start(const std::string& dos_folder);

}  // namespace qurel_kit
