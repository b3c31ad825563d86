#pragma once
// The clock of the benchmark and the summary of repeated measurements.

#include <stdint.h>

#include <vector>

// Microseconds since an arbitrary start, from the performance counter.
double NowMicroseconds();

// Median, minimum and maximum of a set of samples (all 0 when empty).
struct Spread {
  double median;
  double minimum;
  double maximum;
};
Spread SpreadOf(std::vector<double> samples);
