// A VELDRO run for the tests: a headless platform with drive C: current, a scripted console and
// a scripted printer.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "docprint/veldro.h"
#include "platform/dos_drives.h"
#include "platform/headless.h"
#include "platform/printer/scripted_console.h"
#include "platform/printer/test_printer.h"

namespace veldro_test {

class VeldroRun : public ::testing::Test {
 protected:
  VeldroRun() : folder_(session_.drive('C')) { plat::dos::set_current_drive(2); }

  void document(const std::string& host_name, const std::string& bytes) {
    std::ofstream(folder_ / host_name, std::ios::binary) << bytes;
  }

  // Runs VELDRO until it ends; its exit code, or nullopt if it returned (which it must not).
  std::optional<int> run(std::vector<std::string> extra_args = {},
                         plat::PrinterPort* port = nullptr) {
    std::vector<std::string> args{"C:\\VELDRO.EXE"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    plat::PrinterPort& p = port ? *port : printer_;
    return session_.run([&] { veldro::run_veldro(console_, p, args); });
  }

  const std::string& out() const { return console_.output(); }
  std::size_t count_in_output(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t at = out().find(text); at != std::string::npos; at = out().find(text, at + 1))
      ++n;
    return n;
  }

  plat::headless::Session session_;
  std::filesystem::path folder_;
  plat::ScriptedConsole console_;
  plat::TestPrinter printer_;
};

// The answers that take one document to printing: its name, the Extended ASCII key (none when
// the run already has the answer), the mode key, the margin and page lines, and Y to go.
inline std::string answers(const std::string& name, char extended, char mode,
                           const std::string& margin = "", const std::string& first = "",
                           const std::string& last = "") {
  std::string s = name + "\n";
  if (extended != 0) s += extended;
  s += mode;
  s += margin + "\n" + first + "\n" + last + "\n";
  s += "Y";
  return s;
}

// A test name from a case's description.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  }
  return name;
}

}  // namespace veldro_test
