// Printing as it is with a top margin: the pages of each chunk of the document read, with the
// form feed and the margin's line feeds between them, go to the printer as one stretch of
// pieces, which a file, device or network printer takes in one gathered write. The margin then
// costs no copy and no write of its own. Every byte is still polled as one: a stretch the
// printer does not take whole goes on from where it stopped, through the full poll when it
// takes nothing, and each page's line shows once the bytes before its form feed are taken.
#include <algorithm>
#include <vector>

#include "docprint/page_bytes.h"
#include "docprint/veldro.h"

namespace veldro {
namespace {

// Pieces in one stretch at most: what one gathered write takes.
constexpr std::size_t MAX_PIECES = 1024;
constexpr std::size_t MOST_LINE_FEEDS = PAGE_START.size() - 1;

struct Stretch {
  std::vector<plat::BytePiece> pieces;
  std::size_t first = 0;  // the pieces before it have been taken
  // A page begins at this many bytes into the stretch: its line is shown once they are taken.
  struct PageStart {
    std::size_t at;
    int page;
  };
  std::vector<PageStart> starts;
  std::size_t length = 0;

  void clear() {
    pieces.clear();
    starts.clear();
    first = 0;
    length = 0;
  }
  void add(plat::BytePiece piece) {
    pieces.push_back(piece);
    length += piece.size();
  }
};

// The pieces of one page's start: its form feed and the margin's line feeds.
std::size_t pieces_per_page_start(std::size_t margin) {
  return 1 + (margin + MOST_LINE_FEEDS - 1) / MOST_LINE_FEEDS;
}

// A form feed read: the next page begins in the stretch, unless the range is over.
void page_break(Veldro& v, Stretch& s) {
  ++v.page;
  if (v.page > v.last_page) {
    v.done = true;
    return;
  }
  s.starts.push_back({s.length, v.page});
  auto margin = static_cast<std::size_t>(v.run.top_margin);
  const std::size_t first = std::min(margin, MOST_LINE_FEEDS);
  s.add(plat::BytePiece(PAGE_START.data(), 1 + first));
  for (margin -= first; margin > 0; margin -= std::min(margin, MOST_LINE_FEEDS)) {
    s.add(plat::BytePiece(PAGE_START.data() + 1, std::min(margin, MOST_LINE_FEEDS)));
  }
  v.last_char = FORM_FEED;
}

// The form feed that ends the current page in rest, which begins at `offset` in the file: where
// the counting pass found it while its index describes the file (and the byte there is one),
// otherwise searched for.
const uint8_t* next_form_feed(const Veldro& v, std::span<const uint8_t> rest, uint64_t offset) {
  if (v.index != nullptr && v.page < v.index->pages()) {
    const uint64_t end = v.index->page(v.page).end;
    if (end >= offset + rest.size()) return nullptr;
    if (end >= offset && rest[static_cast<std::size_t>(end - offset)] == FORM_FEED) {
      return rest.data() + (end - offset);
    }
  }
  return find_form_feed(rest);
}

// The stretch of the unread bytes, up to the end of the range or as many pages as one write
// takes: how many of the bytes it covers.
std::size_t build_stretch(Veldro& v, std::span<const uint8_t> bytes, Stretch& s) {
  const std::size_t page_start = pieces_per_page_start(static_cast<std::size_t>(v.run.top_margin));
  std::size_t used = 0;
  while (used < bytes.size() && !v.done && s.pieces.size() + 1 + page_start <= MAX_PIECES) {
    const std::span<const uint8_t> rest = bytes.subspan(used);
    const uint8_t* ff = next_form_feed(v, rest, v.document.unread_offset() + used);
    const std::size_t span = ff ? static_cast<std::size_t>(ff - rest.data()) : rest.size();
    if (span > 0) {
      s.add(rest.first(span));
      v.last_char = last_char_of(rest.data(), rest.data() + span, v.last_char);
    }
    used += span;
    if (ff == nullptr) break;
    ++used;
    page_break(v, s);
  }
  return used;
}

// The lines of the pages whose bytes before them have all been taken.
void show_pages_reached(Veldro& v, const Stretch& s, std::size_t sent, std::size_t& shown) {
  for (; shown < s.starts.size() && s.starts[shown].at <= sent; ++shown) {
    show_count(v, "\rPage ", s.starts[shown].page);
  }
}

// The first `count` bytes of what is left of the stretch have been taken.
void drop_taken(Stretch& s, std::size_t count) {
  while (count > 0) {
    plat::BytePiece& piece = s.pieces[s.first];
    if (count < piece.size()) {
      piece = piece.subspan(count);
      return;
    }
    count -= piece.size();
    ++s.first;
  }
}

void send_stretch(Veldro& v, Stretch& s) {
  std::size_t sent = 0;
  std::size_t shown = 0;
  while (s.first < s.pieces.size()) {
    show_pages_reached(v, s, sent, shown);
    const std::span<const plat::BytePiece> left = std::span(s.pieces).subspan(s.first);
    std::size_t taken = v.printer().print_pieces(left);
    if (taken == 0) {
      printer_putc(v, left.front().front());
      taken = 1;
    } else {
      v.not_ready_polls = 0;
    }
    drop_taken(s, taken);
    sent += taken;
    check_escape(v);
  }
  show_pages_reached(v, s, sent, shown);
}

}  // namespace

bool prints_in_stretches(const Veldro& v) {
  return v.run.extended_answer != 'N' && v.run.top_margin > 0 && v.print_mode == 'N';
}

void print_stretches(Veldro& v) {
  Stretch s;
  s.pieces.reserve(MAX_PIECES);
  while (!v.done) {
    const std::span<const uint8_t> bytes = v.document.unread(LARGE_READ_BYTES);
    if (bytes.empty()) break;
    s.clear();
    const std::size_t used = build_stretch(v, bytes, s);
    send_stretch(v, s);
    v.document.consume(used);
  }
}

}  // namespace veldro
