// Drives over temporary folders for the tests of the DOS layer and of what stands only on it
// (the installer's file part): no screen, keyboard or clock, so a test program that links only
// the DOS layer and this fails to link when that layer calls into one above it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/dos/dos_drives.h"
#include "testing/temp_folder.h"

namespace plat::headless {

// While it lives no drive is mapped but those it maps; its destructor unmaps them all and
// removes its folders.
class TestDrives {
 public:
  TestDrives();
  ~TestDrives();
  TestDrives(const TestDrives&) = delete;
  TestDrives& operator=(const TestDrives&) = delete;

  // A fresh temporary host folder, removed with the drives.
  std::filesystem::path folder(std::string_view name);
  // Maps a drive to a folder (a new temporary one when folder is empty) and returns the folder.
  std::filesystem::path drive(char letter, dos::DiskType type = dos::DiskType::Hard,
                              std::optional<uint32_t> fixed_free = {},
                              std::filesystem::path folder = {});

 private:
  plat::testing::TempFolder base_{"qurel-test"};
  int folders_made_ = 0;
};

}  // namespace plat::headless
