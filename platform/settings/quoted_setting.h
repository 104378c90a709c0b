// How a setup error quotes the value of a setting: a value is the user's bytes, and a line feed
// in it would break the one-line message, an escape sequence would reach the terminal.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The value with every control byte (0x00-0x1F, 0x7F) written as \xNN, for example "\x1b[2J".
std::string escaped_setting(std::string_view value);
// The same between double quotes.
std::string quoted_setting(std::string_view value);

}  // namespace plat
