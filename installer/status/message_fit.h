// Messages that name a path: a path too long for the status line is shortened in its middle,
// so that the sentence keeps its last words (the disk number, the reason).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The characters a status line shows: the interior of the status window.
inline constexpr std::size_t STATUS_LINE_WIDTH = 78;

// text in at most width characters: unchanged when it fits, otherwise its start (the drive and
// the first folders) and its end (the file name) joined by "...".
std::string shorten_middle(std::string_view text, std::size_t width);

// Composes a message into message_text. When the whole message is longer than a status line,
// path, which must be one of the arguments, is shortened in the middle until the message fits.
[[gnu::format(printf, 2, 3)]] void compose_message(std::string_view path, const char* format, ...);
