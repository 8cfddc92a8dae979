#include "game/boss/result_board.h"

#include <string>

#include "game/controls.h"
#include "game/text/texts.h"
#include "platform/scene/transform.h"
#include "platform/ui/controls.h"

namespace game::result_board {

namespace {

// A child of the board by name; the scene may lack it.
eng::GameObject* part(eng::GameObject& board, std::string_view name) {
  for (eng::Transform* child : board.transform().children())
    if (child->gameObject().name == name) return &child->gameObject();
  return nullptr;
}

// Design pixels between the gains' column and the totals'.
constexpr float kColumnGap = 16;

// The board's own label, which the information board fills, becomes the gains' column:
// from its left edge to a gap before the totals' column, its lines ending there and never
// wrapping (each stands beside its total), so that no gain runs into its total however
// long the language's lines.
void gainsColumn(eng::GameObject& board, eng::GameObject& totals) {
  eng::Text* gains = eng::labelOf(board);
  auto* box = gains ? gains->gameObject().getComponent<eng::RectTransform>() : nullptr;
  const auto* column = totals.getComponent<eng::RectTransform>();
  if (!box || !column) return;
  eng::Transform& t = gains->gameObject().transform();
  const float left = t.localPosition().x - box->size.x * box->pivot.x;
  const float right = totals.transform().localPosition().x - column->size.x * column->pivot.x - kColumnGap;
  box->size.x = right - left;
  eng::Vector3 p = t.localPosition();
  p.x = left + box->size.x * box->pivot.x;
  t.setLocalPosition(p);
  gains->alignment = eng::TextAlign::MiddleRight;
  gains->wrap = false;
}

void reveal(eng::GameObject& board, std::string_view name, const std::string* text = nullptr) {
  eng::GameObject* p = part(board, name);
  if (!p) return;
  p->setActive(true);
  if (text)
    if (eng::Text* label = eng::labelOf(*p)) label->text = *text;
}

}  // namespace

std::string totalsText(const Totals& after) {
  return format("result.totals", {std::to_string(after.gold), std::to_string(after.sinrai), std::to_string(after.ninki)});
}

bool floored(const Totals& before, const DayResult::Gains& g) {
  return before.sinrai + g.trust < 0 || before.ninki + g.popularity < 0;
}

void show(eng::GameObject& board, const Totals& before, const DayResult::Gains& g, const Totals& after) {
  const std::string totals = totalsText(after);
  const std::string note = floored(before, g) ? text("result.floored") : std::string();
  if (eng::GameObject* column = part(board, "totals")) gainsColumn(board, *column);
  reveal(board, "heading");
  reveal(board, "totals", &totals);
  reveal(board, "note", &note);
  reveal(board, "next");
}

}  // namespace game::result_board
