#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/physics/physics_impl.h"

namespace eng {
namespace {

// Two of Bullet's broadphases built alike; `shortcut` hands unchanged boxes again through
// handBoxAgain where `bullet` calls setAabb with them.
struct Side {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  std::vector<btDbvtProxy*> proxies;

  Side() {
    for (int i = 0; i < 8; ++i) {
      const btVector3 min(i * 0.6f, 0, 0);
      proxies.push_back(static_cast<btDbvtProxy*>(
          broadphase.createProxy(min, min + btVector3(1, 1, 1), 0, nullptr, 1, -1, &dispatcher)));
    }
  }
  ~Side() {
    for (btDbvtProxy* p : proxies) broadphase.destroyProxy(p, &dispatcher);
  }
  int indexOf(const btDbvtProxy* p) const {
    for (std::size_t i = 0; i < proxies.size(); ++i)
      if (proxies[i] == p) return static_cast<int>(i);
    return -1;
  }
  // Everything of the broadphase the shortcut may touch, by proxy index.
  std::vector<int> state() const {
    std::vector<int> s{static_cast<int>(broadphase.m_updates_call), broadphase.m_stageCurrent,
                       broadphase.m_sets[0].m_leaves, broadphase.m_sets[1].m_leaves,
                       broadphase.m_paircache->getNumOverlappingPairs()};
    for (const btDbvtProxy* p : proxies) s.push_back(p->stage);
    for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
      s.push_back(-1);
      for (const btDbvtProxy* p = broadphase.m_stageRoots[stage]; p; p = p->links[1]) s.push_back(indexOf(p));
    }
    return s;
  }
};

TEST(PhysicsBroadphase, HandingAnUnchangedBoxAgainLeavesWhatSetAabbLeaves) {
  Side bullet, shortcut;
  int handed = 0, refused = 0;
  for (int round = 0; round < 6; ++round) {
    for (std::size_t i = 0; i < bullet.proxies.size(); ++i) {
      switch ((i + round) % 5) {
        case 0: {  // moved: both sides make Bullet's call
          const btVector3 min(i * 0.6f + round * 0.3f, 0, 0), max = min + btVector3(1, 1, 1);
          bullet.broadphase.setAabb(bullet.proxies[i], min, max, &bullet.dispatcher);
          shortcut.broadphase.setAabb(shortcut.proxies[i], min, max, &shortcut.dispatcher);
          break;
        }
        case 1:
        case 4: {  // its box again (after two rounds alone: from the fixed set)
          btDbvtProxy* b = bullet.proxies[i];
          const btVector3 min = b->m_aabbMin, max = b->m_aabbMax;
          bullet.broadphase.setAabb(b, min, max, &bullet.dispatcher);
          if (handBoxAgain(shortcut.broadphase, shortcut.proxies[i])) {
            ++handed;
          } else {
            ++refused;
            shortcut.broadphase.setAabb(shortcut.proxies[i], min, max, &shortcut.dispatcher);
          }
          break;
        }
        default:  // left alone, and so over to the fixed set
          break;
      }
      ASSERT_EQ(shortcut.state(), bullet.state()) << "round " << round << ", proxy " << i;
    }
    bullet.broadphase.calculateOverlappingPairs(&bullet.dispatcher);
    shortcut.broadphase.calculateOverlappingPairs(&shortcut.dispatcher);
    ASSERT_EQ(shortcut.state(), bullet.state()) << "after round " << round;
  }
  EXPECT_GT(handed, 0);
  EXPECT_GT(refused, 0) << "a proxy in the fixed set is left to setAabb";
}

}  // namespace
}  // namespace eng
