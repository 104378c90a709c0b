// The PC's first parallel printer, stood in for by a host target chosen with QUREL_PRINTER:
//   file:PATH          appends to a file (or a FIFO)
//   device:PATH        a printer device such as /dev/usb/lp0
//   lp, lp:QUEUE       a CUPS queue (lp: the default destination), one job per document
//   socket:HOST:PORT   a network printer's raw port
// and, unset, the default destination of the CUPS server where one answers, otherwise
// file:LPT1.
//
// A port answers the BIOS "read status" with the PC status byte (0x90 is the only ready one) and
// takes one byte at a time through "print character". Bytes handed over collect in a buffer that
// goes to the target when it fills and when a document ends, so that the status poll before every
// byte costs a comparison; a byte only counts as printed once the target took it, which is what
// finish_status() tells at the end of a document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

namespace plat {

// Bits of the PC printer status byte.
inline constexpr uint8_t LPT_NOT_BUSY = 0x80;
inline constexpr uint8_t LPT_ACKNOWLEDGE = 0x40;
inline constexpr uint8_t LPT_PAPER_OUT = 0x20;
inline constexpr uint8_t LPT_SELECTED = 0x10;
inline constexpr uint8_t LPT_IO_ERROR = 0x08;
inline constexpr uint8_t LPT_TIME_OUT = 0x01;

inline constexpr uint8_t LPT_READY = LPT_NOT_BUSY | LPT_SELECTED;  // 0x90
// What the host targets report when they cannot take a byte: busy (the target is there but
// full), or an I/O error (it failed or cannot be reached).
inline constexpr uint8_t LPT_BUSY = LPT_SELECTED;
inline constexpr uint8_t LPT_FAILED = LPT_IO_ERROR;

// A run of bytes among others that go to the printer one after another.
using BytePiece = std::span<const uint8_t>;

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // BIOS "read status": ready while the buffer has room; a full buffer is first offered to the
  // target, and its answer is the status.
  uint8_t status() { return fill_ < limit_ && range_count_ == 0 ? LPT_READY : poll_target(); }

  // BIOS "print character", after a ready status. A byte handed to a port that has no room is
  // lost, as it would be on a real port.
  void print(uint8_t byte) {
    if (fill_ < limit_ && range_count_ == 0) {
      buffer_[fill_++] = byte;
    } else {
      print_direct(byte);
    }
  }

  // How many bytes the status poll answers ready for without asking the target; print_run
  // hands over up to that many at once, each of them counted as polled ready.
  std::size_t room() const { return fill_ < limit_ && range_count_ == 0 ? limit_ - fill_ : 0; }
  void print_run(const uint8_t* bytes, std::size_t count);

  // As print_run, for a long run of bytes: while nothing is held back and the target keeps up,
  // a run of at least the buffer's room goes straight from `bytes`, as many as the target takes
  // at once; otherwise the bytes are held back as far as there is room. Each byte taken counts as
  // polled ready. Returns how many were taken: 0 when the port is not ready (status() then asks the
  // target).
  std::size_t print_through(const uint8_t* bytes, std::size_t count);
  // The same for bytes that are also in an open file from `offset` on: a target that can copy
  // from file to file takes them without their passing through the program. Runs that follow
  // each other in the file are held back together, up to a megabyte, and copied at once.
  std::size_t print_through(const uint8_t* bytes, std::size_t count, const dos::File& file,
                            uint64_t offset);
  // The same for a file's bytes that the caller has not read: taken only by a target that
  // copies from file to file and while nothing else is held back. 0 when they are not taken,
  // for whatever reason; the caller then reads them and hands them over as bytes.
  std::size_t print_from_file(const dos::File& file, uint64_t offset, std::size_t count);
  // The same for bytes in pieces (a stretch of pages and the margins between them): a target
  // that writes pieces together takes as many as it will in one write, when nothing is held
  // back; otherwise the first piece goes as print_through takes it. Returns how many bytes
  // were taken from the front: 0 when the port is not ready.
  std::size_t print_pieces(std::span<const BytePiece> pieces);

  // The end of a document: ready once every byte handed over has reached the target and the
  // document's job (for a spooler) is complete; otherwise the status that holds it up. Polled
  // like status() until ready.
  uint8_t finish_status();

  // A count that grows while the printer makes progress with what it has been given though it
  // takes no more now (a spooler's job being printed); a port that cannot tell stays at 0.
  virtual uint64_t progress() const { return 0; }

  // Between two polls that found the port not ready, when the program's pauses are off
  // (QUREL_PACE=0): a short rest instead of a pause, so that waiting does not keep a processor
  // busy.
  virtual void rest();

  // Whether the printer's bytes go into the file that `document` describes: printing it would
  // feed it into itself.
  virtual bool writes_into(const dos::FileStamp& document) const {
    (void)document;
    return false;
  }

 protected:
  // capacity 0: every poll and every byte goes to the target (print_direct).
  explicit PrinterPort(std::size_t capacity);

