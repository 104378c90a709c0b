// The distribution file table: every file of the kit, where it lies, what is installed from
// it, the room it needs and how it is announced.
#pragma once

#include <cstdint>

struct DistFileEntry {
  char archive_name[13];
  char target_name[13];
  int32_t size;
  int16_t disk;
  char description[55];
};

inline constexpr int DIST_FILE_COUNT = 37;
extern const DistFileEntry DIST_FILES[DIST_FILE_COUNT];
