/*
 * Exercises the opening of addresses and the reporting of reachability through eng::System, on
 * both the recording and the host backend. The host tests point PATH at a directory of their own,
 * so the lookup finds a fake xdg-open script there, or nothing. Each run of the script leaves a
 * report file, which the test reads back to compare the arguments with what went into openUrl and
 * to follow the process id until it is reaped. Reachability is checked through names, overrides
 * and hand-built interface lists.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "platform/system/system.h"

namespace fs = std::filesystem;
using eng::Reachability;
using eng::System;

namespace {

using testing_support::TempDir;

// Puts `dir` as the whole PATH for the lifetime of the object.
class PathOverride {
 public:
  explicit PathOverride(const fs::path& dir) {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* v = std::getenv("PATH")) old_ = v;
    ::setenv("PATH", dir.c_str(), 1);
  }
  ~PathOverride() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

bool noChildren() {
  errno = 0;
  // waitpid gives 0 while a child runs and a pid for a finished one, so only -1 with ECHILD means
  // that neither is left. A finished child found here is reaped by this very call.
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Waits until `pid` is reaped by someone else: the check itself reaps nothing.
bool reapedByItself(pid_t pid) {
  // 1000 tries 10 ms apart give up after roughly ten seconds.
  for (int i = 0; i < 1000; ++i) {
    siginfo_t info{};
    errno = 0;
    // WNOWAIT leaves a finished child waitable, so the call keeps succeeding for a running child
    // or a zombie and turns to ECHILD only once another wait has collected it.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// One report: the process id from the first line, then one argument per line. An argument holding
// a newline would read back as several.
struct Opened {
  pid_t pid;
  std::vector<std::string> args;
};

// The fake opener's reports: one file per run, named after its process id.
std::vector<Opened> waitForReports(const fs::path& dir, std::size_t count) {
  std::vector<Opened> out;
  for (int tries = 0; tries < 1000; ++tries) {
    // Each try rescans the whole directory, so reports from the previous try must go or they would
    // count twice.
    out.clear();
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // The directory also holds the script itself, and a .tmp report may still be half written;
      // stoi below would throw on an empty first line.
      if (!name.starts_with("out.") || name.ends_with(".tmp")) continue;
      std::ifstream in(e.path());
      Opened o{};
      std::string line;
      std::getline(in, line);
      o.pid = std::stoi(line);
      while (std::getline(in, line)) o.args.push_back(line);
      out.push_back(o);
    }
    if (out.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // After a timeout this holds fewer than `count` reports, so callers assert the size before
  // indexing.
  return out;
}

}  // namespace

TEST(System, RecordingBackendRecordsAddressesWithoutOpening) {
  // A child left over from an earlier test would make the closing check fail for the wrong reason.
  ASSERT_TRUE(noChildren());
  eng::RecordingSystem sys;
  EXPECT_EQ(sys.reachability(), Reachability::ViaLocalArea);
  sys.openUrl("https://example.invalid/privacy");
  sys.openUrl("https://example.invalid/store");
  sys.openUrl("https://example.invalid/privacy");
  // Order and repeats are kept: the address opened twice appears twice.
  EXPECT_EQ(sys.openedUrls(), (std::vector<std::string>{"https://example.invalid/privacy",
                                                        "https://example.invalid/store",
                                                        "https://example.invalid/privacy"}));
  EXPECT_TRUE(noChildren()) << "the recording backend must not spawn an opener";
}

TEST(System, HostBackendHandsTheAddressToXdgOpenAsOneArgumentAndReapsIt) {
  TempDir bin;
  {
    // The inner scope closes the stream, so the script is fully written before anything runs it.
    std::ofstream script(bin.path() / "xdg-open");
    const std::string out = (bin.path() / "out.").string();
    // Reports its pid and arguments; the rename makes each report appear whole.
    script << "#!/bin/sh\nprintf '%s\\n' \"$$\" \"$@\" > " << out << "$$.tmp && /bin/mv " << out << "$$.tmp " << out
           << "$$\n";
  }
  fs::permissions(bin.path() / "xdg-open", fs::perms::owner_all);
  // From here on only this directory is searched, which is why the script calls mv by its full
  // path.
  PathOverride path(bin.path());
  ASSERT_TRUE(noChildren());

  // A shell would split this address and expand its syntax.
  const std::string first = "https://example.invalid/a b?x=1&y='$(id)';`id` \"*\"";
  const std::string second = "https://example.invalid/store";
  {
    eng::HostSystem sys;
    sys.openUrl(first);
    auto reports = waitForReports(bin.path(), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].args, std::vector<std::string>{first});
    const pid_t firstPid = reports[0].pid;
    // Checked while `sys` is alive, so the reaping cannot be left to its destructor.
    EXPECT_TRUE(reapedByItself(firstPid)) << "a finished opener is left a zombie";

    ::testing::internal::CaptureStderr();
    sys.openUrl("--help");  // would be an option to the opener
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("--help"), std::string::npos);

    sys.openUrl(second);
    reports = waitForReports(bin.path(), 2);
    ASSERT_EQ(reports.size(), 2u);
    // Directory order is unspecified, so the second run is recognised by not having the first
    // one's pid.
    const Opened& later = reports[0].pid == firstPid ? reports[1] : reports[0];
    EXPECT_EQ(later.args, std::vector<std::string>{second});
    EXPECT_TRUE(reapedByItself(later.pid)) << "a finished opener is left a zombie";
    // The address that was complained about on stderr is still recorded, in its place.
    EXPECT_EQ(sys.openedUrls(), (std::vector<std::string>{first, "--help", second}));
  }
  EXPECT_TRUE(noChildren()) << "no zombie outlives the System";
}

TEST(System, MissingXdgOpenIsReportedNotFatal) {
  TempDir empty;
  PathOverride path(empty.path());
  eng::HostSystem sys;
  ::testing::internal::CaptureStderr();
  sys.openUrl("https://example.invalid/other");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("xdg-open"), std::string::npos) << err;
  EXPECT_EQ(sys.openedUrls(), std::vector<std::string>{"https://example.invalid/other"});
}

TEST(System, ParseReachabilityNames) {
  struct Case {
    const char* text;
    std::optional<Reachability> want;
  } cases[] = {
      {"none", Reachability::NotReachable}, {"carrier", Reachability::ViaCarrier},
      {"local", Reachability::ViaLocalArea}, {"", std::nullopt},
      {"Local", std::nullopt},              {"local ", std::nullopt},
      {"wifi", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(System::parseReachability(c.text), c.want);
    // Only accepted names have a value to turn back into text.
    if (c.want) {
      EXPECT_EQ(System::reachabilityName(*c.want), c.text);
    }
  }
}

TEST(System, OverrideWinsInBothBackends) {
  eng::HostSystem host;
  eng::RecordingSystem recording;
  // The casts give both elements one type, which the braced list needs.
  for (System* sys : {static_cast<System*>(&host), static_cast<System*>(&recording)}) {
    SCOPED_TRACE(sys == &host ? "host" : "recording");
    for (Reachability r : {Reachability::NotReachable, Reachability::ViaCarrier, Reachability::ViaLocalArea}) {
      sys->setReachability(r);
      EXPECT_EQ(sys->reachability(), r);
    }
  }
}

TEST(System, ReachabilityFromInterfaces) {
  // Addresses for the fake interface list.
  auto v4 = [](const char* text) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, text, &a.sin_addr);
    return a;
  };
  auto v6 = [](const char* text) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, text, &a.sin6_addr);
    return a;
  };
  // The case table stores pointers to these, so they are named locals that outlive it.
  sockaddr_in lan = v4("192.168.1.20"), lo = v4("127.0.0.1"), auto4 = v4("169.254.3.4");
  sockaddr_in6 global6 = v6("2001:db8::5"), link6 = v6("fe80::1");
  sockaddr packet{};
  packet.sa_family = AF_PACKET;

  // Both flags are needed to count as live; the "up but no carrier" case sets IFF_UP alone.
  constexpr unsigned kLive = IFF_UP | IFF_RUNNING;
  struct If {
    unsigned flags;
    const sockaddr* addr;
  };
  struct Case {
    const char* name;
    std::vector<If> ifs;
    Reachability want;
  } cases[] = {
      {"nothing", {}, Reachability::NotReachable},
      {"loopback only",
       {{kLive | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&lo)},
        {kLive | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&lan)}},  // an address put on lo leads nowhere
       Reachability::NotReachable},
      {"live LAN address",
       {{kLive | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&lo)}, {kLive, reinterpret_cast<sockaddr*>(&lan)}},
       Reachability::ViaLocalArea},
      {"global IPv6", {{kLive, reinterpret_cast<sockaddr*>(&global6)}}, Reachability::ViaLocalArea},
      {"up but no carrier", {{IFF_UP, reinterpret_cast<sockaddr*>(&lan)}}, Reachability::NotReachable},
      {"down", {{0, reinterpret_cast<sockaddr*>(&lan)}}, Reachability::NotReachable},
      {"link without address", {{kLive, &packet}, {kLive, nullptr}}, Reachability::NotReachable},
      {"link-local only",
       {{kLive, reinterpret_cast<sockaddr*>(&auto4)}, {kLive, reinterpret_cast<sockaddr*>(&link6)}},
       Reachability::NotReachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized once and never grown, so the pointers between elements stay valid; fields not set
    // below are zero.
    std::vector<ifaddrs> list(c.ifs.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      list[i].ifa_name = const_cast<char*>("test0");
      list[i].ifa_flags = c.ifs[i].flags;
      list[i].ifa_addr = const_cast<sockaddr*>(c.ifs[i].addr);
      // With two entries, the first points to list[1] and the second ends the chain with null.
      list[i].ifa_next = i + 1 < list.size() ? &list[i + 1] : nullptr;
    }
    // An empty list is passed as a null head, the usual form of a linked list without entries.
    EXPECT_EQ(System::reachabilityOf(list.empty() ? nullptr : list.data()), c.want);
  }
}
