/*
 * Tests eng::Store, a store of int and float settings in one SQLite file, from plain reads and
 * writes up to killed writers, broken files and unusable directories. Most tests give a Store a
 * temporary directory, write through it, let it go out of scope and open a second one on the same
 * path, so that the second can only know what reached the file. Helpers go round the Store where
 * its own word is not enough: they read raw bytes, open a second SQLite connection or list the
 * directory. Messages are checked by capturing stderr, and each capture must be ended before the
 * next one begins.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "platform/store/store.h"

namespace fs = std::filesystem;
using eng::Store;
using Value = std::variant<int, float>;

namespace {

// The store's directory, with the path of its database file.
class TempDir : public testing_support::TempDir {
 public:
  TempDir() : testing_support::TempDir("ob-store") {}
  fs::path db() const { return path() / "settings.db"; }
};

// Remembers a variable's state at construction and puts it back at destruction, so a test can
// change the process environment without affecting later tests. An empty optional means unset,
// which is kept apart from set to an empty string.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    // Copied into a string because a later setenv or unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvVar() { set(old_); }
  void set(const std::optional<std::string>& v) {
    if (v)
      ::setenv(name_, v->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& p, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are written out
  // before the caller opens the file.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Moved-aside copies of the store (not their journal files).
std::vector<fs::path> brokenCopies(const fs::path& dir) {
  // Directory iteration has no defined order, so a caller expecting several copies has to sort
  // what it gets.
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("settings.db.broken-") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
        !name.ends_with("-journal"))
      out.push_back(e.path());
  }
  return out;
}

// Exact comparison, so that -0.0f and 0.0f or neighbouring floats differ.
bool sameBits(const Value& a, const Value& b) {
  // Different types are unequal even for equal numbers, such as int 3 and 3.0f; the check also
  // keeps std::get from throwing on the wrong alternative.
  if (a.index() != b.index()) return false;
  if (a.index() == 0) return std::get<int>(a) == std::get<int>(b);
  return std::bit_cast<uint32_t>(std::get<float>(a)) == std::bit_cast<uint32_t>(std::get<float>(b));
}

// For failure messages only: to_string prints six decimals, so two floats that sameBits tells
// apart can look the same here, and denorm_min shows as 0.000000.
std::string show(const std::optional<Value>& v) {
  if (!v) return "absent";
  return v->index() == 0 ? "int " + std::to_string(std::get<int>(*v)) : "float " + std::to_string(std::get<float>(*v));
}

// Must return void for the ASSERT macros. A failed one leaves this helper only; the calling test
// goes on.
void execSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

}  // namespace

TEST(Store, MissingOrOtherTypeReadsAsDefault) {
  Store s = Store::inMemory();
  s.setInt("gold", 7);
  s.setFloat("bgm", -12.5f);
  struct Case {
    const char* key;
    int wantInt;
    float wantFloat;
  } cases[] = {
      {"gold", 7, 0.75f},  // an int has no float reading
      {"bgm", 3, -12.5f},  // and a float no int reading
      {"missing", 3, 0.75f},
      {"Gold", 3, 0.75f},  // keys are case-sensitive
      {"", 3, 0.75f},
      {"gold' OR '1'='1", 3, 0.75f},
  };
  // Each key goes through both getters with defaults 3 and 0.75, so a stored value shows up as the
  // one column that differs from its default. The key with quotes must be taken as plain text and
  // find nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.getInt(c.key, 3), c.wantInt);
    EXPECT_EQ(s.getFloat(c.key, 0.75f), c.wantFloat);
  }
}

TEST(Store, ValuesRoundTripExactlyAndSurviveReopening) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<std::string, Value>> written = {
      {"gold", std::numeric_limits<int>::max()},
      {"sinrai", std::numeric_limits<int>::min()},
      {"ninki", -1},
      {"bgm", 0.1f},
      {"se", -0.0f},
      {"walkspeed", 3.0f},  // a whole number stays a float
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"big", std::numeric_limits<float>::max()},
      {"ninf", -kInf},
      {"音量 キー", 1.0f / 3.0f},
      {std::string("a\0b", 3), 5},  // distinct from "a"
      {"a", 6},
  };
  TempDir dir;
  auto check = [&](const Store& s) {
    for (const auto& [key, v] : written) {
      SCOPED_TRACE(key);
      // The written type picks the getter. The default 12345 is not among the written values, so a
      // lost entry or one of the wrong type cannot pass by accident.
      Value got = v.index() == 0 ? Value(s.getInt(key, 12345)) : Value(s.getFloat(key, 12345.0f));
      EXPECT_TRUE(sameBits(got, v)) << show(got) << " vs " << show(v);
    }
  };
  {
    // This Store lives in its own block so that it is gone before the reopened one reads the file.
    Store s(dir.path());
    EXPECT_EQ(s.file(), dir.db());
    for (const auto& [key, v] : written) {
      if (v.index() == 0)
        s.setInt(key, std::get<int>(v));
      else
        s.setFloat(key, std::get<float>(v));
    }
    check(s);
  }
  Store reopened(dir.path());
  check(reopened);
  // Catches keys that run together: if "a\0b" were cut at its zero byte it would merge with "a"
  // and leave 11 entries instead of 12.
  EXPECT_EQ(reopened.all().size(), written.size());
}

TEST(Store, OverwriteReplacesValueAndType) {
  Store s = Store::inMemory();
  s.setInt("k", 1);
  s.setInt("k", 2);
  EXPECT_EQ(s.getInt("k", 0), 2);
  s.setFloat("k", 2.5f);
  // A key holds one value of one type, so writing the float removes the int and the getter falls
  // back to its default.
  EXPECT_EQ(s.getInt("k", -1), -1);
  EXPECT_EQ(s.getFloat("k", 0), 2.5f);
  s.setInt("k", 9);
  EXPECT_EQ(s.getFloat("k", -1), -1);
  EXPECT_EQ(s.getInt("k", 0), 9);

  ::testing::internal::CaptureStderr();
  s.setFloat("k", std::numeric_limits<float>::quiet_NaN());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("NaN"), std::string::npos) << err;
  EXPECT_EQ(s.getInt("k", 0), 9) << "a rejected write must keep the stored value";
}

TEST(Store, AllListsEntriesSortedByKey) {
  Store s = Store::inMemory();
  EXPECT_TRUE(s.all().empty());
  s.setFloat("se", -3.5f);
  s.setInt("RunCount", 0);
  s.setInt("gold", 10);
  s.setFloat("bgm", 1.0f);
  s.setInt("gold", 11);
  s.setInt("bgm", 4);
  // The order is by byte value: 'R' sorts before 'b', whereas an order ignoring case would put
  // RunCount between gold and se. The keys written twice appear once, with the last value and
  // type.
  const std::vector<Store::Entry> want = {{"RunCount", 0}, {"bgm", 4}, {"gold", 11}, {"se", -3.5f}};
  EXPECT_EQ(s.all(), want);
}

namespace {

// What another connection reads under `key` (nullopt when absent).
std::optional<sqlite3_int64> readElsewhere(const fs::path& file, const char* key) {
  // A separate connection sees committed data only, which is what lets the caller tell a pending
  // write from a finished one.
  sqlite3* db = nullptr;
  std::optional<sqlite3_int64> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    // SQLite converts the column to an integer, so a stored float would come back truncated; use
    // this for int entries.
    if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  // The handle has to be closed even when opening failed, and the statement must be finalized
  // first or the close is refused as busy.
  sqlite3_close(db);
  return out;
}

}  // namespace

TEST(Store, TransactionCommitsItsWritesTogetherAtTheOutermostEnd) {
  TempDir dir;
  // Needs a real file, since a second connection could not look into an in-memory store.
  Store s(dir.path());
  s.setInt("gold", 100);
  {
    Store::Transaction outer(s);
    s.setInt("gold", s.getInt("gold", 0) + 37);
    {
      Store::Transaction inner(s);  // joins the outer one: its end commits nothing
      s.setInt("swim", 1);
    }
    ::testing::internal::CaptureStderr();
    s.setFloat("NaN", std::nanf(""));  // refused, reported, and the rest still commits
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.getInt("gold", 0), 137) << "reads inside see the writes so far";
    EXPECT_EQ(s.getInt("swim", 0), 1);
    // In WAL mode a reader is not blocked by the open write transaction and gets the last
    // committed state: still 100, while the Store itself already reads 100 + 37 = 137.
    EXPECT_EQ(readElsewhere(dir.db(), "gold"), 100) << "nothing is visible before the outermost end";
    EXPECT_EQ(readElsewhere(dir.db(), "swim"), std::nullopt);
  }
  EXPECT_EQ(readElsewhere(dir.db(), "gold"), 137);
  EXPECT_EQ(readElsewhere(dir.db(), "swim"), 1);
  // Single writes after it are their own transactions again.
  s.setInt("gold", 5);
  EXPECT_EQ(readElsewhere(dir.db(), "gold"), 5);
  // The header says WAL (file format versions 2), which the durability rests on.
  const std::string header = readFile(dir.db()).substr(18, 2);
  // Bytes 18 and 19 of an SQLite file are its write and read versions; 1 would mean a rollback
  // journal.
  EXPECT_EQ(header, std::string("\x02\x02"));
}

namespace {

// The writer's i-th write: cycles through ten keys, every third one a float,
// so that each key changes type along the way.
std::string crashKey(int i) { return "k" + std::to_string(i % 10); }
// Depends on i alone, so the parent can work out what the killed child wrote. Key k3 gets 3.25f at
// i = 3, the int 13 at i = 13 and 33.25f at i = 33. The quarter is exact in a float over the
// writer's whole range.
Value crashValue(int i) { return i % 3 == 0 ? Value(static_cast<float>(i) + 0.25f) : Value(i); }

// Forks a writer, lets it confirm `atLeast` writes through a pipe, kills it
// with SIGKILL and returns the index of the last confirmed write.
int runAndKillWriter(const fs::path& dir, int atLeast) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    // Opened after the fork, because an SQLite connection must not be carried from one process
    // into another.
    Store s(dir);
    for (int i = 0; i < 1000000; ++i) {
      const Value v = crashValue(i);
      if (v.index() == 0)
        s.setInt(crashKey(i), std::get<int>(v));
      else
        s.setFloat(crashKey(i), std::get<float>(v));
      // Sent only after the set call has returned, so an index in the pipe stands for a finished
      // write. So few bytes go into a pipe in one piece, so the kill cannot leave half an index.
      if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  // -1 means nothing confirmed yet. Reading into got first leaves last untouched when a read
  // fails.
  int last = -1, got = 0;
  auto readOne = [&](int timeoutMs) {
    // The timeout keeps a stuck writer from hanging the test, and 0 just takes what is there. Once
    // the writer is gone and the pipe is empty, read returns 0 and this reports false.
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    return ::read(fds[0], &got, sizeof got) == sizeof got;
  };
  while (last + 1 < atLeast && readOne(30000)) last = got;
  ::kill(pid, SIGKILL);
  // The child is waited for before the pipe is drained, so no confirmation can arrive after the
  // final read.
  int status = 0;
  ::waitpid(pid, &status, 0);
  while (readOne(0)) last = got;  // confirmations already in the pipe
  ::close(fds[0]);
  // A writer that ended any other way was not interrupted, and the run would show nothing about a
  // crash.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself";
  return last;
}

}  // namespace

TEST(Store, KilledWriterLeavesEveryKeyAtAWrittenValue) {
  for (int atLeast : {1, 4, 13, 37, 90}) {
    SCOPED_TRACE("killed after " + std::to_string(atLeast) + " writes");
    TempDir dir;
    const int last = runAndKillWriter(dir.path(), atLeast);
    // last is an index, so last + 1 is the number of confirmed writes; it falls short if the
    // writer died early or timed out.
    ASSERT_GE(last + 1, atLeast);

    ::testing::internal::CaptureStderr();
    Store s(dir.path());
    // Opening after a kill has to be an ordinary start: no message, and the file not taken for a
    // broken one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(brokenCopies(dir.path()).empty());

    std::map<std::string, Value> stored;
    for (auto& e : s.all()) stored.emplace(e.key, e.value);
    for (const auto& [key, v] : stored) EXPECT_TRUE(key.size() == 2 && key[0] == 'k') << key;

    for (int k = 0; k < 10; ++k) {
      // Every confirmed write is there; the write in flight at the kill may or may not be.
      std::optional<Value> confirmed;
      // Ends at the newest confirmed write to this key, or stays empty if there was none. With
      // last = 37, k7 ends at i = 37 and k8 at i = 28; with last = 2, k5 must be absent.
      for (int i = k; i <= last; i += 10) confirmed = crashValue(i);
      const int inFlight = last + 1;
      // At most one write can be unconfirmed, as the writer reports each before starting the next.
      // With last = 37 that is i = 38, so k8 may hold 28 or 38 and the other keys have one allowed
      // value.
      const std::optional<Value> alternative = inFlight % 10 == k ? std::optional(crashValue(inFlight)) : confirmed;

      const std::string key = "k" + std::to_string(k);
      std::optional<Value> actual;
      if (auto it = stored.find(key); it != stored.end()) actual = it->second;
      auto same = [](const std::optional<Value>& a, const std::optional<Value>& b) {
        return a.has_value() == b.has_value() && (!a || sameBits(*a, *b));
      };
      EXPECT_TRUE(same(actual, confirmed) || same(actual, alternative))
          << key << ": " << show(actual) << ", expected " << show(confirmed) << " or " << show(alternative);
    }
  }
}

TEST(Store, BrokenFileIsMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& db);
  } cases[] = {
      {"garbage",
       [](const fs::path& db) {
         std::string bytes = "this is no database\n";
         // 131 is odd, so the sequence runs through all 256 byte values, zero bytes included.
         for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
         writeFile(db, bytes);
       }},
      {"another program's database",
       [](const fs::path& db) { execSql(db, "CREATE TABLE notes(x); INSERT INTO notes VALUES('keep me');"); }},
      {"our mark on another table",
       [](const fs::path& db) {
         // Application id and version are set, but the table lacks the Store's own definition, so
         // those two numbers alone must not get a file accepted.
         execSql(db, "PRAGMA application_id=0x4F425354; PRAGMA user_version=1; CREATE TABLE settings(key, value);");
       }},
      {"damaged pages",
       [](const fs::path& db) {
         {
           // Closed before the bytes are edited: SQLite moves the WAL into the main file when the
           // last connection closes, and the size check below relies on that.
           Store s(db.parent_path());
           for (int i = 0; i < 400; ++i) s.setInt("a rather long key to fill pages " + std::to_string(i), i);
         }
         std::string bytes = readFile(db);
         ASSERT_GT(bytes.size(), 4u * 4096);
         // Overwrites bytes 4096 to 12287 and leaves the start alone, so the file still begins
         // like a valid database and the damage lies deeper.
         for (std::size_t i = 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
         writeFile(db, bytes);
       }},
      {"a directory", [](const fs::path& db) { fs::create_directories(db / "inside"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir.db());
    const bool isDir = fs::is_directory(dir.db());
    // A directory has no bytes to compare, so that case is recognised later by its "inside" entry.
    const std::string before = isDir ? "" : readFile(dir.db());

    ::testing::internal::CaptureStderr();
    {
      Store s(dir.path());
      // Taken right after construction: the report and the replacement belong to opening, not to
      // the first write.
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(dir.db().string()), std::string::npos) << err;
      EXPECT_EQ(s.file(), dir.db());
      EXPECT_TRUE(s.all().empty());
      EXPECT_EQ(s.getInt("gold", 5), 5);
      s.setInt("gold", 42);
    }

    auto copies = brokenCopies(dir.path());
    // An ASSERT because the lines below index copies[0].
    ASSERT_EQ(copies.size(), 1u);
    if (isDir)
      EXPECT_TRUE(fs::is_directory(copies[0] / "inside"));
    else
      EXPECT_TRUE(readFile(copies[0]) == before) << "the broken copy must be kept as it was";

    ::testing::internal::CaptureStderr();
    // The replacement must be a proper store: a second opening is silent, finds the 42 and moves
    // nothing aside.
    Store again(dir.path());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(again.getInt("gold", 0), 42);
    EXPECT_EQ(brokenCopies(dir.path()).size(), 1u);
  }
}

TEST(Store, BrokenCopiesNeverReplaceEachOther) {
  TempDir dir;
  const std::string garbage[] = {std::string(3000, 'x'), std::string(3000, 'y'), std::string(3000, 'z')};
  for (const std::string& g : garbage) {
    // Overwrites the healthy database left by the previous round, so each round has its own broken
    // file to move. The rounds follow closely, so the copies' names must differ even then.
    writeFile(dir.db(), g);
    ::testing::internal::CaptureStderr();
    Store s(dir.path());
    ::testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> kept;
  for (const fs::path& p : brokenCopies(dir.path())) kept.push_back(readFile(p));
  std::sort(kept.begin(), kept.end());
  // The garbage strings are already in ascending order, so they can be compared directly with the
  // sorted copies.
  EXPECT_EQ(kept, std::vector<std::string>(std::begin(garbage), std::end(garbage)));
}

TEST(Store, UnusableDirectoryFallsBackToMemory) {
  TempDir dir;
  const fs::path notADir = dir.path() / "plain-file";
  writeFile(notADir, "occupied");
  ::testing::internal::CaptureStderr();
  // A directory below a plain file cannot be created even by root, whereas a permission bit would
  // not stop root.
  Store s(notADir / "office-boss");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(notADir.string()), std::string::npos) << err;
  // An empty path is how the Store tells that it has no file behind it.
  EXPECT_TRUE(s.file().empty());
  s.setFloat("bgm", -20.0f);
  EXPECT_EQ(s.getFloat("bgm", 0), -20.0f);
  EXPECT_EQ(readFile(notADir), "occupied");
}

namespace {

// A small tmpfs of its own on a fresh directory, unmounted at the end. Mounting
// needs root (and a system that lets it mount).
class Tmpfs {
 public:
  Tmpfs() {
    // A failure is kept as text rather than thrown, so that the test can skip with the reason. The
    // small size keeps fill() short.
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
      error_ = std::strerror(errno);
  }
  ~Tmpfs() {
    // Runs before dir_ is destroyed, so the temporary directory is no longer a mount point when
    // its own cleanup comes. MNT_DETACH works even if something there is still open.
    if (error_.empty()) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  // A copy would unmount the same directory a second time.
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  const std::string& error() const { return error_; }
  const fs::path& path() const { return dir_.path(); }
  fs::path filler() const { return path() / "filler"; }

  void remount(unsigned long flags) {
    // A remount sets the flags anew, so the two from the first mount are repeated; passing 0 makes
    // it writable again.
    ASSERT_EQ(::mount(nullptr, path().c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | flags, nullptr), 0)
        << std::strerror(errno);
  }
  // Writes a file until no byte more fits.
  void fill() {
    std::FILE* f = std::fopen(filler().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Without buffering a write fails as soon as space runs out; otherwise stdio would accept
    // bytes that fail only at fclose.
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    // Whole blocks go first for speed, then single bytes use up whatever a last partial block
    // left.
    while (std::fputc('x', f) != EOF) {
    }
    std::fclose(f);
    struct statvfs v{};
    ASSERT_EQ(::statvfs(path().c_str(), &v), 0);
    ASSERT_EQ(v.f_bavail, 0u);
  }

 private:
  testing_support::TempDir dir_{"ob-tmpfs"};
  std::string error_;
};

}  // namespace

// A file system that is full or read-only at start-up: the file is healthy, so it
// stays where and as it is, its values are read and used, the run goes on in
// memory after one line on stderr, and once the file system is back to normal the
// next run finds everything.
TEST(Store, AFullOrReadOnlyFileSystemKeepsTheFileAndItsValuesAreRead) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "not root: the full and read-only cases mount small tmpfs file systems, which needs root";
  struct Case {
    const char* name;
    // cut makes the file system unusable for writing and mend undoes it; both work on the mount
    // while no Store is open.
    void (*cut)(Tmpfs&);
    void (*mend)(Tmpfs&);
  } cases[] = {
      {"full", [](Tmpfs& t) { t.fill(); }, [](Tmpfs& t) { fs::remove(t.filler()); }},
      {"read-only", [](Tmpfs& t) { t.remount(MS_RDONLY); }, [](Tmpfs& t) { t.remount(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tmpfs mount;
    if (!mount.error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.error();
    const fs::path dir = mount.path() / "office-boss", db = dir / "settings.db";
    {
      // The directory does not exist yet; the Store has to create it.
      Store s(dir);
      s.setInt("gold", 1234);
      s.setInt("swim", 1);
      s.setFloat("bgm", -8.5f);
    }
    const std::string before = readFile(db);
    c.cut(mount);

    ::testing::internal::CaptureStderr();
    {
      Store s(dir);
      EXPECT_EQ(s.getInt("gold", 0), 1234);
      EXPECT_EQ(s.getInt("swim", 0), 1);
      EXPECT_EQ(s.getFloat("bgm", 0), -8.5f);
      EXPECT_EQ(s.saving(), Store::Saving::Unavailable);
      s.setInt("gold", 99);  // the run goes on, in memory
      EXPECT_EQ(s.getInt("gold", 0), 99);
    }
    // Collected after the Store is gone, so that anything said while closing counts towards the
    // single line too.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(db.string()), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "said once: " << err;
    EXPECT_TRUE(readFile(db) == before) << "the file was changed";
    EXPECT_TRUE(brokenCopies(dir).empty());

    c.mend(mount);
    ::testing::internal::CaptureStderr();
    Store again(dir);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(again.file(), db);
    // The 99 lived in memory only, so the value from before the cut is back.
    EXPECT_EQ(again.getInt("gold", 0), 1234);
    EXPECT_EQ(again.saving(), Store::Saving::Durable);
  }
}

TEST(Store, DefaultDirFollowsXdgDataHomeThenHome) {
  EnvVar xdg("XDG_DATA_HOME"), home("HOME");
  struct Case {
    std::optional<std::string> xdg;
    std::string want;
  } cases[] = {
      {"/data/xdg", "/data/xdg/office-boss"},
      {"", "/home/boss/.local/share/office-boss"},
      {std::nullopt, "/home/boss/.local/share/office-boss"},
      {"relative/dir", "/home/boss/.local/share/office-boss"},  // not a valid base directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    // An empty optional removes the variable while "" sets it to nothing; both must lead to HOME.
    xdg.set(c.xdg);
    home.set("/home/boss");
    EXPECT_EQ(Store::defaultDir(), fs::path(c.want));
  }
}
