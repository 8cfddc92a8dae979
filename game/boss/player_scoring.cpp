/*
 * Works out what a strike or a rest does to trust and stress, adjusted by the item the hand names,
 * and applies it to the day figures. The labels show the change at once, sli() then floors the
 * figures, and f() restores plain white labels two seconds later.
 */
#include "game/boss/player_scoring.h"

#include <string>
#include <string_view>

#include "game/boss/player.h"
#include "game/boss/player_detail.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"

namespace game {

namespace {

struct AxeModifier {
  std::string_view name;
  int trustLost;
  int stressRelieved;
};

// Added to the strike's own amounts, so a negative trustLost softens the loss: a strike of 2 and 3
// becomes 1 and 5 with "axe".
constexpr AxeModifier kAxeModifiers[] = {
    {"axe", -1, 2},
    {"axe1", 0, 1},
    {"axe2", 0, 5},
    {"axe3", -1, 5},
};

}  // namespace

Scoring::Vent Scoring::vent(const eng::GameObject* item, int trustLost, int stressRelieved) {
  if (item)
    for (const AxeModifier& m : kAxeModifiers) {
      if (item->name != m.name) continue;
      trustLost += m.trustLost;
      stressRelieved += m.stressRelieved;
      break;
    }
  return {trustLost, stressRelieved};
}

void player::HakyoAttack(int a, int b) {
  const Scoring::Vent v = Scoring::vent(carry_.GetItem.get(), a, b);
  PoiKib -= v.trustLost;
  PoiYum -= v.stressRelieved;

  using namespace boss_detail;
  // The labels show the figures before the clamp of sli().
  setFigureLabel(sei, figureText(text("figure.daySales"), PoiSei), kWhite);
  setFigureLabel(kib, figureText(text("figure.trust"), PoiKib) + " -" + std::to_string(v.trustLost), kRed);
  setFigureLabel(yum, figureText(text("figure.stress"), PoiYum) + " -" + std::to_string(v.stressRelieved), kGreen);
  sli();
  world().invoke(*this, "f", 2.0f);
}

}  // namespace game
