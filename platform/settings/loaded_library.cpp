// Loading a library at run time.
#include "platform/settings/loaded_library.h"

#include <dlfcn.h>

namespace plat {

// Every symbol resolved now, so that a library that lacks one fails here rather than at a call;
// kept to itself, so that its names never stand in for the program's own.
LoadedLibrary::LoadedLibrary(const char* file) : handle_(::dlopen(file, RTLD_NOW | RTLD_LOCAL)) {}

void* LoadedLibrary::symbol_named(const char* name) const {
  return handle_ == nullptr ? nullptr : ::dlsym(handle_, name);
}

}  // namespace plat
