#include "platform/store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "settings.db";
// Marks the file as ours in the SQLite header ("OBST").
constexpr int kApplicationId = 0x4F425354;
constexpr int kSchemaVersion = 1;
// Compared with the text SQLite keeps in sqlite_schema, so it must stay byte for byte.
constexpr const char* kCreateTable =
    "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL "
    "CHECK(typeof(value) IN ('integer', 'real'))) STRICT, WITHOUT ROWID";
// Another instance of the game may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 5000;

void report(const std::string& what) { std::cerr << "office-boss: settings store: " << what << '\n'; }

std::string quoted(const fs::path& p) { return '"' + p.string() + '"'; }

// Why a file could not be opened as our store. `broken` means the file itself
// is at fault and is moved aside; otherwise it is left alone (locked, disk full...).
struct OpenFailure {
  bool broken;
  std::string why;
};

// Whether SQLite's answer rejects the file's content. I/O, space, permission and
// lock errors say nothing about the file: moving a healthy save aside for them
// would lose it for good once the disk is back to normal.
bool fileAtFault(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
      return false;
    default:
      return true;  // corrupt, not a database, a schema it cannot read...
  }
}

struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(s); }
};

// Leaves a cached statement ready for the next use, whatever happened.
struct ResetOnExit {
  sqlite3_stmt* s;
  ~ResetOnExit() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

void bindKey(sqlite3_stmt* s, std::string_view key) {
  // An empty view may carry a null pointer, which SQLite would bind as NULL.
  sqlite3_bind_text(s, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

using Value = std::variant<int, float>;

void bindValue(sqlite3_stmt* s, const Value& v) {
  if (v.index() == 0)
    sqlite3_bind_int64(s, 2, std::get<int>(v));
  else  // float -> double is exact, so reading back as float gives the same bits.
    sqlite3_bind_double(s, 2, static_cast<double>(std::get<float>(v)));
}

// A change of one key: a value to set, or an amount to add to the stored int.
struct Op {
  std::string key;
  Value value;
  bool add = false;
  long long delta = 0;
  int floor = std::numeric_limits<int>::min();
};

// The key's value after the op; `before` is nullopt when the key is absent. A sum
// is held within [floor, the int's maximum] rather than wrapping; a key holding a
// float, or none, counts as 0.
Value applied(const std::optional<Value>& before, const Op& op) {
  if (!op.add) return op.value;
  const long long base = before && before->index() == 0 ? std::get<int>(*before) : 0;
  long long sum;
  if (__builtin_add_overflow(base, op.delta, &sum))
    sum = op.delta < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  return static_cast<int>(
      std::clamp(sum, static_cast<long long>(op.floor), static_cast<long long>(std::numeric_limits<int>::max())));
}

}  // namespace

struct Store::Impl {
  sqlite3* db = nullptr;
  fs::path file;
  // Prepared once; every use resets them.
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* list = nullptr;
  // The open transaction: how deeply nested, and its changes so far, which carry
  // over to memory when the file cannot take them.
  int depth = 0;
  std::vector<Op> batch;
  // False while the open transaction could not get the file's write lock: its
  // changes then join `pending` at its end instead of going into the file.
  bool direct = true;
  // Changes refused because another program held the write lock past the
  // timeout, in order. Every later commit carries them first, in the same
  // transaction, so that no group reaches the file without the ones before it.
  std::vector<Op> pending;
  // A store meant for a file that runs in memory: this run's changes are not kept.
  bool unsaved = false;

  ~Impl() {
    flushPending();
    close();
  }

  void close() {
    for (sqlite3_stmt** st : {&select, &upsert, &list}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
  }

  std::string error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // SQLite's message, with the system's when a file operation failed.
  std::string errorWithCause() const {
    std::string why = error();
    if (const int e = db ? sqlite3_system_errno(db) : 0) why += std::string(": ") + std::strerror(e);
    return why;
  }

  OpenFailure failure(int rc) const { return {fileAtFault(rc), errorWithCause()}; }

  // Runs SQL that returns no rows the caller needs.
  int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  // Single-value query; nullopt on error.
  std::optional<sqlite3_int64> queryInt(const char* sql, int* rcOut) {
    Stmt st;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st.s);
    *rcOut = rc;
    if (rc != SQLITE_ROW) return std::nullopt;
    *rcOut = SQLITE_OK;
    return sqlite3_column_int64(st.s, 0);
  }

  // Opens `name` (a path or ":memory:") and makes sure it holds our schema,
  // creating it in an empty database.
  std::optional<OpenFailure> open(const std::string& name) {
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    {
      Stmt st;
      rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st.s, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(st.s);
      if (rc != SQLITE_ROW) return failure(rc);
      const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
      if (!verdict || std::string_view(verdict) != "ok")
        return OpenFailure{true, std::string("integrity check failed: ") + (verdict ? verdict : "no verdict")};
    }

    if (auto f = checkSchema()) return f;
    if (auto f = checkWriteVersion(name)) return f;

    // WAL with FULL sync: a commit is on disk when sqlite3_step returns, and a
    // crash mid-write leaves the previous value. Memory databases report "memory".
    if ((rc = exec("PRAGMA journal_mode=WAL")) != SQLITE_OK) return failure(rc);
    if ((rc = exec("PRAGMA synchronous=FULL")) != SQLITE_OK) return failure(rc);

    const unsigned persistent = SQLITE_PREPARE_PERSISTENT;
    if ((rc = sqlite3_prepare_v3(db, "SELECT value FROM settings WHERE key = ?1", -1, persistent, &select,
                                 nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db,
                                 "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                 -1, persistent, &upsert, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db, "SELECT key, value FROM settings ORDER BY key", -1, persistent, &list,
                                 nullptr)) != SQLITE_OK)
      return failure(rc);
    return std::nullopt;
  }

  // SQLite opens a file whose header names a newer write format (offset 18 above 2)
  // read-only: it reads as ours, yet every later write would fail.
  static std::optional<OpenFailure> checkWriteVersion(const std::string& name) {
    if (name == ":memory:") return std::nullopt;
    unsigned char header[19] = {};
    std::ifstream in(name, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[18] <= 2) return std::nullopt;
    return OpenFailure{true, "the file's header asks for write format " + std::to_string(header[18]) +
                                 ", which takes no writes"};
  }

  std::optional<OpenFailure> checkSchema() {
    int rc = SQLITE_OK;
    auto appId = queryInt("PRAGMA application_id", &rc);
    auto version = appId ? queryInt("PRAGMA user_version", &rc) : std::nullopt;
    auto objects = version ? queryInt("SELECT count(*) FROM sqlite_schema", &rc) : std::nullopt;
    if (!objects) return failure(rc);

    if (*objects == 0 && *appId == 0 && *version == 0) return create();
    if (*appId != kApplicationId) return OpenFailure{true, "not a settings file of this game"};
    if (*version != kSchemaVersion) return OpenFailure{true, "unknown schema version " + std::to_string(*version)};

    Stmt st;
    rc = sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'settings'", -1,
                            &st.s, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failure(rc);
    const char* sql = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)) : nullptr;
    if (!sql || std::string_view(sql) != kCreateTable || *objects != 1)
      return OpenFailure{true, "unexpected tables in the file"};
    return std::nullopt;
  }

