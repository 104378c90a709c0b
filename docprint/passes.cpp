// The counting pass and the printing pass. Both work on spans of the document between form
// feeds; a span goes to the printer in runs that fit what the status poll answers ready for,
// so every byte is still polled, converted and checked as one.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "docprint/conversion.h"
#include "docprint/page_bytes.h"
#include "docprint/veldro.h"

namespace veldro {
namespace {

// Bytes handed over at most between two looks at the keyboard.
constexpr std::size_t RUN_BYTES = 256 * 1024;
constexpr std::string_view COUNTING = "\rCounting the pages: ";
// Bytes converted at a time.
constexpr std::size_t CONVERT_BYTES = 64 * 1024;

// Bytes to the printer in runs that it answers ready for; when it answers for none, one byte
// through the full poll. Bytes that are the document's own, as they are, come with their place
// in the document's file, so that the port can copy them from there.
void hand_over(Veldro& v, const uint8_t* p, std::size_t n, std::optional<uint64_t> in_file) {
  uint64_t offset = in_file.value_or(0);
  while (n > 0) {
    const std::size_t want = std::min(n, RUN_BYTES);
    std::size_t run = in_file ? v.printer().print_through(p, want, v.document.file(), offset)
                              : v.printer().print_through(p, want);
    if (run == 0) {
      printer_putc(v, *p);
      run = 1;
    } else {
      v.not_ready_polls = 0;
    }
    p += run;
    n -= run;
    offset += run;
    check_escape(v);
  }
}

void send_line_feeds(Veldro& v, std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(count, PAGE_START.size() - 1);
    hand_over(v, PAGE_START.data() + 1, n, std::nullopt);
    count -= n;
  }
}

// The bytes of one page up to (not including) its form feed, at the front of the unread ones.
void send_span(Veldro& v, const uint8_t* p, std::size_t n) {
  if (v.run.extended_answer == 'N') {
    uint8_t converted[CONVERT_BYTES];
    for (std::size_t done = 0; done < n;) {
      const std::size_t chunk = std::min(n - done, CONVERT_BYTES);
      convert_to_ascii(p + done, converted, chunk);
      hand_over(v, converted, chunk, std::nullopt);
      done += chunk;
    }
  } else {
    hand_over(v, p, n, v.document.unread_offset());
  }
  v.last_char = last_char_of(p, p + n, v.last_char);
}

// A form feed read (at form_feed_offset in the file): the next page begins, unless the range or
// the document is over.
void next_page(Veldro& v, uint64_t form_feed_offset) {
  ++v.page;
  if (page_of_other_kind(v) && skip_page(v) == -1) {
    // The document ends within a page of the other kind: nothing of it is left to print.
    v.page = 9999;
    v.done = true;
    return;
  }
  if (v.page > v.last_page) {
    v.done = true;
    return;
  }
  show_count(v, "\rPage ", v.page);
  if (v.run.top_margin == 0 && v.run.extended_answer != 'N' && v.document.is_open()) {
    // The document's own form feed: it can go with the page before it.
    hand_over(v, &FORM_FEED, 1, form_feed_offset);
  } else {
    // The form feed and the margin's line feeds in one run, not a poll and a write each.
    const std::size_t margin =
        v.run.top_margin > 0 ? static_cast<std::size_t>(v.run.top_margin) : 0;
    const std::size_t first = std::min(margin, PAGE_START.size() - 1);
    hand_over(v, PAGE_START.data(), 1 + first, std::nullopt);
    send_line_feeds(v, margin - first);
  }
  // Escape was looked for as the form feed went.
  v.last_char = FORM_FEED;
}

// Printing as it is, with the counting pass's index: each page goes to the printer as a run of
// the document's file, which a target that copies files takes without the bytes being read
// here. Where the printer does not take such a run (it does not copy files, or it is not ready),
// the document is left at that place for the reading pass to go on from.
void print_indexed_pages(Veldro& v) {
  if (v.index == nullptr || !v.document.is_open()) return;
  uint64_t at = v.document.unread_offset();
  while (!v.done) {
    const PageIndex::Page page = v.index->page(v.page);
    // Known before the page goes out, and the same wherever the rest of it may be read.
    if (page.last_char != NO_CHARACTER) v.last_char = page.last_char;
    while (at < page.end) {
      const std::size_t want =
          page.end - at < RUN_BYTES ? static_cast<std::size_t>(page.end - at) : RUN_BYTES;
      const std::size_t n = v.printer().print_from_file(v.document.file(), at, want);
      if (n == 0) {
        v.document.seek(at);
        return;
      }
      at += n;
      v.not_ready_polls = 0;
      // A page's last run is followed at once by its form feed's look for Escape; a look costs a
      // reading of the clock, so it is taken once a page.
      if (at < page.end || v.page == v.index->pages()) check_escape(v);
    }
    if (v.page == v.index->pages()) break;  // the end of the document
    v.document.seek(at + 1);
    next_page(v, at);
    at = v.document.unread_offset();
  }
  v.document.seek(at);
}

}  // namespace

