// Declares the game manager and the grid layout to the registry: every field by
// its name (scene fields and working state) and every method that the scene,
// delayed calls or the driver call by name.
#include <string>

#include "game/manager/buuton_transform.h"
#include "game/feel/cheer.h"
#include "game/manager/camera.h"
#include "game/manager/key_panel.h"
#include "game/manager/options.h"
#include "game/manager/turn_prompt.h"
#include "game/manager/pause.h"
#include "game/staff/enemy.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/physics/components.h"
#include "platform/physics/physics.h"
#include "platform/scene/registry.h"
#include "platform/scene/visuals.h"
#include "platform/ui/controls.h"

namespace eng {

// The line-cast record reads as its point, normal, distance and collider's object;
// written (by the driver) as its point.
template <>
struct FieldTraits<RaycastHit> {
  // The kind matches what set takes, a vector, while get returns an object with four members.
  static constexpr FieldKind kind = FieldKind::Vector3;
  static Json get(const RaycastHit& h) {
    // A record without a collider reads as null there, and the test keeps the null pointer from
    // being followed. With a collider only its object's name is given, so two objects of the same
    // name can't be told apart by it.
    return {{"point", Json::array({h.point.x, h.point.y, h.point.z})},
            {"normal", Json::array({h.normal.x, h.normal.y, h.normal.z})},
            {"distance", h.distance},
            {"collider", h.collider ? Json(h.collider->gameObject().name) : Json(nullptr)}};
  }
  // Only the point is replaced. The normal, distance and collider keep their former values, so
  // after a write they may belong to a different point.
  static void set(RaycastHit& h, const Json& j, const Resolver& r) { FieldTraits<Vector3>::set(h.point, j, r); }
};

// A touch reads as its finger, position and phase; written as x,y (the third number is ignored).
template <>
struct FieldTraits<Touch> {
  static constexpr FieldKind kind = FieldKind::Vector3;
  static Json get(const Touch& t) {
    // The phase goes out as its name rather than its number, so a reader does not depend on the
    // order of the enum.
    return {{"fingerId", t.fingerId}, {"x", t.x}, {"y", t.y}, {"phase", std::string(touchPhaseName(t.phase))}};
  }
  static void set(Touch& t, const Json& j, const Resolver& r) {
    // The input goes through a full vector so that a touch is written in the same form as other
    // vector fields. Writing 100, 200, 5 sets x to 100 and y to 200 and drops the 5; the finger
    // and the phase stay as they were.
    Vector3 v;
    FieldTraits<Vector3>::set(v, j, r);
    t.x = v.x;
    t.y = v.y;
  }
};

}  // namespace eng

