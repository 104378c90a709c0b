// The conversion to plain ASCII, thirty-two bytes at a time: every extended code becomes the
// common replacement, then each code with a replacement of its own gets it; the rest of the
// bytes pass. Built from the same list as the table, which converts the bytes left over.
#include "docprint/conversion.h"

#include <cstring>
#include <iterator>

namespace veldro {
namespace {

using Bytes = uint8_t __attribute__((vector_size(32)));
constexpr std::size_t BYTES = sizeof(Bytes);
constexpr uint8_t FIRST_EXTENDED = 128;

}  // namespace

// On x86 built twice, for processors with 32-byte vector instructions and for all others; other
// processors (an ARM board) get their own vector instructions as the compiler chooses them.
#if defined(__x86_64__) || defined(__i386__)
#define FOR_EACH_VECTOR_WIDTH __attribute__((target_clones("avx2", "default")))
#else
#define FOR_EACH_VECTOR_WIDTH
#endif

FOR_EACH_VECTOR_WIDTH void convert_to_ascii(const uint8_t* in, uint8_t* out, std::size_t n) {
  constexpr std::size_t COUNT = std::size(REPLACEMENTS);
  Bytes codes[COUNT];
  Bytes asciis[COUNT];
  for (std::size_t k = 0; k < COUNT; ++k) {
    codes[k] = Bytes{} + REPLACEMENTS[k].code;
    asciis[k] = Bytes{} + REPLACEMENTS[k].ascii;
  }
  const Bytes first_extended = Bytes{} + FIRST_EXTENDED;
  const Bytes other = Bytes{} + OTHER_EXTENDED;
  std::size_t i = 0;
  for (; i + BYTES <= n; i += BYTES) {
    Bytes v;
    std::memcpy(&v, in + i, BYTES);
    Bytes r = v >= first_extended ? other : v;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < COUNT; ++k) r = v == codes[k] ? asciis[k] : r;
    std::memcpy(out + i, &r, BYTES);
  }
  for (; i < n; ++i) out[i] = CONVERSION_TABLE[in[i]];
}

}  // namespace veldro
