// Declares the boss to the registry: every field by its name (scene fields and
// working state) and every method the scene, delayed calls or the driver call by name.
#include "game/boss/bank.h"
#include "game/boss/berserk_sign.h"
#include "game/boss/player.h"
#include "game/manager/camera.h"
#include "game/staff/enemy.h"
#include "platform/anim/anim.h"
#include "platform/physics/components.h"
#include "platform/scene/registry.h"
#include "platform/scene/visuals.h"
#include "platform/ui/controls.h"

namespace game {

// The strings are the names that the outside uses, and the compiler does not check them against
// the members. Renaming a C++ member is harmless as long as its string stays, while changing a
// string breaks each scene, delayed call or driver script that uses it. The three-argument state()
// calls reach through a group member, so "a1" stands for question_.a1 and "gameover" for
// result_.gameover; the outside sees one flat list and does not learn of the groups. A member
// moved to another group therefore needs its pointers changed here, but not its name.
void player::describe(eng::TypeBuilder<player>& t) {
  // HakMode is a scene field, so a day can begin with it set, and BerserkSign follows the flag
  // without being told. The nine states a1 to c3 hold the effects of the open question: a for
  // sales, b for trust and c for stress, with the digit giving the answer. Thus b2 is what the
  // second answer does to trust. They change with situmonkaisuu, the question's category, so
  // writing one of them alone leaves a mix that matches no bank entry.
  t.field("SitMode", &player::SitMode)
      .field("HakMode", &player::HakMode)
      .field("MawarigaUnazukuSwith", &player::MawarigaUnazukuSwith)
      .state("col", &player::col)
      .field("oidecol", &player::oidecol)
      .field("wep", &player::wep)
      .field("wep1", &player::wep1)
      .field("wep2", &player::wep2)
      .field("wep3", &player::wep3)
      .field("neck", &player::neck)
      .field("blazer", &player::blazer)
      .field("swim", &player::swim)
      .field("bul", &player::bul)
      .field("leo", &player::leo)
      .field("bat", &player::bat)
      .field("sch", &player::sch)
      .field("hada", &player::hada)
      .field("cas", &player::cas)
      .state("GetItem", &player::carry_, &Carry::GetItem)
      .state("GetItemThrowObj", &player::carry_, &Carry::GetItemThrowObj)
      .field("Tcasu1", &player::Tcasu1)
      .field("Tcasu2", &player::Tcasu2)
      .field("Thada", &player::Thada)
      .field("Tble", &player::Tble)
      .state("gameover", &player::result_, &DayResult::gameover)
      .state("wepo", &player::carry_, &Carry::wepo)
      .state("target", &player::walk_, &Walk::target)
      .state("cameraForward", &player::walk_, &Walk::cameraForward)
      .state("moveForward", &player::walk_, &Walk::moveForward)
      .state("cam", &player::walk_, &Walk::cam)
      .state("tr", &player::walk_, &Walk::tr)
      .field("manim", &player::manim)
      .field("anim", &player::anim)
      .field("bleani", &player::bleani)
      .field("swiani", &player::swiani)
      .field("bulani", &player::bulani)
      .field("leoani", &player::leoani)
      .field("schani", &player::schani)
      .field("batani", &player::batani)
      .field("hadakaanim", &player::hadakaanim)
      .field("casuanim", &player::casuanim)
      .field("Tbleanim", &player::Tbleanim)
      .field("Tcasu1anim", &player::Tcasu1anim)
      .field("Tcasu2anim", &player::Tcasu2anim)
      .field("Thadaanim", &player::Thadaanim)
      .field("joystick", &player::joystick)
      .state("rb", &player::rb)
      .state("sittime", &player::sittime)
      .state("deltatime", &player::deltatime)
      .field("situgi", &player::situgi)
      .field("an1", &player::an1)
      .field("an2", &player::an2)
      .field("an3", &player::an3)
      .state("ADS", &player::ADS)
      .field("mychar", &player::mychar)
      .field("roomchar", &player::roomchar)
      .field("AtBt", &player::AtBt)
      .field("TalkBt", &player::TalkBt)
      .field("HakBt", &player::HakBt)
      .field("ItemBt", &player::ItemBt)
      .state("a1", &player::question_, &Question::a1)
      .state("a2", &player::question_, &Question::a2)
      .state("a3", &player::question_, &Question::a3)
      .state("b1", &player::question_, &Question::b1)
      .state("b2", &player::question_, &Question::b2)
      .state("b3", &player::question_, &Question::b3)
      .state("c1", &player::question_, &Question::c1)
      .state("c2", &player::question_, &Question::c2)
      .state("c3", &player::question_, &Question::c3)
      .field("PoiSei", &player::PoiSei)
      .field("PoiKib", &player::PoiKib)
      .field("PoiYum", &player::PoiYum)
      .state("situmonkaisuu", &player::question_, &Question::situmonkaisuu)
      .state("AddGold", &player::result_, &DayResult::AddGold)
      .field("sei", &player::sei)
      .field("kib", &player::kib)
      .field("yum", &player::yum)
      .field("speed", &player::speed)
      .field("DeathTime", &player::DeathTime)
      .field("Hand", &player::Hand)
      .field("walksli", &player::walksli)
      .field("deathsli", &player::deathsli)
      .field("ene", &player::ene)
      .field("ene2", &player::ene2)
      .field("ca", &player::ca)
      .state("ItemGet", &player::carry_, &Carry::ItemGet)
      .method("refresh", &player::refresh)
      .method("sli", &player::sli)
      .method("WalkSpeed", &player::WalkSpeed)
      .method("DeathTimee", &player::DeathTimee)
      .method("restart", &player::restart)
      .method("HakyoBtPush", &player::HakyoBtPush)
      .method("kick", &player::kick)
      .method("LayUp", &player::LayUp)
      .method("OideKaijyo", &player::OideKaijyo)
      .method("nageru", &player::nageru)
      .method("reitemlayer", &player::reitemlayer)
      .method("HakyoAttack", &player::HakyoAttack)
      .method("mondaii", &player::mondaii)
      .method("A1", &player::A1)
      .method("A2", &player::A2)
      .method("A3", &player::A3)
      .method("f", &player::f)
      .method("kekka", &player::kekka);
}

// Both references come from the scene. Without a sign, update() returns at once; without a manager
// it finds no boss and keeps the sign hidden. update() is not listed as a method because it
// overrides an engine step and is not called by name.
void BerserkSign::describe(eng::TypeBuilder<BerserkSign>& t) {
  t.field("manager", &BerserkSign::manager).field("sign", &BerserkSign::sign);
}

// Each type is first defined under its scene name, and the builder that define() returns is then
// filled by the type's own describe(). A new boss component needs both steps here.
void registerBossTypes(eng::Registry& reg) {
  auto t = reg.define<player>("player");
  player::describe(t);
  auto s = reg.define<BerserkSign>("BerserkSign");
  BerserkSign::describe(s);
  // The list is built anew at each call from constant data, so it holds no game state. It has 11
  // categories of 10 entries, 110 in all, in bank order: category 2, entry 3 is at index (2 + 1) *
  // 10 + 3 = 33.
  reg.readout("bank", [] { return bankToJson(); });
}

}  // namespace game