namespace game {

// Much of the manager's state lives in its parts: purchases_, spawner_, orbit_ and settings_. The
// state calls here take two member pointers, the part within camera and the member within the
// part, so that blu reads as the manager's own although Purchases holds it. The field calls take
// one pointer, to a member of camera itself. A member that moves into a part therefore changes its
// call but can keep its string, and whoever asks by name notices nothing.
void camera::describe(eng::TypeBuilder<camera>& t) {
  // The strings are what outside callers use, so renaming a C++ member is free as long as its
  // string stays. Several names are close and must not be merged: sibu is a member of camera but
  // Sibu an ownership flag, gold is a member of camera but Hgold the price in Purchases, and timer
  // belongs to the spawner while time, tim and t belong to the orbit. The whole list is one
  // chained statement that ends after the last method.
  t.state("blu", &camera::purchases_, &Purchases::blu)
      .state("swim", &camera::purchases_, &Purchases::swim)
      .state("bath", &camera::purchases_, &Purchases::bath)
      .state("leo", &camera::purchases_, &Purchases::leo)
      .state("blazer", &camera::purchases_, &Purchases::blazer)
      .state("sch", &camera::purchases_, &Purchases::sch)
      .state("hadaka", &camera::purchases_, &Purchases::hadaka)
      .state("casu", &camera::purchases_, &Purchases::casu)
      .state("Tcasu2", &camera::purchases_, &Purchases::Tcasu2)
      .state("Thada", &camera::purchases_, &Purchases::Thada)
      .state("Sibu", &camera::purchases_, &Purchases::Sibu)
      .state("Ax", &camera::purchases_, &Purchases::Ax)
      .state("Ax1", &camera::purchases_, &Purchases::Ax1)
      .state("Ax2", &camera::purchases_, &Purchases::Ax2)
      .state("Ax3", &camera::purchases_, &Purchases::Ax3)
      .field("taichi", &camera::taichi)
      .field("honoka", &camera::honoka)
      .field("sibu", &camera::sibu)
      .field("targetObj", &camera::targetObj)
      .field("enemy1", &camera::enemy1)
      .field("enemy2", &camera::enemy2)
      .field("e1", &camera::e1)
      .field("e2", &camera::e2)
      .field("e3", &camera::e3)
      .field("e4", &camera::e4)
      .field("e5", &camera::e5)
      .field("man", &camera::man)
      .field("man1", &camera::man1)
      .field("man2", &camera::man2)
      .field("man3", &camera::man3)
      .field("axe", &camera::axe)
      .field("axe1", &camera::axe1)
      .field("axe2", &camera::axe2)
      .field("axe3", &camera::axe3)
      .field("playbt", &camera::playbt)
      .field("chamgebtup", &camera::chamgebtup)
      .field("changebtdown", &camera::changebtdown)
      .field("watchads", &camera::watchads)
      .field("priv", &camera::priv)
      .field("othe", &camera::othe)
      .field("ReviewBt", &camera::ReviewBt)
      .field("infobt", &camera::infobt)
      .field("senden", &camera::senden)
      .field("SettingBar", &camera::SettingBar)
      .field("situgi", &camera::situgi)
      .field("score", &camera::score)
      .field("score1", &camera::score1)
      .field("score2", &camera::score2)
      .field("atbt", &camera::atbt)
      .field("exitBt", &camera::exitBt)
      .field("hackBt", &camera::hackBt)
      .field("kekkaboard", &camera::kekkaboard)
      .field("Audio", &camera::Audio)
      .field("AudioMixer", &camera::AudioMixer)
      .field("bgms", &camera::bgms)
      .field("ses", &camera::ses)
      .field("cheer", &camera::cheer)
      .field("gold", &camera::gold)
      .field("sinrai", &camera::sinrai)
      .field("ninki", &camera::ninki)
      .field("male", &camera::male)
      .state("Hgold", &camera::purchases_, &Purchases::Hgold)
      .state("Hsinrai", &camera::purchases_, &Purchases::Hsinrai)
      .state("Hninki", &camera::purchases_, &Purchases::Hninki)
      .field("gamestance", &camera::gamestance)
      .field("HumanCount", &camera::HumanCount)
      .state("timer", &camera::spawner_, &WalkerSpawner::timer)
      .state("targetPos", &camera::orbit_, &Orbit::targetPos)
      .state("lookAt", &camera::orbit_, &Orbit::lookAt)
      .state("distance", &camera::orbit_, &Orbit::distance)
      .state("kando", &camera::orbit_, &Orbit::kando)
      .state("tim", &camera::orbit_, &Orbit::tim)
      .state("hit", &camera::orbit_, &Orbit::hit)
      .state("firstmouseposition", &camera::orbit_, &Orbit::firstmouseposition)
      .state("ftp", &camera::orbit_, &Orbit::ftp)
      .state("ftNo", &camera::orbit_, &Orbit::ftNo)
      .state("i", &camera::orbit_, &Orbit::i)
      .state("rotX", &camera::orbit_, &Orbit::rotX)
      .state("rotY", &camera::orbit_, &Orbit::rotY)
      .state("bb", &camera::orbit_, &Orbit::bb)
      .state("tr", &camera::orbit_, &Orbit::tr)
      .state("tran", &camera::orbit_, &Orbit::tran)
      .state("ca", &camera::orbit_, &Orbit::ca)
      .state("t", &camera::orbit_, &Orbit::t)
      .state("settingswithch", &camera::settings_, &Settings::settingswithch)
      .state("time", &camera::orbit_, &Orbit::time)
      .field("touchNo", &camera::touchNo)
      .field("water", &camera::water)
      .state("defpos", &camera::orbit_, &Orbit::defpos)
      .state("defrot", &camera::orbit_, &Orbit::defrot)
      .method("change", &camera::change)
      .method("chup", &camera::chup)
      .method("chdown", &camera::chdown)
      .method("play", &camera::play)
      .method("kekkapush", &camera::kekkapush)
      .method("infopush", &camera::infopush)
      .method("pun", &camera::pun)
      .method("Set", &camera::Set)
      .method("SetBGM", &camera::SetBGM)
      .method("SetSE", &camera::SetSE)
      .method("SendenGo", &camera::SendenGo)
      .method("SendenExit", &camera::SendenExit)
      .method("PrivacyPolisy", &camera::PrivacyPolisy)
      .method("OtherGame", &camera::OtherGame)
      .method("ReviewGames", &camera::ReviewGames)
      .method("watchAds", &camera::watchAds)
      .method("goldset", &camera::goldset)
      .method("we", &camera::we);
}

void BuutonTransform::describe(eng::TypeBuilder<BuutonTransform>& t) {
  // Both values sit in the component itself, so state takes a single pointer here, unlike the
  // two-pointer form for camera's parts.
  t.state("sx", &BuutonTransform::sx).state("sy", &BuutonTransform::sy);
}

void pause::describe(eng::TypeBuilder<pause>& t) {
  // The methods' capitals matter: pause is the type and Pause one of its methods.
  t.field("manager", &pause::manager)
      .method("Pause", &pause::Pause)
      .method("Resume", &pause::Resume)
      .method("Toggle", &pause::Toggle);
}

void options::describe(eng::TypeBuilder<options>& t) {
  // SetUiSize takes the slider's percentage, so whoever calls it by name has to pass a number such
  // as 125, not 1.25. showBlurSetting has no entry, as the methods that need it call it directly.
  t.field("uisize", &options::uisize)
      .field("blurBt", &options::blurBt)
      .field("quitAsk", &options::quitAsk)
      .method("SetUiSize", &options::SetUiSize)
      .method("TogglePauseOnBlur", &options::TogglePauseOnBlur)
      .method("AskQuit", &options::AskQuit)
      .method("CancelQuit", &options::CancelQuit)
      .method("Quit", &options::Quit);
}

void keybinds::describe(eng::TypeBuilder<keybinds>& t) {
  // PickKey and PickPad take the action as a plain number, so a caller by name depends on the
  // order of Action: reordering that enum would make the same number rebind another action. The
  // driver can tell from waiting and forPad which row is waiting and for which device, with -1 in
  // waiting when there is none.
  t.field("panel", &keybinds::panel)
      .field("status", &keybinds::status)
      .state("waiting", &keybinds::waiting)
      .state("forPad", &keybinds::forPad)
      .method("Open", &keybinds::Open)
      .method("Close", &keybinds::Close)
      .method("PickKey", &keybinds::PickKey)
      .method("PickPad", &keybinds::PickPad)
      .method("Reset", &keybinds::Reset);
}

void turnprompt::describe(eng::TypeBuilder<turnprompt>& t) {
  t.field("prompt", &turnprompt::prompt).method("Dismiss", &turnprompt::Dismiss);
}

// Each type takes two steps: define enters it under its name and returns a builder, and describe
// fills that builder with the type's members. This has to run before anything looks one of these
// types up by name. A new type needs both steps, since define alone gives it none of the entries
// listed above.
void registerManagerTypes(eng::Registry& reg) {
  // The builder is kept in a named variable because describe takes a non-const reference, which a
  // temporary can't bind to.
  auto c = reg.define<camera>("camera");
  camera::describe(c);
  // The string repeats the class's spelling exactly; a scene that names the type has to spell it
  // the same way.
  auto b = reg.define<BuutonTransform>("BuutonTransform");
  BuutonTransform::describe(b);
  auto p = reg.define<pause>("pause");
  pause::describe(p);
  auto o = reg.define<options>("options");
  options::describe(o);
  auto k = reg.define<keybinds>("keybinds");
  keybinds::describe(k);
  auto tp = reg.define<turnprompt>("turnprompt");
  turnprompt::describe(tp);
}

}  // namespace game
