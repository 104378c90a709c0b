/*
 * Fits a message that names a path onto one status line: compose_message formats the full text on
 * the heap, takes the surplus out of the path through shorten_middle, and writes message_text
 * last, so arguments may point into it.
 */
#include "installer/status/message_fit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "installer/state/install_state.h"

namespace {

constexpr std::string_view ELLIPSIS = "...";

}  // namespace

std::string shorten_middle(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= ELLIPSIS.size()) return std::string(text.substr(text.size() - width));
  // A third for the start, the rest for the end, where the file name is.
  const std::size_t kept = width - ELLIPSIS.size();
  // For width 20, kept is 17: 5 characters from the start, 12 from the end.
  const std::size_t head = kept / 3;
  const std::size_t tail = kept - head;
  return std::string(text.substr(0, head)) + std::string(ELLIPSIS) +
         std::string(text.substr(text.size() - tail));
}

void compose_message(std::string_view path, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Measuring uses up its argument list, so args stays fresh for the second pass.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    va_end(args);
    message_text[0] = '\0';
    return;
  }
  std::vector<char> whole(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(whole.data(), whole.size(), format, args);
  va_end(args);

  std::string text(whole.data(), static_cast<std::size_t>(length));
  const std::size_t width = std::min(STATUS_LINE_WIDTH, sizeof message_text - 1);
  if (text.size() > width && !path.empty()) {
    const std::size_t at = text.find(path);
    const std::size_t excess = text.size() - width;
    // A 90-character message is 12 over, so a 30-character path shrinks to 18; a path of 12 or
    // fewer stays whole and the message loses its end below.
    if (at != std::string::npos && excess < path.size()) {
      text.replace(at, path.size(), shorten_middle(path, path.size() - excess));
    }
  }
  std::snprintf(message_text, sizeof message_text, "%s", text.c_str());
}
