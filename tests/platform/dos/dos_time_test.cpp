// DOS dates and times to host seconds and back, in zones with and without clock changes: the
// conversion that reads the zone once gives what mktime gives for every reading a clock shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/dos/dos_files.h"

namespace {

using plat::dos::DosTime;

// POSIX zone rules, so that no zone file need be installed.
constexpr const char* ZONES[] = {
    "UTC0",
    "CET-1CEST,M3.5.0,M10.5.0/3",   // clocks forward on the last Sunday of March
    "EST5EDT,M3.2.0,M11.1.0",       // the second Sunday of March, the first of November
    "NZST-12NZDT,M9.5.0,M4.1.0/3",  // the southern summer, across the year's end
    "<+0530>-5:30",                 // half an hour off, no changes
};

DosTime dos_time(int year, int month, int day, int hour, int minute, int second) {
  return DosTime{static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day),
                 static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

int64_t by_mktime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

class DosTimes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", GetParam(), 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::optional<std::string> saved_;
};

// Every hour of every day of four years, clock changes included; the hour a change
// skips or repeats is left out (mktime's choice there is its own).
TEST_P(DosTimes, AgreeWithMktimeAndGoBack) {
  for (int year : {1980, 1999, 2024, 2107}) {
    // The last year of DOS dates is past the end of a 32-bit time_t (2038, 32-bit ARM builds).
    if (year > 2037 && sizeof(std::time_t) < 8) continue;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        for (int hour = 0; hour < 24; ++hour) {
          std::tm probe{};
          probe.tm_year = year - 1900;
          probe.tm_mon = month - 1;
          probe.tm_mday = day;
          probe.tm_hour = hour;
          probe.tm_min = 30;
          probe.tm_sec = 58;
          probe.tm_isdst = -1;
          const int64_t want = static_cast<int64_t>(std::mktime(&probe));
          if (probe.tm_hour != hour || probe.tm_mday != day) continue;  // skipped, or no such day
          const auto earlier = static_cast<std::time_t>(want - 3600);
          const auto later = static_cast<std::time_t>(want + 3600);
          std::tm before{}, after{};
          localtime_r(&earlier, &before);
          localtime_r(&later, &after);
          if (before.tm_gmtoff != after.tm_gmtoff) continue;  // near a change, maybe repeated
          const DosTime t = dos_time(year, month, day, hour, 30, 58);
          EXPECT_EQ(plat::dos::unix_seconds_of(t), by_mktime(year, month, day, hour, 30, 58))
              << year << "-" << month << "-" << day << " " << hour << ":30";
          EXPECT_EQ(plat::dos::dos_time_of(plat::dos::unix_seconds_of(t)), t);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, DosTimes, ::testing::ValuesIn(ZONES));

}  // namespace
