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
  reveal(board, "heading");
  reveal(board, "totals", &totals);
  reveal(board, "note", &note);
  reveal(board, "next");
}

}  // namespace game::result_board
