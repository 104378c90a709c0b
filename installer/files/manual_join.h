// Joining the manual's parts, in order and byte for byte, into one file in the current
// directory. Nothing is left under the joined name unless every part arrived.
#pragma once

#include <string_view>

// Appends the parts MAN01.DOC to MAN11.DOC into name. False when a part is missing or a read
// or write fails.
bool join_manual_parts(std::string_view name);
