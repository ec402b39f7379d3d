#pragma once
// Order statistics and the verdict word shared by the latency benchmarks.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace bench {

struct Summary {
  double median = 0, p90 = 0, p99 = 0, max = 0;
};

// Nearest-rank percentiles; sorts the samples in place.
inline Summary Summarize(std::vector<double>& samples) {
  Summary s;
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double p) {
    return samples[static_cast<size_t>(p * static_cast<double>(samples.size() - 1) + 0.5)];
  };
  s.median = at(0.5);
  s.p90 = at(0.9);
  s.p99 = at(0.99);
  s.max = samples.back();
  return s;
}

inline const char* Verdict(bool met) { return met ? "ok" : "MISSED"; }

// The milliseconds each of runs calls of work took.
inline std::vector<double> TimeRuns(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return ms;
}

}  // namespace bench
