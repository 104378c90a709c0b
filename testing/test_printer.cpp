// The scripted printer of the tests.
#include "testing/test_printer.h"

namespace plat {

void TestPrinter::script_status(uint8_t status, std::size_t polls) {
  if (polls > 0) script_.push_back({status, polls});
}

uint8_t TestPrinter::read_status_direct() {
  // The count runs over the printer's whole life, so the polls of separate waits add up towards
  // the limit.
  if (++polls_ > POLL_LIMIT) throw std::runtime_error("TestPrinter: polled without end");
  // A step is left at the poll after its last one; script_status keeps out steps of 0 polls.
  while (step_ < script_.size() && used_ == script_[step_].polls) {
    ++step_;
    used_ = 0;
  }
  if (step_ == script_.size()) return LPT_READY;
  ++used_;
  const uint8_t status = script_[step_].status;
  if (status != LPT_READY) ++not_ready_;
  return status;
}

void TestPrinter::print_direct(uint8_t byte) {
  received_.push_back(static_cast<char>(byte));
}

uint8_t TestPrinter::end_job() {
  // received_ keeps the whole stream, so a document is what lies past document_start_.
  documents_.push_back(received_.substr(document_start_));
  document_start_ = received_.size();
  return LPT_READY;
}

}  // namespace plat
