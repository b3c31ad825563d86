/*
 * Reads the performance counter as microseconds and sorts a set of samples to find its middle and
 * its ends.
 */
#include "statistics.h"

#include <windows.h>

#include <algorithm>

double NowMicroseconds() {
  // Worked out at the first call only, since the counter's frequency is fixed while the system
  // runs.
  static const double countsPerMicrosecond = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / countsPerMicrosecond;
}

Spread SpreadOf(std::vector<double> samples) {
  Spread spread = {0, 0, 0};
  if (samples.empty()) return spread;
  std::sort(samples.begin(), samples.end());
  size_t n = samples.size();
  // An even count averages the middle two: 1, 2, 4, 9 gives 3.
  spread.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  spread.minimum = samples.front();
  spread.maximum = samples.back();
  return spread;
}
