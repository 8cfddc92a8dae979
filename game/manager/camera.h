// The game manager: sits on the main camera and owns progress and the
// scoreboard, the title carousel and purchases, the day start, the orbit camera
// with its walker spawner, and the settings, sound and outside links.
// One class, split by concern: camera_progress.cpp (start-up, goldset),
// camera_carousel.cpp, camera_day.cpp, camera_orbit.cpp, camera_settings.cpp
// and camera_ads.cpp (the video bonus).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/progress/progress.h"
#include "platform/input/input.h"
#include "platform/math/math.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/prefab.h"
#include "platform/scene/ref.h"
#include "platform/scene/transform.h"

namespace eng {
class AudioMixer;
class AudioSource;
class Camera;
class Slider;
template <class T>
class TypeBuilder;
}  // namespace eng

namespace game {

class enemy;

class camera : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<camera>& t);

  // --- ownership flags, loaded at start-up; only a stored 1 reads as owned ---
 private:
  bool blu = false;
  bool swim = false;
  bool bath = false;
  bool leo = false;
  bool blazer = false;
  bool sch = false;
  bool hadaka = false;
  bool casu = false;
  bool Tcasu2 = false;
  bool Thada = false;
  bool Sibu = false;
  bool Ax = false;
  bool Ax1 = false;
  bool Ax2 = false;
  bool Ax3 = false;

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

  // --- progress ---
  std::int32_t gold = 0;    // total sales
  std::int32_t sinrai = 0;  // trust
  std::int32_t ninki = 0;   // popularity

  // --- selection and price ---
  std::int32_t male = 0;  // carousel entry 0..15

 private:
  std::int32_t Hgold = 0, Hsinrai = 0, Hninki = 0;  // price of the shown entry

  // --- run state ---
 public:
  std::int32_t gamestance = 0;  // 1: no working day runs, 0: a day runs
  std::int32_t HumanCount = 0;  // live walking staff

 private:
  std::int32_t timer = 0;  // frames toward the next walker

  // --- camera state ---
  eng::Vector3 targetPos;
  eng::Vector3 lookAt;
  float distance = 5.0f;
  float kando = 0;  // drag sensitivity, degrees per pixel
  float tim = 0;    // the frame time read once at start-up
  eng::RaycastHit hit;
  eng::Vector3 firstmouseposition;
  eng::Vector3 ftp;
  std::int32_t ftNo = 0;
  std::int32_t i = 0;
  float rotX = 0, rotY = 0, bb = 0;
  eng::Ref<eng::Transform> tr;    // the followed boss
  eng::Ref<eng::Transform> tran;  // our own transform
  eng::Ref<eng::Camera> ca;       // the main camera
  eng::Touch t;

  // --- options ---
  bool settingswithch = false;  // the settings panel is shown

  // --- declared, unused ---
  float time = 0;

 public:
  std::int32_t touchNo = 0;
  std::int32_t water = 0;

 private:
  eng::Vector3 defpos;
  eng::Quaternion defrot;

  std::optional<Progress> progress_;

 public:
  // --- engine steps ---
  void start() override;
  void lateUpdate() override;

  // --- title carousel ---
  void change();
  void chup();
  void chdown();

  // --- day start and small buttons ---
  void play();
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
  void watchAds();

 private:
  void goldset();
  // Hides the bonus message; the delayed call "we".
  void we();
  // Grants the bonus of a watched video.
  void adBonus();

  // The ownership flag of a carousel entry; null for the default entry, which has none.
  bool* ownedFlag(int entry);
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
