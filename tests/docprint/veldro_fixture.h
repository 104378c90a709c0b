// A VELDRO run for the tests: a headless platform with drive C: current, a scripted console and
// a scripted printer.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "docprint/veldro.h"
#include "platform/dos/dos_drives.h"
#include "platform/printer/printer.h"
#include "testing/fat_images.h"
#include "testing/file_helpers.h"
#include "testing/headless_face.h"
#include "testing/scripted_console.h"
#include "testing/test_printer.h"

namespace veldro_test {

// Where a test's document lies and what prints it. In a folder the counting pass keeps the
// pages' places: the scripted printer gets the pages' bytes, a file printer gets them copied
// from file to file. On a diskette image nothing is kept and the pages are read again.
enum class Where { Folder, FilePrinter, Image };
inline constexpr Where ALL_PLACES[] = {Where::Folder, Where::FilePrinter, Where::Image};
inline const char* place_name(Where where) {
  constexpr const char* NAMES[] = {"in_a_folder", "copied_into_a_file", "on_an_image"};
  return NAMES[static_cast<int>(where)];
}
inline void PrintTo(Where where, std::ostream* os) {
  *os << place_name(where);
}

class VeldroRun : public ::testing::Test {
 protected:
  VeldroRun() : folder_(session_.drive('C')) { plat::dos::set_current_drive(2); }

  void document(const std::string& host_name, const std::string& bytes) {
    testing_files::put_text(folder_ / host_name, bytes);
  }

  // Runs VELDRO until it ends; its exit code, or nullopt if it returned (which it must not).
  std::optional<int> run(std::vector<std::string> extra_args = {},
                         plat::PrinterPort* port = nullptr) {
    std::vector<std::string> args{"C:\\VELDRO.EXE"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    plat::PrinterPort& p = port ? *port : printer_;
    return session_.run([&] { veldro::run_veldro(console_, p, args); });
  }

  // Puts the document where `where` says, runs VELDRO with the printer of that place and returns
  // its exit code; printed() is then what reached the printer.
  std::optional<int> run_in(Where where, const std::string& host_name, const std::string& bytes) {
    if (where == Where::Image) {
      const std::filesystem::path host = session_.folder("host") / host_name;
      testing_files::put_text(host, bytes);
      const std::filesystem::path image =
          fat_images::make_image(host.parent_path() / "c.img", "1440");
      if (fat_images::put(image, host, host_name).status != 0) return std::nullopt;
      plat::dos::configure_drive('C', {{image}, {}, {}});
      plat::dos::set_current_drive(2);
    } else {
      document(host_name, bytes);
    }
    if (where != Where::FilePrinter) {
      const std::optional<int> code = run();
      printed_ = printer_.received();
      return code;
    }
    const std::filesystem::path file = session_.folder("printer") / "printed";
    std::optional<int> code;
    {
      const auto port = plat::open_printer(plat::parse_printer_setting("file:" + file.string()));
      code = run({}, port.get());
    }
    printed_ = testing_files::file_text(file);
    return code;
  }
  const std::string& printed() const { return printed_; }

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
  std::string printed_;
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
inline std::string name_of(const char* what) {
  std::string name;
  for (const char* c = what; *c != '\0'; ++c) {
    name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  }
  return name;
}
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return name_of(info.param.what);
}
// The same for a case in each place.
template <typename Case>
std::string case_and_place_name(const ::testing::TestParamInfo<std::tuple<Case, Where>>& info) {
  return name_of(std::get<0>(info.param).what) + "_" + place_name(std::get<1>(info.param));
}

}  // namespace veldro_test
