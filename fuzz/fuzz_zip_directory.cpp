// A zip's end record and central directory, as the front command reads them to tell a pipe or a
// device from a kit's file. Oracles: the directory found lies before the end record, within
// the bytes; every member named odd is a name the bytes hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "kit/zip_member_kinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto where = qurel_kit::zip_directory(bytes, 0)) {
    if (where->offset + where->size > size) std::abort();
    const std::set<std::string> odd =
        qurel_kit::odd_members_in(bytes.substr(where->offset, where->size));
    for (const std::string& name : odd) {
      if (bytes.find(name) == std::string_view::npos) std::abort();
    }
  }
  for (const std::string& name : qurel_kit::odd_members_in(bytes)) {
    if (bytes.find(name) == std::string_view::npos) std::abort();
  }
  return 0;
}
