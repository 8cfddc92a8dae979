/*
 * Turns purchases and changed totals into brief visuals driven by three countdowns. bought and
 * changed switch objects on and load a countdown; update spends it by the frame's delta time,
 * animates what still shows and hides it at the end. The three pops share one countdown, so a new
 * change also restarts those still rising.
 */
#include "game/feel/cheer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/controls.h"
#include "game/manager/entries.h"
#include "game/text/texts.h"
#include "platform/scene/transform.h"
#include "platform/scene/visuals.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace game {

namespace {

constexpr float kPopRise = 30;  // pixels a pop climbs over its time
constexpr float kGlowAlpha = 0.5f;
constexpr eng::Color kGain{0.2f, 1, 0.3f, 1}, kLoss{1, 0.35f, 0.3f, 1};

constexpr float kPlateAlpha = 0.6f;

// A pop's figure and its plate, together.
void fade(eng::GameObject& pop, float alpha) {
  if (auto* t = pop.getComponent<eng::Text>()) t->color.a = alpha;
  if (auto* plate = pop.getComponent<eng::Image>()) plate->color.a = kPlateAlpha * alpha;
}

}  // namespace

std::string purchaseLine(int entry) {
  if (entry >= kFirstAxeEntry) {
    // The owned label's first line is the axe's name.
    const std::string& owned = text(carouselEntry(entry).ownedLabel);
    // Without a line break find gives npos, and substr then keeps the whole label.
    return format("cheer.axe", {owned.substr(0, owned.find('\n'))});
  }
  return text("cheer.character");
}

void Cheer::bought(const std::string& what) {
  setLabel(banner, what);
  show(banner, true);
  show(glow, true);
  bannerLeft = kBannerSeconds;
  glowLeft = kGlowSeconds;
}

void Cheer::pop(const eng::Ref<eng::GameObject>& at, long long change) {
  // An unchanged total leaves its pop alone, so one still rising keeps its earlier figure.
  if (!at || change == 0) return;
  // to_string brings its own minus, so just the plus is added: 300 gives "+300", -300 gives
  // "-300".
  setLabel(at, (change > 0 ? "+" : "") + std::to_string(change));
  if (eng::Text* t = eng::labelOf(*at)) t->color = change > 0 ? kGain : kLoss;
  fade(*at, 1);
  show(at, true);
}

void Cheer::changed(const Totals& before, const Totals& after) {
  pop(popGold, static_cast<long long>(after.gold) - before.gold);
  pop(popSinrai, static_cast<long long>(after.sinrai) - before.sinrai);
  pop(popNinki, static_cast<long long>(after.ninki) - before.ninki);
  if (before != after) popLeft = kPopSeconds;
}

void Cheer::update() {
  const float dt = world().time().deltaTime;
  if (bannerLeft > 0 && (bannerLeft -= dt) <= 0) show(banner, false);
  if (glowLeft > 0) {
    glowLeft -= dt;
    if (glowLeft <= 0) {
      show(glow, false);
    } else if (glow) {
      // Three soft pulses, fading out.
      const float t = 1 - glowLeft / kGlowSeconds;
      // The cosine runs through three cycles as t goes from 0 to 1: alpha is 0.5 at the start and
      // 0.5 * 0.5 * 0.2 = 0.05 at half time.
      const float alpha = kGlowAlpha * (1 - t) * (0.6f + 0.4f * std::cos(t * 6 * 3.14159265f));
      std::vector<eng::Shape*> shapes;
      glow->getComponentsInChildren<eng::Shape>(shapes, true);
      for (eng::Shape* s : shapes) s->alpha = alpha;
    }
  }
  if (popLeft > 0) {
    // Clamped to exactly 0, which the equality test in the loop relies on to hide the pops.
    popLeft = std::max(0.0f, popLeft - dt);
    const float t = 1 - popLeft / kPopSeconds;
    for (const eng::Ref<eng::GameObject>* p : {&popGold, &popSinrai, &popNinki}) {
      if (!*p || !(*p)->activeSelf()) continue;
      if (popLeft == 0) {
        show(*p, false);
        continue;
      }
      eng::Vector3 pos = (*p)->transform().localPosition();
      // The height is set outright, not added to, so a pop starts at local y 0 and is at 15 by
      // half time.
      pos.y = kPopRise * t;
      (*p)->transform().setLocalPosition(pos);
      // Fully there for the first half, then fading.
      fade(**p, std::min(1.0f, 2 * (1 - t)));
    }
  }
}

}  // namespace game
