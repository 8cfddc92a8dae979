// The game manager: sits on the main camera and holds the scene's objects the
// title screen and the working day work on. Its behaviour lives in parts, one
// concern each: the title carousel (camera_carousel.h), purchases
// (camera_purchases.h), the start button and the day start (camera_day.h), the
// day's camera and walker spawner (camera_orbit.h), settings, sound and links
// (camera_settings.h) and the video bonus (camera_ads.h); start-up and the totals
// are the manager's own (camera_progress.cpp). The parts keep their own state, and
// the registry lists it under the manager's names; the carousel, the day start and
// the bonus work on the manager's objects and totals, so they see it whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/manager/camera_ads.h"
#include "game/manager/camera_carousel.h"
#include "game/manager/camera_day.h"
#include "game/manager/camera_orbit.h"
#include "game/manager/camera_purchases.h"
#include "game/manager/camera_settings.h"
#include "game/progress/progress.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/prefab.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace eng {
class AudioMixer;
class AudioSource;
class Slider;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class enemy;
class Cheer;

class camera : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<camera>& t);

  // --- scene references ---
 public:
  eng::Ref<eng::GameObject> taichi;  // the default boss: entries 9 to 11
  eng::Ref<eng::GameObject> honoka;  // entries 1 to 8
  eng::Ref<eng::GameObject> sibu;    // entry 0
  eng::Ref<eng::GameObject> targetObj;  // the boss of the day; set at day start
  eng::Ref<enemy> enemy1, enemy2;  // pointed at the shown character on the title screen
  eng::Ref<enemy> e1, e2, e3, e4, e5;
  eng::Prefab man, man1, man2, man3;  // walking staff templates
  eng::Ref<eng::GameObject> axe, axe1, axe2, axe3;
  eng::Ref<eng::GameObject> playbt, chamgebtup, changebtdown, watchads, priv, othe, ReviewBt, infobt, senden,
      SettingBar, situgi;
  eng::Ref<eng::GameObject> score, score1, score2;  // total sales, trust, popularity
  eng::Ref<eng::GameObject> atbt, exitBt, hackBt;
  eng::Ref<eng::GameObject> kekkaboard;  // information on the title screen, the result at the end
  eng::Ref<eng::AudioSource> Audio;        // the click, also played when staff is struck
  eng::Ref<eng::AudioMixer> AudioMixer;    // parameters "BGM" and "SE"
  eng::Ref<eng::Slider> bgms, ses;
  eng::Ref<Cheer> cheer;  // the title's moments of feedback: purchases and changed totals

  // --- progress ---
  std::int32_t gold = 0;    // total sales
  std::int32_t sinrai = 0;  // trust
  std::int32_t ninki = 0;   // popularity

  // --- selection and price ---
  std::int32_t male = 0;  // carousel entry 0..15

  // --- run state ---
 public:
  std::int32_t gamestance = 0;  // 1: no working day runs, 0: a day runs
  std::int32_t HumanCount = 0;  // live walking staff
  // --- kept for their names (the scene may set them, the driver reads them); no rule uses them ---
  std::int32_t touchNo = 0;
  std::int32_t water = 0;

 private:
  Purchases purchases_;
  Orbit orbit_;
  WalkerSpawner spawner_;
  Settings settings_;
  std::optional<Progress> progress_;
  Carousel carousel_{*this};
  DayStart dayStart_{*this};
  VideoBonus bonus_{*this};
  friend class Carousel;
  friend class DayStart;
  friend class VideoBonus;

 public:
  // --- engine steps ---
  void start() override;
  void lateUpdate() override;

  // --- title carousel ---
  void change() { carousel_.showSelected(); }
  void chup() { carousel_.up(); }
  void chdown() { carousel_.down(); }

  // --- the start button: a purchase or the day start ---
  void play() { dayStart_.press(); }

  // --- small buttons: back to the title, the board, the click ---
  void kekkapush();
  void infopush();
  void pun();

  // --- settings, sound and links ---
  void Set();
  void SetBGM(float volume);
  void SetSE(float volume);
  void SendenGo();
  void SendenExit();
  void PrivacyPolisy();
  void OtherGame();
  void ReviewGames();

  // --- video bonus ---
  void watchAds() { bonus_.watch(); }

 private:
  void goldset();
  // Hides the bonus message; the delayed call "we".
  void we() { bonus_.hideMessage(); }

  // Axe object k, 0..3.
  eng::Ref<eng::GameObject>& axeObject(int k);
  // enemy1 and enemy2 look at this character.
  void pointTitleEmployeesAt(const eng::Ref<eng::GameObject>& character);
  // The three scoreboard labels from the amounts.
  void writeScoreboard();
  // The stored totals through this manager's view (read at first use).
  Progress& progress();
  // The amounts and the scoreboard from totals the progress left.
  void takeTotals(const Totals& t);
  // The label inside the start button.
  void setPlayLabel(const std::string& text);
};

}  // namespace game
