// Venting on the day figures: trust lost, stress relieved, with the axe in use
// changing both.
#include <string>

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

constexpr AxeModifier kAxeModifiers[] = {
    {"axe", -1, 2},
    {"axe1", 0, 1},
    {"axe2", 0, 5},
    {"axe3", -1, 5},
};

}  // namespace

void player::HakyoAttack(int a, int b) {
  // Whatever GetItem names counts, carried or not: a put-down axe still helps,
  // a thrown object has lost its name.
  if (const eng::Ref<eng::GameObject>& item = carry_.GetItem) {
    for (const AxeModifier& m : kAxeModifiers) {
      if (item->name != m.name) continue;
      a += m.trustLost;
      b += m.stressRelieved;
      break;
    }
  }
  PoiKib -= a;
  PoiYum -= b;

  using namespace boss_detail;
  // The labels show the figures before the clamp of sli().
  setFigureLabel(sei, figureText(text("figure.daySales"), PoiSei), kWhite);
  setFigureLabel(kib, figureText(text("figure.trust"), PoiKib) + " -" + std::to_string(a), kRed);
  setFigureLabel(yum, figureText(text("figure.stress"), PoiYum) + " -" + std::to_string(b), kGreen);
  sli();
  world().invoke(*this, "f", 2.0f);
}

}  // namespace game