  // Offers the pending bytes (pending(), pending_count()) to the target and returns its status:
  // LPT_READY when it could take some of them (drop_delivered then removed them), otherwise
  // why not.
  virtual uint8_t deliver() = 0;
  // Ends the document's job once nothing is pending; LPT_READY when done.
  virtual uint8_t end_job() { return LPT_READY; }
  // Whether the target copies from file to file (deliver_from_file); asked before a run of a
  // file's bytes is held back for it.
  virtual bool copies_files() { return false; }
  // Copies count bytes of file from offset straight to the target: how many it took, or 0 when
  // it cannot (the bytes then go as bytes).
  virtual std::size_t deliver_from_file(const dos::File&, uint64_t, std::size_t) { return 0; }
  // Writes the pieces to the target in one write, as deliver does its bytes: the status, with
  // how many bytes went in `taken`; nullopt from a target that does not (its pieces then go as
  // bytes).
  virtual std::optional<uint8_t> deliver_pieces(std::span<const BytePiece> pieces,
                                                std::size_t& taken) {
    (void)pieces;
    taken = 0;
    return std::nullopt;
  }
  // For a port without a buffer.
  virtual uint8_t read_status_direct() { return LPT_FAILED; }
  virtual void print_direct(uint8_t) {}

  // What a port holds back goes to the target as far as it takes it (the program is ending).
  void deliver_held();
  // deliver() for a target whose deliver_pieces writes: the pending bytes as one piece.
  uint8_t deliver_as_piece();

  const uint8_t* pending() const { return passing_ != nullptr ? passing_ : buffer_.data(); }
  std::size_t pending_count() const { return passing_ != nullptr ? passing_count_ : fill_; }
  void drop_delivered(std::size_t count);

 private:
  uint8_t poll_target();
  void after_delivery(uint8_t status);
  // The held-back run of a file goes to the target, as a copy or else as bytes read back.
  uint8_t deliver_range();
  // The run of a file held back for a target that copies files: how many bytes were taken (0
  // while the run held before cannot go), or nullopt when this port does not copy them now.
  std::optional<std::size_t> hold_range(const dos::File& file, uint64_t offset, std::size_t count);

  std::vector<uint8_t> buffer_;
  std::size_t fill_ = 0;
  // While print_through offers the caller's bytes: what is left of them.
  const uint8_t* passing_ = nullptr;
  std::size_t passing_count_ = 0;
  // A run of a file's bytes held back for a target that copies files, read through a handle of
  // its own (the caller may close the file); while there is one the byte buffer is empty.
  const dos::File* range_file_ = nullptr;  // the caller's file, to tell whether a run follows
  std::optional<dos::File> range_source_;
  uint64_t range_offset_ = 0;
  std::size_t range_count_ = 0;
  // The buffer is used up to window_ bytes: it starts small and grows while the target takes
  // all it is given, so that a printer that does not keep up is never far behind what the
  // program has handed over. limit_ is 0 while the target fails: then every poll asks it.
  std::size_t window_ = 0;
  std::size_t limit_ = 0;
};

struct PrinterSetting {
  enum class Kind { File, Device, Spooler, Socket };
  Kind kind = Kind::File;
  std::string path;   // File, Device: a host path
  std::string queue;  // Spooler: empty for the default printer
  std::string host;   // Socket
  uint16_t port = 0;  // Socket
  // The file LPT1 in the current folder, for want of a printer: QUREL_PRINTER is unset and no
  // print server names a default destination.
  bool for_want_of_a_printer = false;
};

// Reads a QUREL_PRINTER value; throws SetupError with a one-line message for a bad one.
PrinterSetting parse_printer_setting(std::string_view text);
// What an unset QUREL_PRINTER means on this machine: the print server is asked at once, and
// its answer is taken whenever it comes, up to DEFAULT_ANSWER_WITHIN_MS after the question (a
// server that has not answered by then, or a name that never resolves, is none), so that a slow
// server still names the printer while the user answers the first questions.
inline constexpr uint64_t DEFAULT_ANSWER_WITHIN_MS = 10000;
class DefaultPrinterQuestion {
 public:
  DefaultPrinterQuestion();  // asks
  // The setting once it is known, waiting up to wait_ms for it; nullopt while it is not.
  std::optional<PrinterSetting> setting(uint64_t wait_ms) const;

  struct Answer;

 private:
  std::shared_ptr<Answer> answer_;
};
// The same, waited for as long as it takes.
PrinterSetting default_printer_setting();

std::unique_ptr<PrinterPort> open_printer(const PrinterSetting& setting);
// The setting of QUREL_PRINTER, nullopt when it is unset (the default, decided when the port is
// opened: finding it loads the spooler's library and asks its server); throws SetupError for a
// bad value.
std::optional<PrinterSetting> printer_setting_from_environment();
// The port of a setting read from the environment.
std::unique_ptr<PrinterPort> open_printer(const std::optional<PrinterSetting>& setting);

}  // namespace plat
