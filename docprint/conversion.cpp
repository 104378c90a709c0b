// The conversion to plain ASCII, sixteen bytes at a time: every extended code becomes the
// common replacement, then each code with a replacement of its own gets it; the rest of the
// bytes pass. Built from the same list as the table, which converts the bytes left over.
#include "docprint/conversion.h"

#include <cstring>

namespace veldro {
namespace {

using Bytes = uint8_t __attribute__((vector_size(16)));
constexpr std::size_t BYTES = sizeof(Bytes);
constexpr uint8_t FIRST_EXTENDED = 128;

Bytes all(uint8_t value) {
  Bytes v{};
  return v + value;
}

}  // namespace

void convert_to_ascii(const uint8_t* in, uint8_t* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + BYTES <= n; i += BYTES) {
    Bytes v;
    std::memcpy(&v, in + i, BYTES);
    Bytes r = v >= FIRST_EXTENDED ? all(OTHER_EXTENDED) : v;
    for (const Replacement& rep : REPLACEMENTS) r = v == rep.code ? all(rep.ascii) : r;
    std::memcpy(out + i, &r, BYTES);
  }
  for (; i < n; ++i) out[i] = CONVERSION_TABLE[in[i]];
}

}  // namespace veldro
