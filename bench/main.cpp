// The benchmarks' main: the usual table, then each comparison with its reference and
// target, and how the day frame grows with the number of walkers.
#include <cstdio>

#include "bench/summary.h"

namespace {

const std::vector<bench::Comparison> kComparisons = {
    {"physics tick (office, 15 walkers, boss walking) vs bare Bullet step", "BM_OfficePhysicsStep/walkers:15/boss:1",
     "BM_BarePhysicsStep/walkers:15/boss:1", 1.25},
    {"physics tick (office, 15 walkers, boss standing) vs bare Bullet step", "BM_OfficePhysicsStep/walkers:15/boss:0",
     "BM_BarePhysicsStep/walkers:15/boss:0", 1.25},
    {"full day frame (7 employees, 15 walkers) vs bare physics step (boss walking)", "BM_OfficeDayFrame/walkers:15",
     "BM_BarePhysicsStep/walkers:15/boss:1", 1.6},
    {"10,000 component updates: world frame vs plain virtual calls", "BM_DispatchWorldFrame", "BM_DispatchVirtualLoop",
     1.5},
    {"path query: agent vs direct Detour", "BM_OfficePathAgent", "BM_OfficePathDetour", 1.2},
};

// The frame must grow no faster than the walkers: 200 of them may cost at most 200/15
// of the 15-walker frame.
void growth(const bench::Results& r) {
  const int counts[] = {15, 50, 200};
  double t[3];
  for (int i = 0; i < 3; ++i) {
    auto s = r.seconds("BM_OfficeDayFrame/walkers:" + std::to_string(counts[i]));
    if (!s) return;
    t[i] = *s;
  }
  for (int i = 0; i < 3; ++i) {
    const double walkers = r.counter("BM_OfficeDayFrame/walkers:" + std::to_string(counts[i]), "walkers").value_or(0);
    std::printf("day frame, %d walkers (%.1f on average): %s, %s per walker\n", counts[i], walkers,
                bench::formatTime(t[i]).c_str(), bench::formatTime(t[i] / counts[i]).c_str());
  }
  std::printf("each walker past 15 adds %s (15 to 50), %s (50 to 200)\n",
              bench::formatTime((t[1] - t[0]) / 35).c_str(), bench::formatTime((t[2] - t[1]) / 150).c_str());
  bench::printComparison("200-walker frame vs 15-walker frame", t[2], t[0], 200.0 / 15.0);
}

}  // namespace

int main(int argc, char** argv) { return bench::runWithSummary(argc, argv, kComparisons, growth); }
