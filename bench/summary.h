// Runs the registered benchmarks with the usual console output, then prints each
// comparison of this run: our side, its reference, their ratio and the target.
//
//   physics tick: ours 48.1 us, reference 40.2 us, ratio 1.20 (target <= 1.25) met
//
// A benchmark's time is the median of its repetitions when it was repeated, else its
// one run; wall-clock time throughout (the rasteriser works on threads of its own).
#pragma once

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Instruction counts of the timed loops alone: run one benchmark under
// `valgrind --tool=callgrind --collect-atstart=no`, and only what a Counted scope holds is
// counted (not the set-up before it); the main prints how many iterations that was, so
// that the count per iteration is callgrind's total over it (bench/ratios.py).
inline std::int64_t& countedIterations() {
  static std::int64_t n = 0;
  return n;
}
class Counted {
 public:
  explicit Counted(benchmark::State& state) : state_(state) { CALLGRIND_TOGGLE_COLLECT; }
  ~Counted() {
    CALLGRIND_TOGGLE_COLLECT;
    countedIterations() += state_.iterations();
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  benchmark::State& state_;
};

struct Comparison {
  std::string what;
  std::string ours;       // full benchmark names, as printed in the table above
  std::string reference;
  double target;          // the ratio ours / reference must stay at or below this
};

class Results {
 public:
  void add(const benchmark::BenchmarkReporter::Run& run) {
    if (run.error_occurred) {
      errors_.push_back(run.benchmark_name() + ": " + run.error_message);
      return;
    }
    const std::string name = run.run_name.str();
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate) {
      if (run.aggregate_name != "median") return;
      medians_[name] = seconds;
    } else {
      single_[name] = seconds;
    }
    for (const auto& [key, counter] : run.counters) counters_[name][key] = counter.value;
  }
  // Seconds per item, or nothing when the benchmark did not run (filtered out or failed).
  std::optional<double> seconds(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second;
    if (auto it = single_.find(name); it != single_.end()) return it->second;
    return std::nullopt;
  }
  // The benchmarks that stopped with an error (a reference that did not match ours, ...).
  const std::vector<std::string>& errors() const { return errors_; }
  std::optional<double> counter(const std::string& name, const std::string& key) const {
    auto it = counters_.find(name);
    if (it == counters_.end()) return std::nullopt;
    auto c = it->second.find(key);
    return c == it->second.end() ? std::nullopt : std::optional<double>(c->second);
  }

 private:
  std::map<std::string, double> medians_, single_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::vector<std::string> errors_;
};

inline std::string formatTime(double seconds) {
  char buf[64];
  if (seconds >= 1e-3)
    std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
  else if (seconds >= 1e-6)
    std::snprintf(buf, sizeof buf, "%.1f us", seconds * 1e6);
  else
    std::snprintf(buf, sizeof buf, "%.1f ns", seconds * 1e9);
  return buf;
}

// One line of the summary; false when the target is missed.
inline bool printComparison(const std::string& what, double ours, double reference, double target) {
  const double ratio = ours / reference;
  const bool met = ratio <= target;
  std::printf("%s: ours %s, reference %s, ratio %.2f (target <= %.2f) %s\n", what.c_str(), formatTime(ours).c_str(),
              formatTime(reference).c_str(), ratio, target, met ? "met" : "MISSED");
  return met;
}

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit SummaryReporter(Results& results) : results_(results) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) results_.add(r);
  }

 private:
  Results& results_;
};

// The benchmarks' main: runs them, then prints the comparisons whose both sides ran and
// whatever `extra` adds. Exits with 1 when a benchmark stopped with an error (its checks
// of correctness), never because of a target.
inline int runWithSummary(int argc, char** argv, const std::vector<Comparison>& comparisons,
                          const std::function<void(const Results&)>& extra = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Results results;
  SummaryReporter reporter(results);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (RUNNING_ON_VALGRIND) std::fprintf(stderr, "counted iterations: %lld\n", static_cast<long long>(countedIterations()));
  std::printf("\n--- ratios against the references ---\n");
  int printed = 0;
  for (const Comparison& c : comparisons) {
    auto ours = results.seconds(c.ours), reference = results.seconds(c.reference);
    if (!ours || !reference) continue;
    printComparison(c.what, *ours, *reference, c.target);
    ++printed;
  }
  if (extra) extra(results);
  if (printed == 0 && !extra) std::printf("(no comparison had both of its sides run)\n");
  std::fflush(stdout);
  for (const std::string& e : results.errors()) std::fprintf(stderr, "benchmark failed: %s\n", e.c_str());
  return results.errors().empty() ? 0 : 1;
}

}  // namespace bench
