#include "tools/kitbuilder/lzh_writer.h"

#include <string_view>

#include "installer/files/lha_extract.h"

namespace kit {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Level-0 header: size and checksum of what follows them, method, sizes, DOS time stamp,
// attribute, level, name and the data's CRC.
constexpr std::size_t LEVEL0_FIXED = 24;
constexpr uint16_t DOS_TIME = (12 << 11) | (0 << 5);                // 12:00:00
constexpr uint16_t DOS_DATE = ((1994 - 1980) << 9) | (6 << 5) | 1;  // 1 June 1994

}  // namespace

std::vector<uint8_t> stored_archive(const std::vector<LzhMember>& members) {
  std::vector<uint8_t> out;
  for (const LzhMember& m : members) {
    std::size_t start = out.size();
    out.push_back(0);  // header size, filled in below
    out.push_back(0);  // header checksum
    for (char c : std::string_view("-lh0-")) out.push_back(static_cast<uint8_t>(c));
    put32(out, static_cast<uint32_t>(m.data.size()));
    put32(out, static_cast<uint32_t>(m.data.size()));
    put16(out, DOS_TIME);
    put16(out, DOS_DATE);
    out.push_back(0x20);  // archive attribute
    out.push_back(0);     // header level
    out.push_back(static_cast<uint8_t>(m.stored_name.size()));
    for (char c : m.stored_name) out.push_back(static_cast<uint8_t>(c));
    put16(out, lha_crc16(0, m.data.data(), m.data.size()));
    std::size_t header_len = out.size() - start - 2;
    out[start] = static_cast<uint8_t>(header_len);
    uint8_t sum = 0;
    for (std::size_t i = start + 2; i < out.size(); ++i) sum = static_cast<uint8_t>(sum + out[i]);
    out[start + 1] = sum;
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  out.push_back(0);
  return out;
}

std::size_t stored_overhead(const std::vector<std::string>& stored_names) {
  std::size_t total = 1;
  for (const std::string& n : stored_names) total += LEVEL0_FIXED + n.size();
  return total;
}

std::vector<uint8_t> program_stub() {
  // push cs / pop ds / mov dx,msg / mov ah,9 / int 21h / mov ax,4C01h / int 21h / msg
  static constexpr uint8_t CODE[] = {0x0E, 0x1F, 0xBA, 0x0F, 0x00, 0xB4, 0x09, 0xCD,
                                     0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21, 0x90};
  static constexpr char MESSAGE[] =
      "Qurel distribution archive: please run INSTALL to install it.\r\n$";
  std::vector<uint8_t> image(CODE, CODE + sizeof CODE);
  image.insert(image.end(), MESSAGE, MESSAGE + sizeof MESSAGE - 1);
  while (image.size() % 16 != 0) image.push_back(0);

  constexpr uint32_t HEADER_PARAGRAPHS = 2;
  const uint32_t file_size = HEADER_PARAGRAPHS * 16 + static_cast<uint32_t>(image.size());
  std::vector<uint8_t> out;
  out.push_back('M');
  out.push_back('Z');
  put16(out, file_size % 512);          // bytes in the last page
  put16(out, (file_size + 511) / 512);  // pages: the appended archive is not loaded
  put16(out, 0);                        // relocations
  put16(out, HEADER_PARAGRAPHS);        // header paragraphs
  put16(out, 0x10);                     // minimum extra paragraphs: the stack
  put16(out, 0x10);                     // maximum extra paragraphs
  put16(out, static_cast<uint32_t>(image.size() / 16));  // SS: just past the image
  put16(out, 0x100);                                     // SP
  put16(out, 0);                                         // checksum
  put16(out, 0);                                         // IP
  put16(out, 0);                                         // CS
  put16(out, 0x1C);                                      // relocation table offset
  put16(out, 0);                                         // overlay
  while (out.size() < HEADER_PARAGRAPHS * 16) out.push_back(0);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace kit
