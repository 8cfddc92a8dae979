#include "game/feel/guide.h"

#include <array>
#include <cmath>
#include <string>

#include "game/boss/player.h"
#include "game/controls.h"
#include "game/key_bindings.h"
#include "game/manager/camera.h"
#include "game/text/texts.h"
#include "platform/physics/components.h"
#include "platform/scene/registry.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"
#include "platform/store/store.h"

namespace game {

namespace {

constexpr float kWalked = 1.0f;             // metres from where the hint came
constexpr float kTurned = 0.94f;            // cosine of 20 degrees between the camera's headings
constexpr int kInputs = 3;

// Each hint's texts: "guide.N." and the input that works it (touch, keyboard and mouse, the pad).
constexpr std::array<const char*, kInputs> kInputKeys = {"touch", "keys", "pad"};

int column(eng::Device d) {
  switch (d) {
    case eng::Device::Touch: return 0;
    case eng::Device::KeyboardMouse: return 1;
    case eng::Device::Pad: return 2;
  }
  return 1;
}

// A field of the boss's working state, as the driver reads it.
bool bossState(const player& boss, const char* name) {
  const eng::FieldInfo* f = eng::Registry::instance().of(boss)->field(name);
  return f && f->get(boss).get<bool>();
}

eng::Vector3 flat(eng::Vector3 v) { return eng::Vector3{v.x, 0, v.z}.normalized(); }

}  // namespace

std::string Guide::hintText(int s, eng::Device device) {
  if (s < 0 || s >= kHints) return {};
  const std::string key = "guide." + std::to_string(s) + "." + kInputKeys[static_cast<std::size_t>(column(device))];
  // The keys and buttons the hint names are the ones bound now.
  const Bindings& b = bindings();
  if (device == eng::Device::KeyboardMouse) {
    const auto name = [&](Action a) { return keyLabel(b.keyOf(a)); };
    switch (s) {
      case 0: return format(key, {name(Action::WalkForward) + " " + name(Action::WalkLeft) + " " + name(Action::WalkBack) + " " +
                                  name(Action::WalkRight)});
      case 3: return format(key, {name(Action::Answer1) + " " + name(Action::Answer2) + " " + name(Action::Answer3)});
      case 4: return format(key, {keyPhrase(b.keyOf(Action::Attack))});
      case 5: return format(key, {keyPhrase(b.keyOf(Action::Berserk))});
      case 6: return format(key, {keyPhrase(b.keyOf(Action::PickUp)), keyPhrase(b.keyOf(Action::Attack))});
      default: break;
    }
  } else if (device == eng::Device::Pad) {
    const auto name = [&](Action a) { return padLabel(b.padOf(a)); };
    switch (s) {
      case 3: return format(key, {name(Action::Answer1), name(Action::Answer2), name(Action::Answer3)});
      case 4: return format(key, {name(Action::Attack)});
      case 5: return format(key, {name(Action::Berserk)});
      case 6: return format(key, {name(Action::PickUp), name(Action::Attack)});
      default: break;
    }
  }
  return text(key);
}

void Guide::begin(int next) {
  step = next < kHints ? next : -1;
  held = false;
  if (step < 0) {
    show(plate, false);
    return;
  }
  const player* boss = manager && manager->targetObj ? manager->targetObj->getComponent<player>() : nullptr;
  if (step == 0 && boss) from_ = boss->transform().position();
  if (step == 1 && manager) from_ = flat(manager->transform().forward());
  shownFor_ = world().input().device();
  shownBindings_ = bindingsChanges();
  setLabel(plate, hintText(step, shownFor_));
  show(plate, true);
}

bool Guide::done() {
  const player* boss = manager && manager->targetObj ? manager->targetObj->getComponent<player>() : nullptr;
  if (!boss) return false;
  switch (step) {
    case 0: return (boss->transform().position() - from_).length() > kWalked;
    case 1: return dot(flat(manager->transform().forward()), from_) < kTurned;
    case 2: return boss->an1 && boss->an1->activeSelf();
    case 3: return !boss->an1 || !boss->an1->activeSelf();
    case 4: return boss->oidecol && boss->oidecol->enabled();
    case 5: return boss->HakMode;
    case 6:
      if (bossState(*boss, "ItemGet")) held = true;
      return held && !bossState(*boss, "ItemGet") && boss->HakMode;
    case 7: return bossState(*boss, "gameover");
    default: return false;
  }
}

void Guide::start() { played_ = world().store().getInt(kStoreKey, 0) == 1; }

void Guide::update() {
  // Read from the store at the start and kept in step with what this guide writes: a frame reads nothing.
  if (resetBt && resetBt->activeSelf() != played_) resetBt->setActive(played_);
  if (!manager) return;

  // The day's start decides, once per scene: the first day ever played shows the guide.
  if (!decided && manager->gamestance == 0 && manager->targetObj) {
    decided = true;
    if (world().options().guide && !played_) {
      world().store().setInt(kStoreKey, 1);
      played_ = true;
      begin(0);
    }
  }
  if (step < 0) return;
  if (manager->gamestance != 0 || done()) {
    begin(manager->gamestance != 0 ? kHints : step + 1);
    return;
  }
  // The player took up another input, or bound other keys: the hint names the controls.
  if (world().input().device() != shownFor_ || bindingsChanges() != shownBindings_) {
    shownFor_ = world().input().device();
    shownBindings_ = bindingsChanges();
    setLabel(plate, hintText(step, shownFor_));
  }
}

void Guide::Skip() {
  if (step >= 0) begin(step + 1);
}

void Guide::Reset() {
  world().store().setInt(kStoreKey, 0);
  played_ = false;
}

}  // namespace game
