// The host targets behind a printer port, one file each.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/printer/printer.h"

namespace plat {

// Bytes a buffered port collects before it offers them to its target.
inline constexpr std::size_t PRINTER_BUFFER_BYTES = 64 * 1024;

std::unique_ptr<PrinterPort> open_file_printer(const std::string& path);
std::unique_ptr<PrinterPort> open_device_printer(const std::string& path);
std::unique_ptr<PrinterPort> open_spooler_printer(const std::string& queue);
// Asks the print server, on a thread of its own, whether it names a default destination, and
// calls `answered` there with the answer (false when it has none, or has not answered within
// within_ms).
void ask_spooler_default_destination(std::function<void(bool)> answered, uint64_t within_ms);
std::unique_ptr<PrinterPort> open_socket_printer(const std::string& host, uint16_t port);

}  // namespace plat
