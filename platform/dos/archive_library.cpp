// Loading the archive library.
#include "platform/dos/archive_library.h"

#include <dlfcn.h>
#include <locale.h>

#include <cstring>

namespace plat::archive_lib {
namespace {

constexpr const char* ARCHIVE_LIBRARY_FILE = "libarchive.so.13";

ArchiveLibrary load_library() {
  ArchiveLibrary lib;
  void* handle = ::dlopen(ARCHIVE_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return lib;
  bool all = true;
#define ARCHIVE_LOOKUP(name)                                      \
  if (void* symbol = ::dlsym(handle, #name); symbol != nullptr) { \
    std::memcpy(&lib.name, &symbol, sizeof symbol);               \
  } else {                                                        \
    all = false;                                                  \
  }
  ARCHIVE_FUNCTIONS(ARCHIVE_LOOKUP)
#undef ARCHIVE_LOOKUP
  if (!all) return ArchiveLibrary{};
  return lib;
}

}  // namespace

const ArchiveLibrary* library() {
  static const ArchiveLibrary lib = load_library();
  return lib.archive_read_new != nullptr ? &lib : nullptr;
}

NameReading::NameReading() {
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) return;
  mine_ = utf8;
  previous_ = ::uselocale(utf8);
}

NameReading::~NameReading() {
  if (mine_ == nullptr) return;
  ::uselocale(static_cast<locale_t>(previous_));
  ::freelocale(static_cast<locale_t>(mine_));
}

}  // namespace plat::archive_lib
