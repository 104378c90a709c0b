// DOS path rules: splitting a path into drive, directory, name and extension, valid 8.3 names,
// and wildcard comparison of names as DOS compares them.
#pragma once

#include <string>
#include <string_view>

namespace plat::dos {

// Which parts a path has (the DOS fnsplit flags).
enum : unsigned {
  HAS_WILDCARDS = 0x01,
  HAS_EXTENSION = 0x02,
  HAS_FILENAME = 0x04,
  HAS_DIRECTORY = 0x08,
  HAS_DRIVE = 0x10,
};

struct PathParts {
  std::string drive;  // "A:" or empty
  std::string dir;    // "\KIT\", "KIT\", "\" or empty; keeps its final backslash
  std::string name;   // up to 8 characters, or empty
  std::string ext;    // ".EXE" with its dot, or empty
  unsigned flags = 0;
};

// "A:\KIT\INSTALL.EXE" gives "A:", "\KIT\", "INSTALL", ".EXE". Both '\' and '/' separate.
PathParts split_path(std::string_view path);

// Letters a-z to A-Z; other bytes (code page 437 letters too) stay, as DOS compares names and
// as the dialogs compare typed characters. upper_code is the same for a character code held in
// an int (a key read from the console, which may also be a negative end of input).
constexpr int upper_code(int code) {
  return (code >= 'a' && code <= 'z') ? code - 'a' + 'A' : code;
}
constexpr char upper_char(char ch) {
  return static_cast<char>(upper_code(ch));
}
std::string upper(std::string_view text);

// A drive letter in either case as DOS numbers drives from 0 (A: is 0); -1 for anything else.
constexpr int drive_index(char letter) {
  const char up = upper_char(letter);
  return up >= 'A' && up <= 'Z' ? up - 'A' : -1;
}
// The letter of drive number drive (0 is A:).
constexpr char drive_letter(int drive) {
  return static_cast<char>('A' + drive);
}

// One path component that DOS accepts as a file name: 1-8 name characters, an optional dot and
// 0-3 extension characters, none of the characters DOS refuses, no wildcard, not a device name
// (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3, CLOCK$), not "." or "..".
bool valid_name(std::string_view name);
// As valid_name, but the code-page letters from 0x80 are allowed, as a FAT directory holds them.
bool valid_stored_name(std::string_view name);
// As valid_name, but '*' and '?' are allowed.
bool valid_pattern(std::string_view pattern);
bool is_device_name(std::string_view name);

// DOS wildcard comparison of one name with a pattern, letters compared without case: '?'
// matches one character (or none at the end of a part), '*' the rest of the name or extension.
bool match_name(std::string_view pattern, std::string_view name);

}  // namespace plat::dos