  std::optional<OpenFailure> create() {
    // IMMEDIATE: another instance creating the same file at the same moment
    // waits for us, then sees the finished schema when it checks.
    int rc = exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failure(rc);
    int countRc = SQLITE_OK;
    auto objects = queryInt("SELECT count(*) FROM sqlite_schema", &countRc);
    if (!objects) {
      exec("ROLLBACK");
      return failure(countRc);
    }
    if (*objects == 0) {
      const std::string sql = std::string(kCreateTable) + ";PRAGMA application_id=" + std::to_string(kApplicationId) +
                              ";PRAGMA user_version=" + std::to_string(kSchemaVersion);
      if ((rc = exec(sql.c_str())) != SQLITE_OK) {
        OpenFailure f = failure(rc);
        exec("ROLLBACK");
        return f;
      }
    }
    if ((rc = exec("COMMIT")) != SQLITE_OK) {
      OpenFailure f = failure(rc);
      exec("ROLLBACK");
      return f;
    }
    return *objects == 0 ? std::nullopt : checkSchema();
  }

  void openMemory() {
    close();
    file.clear();
    if (auto f = open(":memory:")) report("cannot create even an in-memory store: " + f->why);
  }

  // Fills the (memory) store with the values of a file that cannot be written,
  // so that the run starts from what was saved. False when it cannot be read.
  bool copyFrom(const fs::path& path) {
    // A read-only directory cannot hold the log a WAL file needs even for reading;
    // then the file is read as it stands (immutable), without its log.
    for (const char* mode : {"mode=ro", "immutable=1"}) {
      sqlite3* src = nullptr;
      const std::string uri = "file:" + uriPath(path) + "?" + mode;
      bool done = false;
      std::vector<Entry> found;
      if (sqlite3_open_v2(uri.c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(src, kBusyTimeoutMs);
        Stmt st;
        if (sqlite3_prepare_v2(src, "SELECT key, value FROM settings", -1, &st.s, nullptr) == SQLITE_OK) {
          int rc;
          while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            if (auto e = rowEntry(st.s)) found.push_back(std::move(*e));
          }
          done = rc == SQLITE_DONE;
        }
      }
      sqlite3_close_v2(src);
      if (!done) continue;
      for (const Entry& e : found) upsertRow(e.key, e.value);
      return true;
    }
    return false;
  }

