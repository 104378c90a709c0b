/*
 * Keeps five test hooks for the whole process, which the setters replace and the other functions
 * consult. With no hook set, changes and whole writes are allowed and reports go nowhere. Nothing
 * here locks, so set hooks before other threads use the drives.
 */
#include "platform/dos/file_faults.h"

#include <algorithm>

namespace plat::dos {

namespace {

// One per process: the drives and the files open on them all report to it.
FaultHook& hook() {
  // Built on first call, so a hook can be set even during static initialisation.
  static FaultHook h;
  return h;
}

ShortWriteHook& short_write_hook() {
  static ShortWriteHook h;
  return h;
}

UnnamedFileHook& unnamed_hook() {
  static UnnamedFileHook h;
  return h;
}

HostIoHook& host_hook() {
  static HostIoHook h;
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

void set_host_io_hook(HostIoHook h) {
  host_hook() = std::move(h);
}

bool host_io_heard() {
  return static_cast<bool>(host_hook());
}

void report_host_io(const HostIoEvent& event) {
  // The event is only lent: a hook that keeps it must copy it.
  if (const HostIoHook& h = host_hook()) h(event);
}

void set_fault_hook(FaultHook h) {
  hook() = std::move(h);
}

bool change_allowed(FileChange change) {
  const FaultHook& h = hook();
  return !h || h(change);
}

void set_unnamed_file_hook(UnnamedFileHook h) {
  unnamed_hook() = std::move(h);
}

bool unnamed_file_allowed() {
  const UnnamedFileHook& h = unnamed_hook();
  return !h || h();
}

void set_short_write_hook(ShortWriteHook h) {
  short_write_hook() = std::move(h);
}

std::size_t write_allowed(std::size_t count) {
  const ShortWriteHook& h = short_write_hook();
  // Zero must return here, since clamp needs its lower bound, 1, not above count.
  if (!h || count == 0) return count;
  // For a count of 10, a hook's 0 becomes 1 and its 50 becomes 10.
  return std::clamp<std::size_t>(h(count), 1, count);
}

}  // namespace plat::dos
