// Figures of a benchmark: the cost of one whole process, and a series of one measure over the
// runs of one benchmark run, reported as its median with the smallest and the largest value.
#pragma once

#include <string>
#include <vector>

namespace bench {

// One whole process (with the programs it waited for): elapsed time, user + system time, and
// the largest resident set of any of them.
struct Usage {
  double wall_ms = 0;
  double cpu_ms = 0;
  double peak_mib = 0;
};

class Series {
 public:
  void add(double value) { values_.push_back(value); }
  bool empty() const { return values_.empty(); }
  double median() const;
  double min() const;
  double max() const;
  // "12.3 (11.9-14.0)" with the given number of decimals.
  std::string text(int decimals = 1) const;

 private:
  std::vector<double> values_;
};

}  // namespace bench
