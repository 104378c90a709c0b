// Fixed pauses scaled by the pace setting, and the millisecond clock of the active face.
#include "platform/pc/clock.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/pc/face.h"
#include "platform/settings/quoted_setting.h"
#include "platform/settings/setup_error.h"

namespace plat {

namespace {

std::optional<int> pace;

// A hundred times the normal pauses: the longest, 5 s, then lasts some eight minutes. Beyond
// that a pause could outlast any run.
constexpr int PACE_LIMIT = 10000;

}  // namespace

int parse_pace(std::string_view text) {
  if (text.empty()) return 100;
  int value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size() || value < 0 || value > PACE_LIMIT) {
    throw SetupError("QUREL_PACE must be a whole number from 0 to " + std::to_string(PACE_LIMIT) +
                     " (a percentage of the normal pauses), not " + quoted_setting(text));
  }
  return value;
}

int pace_percent() {
  if (!pace) {
    const char* text = std::getenv("QUREL_PACE");
    pace = parse_pace(text ? text : "");
  }
  return *pace;
}

void set_pace_percent(int percent) {
  pace = std::max(percent, 0);
}

uint32_t paced_ms(uint32_t ms) {
  const uint64_t paced = static_cast<uint64_t>(ms) * static_cast<uint64_t>(pace_percent()) / 100;
  return static_cast<uint32_t>(std::min<uint64_t>(paced, UINT32_MAX));
}

void delay_ms(uint32_t ms) {
  face().refresh();
  face().sleep_ms(paced_ms(ms));
}

uint64_t clock_ms() {
  return face().now_ms();
}

}  // namespace plat
