// The states a power cut could leave in host folders, rebuilt from what their drives told of
// each change (plat::dos::HostIoEvent), for tests that hold every file whole at every instant.
//
// What the model takes a cut to keep: a file's bytes only as its last sync left them (a file
// written since may hold any part of what was written); a folder's names as its last flush left
// them, and of the name changes since (a name given, moved or taken away), every first few in
// the order they were made, as a journal brings them to the disk. A file that no name reaches
// is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/file_faults.h"

namespace folder_cuts {

// What bears a name after a cut: a file, and whether its bytes are the ones written last.
struct Entry {
  uint64_t inode = 0;
  bool whole = true;
  bool operator==(const Entry&) const = default;
};
// Host paths and what bears them.
using State = std::map<std::string, Entry>;

// The files of a host folder as they stand, each whole (brought to the disk before the run).
State folder_state(const std::string& folder);

// Calls visit with every state a cut after each of events could leave, from start on.
void cut_states(const State& start, const std::vector<plat::dos::HostIoEvent>& events,
                const std::function<void(const State&)>& visit);

// The events as one line each, and back, for a child process to hand them to its test.
std::string to_line(const plat::dos::HostIoEvent& event);
std::vector<plat::dos::HostIoEvent> from_lines(const std::string& text);

}  // namespace folder_cuts