  // A path as the file: URI wants it, with the characters it reserves escaped.
  static std::string uriPath(const fs::path& path) {
    std::string out;
    for (unsigned char c : path.string()) {
      if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }

  // A column's value; nullopt for one this game never writes (ours are 32-bit ints
  // and floats).
  static std::optional<Value> columnValue(sqlite3_stmt* s, int col) {
    switch (sqlite3_column_type(s, col)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(s, col);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) return static_cast<int>(v);
        return std::nullopt;
      }
      case SQLITE_FLOAT:
        return static_cast<float>(sqlite3_column_double(s, col));
      default:
        return std::nullopt;
    }
  }

  // The entry of a row (key, value); nullopt for a value this game never writes.
  static std::optional<Entry> rowEntry(sqlite3_stmt* s) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    std::optional<Value> v = columnValue(s, 1);
    if (!v) return std::nullopt;
    return Entry{std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0))), *v};
  }

  std::vector<Entry> entries() const {
    std::vector<Entry> out;
    if (!list) return out;
    ResetOnExit guard{list};
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
      if (auto e = rowEntry(list)) out.push_back(std::move(*e));
    }
    if (rc != SQLITE_DONE) readFailed("*", rc);
    return out;
  }

  void openDir(const fs::path& dir) {
    const fs::path path = dir / kFileName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      report("cannot create the directory " + quoted(dir) + ": " + ec.message() +
             "; settings will not be kept after this run");
      openMemory();
      unsaved = true;
      return;
    }

    // A directory or a device in the file's place cannot be ours; SQLite would
    // only say it cannot open it, as it does for a read-only file system.
    const fs::file_status st = fs::status(path, ec);
    auto f = fs::exists(st) && !fs::is_regular_file(st) ? std::optional<OpenFailure>({true, "not a regular file"})
                                                        : open(path.string());
    if (!f) {
      file = path;
      return;
    }
    // Closing would checkpoint a write-ahead log into the file; leave both as found.
    if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
    if (!f->broken) {
      // Full, read-only, locked, no permission: the file is fine, only this run
      // cannot save. Its values are read all the same.
      openMemory();
      unsaved = true;
      const bool present = fs::exists(st);
      const bool copied = present && copyFrom(path);
      report("cannot open " + quoted(path) + " for writing (" + f->why + ")" +
             (present ? "; the file is left as it is" : "") + (copied ? ", this run starts from its values" : "") +
             " and settings will not be kept after this run");
      return;
    }

    std::string movedTo;
    if (fs::exists(fs::symlink_status(path, ec))) {
      auto aside = moveAside(path);
      if (!aside) {
        report(quoted(path) + " is not a usable settings store (" + f->why +
               ") and could not be moved aside; settings will not be kept after this run");
        openMemory();
        unsaved = true;
        return;
      }
      movedTo = "; moved it to " + quoted(*aside);
    }
    report(quoted(path) + " is not a usable settings store (" + f->why + ")" + movedTo + "; starting with defaults");

    if (auto again = open(path.string())) {
      close();
      report("cannot create " + quoted(path) + " (" + again->why + "); settings will not be kept after this run");
      openMemory();
      unsaved = true;
      return;
    }
    file = path;
  }

  // Renames the file (and its journal files, which belong to it) to an unused
  // name; never replaces an existing file. Returns the new name.
  static std::optional<fs::path> moveAside(const fs::path& path) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    const std::string base = path.string() + ".broken-" + stamp;

    for (int n = 1; n < 1000; ++n) {
      const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
      if (!renameNoReplace(path, target)) {
        if (errno == EEXIST) continue;
        return std::nullopt;
      }
      std::error_code ec;
      for (const char* side : {"-wal", "-shm", "-journal"}) {
        const fs::path from = path.string() + side;
        if (fs::exists(fs::symlink_status(from, ec)) && !renameNoReplace(from, target + side))
          report("could not move " + quoted(from) + " aside: " + std::strerror(errno));
      }
      return fs::path(target);
    }
    return std::nullopt;
  }

  static bool renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE  // Linux's; the browser's file system has no such call
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // The file system cannot refuse atomically; check first instead.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) {
      errno = EEXIST;
      return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
  }

  void readFailed(std::string_view key, int rc) const {
    report("cannot read \"" + std::string(key) + "\" from " + where() + ": " + sqlite3_errstr(rc));
  }

  std::string where() const { return file.empty() ? std::string("memory") : quoted(file); }

  // The value in the database; nullopt when absent or not one this game writes.
  std::optional<Value> stored(std::string_view key) const {
    if (!select) return std::nullopt;
    ResetOnExit guard{select};
    bindKey(select, key);
    const int rc = sqlite3_step(select);
    if (rc == SQLITE_ROW) return columnValue(select, 0);
    if (rc != SQLITE_DONE) readFailed(key, rc);
    return std::nullopt;
  }

  // The changes made but not in the database (yet): the waiting ones, and the
  // open transaction's while it has no lock.
  std::vector<const std::vector<Op>*> notInDb() const {
    if (depth > 0 && direct) return {};
    if (depth > 0) return {&pending, &batch};
    return {&pending};
  }

  // What the store holds for the key, waiting changes included.
  std::optional<Value> value(std::string_view key) const {
    std::optional<Value> v = stored(key);
    for (const std::vector<Op>* ops : notInDb())
      for (const Op& op : *ops)
        if (op.key == key) v = applied(v, op);
    return v;
  }

  // Every entry, waiting changes included, sorted by key.
  std::vector<Entry> all() const {
    std::vector<Entry> out = entries();
    const auto extra = notInDb();
    if (std::all_of(extra.begin(), extra.end(), [](const std::vector<Op>* ops) { return ops->empty(); })) return out;
    // std::string orders by unsigned bytes, as SQLite's ORDER BY does.
    std::map<std::string, Value> merged;
    for (Entry& e : out) merged.emplace(std::move(e.key), e.value);
    for (const std::vector<Op>* ops : extra)
      for (const Op& op : *ops) {
        auto it = merged.find(op.key);
        Value v = applied(it == merged.end() ? std::nullopt : std::optional<Value>(it->second), op);
        merged.insert_or_assign(op.key, v);
      }
    out.clear();
    for (auto& [k, v] : merged) out.push_back({k, v});
    return out;
  }

  // Writes the op's result into the database; SQLITE_DONE when written.
  int applyOp(const Op& op) { return upsertRow(op.key, applied(stored(op.key), op)); }

  // SQLITE_DONE when the row is written.
  int upsertRow(std::string_view key, const Value& v) {
    if (!upsert) return SQLITE_MISUSE;
    ResetOnExit guard{upsert};
    bindKey(upsert, key);
    bindValue(upsert, v);
    return sqlite3_step(upsert);
  }

  // IMMEDIATE takes the write lock at once, so that a read-modify-write inside
  // (the day's result) cannot interleave with another instance's. The changes
  // waiting for the lock go in first.
  void begin() {
    if (depth++ > 0 || !db) return;
    direct = true;
    int rc = exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
      refused(rc, std::nullopt);
      return;
    }
    for (const Op& op : pending)
      if ((rc = applyOp(op)) != SQLITE_DONE) {
        refused(rc, op.key);
        return;
      }
  }

  void end() {
    if (depth == 0) return;
    if (depth > 1) {
      --depth;
      return;
    }
    // Still inside while committing, so that a refusal carries this group over.
    if (db && direct && !sqlite3_get_autocommit(db)) {
      if (const int rc = exec("COMMIT"); rc != SQLITE_OK) {
        refused(rc, std::nullopt);
      } else if (!pending.empty()) {
        report("the changes that waited for " + quoted(file) + " are saved");
        pending.clear();
      }
    }
    if (!direct) {
      if (pending.empty())
        report("cannot save to " + quoted(file) +
               " now (another program holds its write lock); the changes wait and are saved with the next save "
               "or when the game ends");
      pending.insert(pending.end(), batch.begin(), batch.end());
    }
    batch.clear();
    direct = true;
    depth = 0;
  }

  // A change is a transaction of its own unless one is open.
  void change(Op op) {
    begin();
    batch.push_back(std::move(op));
    if (direct)
      if (const int rc = applyOp(batch.back()); rc != SQLITE_DONE) refused(rc, batch.back().key);
    end();
  }

  // The last commit before the store closes: the waiting changes on their own.
  void flushPending() {
    if (pending.empty() || !db) return;
    begin();
    end();
    if (pending.empty()) return;
    std::string keys;
    for (const Op& op : pending)
      if (keys.find('"' + op.key + '"') == std::string::npos) keys += (keys.empty() ? "\"" : ", \"") + op.key + '"';
    report("cannot save to " + quoted(file) + " at the end either (another program still holds its write lock); " +
           "this run's changes to " + keys + " are lost");
  }

  // The file refused the open transaction (its start, a write, or its commit).
  // A lock held past the timeout only delays it: the transaction's changes wait
  // for the next commit. Any other refusal is for good (see saveFailed).
  void refused(int rc, std::optional<std::string_view> key) {
    if ((rc & 0xff) != SQLITE_BUSY || file.empty()) {
      saveFailed(key);
      return;
    }
    if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
    direct = false;
  }

  // The file refused a write of the open transaction (or its commit) for good:
  // the file keeps what it held before the transaction, and the run goes on in
  // memory from those values plus the waiting changes and the transaction's, so
  // that what the game shows and what the store reads stay together. Later
  // writes stay in memory too: a later commit to the file could book one group
  // without an earlier one. `key` names the write that failed; none for the
  // start or the commit.
  void saveFailed(std::optional<std::string_view> key) {
    const std::string why = errorWithCause();
    const std::string what = key ? " \"" + std::string(*key) + "\"" : "";
    if (file.empty()) {
      report("cannot write" + what + " to memory: " + why);
      return;
    }
    if (!sqlite3_get_autocommit(db)) exec("ROLLBACK");
    direct = false;  // nothing of the transaction is in the file now
    const std::vector<Entry> kept = all();
    report("cannot save" + what + " to " + quoted(file) + " (" + why +
           "); the file keeps its values from before and this run's changes are kept only in memory");
    openMemory();
    unsaved = true;
    pending.clear();
    direct = true;
    for (const Entry& e : kept) upsertRow(e.key, e.value);
  }
};

