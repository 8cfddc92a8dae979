// The persistent key/value settings store: typed int and float values by key,
// kept in one SQLite file. Every write is durable when the call returns, and the
// writes grouped by a Transaction reach the file all together or not at all.
#pragma once

#include <filesystem>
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

  // Opens or creates dir/settings.db (creating dir). A file that is not a
  // readable store of ours is reported on stderr, renamed to
  // settings.db.broken-<timestamp> and replaced by a fresh store. When no file
  // can be used at all the store lives in memory for this run, after a report.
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

  // Groups writes that belong together (a purchase, a day's result): they reach
  // the file in one commit when the outermost Transaction ends, so a crash leaves
  // either all of them or none. Reads inside see the writes made so far; a nested
  // Transaction joins the one around it. When the file cannot take the commit
  // (full disk, read-only, locked), the file keeps its earlier values, the error
  // is reported and the store goes on in memory, the group's writes included.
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

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
