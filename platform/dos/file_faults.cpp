#include "platform/dos/file_faults.h"

namespace plat::dos {

namespace {

// One per process: the drives and the files open on them all report to it.
FaultHook& hook() {
  static FaultHook h;
  return h;
}

}  // namespace

void set_fault_hook(FaultHook h) {
  hook() = std::move(h);
}

bool change_allowed(FileChange change) {
  const FaultHook& h = hook();
  return !h || h(change);
}

}  // namespace plat::dos