fs::path Store::defaultDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the base-directory convention and ignored.
  if (xdg && *xdg == '/') return fs::path(xdg) / "office-boss";
  const char* home = std::getenv("HOME");
  fs::path base;
  if (home && *home) {
    base = home;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    base = pw->pw_dir;
  } else {
    base = ".";
  }
  return base / ".local" / "share" / "office-boss";
}

Store::Store(const fs::path& dir) : impl_(std::make_unique<Impl>()) { impl_->openDir(dir); }

Store::Store(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Store Store::inMemory() {
  auto impl = std::make_unique<Impl>();
  impl->openMemory();
  return Store(std::move(impl));
}

Store::~Store() = default;
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;

int Store::getInt(std::string_view key, int def) const {
  const std::optional<Value> v = impl_->value(key);
  return v && v->index() == 0 ? std::get<int>(*v) : def;
}

float Store::getFloat(std::string_view key, float def) const {
  const std::optional<Value> v = impl_->value(key);
  return v && v->index() == 1 ? std::get<float>(*v) : def;
}

void Store::setInt(std::string_view key, int v) { impl_->change({std::string(key), v}); }

int Store::addInt(std::string_view key, long long delta, int floor) {
  impl_->change({std::string(key), 0, true, delta, floor});
  return getInt(key, 0);
}

void Store::setFloat(std::string_view key, float v) {
  if (std::isnan(v)) {
    // SQLite would turn NaN into NULL, which is no value at all.
    report("cannot store NaN under \"" + std::string(key) + "\"; keeping the stored value");
    return;
  }
  impl_->change({std::string(key), v});
}

std::vector<Store::Entry> Store::all() const { return impl_->all(); }

Store::Saving Store::saving() const {
  if (impl_->unsaved) return Saving::Unavailable;
  return impl_->pending.empty() ? Saving::Durable : Saving::Waiting;
}

Store::Transaction::Transaction(Store& store) : store_(store) { store_.impl_->begin(); }

Store::Transaction::~Transaction() { store_.impl_->end(); }

const fs::path& Store::file() const { return impl_->file; }

}  // namespace eng