void show_count(Veldro& v, std::string_view text, int n) {
  char line[48];
  const std::size_t length = std::min(text.size(), sizeof line - 12);
  std::memcpy(line, text.data(), length);
  const auto [end, error] = std::to_chars(line + length, line + sizeof line, n);
  v.console.write(std::string_view(line, static_cast<std::size_t>(end - line)));
}

bool page_of_other_kind(const Veldro& v) {
  return (v.print_mode == 'E' && v.page % 2 == 1) || (v.print_mode == 'O' && v.page % 2 == 0);
}

void send_top_margin(Veldro& v) {
  if (v.run.top_margin > 0) send_line_feeds(v, static_cast<std::size_t>(v.run.top_margin));
}

void count_pages(Veldro& v) {
  v.page_count = 1;
  show_count(v, COUNTING, v.page_count);
  PageIndex& index = v.document.index;
  index.start(v.document.file().stamp());
  int page_last_char = NO_CHARACTER;
  for (auto bytes = v.document.unread(); !bytes.empty(); bytes = v.document.unread()) {
    const uint64_t at = v.document.unread_offset();
    std::span<const uint8_t> rest = bytes;
    for (const uint8_t* ff = find_form_feed(rest); ff != nullptr; ff = find_form_feed(rest)) {
      index.add(at + static_cast<uint64_t>(ff - bytes.data()),
                last_char_of(rest.data(), ff, page_last_char));
      page_last_char = NO_CHARACTER;
      ++v.page_count;
      show_count(v, COUNTING, v.page_count);
      rest = rest.subspan(static_cast<std::size_t>(ff - rest.data()) + 1);
    }
    page_last_char = last_char_of(rest.data(), rest.data() + rest.size(), page_last_char);
    v.document.consume(bytes.size());
  }
  index.finish(v.document.unread_offset(), page_last_char);
  v.document.close();
  // A document that ends in a form feed and line ends has no page after it.
  if (v.page_count > 1 && page_last_char == NO_CHARACTER) {
    --v.page_count;
    show_count(v, COUNTING, v.page_count);
  }
}

int skip_page(Veldro& v) {
  if (v.index != nullptr) {
    if (v.page >= v.index->pages()) {
      v.document.seek(v.index->page(v.index->pages()).end);
      return -1;
    }
    v.document.seek(v.index->page(v.page).end + 1);
    ++v.page;
    return 0;
  }
  for (auto bytes = v.document.unread(); !bytes.empty(); bytes = v.document.unread()) {
    if (const uint8_t* ff = find_form_feed(bytes)) {
      v.document.consume(static_cast<std::size_t>(ff - bytes.data()) + 1);
      ++v.page;
      return 0;
    }
    v.document.consume(bytes.size());
  }
  return -1;
}

void print_pages(Veldro& v) {
  if (prints_in_stretches(v)) {
    print_stretches(v);
    return;
  }
  if (v.run.extended_answer != 'N') print_indexed_pages(v);
  while (!v.done) {
    const auto bytes = v.document.unread();
    if (bytes.empty()) break;
    const uint8_t* ff = find_form_feed(bytes);
    const std::size_t span = ff ? static_cast<std::size_t>(ff - bytes.data()) : bytes.size();
    if (span > 0) send_span(v, bytes.data(), span);
    v.document.consume(span);
    if (ff) {
      const uint64_t at = v.document.unread_offset();
      v.document.consume(1);
      next_page(v, at);
    }
  }
}

}  // namespace veldro
