// A printer port for tests: keeps every byte it is given, answers the status polls from a
// script, and records each finished document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/printer/printer.h"

namespace plat {

class TestPrinter final : public PrinterPort {
 public:
  // A program that polls a printer that never becomes ready would never end: past this many
  // polls the printer throws instead.
  static constexpr std::size_t POLL_LIMIT = 1'000'000;

  TestPrinter() : PrinterPort(0) {}

  // The next `polls` status polls answer `status`; once the script is used up the printer is
  // ready.
  void script_status(uint8_t status, std::size_t polls);

  const std::string& received() const { return received_; }
  // What each finished document (finish_status) brought, in order.
  const std::vector<std::string>& documents() const { return documents_; }
  std::size_t polls() const { return polls_; }
  std::size_t not_ready_polls() const { return not_ready_; }
  std::size_t rests() const { return rests_; }
  void rest() override { ++rests_; }

 protected:
  uint8_t deliver() override { return LPT_READY; }
  uint8_t read_status_direct() override;
  void print_direct(uint8_t byte) override;
  uint8_t end_job() override;

 private:
  struct Step {
    uint8_t status;
    std::size_t polls;
  };
  std::vector<Step> script_;
  std::size_t step_ = 0;
  std::size_t used_ = 0;
  std::size_t polls_ = 0;
  std::size_t not_ready_ = 0;
  std::size_t rests_ = 0;
  std::string received_;
  std::size_t document_start_ = 0;
  std::vector<std::string> documents_;
};

}  // namespace plat
