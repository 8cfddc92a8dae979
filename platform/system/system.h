// The host system as the game sees it: opening an outside address and the
// network reachability state. The program's composer picks the backend: the
// machine's own (HostSystem) for the window, a recording one for headless runs
// and tests (RecordingSystem); a browser build brings its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ifaddrs;

namespace eng {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };

class System {
 public:
  virtual ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Records the address and hands it to the backend.
  void openUrl(const std::string& url);
  const std::vector<std::string>& openedUrls() const;

  // As last set, else as the backend finds it.
  Reachability reachability() const;
  void setReachability(Reachability r);

  // The player asked to quit (the settings panel's 終了): the window closes after the frame.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // "none", "carrier", "local".
  static std::optional<Reachability> parseReachability(std::string_view s);
  static std::string_view reachabilityName(Reachability r);
  // ViaLocalArea when some interface is up and running, not loopback, and has
  // an IPv4 or IPv6 address that is not link-local; else NotReachable.
  static Reachability reachabilityOf(const ifaddrs* list);

 protected:
  System() = default;

 private:
  virtual void open(const std::string& url) = 0;
  virtual Reachability probe() const = 0;

  std::optional<Reachability> override_;
  std::vector<std::string> urls_;
  bool quitRequested_ = false;
};

// The machine's own: an address goes to xdg-open without waiting (a thread
// waits for each opener, so that a finished one is reaped at once);
// reachability is read from the network interfaces.
class HostSystem final : public System {
 public:
  HostSystem() = default;

 private:
  void open(const std::string& url) override;
  Reachability probe() const override;
};

// Opens nothing and is reachable over the local area until told otherwise.
class RecordingSystem final : public System {
 private:
  void open(const std::string&) override {}
  Reachability probe() const override { return Reachability::ViaLocalArea; }
};

}  // namespace eng
