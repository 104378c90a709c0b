// The counting pass and the printing pass. Both work on spans of the document between form
// feeds; a span goes to the printer in runs that fit what the status poll answers ready for,
// so every byte is still polled, converted and checked as one.
#include <algorithm>
#include <cstring>

#include "docprint/conversion.h"
#include "docprint/veldro.h"

namespace veldro {
namespace {

// Bytes handed over between two looks at the keyboard.
constexpr std::size_t RUN_BYTES = 4096;

const uint8_t* find_form_feed(std::span<const uint8_t> bytes) {
  return static_cast<const uint8_t*>(std::memchr(bytes.data(), FORM_FEED, bytes.size()));
}

// The last byte of a span that is neither carriage return nor line feed, or `otherwise`.
int last_char_of(const uint8_t* begin, const uint8_t* end, int otherwise) {
  while (end != begin) {
    const uint8_t c = *--end;
    if (c != CARRIAGE_RETURN && c != LINE_FEED) return c;
  }
  return otherwise;
}

// The bytes of one page up to (not including) its form feed.
void send_span(Veldro& v, const uint8_t* p, std::size_t n) {
  const bool convert = v.run.extended_answer == 'N';
  uint8_t converted[RUN_BYTES];
  while (n > 0) {
    std::size_t run = std::min({v.printer.room(), n, RUN_BYTES});
    if (run == 0) {
      // The printer has to be asked: one byte through the full poll.
      printer_putc(v, convert ? CONVERSION_TABLE[*p] : *p);
      run = 1;
    } else {
      v.not_ready_polls = 0;
      if (convert) {
        for (std::size_t i = 0; i < run; ++i) converted[i] = CONVERSION_TABLE[p[i]];
        v.printer.print_run(converted, run);
      } else {
        v.printer.print_run(p, run);
      }
    }
    v.last_char = last_char_of(p, p + run, v.last_char);
    p += run;
    n -= run;
    check_escape(v);
  }
}

// A form feed read: the next page begins, unless the range or the document is over.
void next_page(Veldro& v) {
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
  v.console.print("\rPage %d", v.page);
  printer_putc(v, FORM_FEED);
  send_top_margin(v);
  v.last_char = FORM_FEED;
  check_escape(v);
}

}  // namespace

bool page_of_other_kind(const Veldro& v) {
  return (v.print_mode == 'E' && v.page % 2 == 1) || (v.print_mode == 'O' && v.page % 2 == 0);
}

void send_top_margin(Veldro& v) {
  for (int i = 0; i < v.run.top_margin; ++i) printer_putc(v, LINE_FEED);
}

void count_pages(Veldro& v) {
  v.page_count = 1;
  v.console.print("\rCounting the pages: %d", v.page_count);
  int last_char = NO_CHARACTER;
  for (auto bytes = v.document.unread(); !bytes.empty(); bytes = v.document.unread()) {
    std::span<const uint8_t> rest = bytes;
    for (const uint8_t* ff = find_form_feed(rest); ff != nullptr; ff = find_form_feed(rest)) {
      ++v.page_count;
      v.console.print("\rCounting the pages: %d", v.page_count);
      rest = rest.subspan(static_cast<std::size_t>(ff - rest.data()) + 1);
    }
    last_char = last_char_of(bytes.data(), bytes.data() + bytes.size(), last_char);
    v.document.consume(bytes.size());
  }
  v.document.close();
  if (last_char == FORM_FEED) {
    --v.page_count;
    v.console.print("\rCounting the pages: %d", v.page_count);
  }
}

int skip_page(Veldro& v) {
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
  while (!v.done) {
    const auto bytes = v.document.unread();
    if (bytes.empty()) break;
    const uint8_t* ff = find_form_feed(bytes);
    const std::size_t span = ff ? static_cast<std::size_t>(ff - bytes.data()) : bytes.size();
    if (span > 0) send_span(v, bytes.data(), span);
    v.document.consume(span);
    if (ff) {
      v.document.consume(1);
      next_page(v);
    }
  }
}

}  // namespace veldro
