// The archive library (libarchive), loaded when the first archive is opened rather than at
// every start of a program: it brings a dozen compression libraries whose set-up would cost a
// start more than the rest of it. It decodes the distribution's LHA archives; where it is not
// installed, no archive can be read.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace plat::archive_lib {

// clang-format off
#define ARCHIVE_FUNCTIONS(F) \
  F(archive_entry_filetype) \
  F(archive_entry_pathname) \
  F(archive_entry_size) \
  F(archive_entry_size_is_set) \
  F(archive_error_string) \
  F(archive_filter_bytes) \
  F(archive_read_data) \
  F(archive_read_data_block) \
  F(archive_read_free) \
  F(archive_read_header_position) \
  F(archive_read_new) \
  F(archive_read_next_header) \
  F(archive_read_open) \
  F(archive_read_open_filename) \
  F(archive_read_set_format_option) \
  F(archive_read_support_filter_all) \
  F(archive_read_support_format_all) \
  F(archive_read_support_format_lha)
// clang-format on

struct ArchiveLibrary {
// The argument is a function's name, which cannot stand in parentheses here.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
  ARCHIVE_FUNCTIONS(ARCHIVE_POINTER)
#undef ARCHIVE_POINTER
};

// The library, or nullptr where it is not installed.
const ArchiveLibrary* library();

// The library turns every stored name into a wide string through the thread's character set
// even where the caller never asks for one, and fails a name it cannot turn. While one of these
// lives, the thread reads names in a character set that holds every character (UTF-8), so that
// the names of code page 437 that the archives carry all convert.
class NameReading {
 public:
  NameReading();
  ~NameReading();
  NameReading(const NameReading&) = delete;
  NameReading& operator=(const NameReading&) = delete;

 private:
  void* mine_ = nullptr;      // the locale made for the reading
  void* previous_ = nullptr;  // the thread's locale before it
};

// The option that makes the library read stored names as code page 437.
inline constexpr const char* STORED_NAMES_CHARSET = "CP437";

}  // namespace plat::archive_lib
