// A failed test that printed through a private cupsd shows the end of that server's error log
// (at debug level: every request, the job's filters and backend), where what went wrong with
// the job is told.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "testing/cups_server.h"

namespace veldro_test {

// A fixture's member declared after its server (so that it goes first, with the server still
// there).
class CupsLogOnFailure {
 public:
  explicit CupsLogOnFailure(const std::unique_ptr<plat::testing::PrivateCupsServer>& server)
      : server_(server) {}
  ~CupsLogOnFailure() {
    if (server_ == nullptr || !::testing::Test::HasFailure()) return;
    std::fprintf(stderr, "The private cupsd's error_log:\n%s\n", server_->error_log().c_str());
  }
  CupsLogOnFailure(const CupsLogOnFailure&) = delete;
  CupsLogOnFailure& operator=(const CupsLogOnFailure&) = delete;

 private:
  const std::unique_ptr<plat::testing::PrivateCupsServer>& server_;
};

}  // namespace veldro_test
