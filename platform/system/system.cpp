#include "platform/system/system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <iostream>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>

extern char** environ;

namespace eng {

System::~System() = default;

void System::openUrl(const std::string& url) {
  urls_.push_back(url);
  open(url);
}

const std::vector<std::string>& System::openedUrls() const { return urls_; }

Reachability System::reachability() const { return override_ ? *override_ : probe(); }

void System::setReachability(Reachability r) { override_ = r; }

void HostSystem::open(const std::string& url) {
  // xdg-open takes a leading dash as an option and has no "--" to stop that.
  if (url.empty() || url.front() == '-') {
    std::cerr << "office-boss: not opening \"" << url << "\": not an address\n";
    return;
  }
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (err != 0) {
    std::cerr << "office-boss: cannot open \"" << url << "\": xdg-open: " << std::strerror(err) << '\n';
    return;
  }
  // The opener may wait for the browser it starts: a thread of its own waits for it, so
  // that it leaves no zombie behind and neither a frame nor the game's exit waits for it.
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error& e) {
    std::cerr << "office-boss: the opener of \"" << url << "\" is left unreaped: " << e.what() << '\n';
  }
}

Reachability HostSystem::probe() const {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return Reachability::NotReachable;
  Reachability r = reachabilityOf(list);
  ::freeifaddrs(list);
  return r;
}

std::optional<Reachability> System::parseReachability(std::string_view s) {
  for (Reachability r : {Reachability::NotReachable, Reachability::ViaCarrier, Reachability::ViaLocalArea})
    if (s == reachabilityName(r)) return r;
  return std::nullopt;
}

std::string_view System::reachabilityName(Reachability r) {
  switch (r) {
    case Reachability::NotReachable:
      return "none";
    case Reachability::ViaCarrier:
      return "carrier";
    case Reachability::ViaLocalArea:
      return "local";
  }
  return "none";
}

Reachability System::reachabilityOf(const ifaddrs* list) {
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    const unsigned flags = i->ifa_flags;
    if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK) || !i->ifa_addr) continue;
    // A link-local address comes up on any live link, with or without a network behind it.
    if (i->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      const uint32_t a = ntohl(in->sin_addr.s_addr);
      if ((a >> 16) == 0xA9FE || (a >> 24) == 127 || a == 0) continue;  // link-local, loopback, unset
      return Reachability::ViaLocalArea;
    }
    if (i->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) ||
          IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr)) continue;
      return Reachability::ViaLocalArea;
    }
  }
  return Reachability::NotReachable;
}

}  // namespace eng
