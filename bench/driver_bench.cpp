// The driver's command handling: splitting lines into arguments, and whole query
// commands on the office (split, look up, reply as JSON). Items are lines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"

namespace {

// Lines as the end-to-end scripts write them.
const std::vector<std::string> kLines = {
    "step 10",
    "press \"playerchange Up\"",
    "place taichi -1 -4.27 4 0 90 0",
    "set \"Main Camera\" camera gold 1000",
    "touch 0 moved 1000.5 600.25",
    "call taichi player mondaii 1",
    "set Canvas/situgi Text text \"部下が \\\"遅刻\\\" しました\"",
    "# a comment gets no answer",
};

// Each iteration splits one line, taking the list in turn, so the time per item is an average over
// this mix of commands rather than the cost of any one.
void BM_DriverTokenize(benchmark::State& state) {
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& line = kLines[i++ % kLines.size()];
    benchmark::DoNotOptimize(driver::tokenize(line));
    // The lines differ in length, so the bytes are summed as lines are taken; iterations times one
    // size would give a wrong rate.
    bytes += line.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_DriverTokenize);

// A headless session on the office with its store in a directory of its own.
class DriverOnOffice {
 public:
  DriverOnOffice() {
    // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
    // directory name only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "ob-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory for the store");
    dir_ = pattern;
    driver::Options o;
    o.dataDir = dir_;
    o.scene = OB_ASSETS_DIR "/scenes/office.json";
    session_ = std::make_unique<driver::Session>(o);
    driver_ = std::make_unique<driver::Driver>(*session_, frontEnd_);
  }
  ~DriverOnOffice() {
    // The driver goes before the session it was built on, and the directory only once both are
    // gone.
    driver_.reset();
    session_.reset();
    std::filesystem::remove_all(dir_);
  }
  driver::Driver& driver() { return *driver_; }

 private:
  std::filesystem::path dir_;
  driver::HeadlessFrontEnd frontEnd_;
  std::unique_ptr<driver::Session> session_;
  std::unique_ptr<driver::Driver> driver_;
};

// The benchmark's argument indexes this list, so a query added here needs the range at the
// registration widened too.
const std::vector<std::string> kQueries = {
    "get taichi",
    "field \"Main Camera\" camera gamestance",
    "label situgi",
    "flags taichi",
    "objects man",
};

void BM_DriverQuery(benchmark::State& state) {
  DriverOnOffice d;
  const std::string& line = kQueries[static_cast<std::size_t>(state.range(0))];
  // One untimed run first: a reply without "ok" counts as failed, so a refused command is reported
  // instead of timed.
  if (!d.driver().execute(line).value("ok", false)) {
    state.SkipWithError(("the command failed: " + line).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(d.driver().execute(line));
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(line);
}
BENCHMARK(BM_DriverQuery)->DenseRange(0, 4);

}  // namespace
