#include "platform/dos/file_faults.h"

namespace plat::dos {

namespace {

// One per process: the drives and the files open on them all report to it.
FaultHook& hook() {
  static FaultHook h;
  return h;
}

ImageIoHook& io_hook() {
  static ImageIoHook h;
  return h;
}

}  // namespace

void set_image_io_hook(ImageIoHook h) {
  io_hook() = std::move(h);
}

void report_image_io(uint64_t offset, const uint8_t* data, std::size_t count) {
  if (const ImageIoHook& h = io_hook()) h(offset, data, count);
}

void set_fault_hook(FaultHook h) {
  hook() = std::move(h);
}

bool change_allowed(FileChange change) {
  const FaultHook& h = hook();
  return !h || h(change);
}

}  // namespace plat::dos
