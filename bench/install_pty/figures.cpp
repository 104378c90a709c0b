/*
 * Works out the statistics of a series from its stored values at each call; an empty series gives
 * 0.
 */
#include "figures.h"

#include <algorithm>
#include <cstdio>

namespace bench {

double Series::median() const {
  if (values_.empty()) return 0;
  // Sorting a copy keeps the values in the order they were added.
  std::vector<double> sorted = values_;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t mid = sorted.size() / 2;
  // For 4, 1, 3, 2 the middle pair is 2 and 3, giving 2.5.
  return sorted.size() % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

double Series::min() const {
  return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end());
}

double Series::max() const {
  return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
}

std::string Series::text(int decimals) const {
  char out[96];
  std::snprintf(out, sizeof out, "%.*f (%.*f-%.*f)", decimals, median(), decimals, min(), decimals,
                max());
  return out;
}

}  // namespace bench
