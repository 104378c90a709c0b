// Loading the archive library.
#include "platform/dos/archive_library.h"

#include <locale.h>

#include "platform/settings/loaded_library.h"

namespace plat::archive_lib {
namespace {

constexpr const char* ARCHIVE_LIBRARY_FILE = "libarchive.so.13";

// The one list ARCHIVE_FUNCTIONS makes both the pointers and these look-ups, so a function added
// there needs no line here.
void look_up(LoadedLibrary& so, ArchiveLibrary& lib) {
#define ARCHIVE_LOOKUP(name) so.find(#name, lib.name);
  ARCHIVE_FUNCTIONS(ARCHIVE_LOOKUP)
#undef ARCHIVE_LOOKUP
}

}  // namespace

// The static is filled at the first call only; later calls reuse the outcome, a failed load
// included.
const ArchiveLibrary* library() {
  static const ArchiveLibrary lib = load_functions<ArchiveLibrary>(ARCHIVE_LIBRARY_FILE, look_up);
  return lib.archive_read_new != nullptr ? &lib : nullptr;
}

NameReading::NameReading() {
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) return;
  mine_ = utf8;
  // uselocale changes the calling thread alone, so the object must end on the thread that made it.
  previous_ = ::uselocale(utf8);
}

NameReading::~NameReading() {
  if (mine_ == nullptr) return;
  ::uselocale(static_cast<locale_t>(previous_));
  ::freelocale(static_cast<locale_t>(mine_));
}

}  // namespace plat::archive_lib
