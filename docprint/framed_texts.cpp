// The framed texts, as rows of leading blanks and text inside a double-line frame.
#include "docprint/framed_texts.h"

#include <string_view>

namespace veldro {
namespace {

// The text views string literals, which last as long as the program, so a row owns no memory. The
// count of blanks must not be negative, since it is cast to an unsigned size.
struct FramedRow {
  int blanks;
  std::string_view text;
};

constexpr FramedRow OPENING_ROWS[] = {
    {26, "VELDRO vers 2.0"},
    {1, "This program is designed especially for printing Qurel 6 documentation."},
    {1, "It will ask if your printer can handle the Block Graphics characters"},
    {1, "such as those used to 'draw' the box around this message. Some printers"},
    {1, "do not handle these IBM Extended ASCII characters.  If you are not sure"},
    {1, "about your printer, type TEST when asked for the name of the file."},
    {0, ""},
    {1, "These 'graphics characters' will (optionally) be converted to some"},
    {1, "normal ASCII characters which will be better suited to some printers."},
    {1, "In that case, other Extended ASCII characters will be converted to '+'"},
    {0, ""},
    {1, "VELDRO expects to find a Form Feed at the end of each page in the file."},
    {0, ""},
    {1, "The other function of this program is to help you to print on both sides"},
    {1, "of the paper. You can choose N(ormal) printing and ignore this facility"},
    {1, "or you can choose O(dd) to print only the ODD numbered pages, then feed"},
    {1, "the paper back into the printer and then choose E(ven) to print the EVEN"},
    {1, "numbered pages."},
    {0, ""},
    {1, "CAUTION:   Think about it when putting the paper in for the second run."},
    {1, "Make sure it is the right way up, and if using single sheets, that the"},
    {1, "first page you want to print, is on top!      Don't laugh... try it!"},
};
// Columns between the two vertical lines. A row of 1 blank and 72 characters just fits; with the
// indent and frame a line takes 2 + 1 + 73 + 1 = 77 columns.
constexpr int OPENING_WIDTH = 73;

constexpr FramedRow SAMPLE_ROWS[] = {
    {26, "VELDRO vers 2.0"},
    {0, ""},
    {12, "There is a double lined box around this sample."},
    {0, ""},
    {2, "If you see the line drawing characters, answer Y when asked if your"},
    {2, "printer handles the Extended ASCII characters."},
    {0, ""},
    {2, "If you do not see continuous lines surrounding this sample,"},
    {2, "answer N to that question"},
    {0, ""},
};
// Blanks and text of each sample row together must stay within this, or the row loses its end.
constexpr int SAMPLE_WIDTH = 72;

// Code page 437 bytes, kept raw and not as UTF-8, so that each takes one column.
constexpr char DOUBLE_TOP_LEFT = '\xC9';
constexpr char DOUBLE_TOP_RIGHT = '\xBB';
constexpr char DOUBLE_BOTTOM_LEFT = '\xC8';
constexpr char DOUBLE_BOTTOM_RIGHT = '\xBC';
constexpr char DOUBLE_HORIZONTAL = '\xCD';
constexpr char DOUBLE_VERTICAL = '\xBA';

// Builds the box as one string: top edge, one line per row, bottom edge. N comes from the array,
// so a row can be added without changing a count.
template <std::size_t N>
std::string framed(const FramedRow (&rows)[N], int width, std::string_view indent,
                   std::string_view line_end) {
  std::string out;
  auto edge = [&](char left, char right) {
    out.append(indent);
    out.push_back(left);
    out.append(static_cast<std::size_t>(width), DOUBLE_HORIZONTAL);
    out.push_back(right);
    out.append(line_end);
  };
  edge(DOUBLE_TOP_LEFT, DOUBLE_TOP_RIGHT);
  for (const FramedRow& row : rows) {
    std::string inside(static_cast<std::size_t>(row.blanks), ' ');
    inside.append(row.text);
    // Pads with blanks so that the right side lines up: at width 73 the title has 26 + 15 = 41
    // characters and gets 32 more. A longer row would be cut here without notice.
    inside.resize(static_cast<std::size_t>(width), ' ');
    out.append(indent);
    out.push_back(DOUBLE_VERTICAL);
    out.append(inside);
    out.push_back(DOUBLE_VERTICAL);
    out.append(line_end);
  }
  edge(DOUBLE_BOTTOM_LEFT, DOUBLE_BOTTOM_RIGHT);
  return out;
}

}  // namespace

std::string opening_text() {
  return framed(OPENING_ROWS, OPENING_WIDTH, "  ", "\n");
}

// The form feed follows the last line end, outside the frame. Carriage returns bring each row back
// to the left edge.
std::string test_sample() {
  return framed(SAMPLE_ROWS, SAMPLE_WIDTH, "", "\r\n") + '\f';
}

}  // namespace veldro
