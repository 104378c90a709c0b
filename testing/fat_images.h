// Diskette images for the tests, made and checked by the field's own FAT tools (mtools and
// dosfstools), so that what the drives read was written by another FAT implementation and what
// they write is judged by one.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fat_images {

struct ToolResult {
  int status = -1;
  std::string output;  // standard output and error
};

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline ToolResult run_tool(const std::string& command) {
  ToolResult r;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A freshly formatted image of a kind ("360", "720", "1200", "1440").
inline std::filesystem::path make_image(const std::filesystem::path& image, const char* kind) {
  std::filesystem::remove(image);
  run_tool("mformat -C -i " + quoted(image.string()) + " -f " + kind + " ::");
  return image;
}

// mcopy of a host file onto the image under dos_name (a path such as "KIT/deep.doc", in any
// case: mtools makes the long-name entries that the name needs).
inline ToolResult put(const std::filesystem::path& image, const std::filesystem::path& host,
                      const std::string& dos_name) {
  return run_tool("mcopy -o -i " + quoted(image.string()) + " " + quoted(host.string()) + " " +
                  quoted("::" + dos_name));
}

inline ToolResult make_dir(const std::filesystem::path& image, const std::string& dos_name) {
  return run_tool("mmd -i " + quoted(image.string()) + " " + quoted("::" + dos_name));
}

// A file's bytes as mtools reads them from the image.
inline std::string read_back(const std::filesystem::path& image, const std::string& dos_name) {
  return run_tool("mtype -i " + quoted(image.string()) + " " + quoted("::" + dos_name)).output;
}

// fsck.fat's verdict without repairing: status 0 and its report.
inline ToolResult check(const std::filesystem::path& image) {
  return run_tool("fsck.fat -n " + quoted(image.string()));
}

// The free bytes mdir reports for the image's root ("433 152 bytes free").
inline long long mdir_free(const std::filesystem::path& image) {
  const std::string out = run_tool("mdir -i " + quoted(image.string()) + " ::").output;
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

inline std::vector<uint8_t> bytes_of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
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
