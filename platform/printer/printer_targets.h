// The host targets behind a printer port, one file each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/printer/printer.h"

namespace plat {

// Bytes a buffered port collects before it offers them to its target.
inline constexpr std::size_t PRINTER_BUFFER_BYTES = 64 * 1024;

std::unique_ptr<PrinterPort> open_file_printer(const std::string& path);
std::unique_ptr<PrinterPort> open_device_printer(const std::string& path);
std::unique_ptr<PrinterPort> open_spooler_printer(const std::string& queue);
// A print server answers and names a default destination.
bool spooler_has_default_destination();
std::unique_ptr<PrinterPort> open_socket_printer(const std::string& host, uint16_t port);

}  // namespace plat
