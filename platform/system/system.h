// The host system as the game sees it: opening an outside address and the
// network reachability state.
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
  // Headless runs open nothing and start as reachable over the local area.
  explicit System(bool headless);
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Records the address; in the window also hands it to xdg-open without
  // waiting. A thread waits for each opener, so that a finished one is reaped at once.
  void openUrl(const std::string& url);
  const std::vector<std::string>& openedUrls() const;

  // In the window, read from the machine's interfaces unless overridden.
  Reachability reachability() const;
  void setReachability(Reachability r);

  bool headless() const { return headless_; }

  // The player asked to quit (the settings panel's 終了): the window closes after the frame.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // "none", "carrier", "local".
  static std::optional<Reachability> parseReachability(std::string_view s);
  static std::string_view reachabilityName(Reachability r);
  // ViaLocalArea when some interface is up and running, not loopback, and has
  // an IPv4 or IPv6 address that is not link-local; else NotReachable.
  static Reachability reachabilityOf(const ifaddrs* list);

 private:
  bool headless_;
  bool quitRequested_ = false;
  std::optional<Reachability> override_;
  std::vector<std::string> urls_;
};

}  // namespace eng
