// The persistent key/value settings store: typed int and float values by key,
// kept in one SQLite file. Every write is durable when the call returns, and the
// writes grouped by a Transaction reach the file all together or not at all.
#pragma once

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

class Store {
 public:
  struct Entry {
    std::string key;
    std::variant<int, float> value;
    bool operator==(const Entry&) const = default;
  };

  // $XDG_DATA_HOME/office-boss when that is an absolute path, else
  // $HOME/.local/share/office-boss.
  static std::filesystem::path defaultDir();

  // Opens or creates dir/settings.db (creating dir). A file whose content is not
  // a store of ours is reported on stderr, renamed to
  // settings.db.broken-<timestamp> and replaced by a fresh store. A file that
  // only cannot be written (full disk, read-only, no permission) is left alone:
  // the store lives in memory for this run, starting from the file's values.
  explicit Store(const std::filesystem::path& dir);

  // A store that lives and dies with the object; for tests.
  static Store inMemory();

  ~Store();
  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A missing key, or one holding the other type, reads as def.
  int getInt(std::string_view key, int def) const;
  float getFloat(std::string_view key, float def) const;

  // Writing a key of the other type replaces it with the new type. A NaN
  // cannot be stored: it is reported and the stored value stays.
  void setInt(std::string_view key, int v);
  void setFloat(std::string_view key, float v);

  // Adds delta to the int under key (0 when missing or a float) in one write,
  // holding the sum within [floor, the int's maximum] instead of wrapping.
  // Returns the value it leaves. While the change waits for the write lock it
  // is added again to what the file holds when it is saved.
  int addInt(std::string_view key, long long delta, int floor = std::numeric_limits<int>::min());

  // Groups writes that belong together (a purchase, a day's result): they reach
  // the file in one commit when the outermost Transaction ends, so a crash leaves
  // either all of them or none. Reads inside see the writes made so far; a nested
  // Transaction joins the one around it. When another program holds the write
  // lock past the timeout, the group waits and goes into the file first with the
  // next commit (or when the store closes). When the file refuses the commit for
  // good (full disk, read-only), the file keeps its earlier values, the error is
  // reported and the store goes on in memory, the group's writes included.
  class Transaction {
   public:
    explicit Transaction(Store& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Store& store_;
  };

  // Every entry, sorted by key (byte order).
  std::vector<Entry> all() const;

  // The database file in use; empty while the store lives in memory.
  const std::filesystem::path& file() const;

  // Whether this run's changes reach the file: all saved, some waiting for
  // another program's write lock, or none kept after this run.
  enum class Saving { Durable, Waiting, Unavailable };
  Saving saving() const;

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
