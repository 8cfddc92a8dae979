// The question on show and what its three answers do to the day figures.
#pragma once

namespace eng {
class Random;
}

namespace game {

struct BankEntry;

class Question {
 public:
  // The effects of one answer on sales, trust and stress.
  struct Effect {
    int sales, trust, stress;
  };

  // Draws the next question: `aa` 0 a desk question (its situation drawn), 1 one of the
  // conversations, anything else the category as it stands.
  const BankEntry& draw(eng::Random& random, int aa);
  // Answer k (0..2) by a boss at this trust and stress: its effects adjusted (a trusted
  // boss sells more, a stressed one loses on every figure). The adjusted effects stay
  // in the fields until the next question.
  Effect answer(int k, int trust, int stress);

  // --- state, under the names the driver reads ---
  // Effects of the three answers on sales (a), trust (b) and stress (c).
  int a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0, b3 = 0, c1 = 0, c2 = 0, c3 = 0;
  int situmonkaisuu = 0;  // category of the current question
};

}  // namespace game
