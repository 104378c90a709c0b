// What every line console shares: formatted output.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/pc/line_console.h"

namespace plat {

void LineConsole::print(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a second pass over the same arguments needs this copy,
  // which every return path has to end.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // n leaves out the terminating null: 255 characters still fit in small, 256 need the second
  // pass.
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(again);
    write(std::string_view(small, static_cast<std::size_t>(n)));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, again);
  va_end(again);
  big.resize(static_cast<std::size_t>(n));
  write(big);
}

}  // namespace plat
