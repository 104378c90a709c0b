// Diskette images for the tests, made and checked by the field's own FAT tools (mtools and
// dosfstools), so that what the drives read was written by another FAT implementation and what
// they write is judged by one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/shell_command.h"

namespace fat_images {

using plat::testing::shell_quoted;
using ToolResult = plat::testing::ShellRun;

// A tool's run, with its standard error in the output too.
inline ToolResult run_tool(const std::string& command) {
  return plat::testing::run_shell(command + " 2>&1");
}

// A freshly formatted image of a kind ("360", "720", "1200", "1440").
inline std::filesystem::path make_image(const std::filesystem::path& image, const char* kind) {
  std::filesystem::remove(image);
  run_tool("mformat -C -i " + shell_quoted(image.string()) + " -f " + kind + " ::");
  return image;
}

// mcopy of a host file onto the image under dos_name (a path such as "KIT/deep.doc", in any
// case: mtools makes the long-name entries that the name needs).
inline ToolResult put(const std::filesystem::path& image, const std::filesystem::path& host,
                      const std::string& dos_name) {
  return run_tool("mcopy -o -i " + shell_quoted(image.string()) + " " +
                  shell_quoted(host.string()) + " " + shell_quoted("::" + dos_name));
}

inline ToolResult make_dir(const std::filesystem::path& image, const std::string& dos_name) {
  return run_tool("mmd -i " + shell_quoted(image.string()) + " " + shell_quoted("::" + dos_name));
}

// A file's bytes as mtools reads them from the image.
inline std::string read_back(const std::filesystem::path& image, const std::string& dos_name) {
  return run_tool("mtype -i " + shell_quoted(image.string()) + " " + shell_quoted("::" + dos_name))
      .output;
}

// fsck.fat's verdict without repairing: status 0 and its report.
inline ToolResult check(const std::filesystem::path& image) {
  return run_tool("fsck.fat -n " + shell_quoted(image.string()));
}

// The free bytes mdir reports for the image's root ("433 152 bytes free").
inline long long mdir_free(const std::filesystem::path& image) {
  const std::string out = run_tool("mdir -i " + shell_quoted(image.string()) + " ::").output;
  const std::size_t at = out.rfind("bytes free");
  if (at == std::string::npos) return -1;
  std::size_t start = out.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  std::string digits;
  for (std::size_t i = start; i < at; ++i) {
    if (out[i] >= '0' && out[i] <= '9') digits += out[i];
  }
  return digits.empty() ? -1 : std::stoll(digits);
}

// Bytes that differ from one file to the next, so that a file read from the wrong clusters
// shows.
inline std::vector<uint8_t> pattern(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& b : data) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return data;
}

}  // namespace fat_images
