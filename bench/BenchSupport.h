// What every benchmark needs: timing, the median of its rounds and its few numeric options.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace kestrin::bench {

using Clock = std::chrono::steady_clock;

// The median, so that one round disturbed by the machine does not move the figure.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double SecondsBetween(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

inline double SecondsSince(Clock::time_point start) { return SecondsBetween(start, Clock::now()); }

template <class Fn>
double Seconds(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return SecondsSince(start);
}

// The value after `name` on the command line, at least 1; `fallback` when the option is absent.
inline int ArgValue(int argc, wchar_t** argv, const wchar_t* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wcscmp(argv[i], name) == 0) return std::max(1, static_cast<int>(std::wcstol(argv[i + 1], nullptr, 10)));
  }
  return fallback;
}

}  // namespace kestrin::bench
