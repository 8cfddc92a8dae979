// Work and berserk modes: calling staff over, sitting down, attacking, and
// picking up, putting down and throwing items.
#include "game/boss/player_modes.h"

#include <array>

#include "game/boss/player.h"
#include "game/boss/player_detail.h"
#include "game/feel/cues.h"
#include "game/layers.h"
#include "game/staff/joy.h"
#include "game/text/texts.h"
#include "platform/anim/anim.h"
#include "platform/physics/components.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"

namespace game {

using boss_detail::setLabel;
using boss_detail::show;

namespace {

// Turning the direction keeps its length, so the push is 20 whichever way the boss faces; the
// speed gained is this divided by the item's mass.
constexpr float kThrowImpulse = 20.0f;
constexpr float kThrowPitch = 22.0f;  // degrees below the facing, about world X

bool isSeat(int layer) { return layer == layers::kQuestionSeat || layer == layers::kRestSeat; }

// Hangs the item in the hand: it follows the hand and passes through things.
void attach(eng::GameObject& item, eng::Transform* hand) {
  item.transform().setParent(hand);
  auto* body = item.getComponent<eng::Rigidbody>();
  if (body) body->useGravity = false;
  // As a trigger the item no longer pushes against the boss who holds it.
  if (auto* c = item.getComponent<eng::Collider>()) c->isTrigger = true;
  if (hand) item.transform().setPosition(hand->position());
  if (body) body->setKinematic(true);
}

// Lets the item go: no parent, falling and solid again.
void detach(eng::GameObject& item) {
  item.transform().setParent(nullptr);
  if (auto* body = item.getComponent<eng::Rigidbody>()) {
    body->useGravity = true;
    body->setKinematic(false);
  }
  if (auto* c = item.getComponent<eng::Collider>()) c->isTrigger = false;
}

}  // namespace

bool isAxeName(std::string_view name) {
  return name == "axe" || name == "axe1" || name == "axe2" || name == "axe3";
}

// The latest touch wins: a new item or chair replaces the earlier candidate, until one is carried.
bool Carry::reach(eng::GameObject& other, int bossLayer) {
  if ((other.layer != layers::kItem && other.layer != layers::kChair) || bossLayer != layers::kBoss || ItemGet) return false;
  GetItem = &other;
  return true;
}

// A carried item is a trigger and may itself leave the boss's collider; the ItemGet test keeps
// that from emptying the hand.
void Carry::leave(const eng::GameObject& other, int bossLayer) {
  if (other.layer == layers::kItem && bossLayer == layers::kBoss && !ItemGet) GetItem.reset();
}

// Needs a candidate, as GetItem is dereferenced unchecked; LayUp() tests it first. The index
// returned also picks the hand model: "axe2" gives 2, which LayUp() maps to wep2.
int Carry::pickUp(eng::Transform* hand) {
  eng::GameObject& item = *GetItem;
  attach(item, hand);
  ItemGet = true;
  wepo = 1;
  static constexpr std::array<std::string_view, 4> kAxes = {"axe", "axe1", "axe2", "axe3"};
  for (std::size_t i = 0; i < kAxes.size(); ++i)
    if (item.name == kAxes[i]) {
      wepo = 2;
      return static_cast<int>(i);
    }
  return -1;
}

// GetItem keeps naming the item, so it can be picked up again without a new touch and
// releaseItem() can show it. wepo is reset there, not here.
void Carry::putDown() {
  if (GetItem) detach(*GetItem);
  ItemGet = false;
}

eng::GameObject* Carry::throwAlong(eng::Quaternion facing) {
  // A second pending throw acts on the object already flying, as the hand still names it.
  if (!GetItem) return nullptr;
  eng::GameObject& item = *GetItem;
  // Off the item layer, the flying object fails the test in reach() and cannot become a candidate
  // again by touching the boss; landed() puts it back.
  item.layer = layers::kThrown;
  // Remembered apart from GetItem, which another touch may replace before the throw has landed.
  GetItemThrowObj = GetItem;
  detach(item);
  ItemGet = false;
  if (auto* body = item.getComponent<eng::Rigidbody>()) {
    // The facing turned about the fixed world X axis: composed after the boss's rotation.
    const eng::Vector3 d = eng::Quaternion::euler(kThrowPitch, 0, 0) * (facing * eng::Vector3::forward());
    body->addImpulse(d * kThrowImpulse);
  }
  return &item;
}

void Carry::landed() {
  if (GetItemThrowObj) GetItemThrowObj->layer = layers::kItem;
}

void player::raiseFlag(std::string_view name) {
  refresh();
  setFlag(name, true);
  // The delayed refresh() clears the whole set of flags, including one raised by something else
  // during that second.
  world().invoke(*this, "refresh", 1.0f);
}

void player::actionLabel() { setLabel(AtBt, HakMode ? text("action.attack") : text("action.call")); }

void player::HakyoBtPush() {
  if (HakMode) {
    HakMode = false;
    setLabel(HakBt, text("mode.work"));
    setLabel(AtBt, text("action.call"));
    return;
  }
  HakMode = true;
  setLabel(HakBt, text("mode.berserk"));
  setLabel(AtBt, text("action.attack"));
  // The label follows what kick() will do: a plain item is thrown, while an axe stays in the hand
  // and strikes.
  if (carry_.ItemGet) {
    setLabel(AtBt, text("action.throw"));
    if (carry_.GetItem && isAxeName(carry_.GetItem->name)) setLabel(AtBt, text("action.attack"));
  }
}

void player::kick() {
  if (!HakMode) {
    // The call-over volume is open for 0.4 seconds per call; OideKaijyo() closes it, while the
    // "oi" flag stays up for the full second.
    if (oidecol) oidecol->setEnabled(true);
    world().invoke(*this, "OideKaijyo", 0.4f);
    raiseFlag("oi");
    return;
  }
  // A press while walking does nothing in berserk mode.
  if (joystick && (joystick->Horizontal() != 0 || joystick->Vertical() != 0)) return;
  if (carry_.wepo == 0) {
    raiseFlag("at");
    return;
  }
  raiseFlag("wepon");
  // The item leaves the hand halfway through the one-second "wepon" flag. An axe (wepo 2) gets the
  // same flag but no throw.
  if (carry_.wepo == 1) world().invoke(*this, "nageru", 0.5f);
}

void player::OideKaijyo() {
  if (oidecol) oidecol->setEnabled(false);
}

// Relies on GetItem still naming the item: LayUp() deactivated a carried axe, and showing it here
// brings it back as its hand model disappears.
void player::releaseItem() {
  show(wep, false);
  show(carry_.GetItem, true);
  show(wep1, false);
  show(wep2, false);
  show(wep3, false);
  carry_.wepo = 0;
}

// Runs half a second after the press, so the item may be gone by now; nothing else is changed in
// that case.
void player::nageru() {
  eng::GameObject* item = carry_.throwAlong(transform().rotation());
  if (!item) return;
  feel::cue(world(), "throw", transform().position());
  actionLabel();
  // Set although the button is hidden next: onCollisionEnter() only shows it, so the text must
  // already be right.
  setLabel(ItemBt, text("item.pickup"));
  show(ItemBt, false);
  releaseItem();
  // A thrown object never counts as an axe again.
  item->name = "";
  world().invoke(*this, "reitemlayer", 2.0f);
}

void player::reitemlayer() { carry_.landed(); }

// One button for both directions: ItemGet decides between picking up the candidate and putting
// down what is carried.
void player::LayUp() {
  if (!carry_.ItemGet) {
    if (!carry_.GetItem) return;
    eng::GameObject& item = *carry_.GetItem;
    const int axe = carry_.pickUp(Hand.get());
    feel::cue(world(), "pickup", transform().position());
    if (HakMode) setLabel(AtBt, text("action.throw"));
    setLabel(ItemBt, text("item.putdown"));
    if (axe >= 0) {
      setLabel(AtBt, text("action.attack"));
      // The order must match kAxes in Carry::pickUp(), whose index is used here.
      const std::array<const eng::Ref<eng::GameObject>*, 4> models = {&wep, &wep1, &wep2, &wep3};
      show(*models[axe], true);
      item.setActive(false);  // stays in the hand, the model stands in for it
      if (!HakMode) setLabel(AtBt, text("action.call"));
    }
    return;
  }
  if (carry_.wepo < 1) return;
  carry_.putDown();
  feel::cue(world(), "putdown", transform().position());
  actionLabel();
  setLabel(ItemBt, text("item.pickup"));
  releaseItem();
}

void player::onCollisionEnter(const eng::Collision& c) {
  if (!c.gameObject) return;
  eng::GameObject& other = *c.gameObject;
  const int layer = other.layer;

  if (carry_.reach(other, gameObject().layer)) show(ItemBt, true);

  if (isSeat(layer) && !HakMode) {
    if (c.collider) {
      // Kinematic, so the boss's weight or a bump does not move the seat.
      if (eng::Rigidbody* body = c.collider->attachedRigidbody()) body->setKinematic(true);
      c.collider->isTrigger = true;  // the boss rests inside the seat
    }
    transform().setPosition(other.transform().position());
    transform().setRotation(other.transform().rotation());
    feel::cue(world(), "chair.sit", other.transform().position());
    const joy* seat = other.getComponent<joy>();
    // A seat without a joy keeps its heading.
    const eng::Quaternion seated = joy::seatRotation(other.transform(), seat ? seat->chair : 1);
    // With a rigidbody the heading goes through the body, which drives the transform; the
    // transform is turned directly only without one.
    if (rb) {
      rb->setRotation(seated);
    } else {
      transform().setRotation(seated);
    }
    for (const auto* a : {&anim, &manim}) {
      if (!*a) continue;
      (*a)->setBool("sit", true);
      (*a)->setBool("run", false);
      (*a)->setBool("wait", false);
    }
    if (layer == layers::kRestSeat) {
      sittime = 1.0f;
      // A rest costs no trust and relieves 4 stress, so 30 becomes 26; with "axe2" named by the
      // hand it relieves 9. SitMode is not set here, so f() does not follow up with a question.
      HakyoAttack(0, 4);
    } else {
      // mondaii() starts the busy timer itself. SitMode then lets f() draw another question after
      // each answer while the boss stays seated.
      mondaii(0);
      SitMode = true;
    }
  }
}

void player::onCollisionExit(const eng::Collision&) {
  // While an item is carried the button has to stay, as it now offers putting down.
  if (!carry_.ItemGet) show(ItemBt, false);
}

void player::onTriggerExit(eng::Collider& other) {
  const int layer = other.gameObject().layer;
  carry_.leave(other.gameObject(), gameObject().layer);
  if (layer == layers::kTalkEnd) show(TalkBt, false);
  // Sitting down made the seat's collider a trigger, so leaving it arrives here and not in
  // onCollisionExit().
  if (isSeat(layer) && !HakMode) {
    other.isTrigger = false;  // solid again; the body stays kinematic
    SitMode = false;
    for (const auto* a : {&anim, &manim}) {
      if (!*a) continue;
      (*a)->setBool("sit", false);
      (*a)->setBool("run", false);
      (*a)->setBool("wait", false);
    }
  }
}

}  // namespace game
