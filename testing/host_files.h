// Host files that the platform tests lay out under a drive's folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

// A file of size bytes, with any folders above it.
inline void write_file(const std::filesystem::path& p, std::size_t size) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}
