// The replacement of the IBM line-drawing and other extended characters by plain ASCII, for
// printers that cannot print code page 437 (the table in platform/pc/plain_ascii.h), many
// bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/plain_ascii.h"

namespace veldro {

using plat::CONVERSION_TABLE;
using plat::OTHER_EXTENDED;
using plat::Replacement;
using plat::REPLACEMENTS;

// CONVERSION_TABLE applied to n bytes, several at a time: out[i] = CONVERSION_TABLE[in[i]].
void convert_to_ascii(const uint8_t* in, uint8_t* out, std::size_t n);

}  // namespace veldro
