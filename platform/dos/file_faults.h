// A seam for tests of what a failing or vanishing process leaves on a disk: every change that
// the drives make to a host folder or a diskette image (a write, a rename, a removal, a sync, a
// new file or directory) is first offered to a hook, which may let it fail or end the process
// right there. Programs never set one.
#pragma once

#include <functional>

namespace plat::dos {

enum class FileChange { Create, Write, Rename, Remove, Sync };

// Called before each change; false makes the change fail as the host would fail it.
using FaultHook = std::function<bool(FileChange)>;

// Replaces the hook (an empty one lets every change through).
void set_fault_hook(FaultHook hook);
// Whether a change may go ahead.
bool change_allowed(FileChange change);

}  // namespace plat::dos
