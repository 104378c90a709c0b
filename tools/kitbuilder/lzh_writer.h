// Writing LHA archives the simple way: stored (-lh0-) members with level-0 headers, and the
// small DOS program stub that makes an archive a self-extracting "@.EXE" file. Used by the kit
// builder where no archiver is installed, and by the tests for archives no archiver would make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct LzhMember {
  std::string stored_name;  // written as it stands, path included ("..\X" is allowed here)
  std::vector<uint8_t> data;
};

// A whole archive: each member stored, then the end mark.
std::vector<uint8_t> stored_archive(const std::vector<LzhMember>& members);

// A small DOS program that says what the file is and ends; an archive appended to it makes a
// self-extracting archive as the distribution carries them.
std::vector<uint8_t> program_stub();

// Bytes that a stored archive adds to its members: one header per member and the end mark.
std::size_t stored_overhead(const std::vector<std::string>& stored_names);

}  // namespace kit
