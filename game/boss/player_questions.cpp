// Questions and answers: drawing a question from the bank, applying an answer
// to the day figures and showing the change on the figure labels.
#include "game/boss/player_questions.h"

#include <string>

#include "game/boss/bank.h"
#include "game/boss/player.h"
#include "game/boss/player_detail.h"
#include "game/feel/cues.h"
#include "game/text/texts.h"
#include "platform/scene/world.h"

namespace game {

using namespace boss_detail;

namespace {

// What a stressed boss loses on every answer: 0 up to 20 stress, then one more
// per band of 20.
int stressPenalty(int stress) {
  if (stress <= 20) return 0;
  if (stress <= 40) return 1;
  if (stress <= 60) return 2;
  if (stress <= 80) return 3;
  return 4;
}

// What a trusted boss gains on sales; the top band jumps to 4.
int trustBonus(int trust) {
  if (trust <= 20) return -1;
  if (trust <= 40) return 0;
  if (trust <= 60) return 1;
  if (trust <= 80) return 2;
  return 4;
}

// "+5" for a gain, "-5" for a loss (the number brings its own sign).
std::string change(int delta) { return delta > 0 ? " +" + std::to_string(delta) : " " + std::to_string(delta); }

}  // namespace

const BankEntry& Question::draw(eng::Random& random, int aa) {
  if (aa == 0) {
    const int r = random.range(0, 10);
    situmonkaisuu = r <= 3 ? 1 : (r >= 7 ? 0 : -1);
  } else if (aa == 1) {
    situmonkaisuu = random.range(2, 10);
  }
  const BankEntry& e = selectEntry(situmonkaisuu, random.range(0, 11));
  a1 = e.sales[0];
  a2 = e.sales[1];
  a3 = e.sales[2];
  b1 = e.trust[0];
  b2 = e.trust[1];
  b3 = e.trust[2];
  c1 = e.stress[0];
  c2 = e.stress[1];
  c3 = e.stress[2];
  return e;
}

Question::Effect Question::answer(int k, int trust, int stress) {
  int* const sales[] = {&a1, &a2, &a3};
  int* const trusts[] = {&b1, &b2, &b3};
  int* const stresses[] = {&c1, &c2, &c3};
  const int penalty = stressPenalty(stress);
  const int bonus = trustBonus(trust);
  *sales[k] += bonus - penalty;
  *trusts[k] -= penalty;
  *stresses[k] += penalty;
  return {*sales[k], *trusts[k], *stresses[k]};
}

void player::mondaii(int aa) {
  sittime = 1.0f;
  MawarigaUnazukuSwith = true;

  const BankEntry& e = question_.draw(world().random(), aa);
  show(situgi, true);
  show(an1, true);
  show(an2, true);
  show(an3, true);
  setLabel(situgi, bankText(e.question));
  setLabel(an1, bankText(e.answers[0]));
  setLabel(an2, bankText(e.answers[1]));
  setLabel(an3, bankText(e.answers[2]));
}

void player::A1() { answer(0); }
void player::A2() { answer(1); }
void player::A3() { answer(2); }

void player::answer(int k) {
  refresh();
  setFlag("job", true);

  const Question::Effect e = question_.answer(k, PoiKib, PoiYum);
  PoiSei += e.sales;
  PoiKib += e.trust;
  PoiYum += e.stress;
  sli();

  // No question is showing: the figures move, the labels stay as they are.
  if (sittime < 0.05f) return;

  feel::cue(world(), e.sales >= 0 ? "answer.good" : "answer.bad");
  situmonFormat();
  // Sales and trust are good when they rise, stress when it falls.
  if (e.sales != 0) setFigureLabel(sei, figureText(text("figure.daySales"), PoiSei) + change(e.sales), e.sales > 0 ? kGreen : kRed);
  if (e.trust != 0) setFigureLabel(kib, figureText(text("figure.trust"), PoiKib) + change(e.trust), e.trust > 0 ? kGreen : kRed);
  if (e.stress != 0)
    setFigureLabel(yum, figureText(text("figure.stress"), PoiYum) + change(e.stress), e.stress < 0 ? kGreen : kRed);
  world().invoke(*this, "f", 2.0f);
}

void player::f() {
  setFigureColor(sei, kWhite);
  setFigureColor(kib, kWhite);
  setFigureColor(yum, kWhite);
  setFigureText(sei, figureText(text("figure.daySales"), PoiSei));
  setFigureText(kib, figureText(text("figure.trust"), PoiKib));
  setFigureText(yum, figureText(text("figure.stress"), PoiYum));
  // Still seated and not walked off: the next desk question.
  if (sittime >= 0.05f && SitMode) {
    mondaii(0);
    refresh();
  }
}

void player::situmonFormat() {
  show(situgi, false);
  show(an1, false);
  show(an2, false);
  show(an3, false);
}

}  // namespace game
