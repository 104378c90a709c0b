// QUREL_PRINTER: which host target stands in for the printer port.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/printer/printer.h"
#include "platform/printer/printer_targets.h"
#include "platform/settings/quoted_setting.h"
#include "platform/settings/setup_error.h"

namespace plat {
namespace {

// Turns the text of QUREL_PRINTER into a PrinterSetting and opens the port that setting names. The
// parser either returns a complete setting or throws through bad_setting, which escapes both the
// value and the reason because the reason can quote a folder out of the value. With the variable
// unset there is no setting to parse, so a DefaultPrinterQuestion asks the print server on another
// thread and shares a locked Answer with it. The answer, or its absence at the deadline, becomes a
// spooler setting or the file LPT1, and open_printer picks the target by kind.
[[noreturn]] void bad_setting(std::string_view text, std::string_view why) {
  throw SetupError("QUREL_PRINTER=" + escaped_setting(text) + ": " + escaped_setting(why) +
                   " (use file:PATH, device:PATH, lp, lp:QUEUE or socket:HOST:PORT)");
}

// A text shorter than the prefix is safe: substr stops at its end and the comparison fails.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Bytes from 0x80 up pass, so UTF-8 names are accepted; the cast keeps them from comparing as
// negative.
bool printable_word(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F) return false;
  }
  return !text.empty();
}

// Fixes a relative path to the folder current at this call, so a later change of folder does not
// move the target. On an error the path stays as given.
std::string absolute_host_path(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
  return ec ? std::string(path) : p.string();
}

}  // namespace

PrinterSetting parse_printer_setting(std::string_view text) {
  PrinterSetting s;
  if (starts_with(text, "file:") || starts_with(text, "device:")) {
    const bool file = text[0] == 'f';
    const std::string_view path = text.substr(file ? 5 : 7);
    if (path.empty()) bad_setting(text, "the path is missing");
    if (path.find('\0') != std::string_view::npos) bad_setting(text, "the path is not valid");
    s.kind = file ? PrinterSetting::Kind::File : PrinterSetting::Kind::Device;
    s.path = absolute_host_path(path);
    // Only the folder has to exist, not the file; a device path is not checked here.
    if (file) {
      const std::filesystem::path parent = std::filesystem::path(s.path).parent_path();
      std::error_code ec;
      if (!std::filesystem::is_directory(parent, ec)) {
        bad_setting(text, "the folder " + parent.string() + " does not exist");
      }
    }
    return s;
  }
  if (text == "lp") {
    s.kind = PrinterSetting::Kind::Spooler;
    return s;
  }
  if (starts_with(text, "lp:")) {
    s.kind = PrinterSetting::Kind::Spooler;
    s.queue = std::string(text.substr(3));
    if (!printable_word(s.queue)) bad_setting(text, "the queue name is missing or has blanks");
    return s;
  }
  if (starts_with(text, "socket:")) {
    const std::string_view rest = text.substr(7);
    // The last colon splits, since an IPv6 host has colons itself: "[::1]:9100" gives the host
    // "[::1]" and the port "9100".
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) bad_setting(text, "the port is missing");
    std::string_view host = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);  // [::1]
    }
    if (!printable_word(host)) bad_setting(text, "the host is missing");
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that is no digit, so "9100x" is caught by the end
    // check, and 70000 by the range check before the cast could wrap it.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535) {
      bad_setting(text, "the port must be a number from 1 to 65535");
    }
    s.kind = PrinterSetting::Kind::Socket;
    s.host = std::string(host);
    s.port = static_cast<uint16_t>(value);
    return s;
  }
  bad_setting(text, "unknown printer");
}

// Shared with the thread that asks: the question may outlive the one who asked it.
struct DefaultPrinterQuestion::Answer {
  std::mutex mutex;
  std::condition_variable done;
  // Empty until the server's answer is in; then whether it names a default destination.
  std::optional<bool> found;
  std::chrono::steady_clock::time_point given_up_at;
};

DefaultPrinterQuestion::DefaultPrinterQuestion() : answer_(std::make_shared<Answer>()) {
  // Set before the asking thread can exist, and not changed afterwards.
  answer_->given_up_at =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(DEFAULT_ANSWER_WITHIN_MS);
  ask_spooler_default_destination(
      [answer = answer_](bool found) {
        const std::lock_guard<std::mutex> lock(answer->mutex);
        answer->found = found;
        answer->done.notify_all();
      },
      DEFAULT_ANSWER_WITHIN_MS);
}

std::optional<PrinterSetting> DefaultPrinterQuestion::setting(uint64_t wait_ms) const {
  std::unique_lock<std::mutex> lock(answer_->mutex);
  // The caller's wait never runs past the deadline: 500 ms asked for 9800 ms after the question
  // ends after 200.
  const auto until = std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms),
                              answer_->given_up_at);
  answer_->done.wait_until(lock, until, [&] { return answer_->found.has_value(); });
  if (!answer_->found && std::chrono::steady_clock::now() < answer_->given_up_at) {
    return std::nullopt;
  }
  PrinterSetting s;
  // No answer by the deadline counts as no default destination.
  if (answer_->found.value_or(false)) {
    s.kind = PrinterSetting::Kind::Spooler;
  } else {
    s.kind = PrinterSetting::Kind::File;
    s.path = absolute_host_path("LPT1");
    s.for_want_of_a_printer = true;
  }
  return s;
}

PrinterSetting default_printer_setting() {
  const DefaultPrinterQuestion question;
  // Dereferencing is sound because this wait reaches the deadline, after which setting() always
  // has a value; a shorter wait could yield nullopt.
  return *question.setting(DEFAULT_ANSWER_WITHIN_MS);
}

std::unique_ptr<PrinterPort> open_printer(const PrinterSetting& setting) {
  switch (setting.kind) {
    case PrinterSetting::Kind::File:
      return open_file_printer(setting.path);
    case PrinterSetting::Kind::Device:
      return open_device_printer(setting.path);
    case PrinterSetting::Kind::Spooler:
      return open_spooler_printer(setting.queue);
    case PrinterSetting::Kind::Socket:
      return open_socket_printer(setting.host, setting.port);
  }
  return open_file_printer(setting.path);
}

std::optional<PrinterSetting> printer_setting_from_environment() {
  const char* value = std::getenv("QUREL_PRINTER");
  // An empty value counts as unset instead of failing as an unknown printer.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return parse_printer_setting(value);
}

std::unique_ptr<PrinterPort> open_printer(const std::optional<PrinterSetting>& setting) {
  // Without a setting this can block until the server answers or the deadline passes.
  return open_printer(setting ? *setting : default_printer_setting());
}

}  // namespace plat
