// Save safety of the progress keys, through the real game in a forked child on
// an on-disk store: a kill before any file operation of a day's result, a
// purchase or the video bonus; a disk that fills up during them; a read-only
// data directory. The child's SQLite goes through a wrapper of the default VFS
// that logs the operations that change files (write, sync, truncate, delete)
// and can kill the process before one of them, cut a write in half first, or
// refuse writes past a byte budget.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "driver/driver.h"
#include "driver/front_end.h"
#include "driver/session.h"
#include "platform/store/store.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using eng::Store;
using testing_support::TempDir;

namespace {

// ---- the VFS wrapper (used in forked children only) ----

enum class OpKind { Write, Sync, Truncate, Delete };
const char* opName(OpKind k) {
  switch (k) {
    case OpKind::Write: return "write";
    case OpKind::Sync: return "sync";
    case OpKind::Truncate: return "truncate";
    case OpKind::Delete: return "delete";
  }
  return "?";
}

struct Op {
  OpKind kind;
  std::string file;  // base name
  long long bytes;   // written bytes, or the new size of a truncate
  bool operator==(const Op&) const = default;
};

namespace fault {

struct Config {
  bool armed = false;
  long killAt = -1;        // SIGKILL just before operation number killAt
  bool tear = false;       // ... after writing half of it, when it is a write
  long long fullAfter = -1;  // writes beyond this many bytes fail with SQLITE_FULL
  int reportFd = -1;       // the operation about to be cut is sent here first
};

Config config;
std::vector<Op> log;
long long written = 0;
sqlite3_vfs* base = nullptr;
sqlite3_vfs shim;

std::string baseName(const char* path) {
  if (!path) return "(temp)";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Logs an armed operation and kills the process when it is the chosen one
// (a tearing write returns true instead, for the caller to write half first).
bool reached(OpKind kind, const char* path, long long bytes) {
  if (!config.armed) return false;
  const long index = static_cast<long>(log.size());
  log.push_back({kind, baseName(path), bytes});
  if (index != config.killAt) return false;
  if (config.reportFd >= 0) {
    const std::string line = std::string(opName(kind)) + " " + baseName(path) + " " + std::to_string(bytes) + "\n";
    if (::write(config.reportFd, line.data(), line.size()) < 0) ::_exit(90);
  }
  if (config.tear && kind == OpKind::Write) return true;
  std::raise(SIGKILL);
  return false;
}

struct File {
  sqlite3_file head;
  sqlite3_file* real;
  const char* path;  // SQLite keeps the name alive until xClose
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const char* pathOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->path; }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return real(f)->pMethods->xRead(real(f), p, n, off); }
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  if (reached(OpKind::Write, pathOf(f), n)) {
    real(f)->pMethods->xWrite(real(f), p, n / 2, off);
    std::raise(SIGKILL);
  }
  if (config.armed && config.fullAfter >= 0 && written + n > config.fullAfter) return SQLITE_FULL;
  const int rc = real(f)->pMethods->xWrite(real(f), p, n, off);
  if (config.armed && rc == SQLITE_OK) written += n;
  return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  reached(OpKind::Truncate, pathOf(f), size);
  return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  reached(OpKind::Sync, pathOf(f), 0);
  return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
  return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return real(f)->pMethods->xUnfetch(real(f), off, p); }

// Version 3 as the unix VFS's own: the log's shared memory and memory maps pass through.
const sqlite3_io_methods kMethods = {
    3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock,
    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch,
};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* w = reinterpret_cast<File*>(f);
  w->real = reinterpret_cast<sqlite3_file*>(w + 1);
  w->path = name;
  w->head.pMethods = nullptr;
  const int rc = base->xOpen(base, name, w->real, flags, outFlags);
  if (rc == SQLITE_OK && w->real->pMethods) w->head.pMethods = &kMethods;
  return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  reached(OpKind::Delete, name, 0);
  return base->xDelete(base, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return base->xAccess(base, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return base->xFullPathname(base, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return base->xDlOpen(base, name); }
void xDlError(sqlite3_vfs*, int n, char* msg) { base->xDlError(base, n, msg); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return base->xDlSym(base, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { base->xDlClose(base, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return base->xRandomness(base, n, out); }
int xSleep(sqlite3_vfs*, int us) { return base->xSleep(base, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return base->xCurrentTime(base, t); }
int xGetLastError(sqlite3_vfs*, int n, char* msg) { return base->xGetLastError(base, n, msg); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return base->xCurrentTimeInt64(base, t); }
int xSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr p) {
  return base->xSetSystemCall(base, name, p);
}
sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* name) { return base->xGetSystemCall(base, name); }
const char* xNextSystemCall(sqlite3_vfs*, const char* name) { return base->xNextSystemCall(base, name); }

// Makes the wrapper the default VFS of this process.
void install() {
  base = sqlite3_vfs_find(nullptr);
  shim = {};
  shim.iVersion = 3;
  shim.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
  shim.mxPathname = base->mxPathname;
  shim.zName = "ob-fault";
  shim.xOpen = xOpen;
  shim.xDelete = xDelete;
  shim.xAccess = xAccess;
  shim.xFullPathname = xFullPathname;
  shim.xDlOpen = xDlOpen;
  shim.xDlError = xDlError;
  shim.xDlSym = xDlSym;
  shim.xDlClose = xDlClose;
  shim.xRandomness = xRandomness;
  shim.xSleep = xSleep;
  shim.xCurrentTime = xCurrentTime;
  shim.xGetLastError = xGetLastError;
  shim.xCurrentTimeInt64 = xCurrentTimeInt64;
  shim.xSetSystemCall = xSetSystemCall;
  shim.xGetSystemCall = xGetSystemCall;
  shim.xNextSystemCall = xNextSystemCall;
  sqlite3_vfs_register(&shim, 1);
}

}  // namespace fault

// ---- the game in a child ----

using Values = std::map<std::string, std::variant<int, float>>;

struct Scenario {
  const char* name;
  Values stored;                     // the store before the run
  std::vector<const char*> setup;    // driver commands before the operation
  std::vector<const char*> action;   // the operation: commands run with the wrapper armed
  std::vector<const char*> keys;     // the progress keys it changes
};

const fs::path& officeScene() {
  static const fs::path p = fs::path(OB_ASSETS_DIR) / "scenes" / "office.json";
  return p;
}

Values rich(std::initializer_list<std::pair<const std::string, std::variant<int, float>>> extra = {}) {
  Values v{{"gold", 5000}, {"sinrai", 4000}, {"ninki", 3000}, {"RunCount", 0}, {"bgm", -8.5f}};
  for (const auto& [k, x] : extra) v[k] = x;
  return v;
}

// Every way the game changes progress: the day's result, a purchase of each kind
// of entry (a character, an outfit of each character that has them, an axe) and
// the video bonus. The presses are the buttons' own click handlers.
std::vector<Scenario> scenarios() {
  const char* down = "press \"playerchange Down\"";
  const char* up = "press \"playerchange Up\"";
  return {
      {"day result",
       {{"gold", 100}, {"sinrai", 5}, {"ninki", 10}, {"RunCount", 0}},
       {"press playbt", "set taichi player PoiSei 37", "set taichi player PoiKib 62", "set taichi player PoiYum 71"},
       {"press Canvas/ExitBt"},
       {"gold", "sinrai", "ninki"}},
      {"character sibu", rich(), {down, down, down, down, down, down, down, down, down}, {"press playbt"},
       {"sibu", "gold", "sinrai", "ninki"}},
      {"outfit swim", rich(), {down, down, down}, {"press playbt"}, {"swim", "gold", "sinrai", "ninki"}},
      {"outfit Tcasu2", rich(), {up}, {"press playbt"}, {"Tcasu2", "gold", "sinrai", "ninki"}},
      // An axe costs total sales only; the other two amounts are stored unchanged.
      {"axe", rich({{"axe1", 1}}), {up, up, up}, {"press playbt"}, {"axe", "gold"}},
      {"video bonus", rich(), {"ad loaded", "press watchads"}, {"ad rewarded"}, {"gold", "sinrai", "ninki"}},
  };
}

void writeValues(const fs::path& dir, const Values& values) {
  Store s(dir);
  for (const auto& [k, v] : values) {
    if (v.index() == 0)
      s.setInt(k, std::get<int>(v));
    else
      s.setFloat(k, std::get<float>(v));
  }
}

Values readValues(const Store& s) {
  Values out;
  for (const Store::Entry& e : s.all()) out.emplace(e.key, e.value);
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string show(const Values& v, const std::vector<const char*>& keys) {
  std::string out;
  for (const char* k : keys) {
    out += std::string(out.empty() ? "" : " ") + k + "=";
    auto it = v.find(k);
    if (it == v.end())
      out += "absent";
    else if (it->second.index() == 0)
      out += std::to_string(std::get<int>(it->second));
    else
      out += std::to_string(std::get<float>(it->second));
  }
  return out;
}

// How a child ends when a command fails: the parent names the scenario.
constexpr int kCommandFailed = 40;

struct ChildPlan {
  fault::Config config;
  // Commands after the operation, with the wrapper disarmed; their replies go to `replies`.
  std::vector<const char*> after;
  fs::path replies;  // empty: none kept
  fs::path errors;   // the child's standard error goes here when set
  int logFd = -1;    // the operations of the armed part are sent here at the end
  bool killAtEnd = false;
  uid_t uid = 0;     // when set (and we are root) the child runs as this user
  fs::path scene = officeScene();
};

void childBody(const Scenario& sc, const fs::path& dataDir, const ChildPlan& plan);

// Runs the scenario in a forked child; returns the wait status.
int runChild(const Scenario& sc, const fs::path& dataDir, const ChildPlan& plan) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  // The child: nothing of gtest's may run here; every way out is _exit.
  if (!plan.errors.empty()) {
    const int fd = ::open(plan.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(91);
  } else {
    const int fd = ::open("/dev/null", O_WRONLY);
    ::dup2(fd, 2);
  }
  if (plan.uid != 0 && (::setgid(plan.uid) != 0 || ::setuid(plan.uid) != 0)) ::_exit(92);
  try {
    childBody(sc, dataDir, plan);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child: %s\n", e.what());
    ::_exit(94);
  }
  ::_exit(0);
}

void childBody(const Scenario& sc, const fs::path& dataDir, const ChildPlan& plan) {
  fault::install();
  std::size_t mark = 0;  // operations made before the operation's commands returned
  std::ofstream replies;
  if (!plan.replies.empty()) replies.open(plan.replies);
  {
    driver::Options o;
    o.scene = plan.scene;
    o.dataDir = dataDir;
    driver::Session session(o);
    driver::HeadlessFrontEnd fe;
    driver::Driver d(session, fe);
    auto run = [&](const char* line) {
      const nlohmann::json r = d.execute(line);
      if (replies.is_open()) replies << line << " -> " << r.dump() << '\n' << std::flush;
      if (!r.value("ok", false)) ::_exit(kCommandFailed);
    };
    for (const char* line : sc.setup) run(line);
    fault::config = plan.config;
    for (const char* line : sc.action) run(line);
    mark = fault::log.size();
    fault::config.armed = false;
    for (const char* line : plan.after) run(line);
    fault::config.armed = plan.config.armed;
  }  // the session closes the store (its checkpoint is part of the operation)
  fault::config.armed = false;
  if (plan.logFd >= 0) {
    std::string text = "returned " + std::to_string(mark) + "\n";
    for (const Op& op : fault::log)
      text += std::string(opName(op.kind)) + " " + op.file + " " + std::to_string(op.bytes) + "\n";
    if (::write(plan.logFd, text.data(), text.size()) < 0) ::_exit(93);
    ::close(plan.logFd);
  }
  if (plan.killAtEnd) std::raise(SIGKILL);
}

std::string drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// The lines "KIND FILE BYTES"; a line "returned N" sets *returned.
std::vector<Op> parseOps(const std::string& text, std::size_t* returned = nullptr) {
  std::vector<Op> ops;
  std::istringstream in(text);
  std::string kind, file;
  long long bytes;
  while (in >> kind) {
    if (kind == "returned") {
      std::size_t n = 0;
      in >> n;
      if (returned) *returned = n;
      continue;
    }
    if (!(in >> file >> bytes)) break;
    OpKind k = kind == "write" ? OpKind::Write : kind == "sync" ? OpKind::Sync
             : kind == "truncate" ? OpKind::Truncate : OpKind::Delete;
    ops.push_back({k, file, bytes});
  }
  return ops;
}

struct Logged {
  std::vector<Op> ops;
  std::size_t returned = 0;  // ops[0, returned) were made before the commands returned
  Values after;              // the store it leaves
};

// The scenario run to its end with every operation logged.
Logged dryRun(const Scenario& sc) {
  TempDir dir("ob-safety");
  writeValues(dir.path(), sc.stored);
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  ChildPlan plan;
  plan.config.armed = true;
  plan.logFd = fds[1];
  const int status = runChild(sc, dir.path(), plan);
  ::close(fds[1]);
  const std::string text = drain(fds[0]);
  ::close(fds[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sc.name << ": the run failed, status " << status;
  Logged out;
  out.ops = parseOps(text, &out.returned);
  Store after(dir.path());
  out.after = readValues(after);
  return out;
}

std::vector<fs::path> brokenCopies(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".broken-") != std::string::npos) out.push_back(e.path());
  return out;
}

bool sameOn(const Values& a, const Values& b, const std::vector<const char*>& keys) {
  for (const char* k : keys) {
    auto x = a.find(k), y = b.find(k);
    if ((x == a.end()) != (y == b.end())) return false;
    if (x != a.end() && x->second != y->second) return false;
  }
  return true;
}

// Every key the scenario does not change keeps its value.
bool othersKept(const Values& before, const Values& got, const std::vector<const char*>& keys) {
  auto strip = [&](Values v) {
    for (const char* k : keys) v.erase(k);
    return v;
  };
  return strip(before) == strip(got);
}

}  // namespace

// For each scenario: a run logs its file operations; then, for every k, a run is
// killed just before operation k (and, for a write, once more after writing half
// of it). The store must then open without complaint and hold every progress key
// at its old value or every one at its new value.
TEST(StoreSafety, ProgressSurvivesAKillBeforeAnyFileOperation) {
  for (const Scenario& sc : scenarios()) {
    SCOPED_TRACE(sc.name);
    std::ostringstream table;
    const Logged logged = dryRun(sc);
    const std::vector<Op>& ops = logged.ops;
    const Values& newValues = logged.after;
    ASSERT_FALSE(ops.empty());
    // The booking is on disk when the press returns: the last thing before is a
    // sync of the log (the close's checkpoint comes after).
    ASSERT_GT(logged.returned, 0u);
    EXPECT_EQ(ops[logged.returned - 1].kind, OpKind::Sync);
    EXPECT_EQ(ops[logged.returned - 1].file, "settings.db-wal");
    // The operation must change every key, or "old or new" would prove nothing.
    for (const char* k : sc.keys) {
      auto a = sc.stored.find(k);
      auto b = newValues.find(k);
      ASSERT_TRUE(b != newValues.end() && (a == sc.stored.end() || a->second != b->second)) << k;
    }
    ASSERT_TRUE(othersKept(sc.stored, newValues, sc.keys));

    table << sc.name << ": " << show(sc.stored, sc.keys) << " -> " << show(newValues, sc.keys) << "\n";
    table << "   k  operation  file                 bytes  killed before  torn write\n";
    int firstNew = -1;
    for (long k = 0; k <= static_cast<long>(ops.size()); ++k) {
      const bool end = k == static_cast<long>(ops.size());
      std::string outcome[2];
      for (bool tear : {false, true}) {
        if (tear && (end || ops[k].kind != OpKind::Write)) continue;
        SCOPED_TRACE("k=" + std::to_string(k) + (tear ? " torn" : ""));
        TempDir dir("ob-safety");
        writeValues(dir.path(), sc.stored);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ChildPlan plan;
        plan.config.armed = true;
        plan.config.killAt = end ? -1 : k;
        plan.config.tear = tear;
        plan.config.reportFd = fds[1];
        plan.killAtEnd = end;
        const int status = runChild(sc, dir.path(), plan);
        ::close(fds[1]);
        const std::string cut = drain(fds[0]);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        if (!end) {
          // The same operation as in the logged run: the table names what was cut.
          const std::vector<Op> got = parseOps(cut);
          ASSERT_EQ(got.size(), 1u) << cut;
          ASSERT_EQ(got[0], ops[k]);
        }

        ::testing::internal::CaptureStderr();
        Values got;
        {
          Store s(dir.path());
          EXPECT_EQ(s.file(), dir.path() / "settings.db");
          got = readValues(s);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "") << "the store did not open cleanly";
        EXPECT_TRUE(brokenCopies(dir.path()).empty());
        EXPECT_TRUE(othersKept(sc.stored, got, sc.keys)) << show(got, sc.keys);
        const bool isOld = sameOn(got, sc.stored, sc.keys);
        const bool isNew = sameOn(got, newValues, sc.keys);
        EXPECT_TRUE(isOld || isNew) << "half booked: " << show(got, sc.keys);
        outcome[tear] = isNew ? "new" : isOld ? "old" : "MIXED";
        if (!tear && isNew && firstNew < 0) firstNew = static_cast<int>(k);
        // Once the commit is through, a later kill cannot take it back.
        EXPECT_TRUE(tear || firstNew < 0 || isNew) << "new values lost again";
      }
      if (k == static_cast<long>(logged.returned))
        table << "      (the commands have returned; the session closes the store)\n";
      char line[160];
      std::snprintf(line, sizeof line, "  %2ld  %-9s  %-19s  %5lld  %-13s  %s\n", k,
                    end ? "(end)" : opName(ops[k].kind), end ? "" : ops[k].file.c_str(), end ? 0LL : ops[k].bytes,
                    outcome[0].c_str(), outcome[1].c_str());
      table << line;
    }
    EXPECT_GE(firstNew, 0) << "the new values never reached the file";
    std::cout << "crash points of " << table.str() << std::flush;
  }
}

namespace {

// The commands after a failed save: the session answers, its store holds the new
// values, and the title shows them when the scene is loaded again.
struct AfterFailure {
  const char* scenario;
  std::vector<const char*> after;
  std::vector<const char*> expect;  // texts the replies must contain when the save failed
};

}  // namespace

// A disk that fills up at any write of the operation: the file keeps the old
// values (or, when only the checkpoint at the end is refused, the new ones are
// saved), the failure is reported naming the file and the reason, and the game
// goes on with the new values in memory.
TEST(StoreSafety, FullDiskKeepsTheFileAndTheGameGoesOn) {
  const AfterFailure cases[] = {
      {"day result",
       {"prefs", "press Canvas/Kekka", "step 2", "label Canvas/goldtext", "field \"Main Camera\" camera gamestance"},
       {"\"gold\":137", "\"ninki\":0", "\"sinrai\":17", "総売上 137"}},
      {"outfit swim",
       {"prefs", "press playbt", "field \"Main Camera\" camera gamestance", "field \"Main Camera\" camera targetObj"},
       {"\"swim\":1", "\"value\":0}", "\"value\":\"honoka\""}},
      {"video bonus", {"prefs", "label Canvas/goldtext"}, {"\"gold\":5070", "総売上 5070"}},
  };
  const std::vector<Scenario> all = scenarios();
  for (const AfterFailure& c : cases) {
    const Scenario& sc =
        *std::find_if(all.begin(), all.end(), [&](const Scenario& s) { return s.name == std::string(c.scenario); });
    SCOPED_TRACE(sc.name);
    const Logged logged = dryRun(sc);
    const std::vector<Op>& ops = logged.ops;
    const Values& newValues = logged.after;
    // A budget at every write's start: each write in turn is the first refused.
    std::vector<long long> budgets;
    long long sum = 0;
    for (const Op& op : ops)
      if (op.kind == OpKind::Write) budgets.push_back(sum), sum += op.bytes;
    ASSERT_FALSE(budgets.empty());
    int reported = 0;
    for (long long budget : budgets) {
      SCOPED_TRACE("full after " + std::to_string(budget) + " bytes");
      TempDir dir("ob-safety"), out("ob-safety-out");
      writeValues(dir.path(), sc.stored);
      ChildPlan plan;
      plan.config.armed = true;
      plan.config.fullAfter = budget;
      plan.after = c.after;
      plan.replies = out.path() / "replies";
      plan.errors = out.path() / "stderr";
      const int status = runChild(sc, dir.path(), plan);
      const std::string replies = readFile(plan.replies), err = readFile(plan.errors);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << replies << err;

      ::testing::internal::CaptureStderr();
      Values got;
      {
        Store s(dir.path());
        got = readValues(s);
      }
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      EXPECT_TRUE(brokenCopies(dir.path()).empty());
      EXPECT_TRUE(othersKept(sc.stored, got, sc.keys)) << show(got, sc.keys);

      if (err.find("cannot save") != std::string::npos) {
        ++reported;
        EXPECT_NE(err.find((dir.path() / "settings.db").string()), std::string::npos) << err;
        EXPECT_NE(err.find("database or disk is full"), std::string::npos) << err;
        EXPECT_TRUE(sameOn(got, sc.stored, sc.keys)) << "the file changed: " << show(got, sc.keys);
        for (const char* want : c.expect) EXPECT_NE(replies.find(want), std::string::npos) << want << "\n" << replies;
      } else {
        EXPECT_EQ(err, "");
        EXPECT_TRUE(sameOn(got, newValues, sc.keys)) << "unreported loss: " << show(got, sc.keys);
      }
    }
    // The writes up to the commit are refused, so some budgets must fail the save.
    EXPECT_GT(reported, 0);
  }
}

// A data directory the game cannot write: as root (where permissions do not stop
// writes) the child drops to an unprivileged user. The file stays byte for byte
// as it was, the game reports it, starts from the stored values and plays on.
TEST(StoreSafety, ReadOnlyDataDirectoryKeepsTheFileAndTheGameGoesOn) {
  constexpr uid_t kNobody = 65534;
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    mode_t dirMode, fileMode;
  } cases[] = {
      {"read-only directory", 0555, 0644},
      {"read-only file in a writable directory", 0777, 0444},
  };
  const std::vector<Scenario> all = scenarios();
  const Scenario& sc = all[2];  // the outfit purchase
  if (root) {
    // The unprivileged child must reach the temporary directories.
    for (fs::path p = fs::temp_directory_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none) {
        GTEST_SKIP() << p << " cannot be entered by an unprivileged user";
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("ob-safety"), out("ob-safety-out");
    writeValues(dir.path(), sc.stored);
    const fs::path db = dir.path() / "settings.db";
    const std::string before = readFile(db);
    ASSERT_EQ(::chmod(db.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.dirMode), 0);
    ASSERT_EQ(::chmod(out.path().c_str(), 0777), 0);

    ChildPlan plan;
    plan.after = {"prefs", "label Canvas/goldtext", "press playbt", "field \"Main Camera\" camera gamestance"};
    plan.replies = out.path() / "replies";
    plan.errors = out.path() / "stderr";
    plan.uid = root ? kNobody : 0;
    // The scene file is read by the child, which may not reach the source tree.
    plan.scene = out.path() / "office.json";
    fs::copy_file(officeScene(), plan.scene);
    ::chmod(plan.scene.c_str(), 0644);
    const int status = runChild(sc, dir.path(), plan);
    const std::string replies = readFile(plan.replies), err = readFile(plan.errors);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << replies << err;
    ::chmod(dir.path().c_str(), 0700);

    EXPECT_NE(err.find(db.string()), std::string::npos) << err;
    EXPECT_NE(err.find("readonly"), std::string::npos) << err;
    EXPECT_EQ(readFile(db), before) << "the file was changed";
    EXPECT_TRUE(brokenCopies(dir.path()).empty());
    // Started from the stored 5000, bought the outfit (800, 600, 602) and started the day in it.
    for (const char* want : {"総売上 4200", "\"swim\":1", "\"gold\":4200", "\"value\":0}"})
      EXPECT_NE(replies.find(want), std::string::npos) << want << "\n" << replies;
    Store s(dir.path());
    EXPECT_EQ(s.getInt("gold", 0), 5000);
    EXPECT_EQ(s.getInt("swim", 0), 0);
  }
}

namespace {

// A game in this process on the data directory, driven by commands.
struct Game {
  explicit Game(const fs::path& dataDir) : session(options(dataDir)), driver(session, frontEnd) {}
  static driver::Options options(const fs::path& dataDir) {
    driver::Options o;
    o.scene = officeScene();
    o.dataDir = dataDir;
    return o;
  }
  nlohmann::json run(const char* line) {
    nlohmann::json r = driver.execute(line);
    EXPECT_TRUE(r.value("ok", false)) << line << " -> " << r.dump();
    return r;
  }
  std::string label(const char* path) {
    return run(("label " + std::string(path)).c_str()).value("text", std::string("(none)"));
  }

  driver::Session session;
  driver::HeadlessFrontEnd frontEnd;
  driver::Driver driver;
};

// What the file holds under the progress keys, read by a connection of its own.
std::string fileTotals(const fs::path& dir) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2((dir / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    for (const char* key : {"gold", "sinrai", "ninki", "swim", "bgm", "se"}) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out += std::string(out.empty() ? "" : " ") + key + "=" + (text ? text : "");
      }
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return out;
}

// Another program holding the file's write lock until it lets go.
class WriteLock {
 public:
  explicit WriteLock(const fs::path& dir) {
    EXPECT_EQ(sqlite3_open((dir / "settings.db").c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  ~WriteLock() {
    letGo(nullptr);
    sqlite3_close(db_);
  }
  // Commits `sql` (none: nothing) and releases the lock.
  void letGo(const char* sql) {
    if (sqlite3_get_autocommit(db_)) return;
    if (sql) {
      EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    }
    EXPECT_EQ(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

// Two games on one data directory: each title screen read the totals at its
// start, yet a purchase or a video bonus in the one pays from, or adds to, the
// totals as stored at that moment, so the days the other booked stay.
TEST(StoreSafety, TwoGamesOnOneDirectoryKeepEachOthersBookings) {
  TempDir dir("ob-two");
  writeValues(dir.path(), rich());  // gold 5000, sinrai 4000, ninki 3000
  Game a(dir.path()), b(dir.path());
  auto day = [&](Game& g) {  // +37 sales, +12 trust, -21 popularity
    for (const char* line : {"press playbt", "set taichi player PoiSei 37", "set taichi player PoiKib 62",
                             "set taichi player PoiYum 71", "press Canvas/ExitBt", "press Canvas/Kekka", "step 2"})
      g.run(line);
  };

  day(b);
  EXPECT_EQ(fileTotals(dir.path()), "gold=5037 sinrai=4012 ninki=2979 bgm=-8.5");
  // A still shows 5000 and buys the swimsuit (800, 600, 602) from it.
  for (const char* line : {"press \"playerchange Down\"", "press \"playerchange Down\"", "press \"playerchange Down\"",
                           "press playbt"})
    a.run(line);
  EXPECT_EQ(fileTotals(dir.path()), "gold=4237 sinrai=3412 ninki=2377 swim=1 bgm=-8.5");
  EXPECT_EQ(a.label("Canvas/goldtext"), "総売上 4237");

  day(b);
  for (const char* line : {"ad loaded", "press watchads", "ad rewarded"}) a.run(line);
  EXPECT_EQ(fileTotals(dir.path()), "gold=4344 sinrai=3494 ninki=2426 swim=1 bgm=-8.5");
  EXPECT_EQ(a.label("Canvas/goldtext"), "総売上 4344");
}

// Another program holds the write lock past the timeout: the day waits in memory,
// the game says so on screen, and the next save once the lock is free carries it
// first, in the same commit, added onto what the other program stored meanwhile.
// A change still waiting when the game closes goes in then.
TEST(StoreSafety, ALockHeldPastTheTimeoutDelaysSavesAndLosesNone) {
  TempDir dir("ob-lock");
  writeValues(dir.path(), {{"gold", 100}, {"sinrai", 5}, {"ninki", 10}, {"RunCount", 0}});
  ::testing::internal::CaptureStderr();
  {
    Game g(dir.path());
    for (const char* line : {"press playbt", "set taichi player PoiSei 37", "set taichi player PoiKib 62",
                             "set taichi player PoiYum 71", "step"})
      g.run(line);
    EXPECT_EQ(g.label("Canvas/hozon"), "");
    {
      WriteLock other(dir.path());
      g.run("press Canvas/ExitBt");  // waits out the timeout
      g.run("step");
      EXPECT_EQ(g.label("Canvas/hozon"), "保存待ち（ほかのプログラムが使用中）");
      EXPECT_EQ(fileTotals(dir.path()), "gold=100 sinrai=5 ninki=10");
      // The next title shows the day all the same.
      g.run("press Canvas/Kekka");
      g.run("step 2");
      EXPECT_EQ(g.label("Canvas/goldtext"), "総売上 137");
      other.letGo("UPDATE settings SET value = 1000 WHERE key = 'gold'");
    }
    g.run("press SettingBt");
    g.run("slide Canvas/Setting/bgms -12");
    EXPECT_EQ(fileTotals(dir.path()), "gold=1037 sinrai=17 ninki=0 bgm=-12.0");
    g.run("step");
    EXPECT_EQ(g.label("Canvas/hozon"), "");

    WriteLock again(dir.path());
    g.run("slide Canvas/Setting/ses -3");
    again.letGo(nullptr);
  }  // the game closes
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(fileTotals(dir.path()), "gold=1037 sinrai=17 ninki=0 bgm=-12.0 se=-3.0");
  EXPECT_NE(err.find("another program holds its write lock"), std::string::npos) << err;
  EXPECT_NE(err.find("are saved"), std::string::npos) << err;
  EXPECT_EQ(err.find("lost"), std::string::npos) << err;
}
