// A library loaded at run time by its file name, for an area whose library brings many others
// with it (the archive library, the CUPS library): loaded at its first use instead of linked,
// its set-up costs no start of a program that never uses it. Its functions are looked up by
// name into the area's table of pointers; a library that is missing, or that lacks any one of
// them, gives an empty table, so that a caller tests one pointer to know whether all are there.
#pragma once

#include <cstring>

namespace plat {

// Stays loaded for the rest of the program's life: what it gave out stays valid.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* file);

  bool loaded() const { return handle_ != nullptr; }

  // Points function at the library's function of that name; one that is not there is noted.
  template <class Function>
  void find(const char* name, Function*& function) {
    void* symbol = symbol_named(name);
    if (symbol == nullptr) {
      missing_ = true;
      return;
    }
    // The loader gives every symbol as a data pointer, which has a function pointer's size
    // on every system that loads libraries at all.
    static_assert(sizeof function == sizeof symbol);
    std::memcpy(&function, &symbol, sizeof symbol);
  }

  bool found_all() const { return loaded() && !missing_; }

 private:
  void* symbol_named(const char* name) const;

  void* handle_ = nullptr;
  bool missing_ = false;
};

// The table that look_up(library, table) fills with library.find for each of its functions,
// or an empty table where the library or any of its functions is missing.
template <class Table, class LookUp>
Table load_functions(const char* file, LookUp look_up) {
  LoadedLibrary library(file);
  Table table;
  if (library.loaded()) look_up(library, table);
  return library.found_all() ? table : Table{};
}

}  // namespace plat
