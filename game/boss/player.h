// The boss whom the user steers through the office. Its behaviour lives in parts,
// one concern each: walking and animation (player_controller.h), work and berserk
// modes with carrying and throwing (player_modes.h), venting on the day figures
// (player_scoring.h), questions and answers (player_questions.h) and the end of
// the day (player_result.h). The parts keep their own state; the registry lists it
// under the boss's names, and the boss routes the scene's calls to them.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/boss/player_controller.h"
#include "game/boss/player_modes.h"
#include "game/boss/player_questions.h"
#include "game/boss/player_result.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace eng {
class Animator;
class Camera;
class Collider;
class Joystick;
class Rigidbody;
class Slider;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class camera;
class enemy;

class player : public eng::Component {
 public:
  // A ray the boss keeps as a field and never casts.
  struct Ray {
    eng::Vector3 origin;
    eng::Vector3 direction;
  };

  static void describe(eng::TypeBuilder<player>& t);

  // --- the scene's references and the state others read, under the names the scene uses ---
  bool SitMode = false;  // seated on a question seat
  bool HakMode = false;  // berserk mode (false: work mode); the scene may start it either way
  bool MawarigaUnazukuSwith = false;  // nod switch: the staff nod while it is set

 private:
  eng::Ref<eng::Collider> col;

 public:
  eng::Ref<eng::Collider> oidecol;  // call-over volume (layer 18)
  eng::Ref<eng::GameObject> wep, wep1, wep2, wep3;  // axe models held in the hand
  eng::Ref<eng::GameObject> neck;
  eng::Ref<eng::GameObject> blazer, swim, bul, leo, bat, sch, hada, cas;
  eng::Ref<eng::GameObject> Tcasu1, Tcasu2, Thada, Tble;

 private:
  Ray ra;

 public:
  eng::Ref<eng::Animator> manim;  // the body's controller
  eng::Ref<eng::Animator> anim;   // the current outfit's controller
  eng::Ref<eng::Animator> bleani, swiani, bulani, leoani, schani, batani, hadakaanim, casuanim, Tbleanim,
      Tcasu1anim, Tcasu2anim, Thadaanim;
  eng::Ref<eng::Joystick> joystick;

 private:
  eng::Ref<eng::Rigidbody> rb;
  float sittime = 0;    // busy timer, seconds
  float deltatime = 0;  // the frame time read once at start-up: the busy timer's step

 public:
  eng::Ref<eng::GameObject> situgi;  // the question label
  eng::Ref<eng::GameObject> an1, an2, an3;  // the answer buttons

 private:
  eng::Ref<eng::GameObject> ADS;

 public:
  eng::Ref<eng::GameObject> mychar, roomchar;
  eng::Ref<eng::GameObject> AtBt, TalkBt, HakBt, ItemBt;
  // The day figures: sales, trust and stress (higher is worse); never below 0 after sli().
  std::int32_t PoiSei = 0, PoiKib = 0, PoiYum = 0;
  eng::Ref<eng::Slider> sei, kib, yum;  // day-figure sliders, each with a label child
  float speed = 3.0f;                   // world units per second per unit of stick deflection
  float DeathTime = 5.0f;               // seconds a struck walker's ragdoll remains
  eng::Ref<eng::Transform> Hand;        // where carried items hang
  eng::Ref<eng::Slider> walksli, deathsli;
  eng::Ref<enemy> ene, ene2;

 private:
  eng::Ref<camera> ca;  // the game manager; set by the scene
  Walk walk_;
  Carry carry_;
  Question question_;
  DayResult result_;

 public:
  // --- engine steps ---
  void start() override;
  void update() override;
  void onCollisionEnter(const eng::Collision& c) override;
  void onCollisionExit(const eng::Collision& c) override;
  void onTriggerExit(eng::Collider& other) override;

  // --- controller ---
  void refresh();
  void sli();
  void WalkSpeed();
  void DeathTimee();
  void restart();

  // --- modes, carrying and throwing ---
  void HakyoBtPush();
  void kick();
  void LayUp();
  void OideKaijyo();
  void nageru();
  void reitemlayer();

  // --- venting ---
  void HakyoAttack(int a, int b);

  // --- questions and answers ---
  void mondaii(int aa);
  void A1();
  void A2();
  void A3();
  void f();

  // --- end of the day ---
  void kekka();

  // The hand holds an axe: a strike is the axe's, not a kick.
  bool swingsAxe() const { return carry_.wepo == 2; }

 private:
  void situmonFormat();

  // One answer; A1..A3 differ only in which answer it is.
  void answer(int k);
  // Sets a flag on both controllers, `anim` first.
  void setFlag(std::string_view name, bool value);
  // refresh(), then the flag on both controllers, cleared again a second later.
  void raiseFlag(std::string_view name);
  // The attack's label in berserk mode, the call's in work mode.
  void actionLabel();
  // Drops whatever the hand holds: detached, falling, solid, axe models hidden.
  void releaseItem();
};

// True for the four axe names "axe", "axe1", "axe2", "axe3".
bool isAxeName(std::string_view name);

}  // namespace game
