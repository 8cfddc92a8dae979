/*
 * Turns pointer and focus input into actions on controls. Presses and slides gather in a queue
 * until deliverQueued hands them out, while joystick drags act at once. A pointer that goes down
 * on a control is captured, so its later moves and its release go to that control wherever the
 * pointer is. Hit tests, panels and focus share one order, the pre-order walk of the shown
 * canvases; read backwards, it gives the topmost object first. Controls and panel roots are kept
 * as Refs and looked up at each use, because they may have been destroyed in between.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace eng {

namespace {
// Pre-order: a parent draws before its children, earlier siblings before later ones.
void collect(GameObject& o, std::vector<GameObject*>& out) {
  // Returning here drops the whole subtree, so checking each object's own flag is enough to leave
  // out children of hidden parents.
  if (!o.activeSelf() || o.destroying()) return;
  if (o.getComponent<RectTransform>()) out.push_back(&o);
  for (Transform* c : o.transform().children()) collect(c->gameObject(), out);
}

// Hidden objects too: they keep their place for when they are shown. Those that have
// started, or (`started` false) those that have not.
void placeBelow(GameObject& o, bool started = true) {
  if (o.destroying()) return;
  for (const auto& c : o.components())
    if (auto* p = dynamic_cast<ScreenPlacement*>(c.get()); p && p->started() == started) p->place();
  for (Transform* c : o.transform().children()) placeBelow(c->gameObject(), started);
}

bool live(const Component* c) { return c && c->isActiveAndEnabled(); }
}  // namespace

Ui::Ui(Scene& scene) : scene_(scene) {
  queue_.reserve(16);
  delivering_.reserve(16);
  captures_.reserve(10);
}
Ui::~Ui() = default;

void Ui::add(Canvas& c) {
  if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
}
void Ui::remove(Canvas& c) { std::erase(canvases_, &c); }

const std::vector<Canvas*>& Ui::canvases() const {
  // The result lives in a shared member that the next call refills, so callers must not keep the
  // reference.
  sorted_.clear();
  for (Canvas* c : canvases_) {
    // A canvas inside another draws as part of it.
    const Transform* up = c->transform().parent();
    if (up && up->gameObject().getComponentInParent<Canvas>()) continue;
    sorted_.push_back(c);
  }
  // Stable, so canvases with equal sortOrder keep the order they were added in: orders 1, 0, 1
  // draw as second, first, third.
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return sorted_;
}

void Ui::setScreenSize(int width, int height) {
  Input& in = scene_.input();
  // Compared before the call below overwrites the old size.
  const bool changed = width != in.screenWidth() || height != in.screenHeight();
  in.setScreenSize(width, height);
  if (changed) placeAll();
}

void Ui::setInsets(const Insets& insets) {
  Input& in = scene_.input();
  const bool changed = !(insets == in.insets());
  in.setInsets(insets);
  if (changed) placeAll();
}

void Ui::setScale(float scale) {
  // NaN would pass through clamp and never equal scale_, so it becomes 1. A scale of 5 is held at
  // 2.5, and a following 3 then changes nothing.
  const float s = std::isnan(scale) ? 1.0f : std::clamp(scale, kMinScale, kMaxScale);
  if (s == scale_) return;
  scale_ = s;
  placeAll();
}

void Ui::placeAll() {
  for (Canvas* c : canvases())
    if (!c->gameObject().destroying()) placeBelow(c->gameObject());
  // A panel that has never been shown has not started: placed all the same, so that it
  // stands right the moment it is shown, before its first frame.
  for (const Panel& p : panels_)
    if (GameObject* root = p.root.get()) placeBelow(*root, false);
}

void Ui::drawOrder(std::vector<GameObject*>& out) const {
  out.clear();
  for (Canvas* c : canvases())
    if (c->isActiveAndEnabled()) collect(c->gameObject(), out);
}

Selectable* Ui::hitTest(float x, float y) const {
  drawOrder(scratch_);
  for (auto it = scratch_.rbegin(); it != scratch_.rend(); ++it) {
    GameObject& o = **it;
    const Image* img = o.getComponent<Image>();
    Selectable* own = o.getComponent<Selectable>();
    // A control that is enabled but not interactable is still a target, so it blocks whatever lies
    // beneath it.
    bool target = (img && img->enabled() && img->raycastTarget) || (own && own->enabled());
    // drawOrder lists only objects with a RectTransform, so the pointer needs no check.
    if (!target || !o.getComponent<RectTransform>()->screenRect().contains(x, y)) continue;
    // The topmost target decides: a control's own picture counts as the control.
    Selectable* s = o.getComponentInParent<Selectable>();
    return live(s) && s->interactable && takesInput(s->gameObject()) ? s : nullptr;
  }
  return nullptr;
}

void Ui::queuePress(Ref<Button> button) { queue_.push_back({std::move(button), {}, 0}); }

void Ui::queueSlide(Ref<Slider> slider, float value) {
  // Only the last event is merged, which keeps the order between controls: slides A=1, A=3 become
  // one event, but A=1, B=2, A=3 stay three.
  if (!queue_.empty() && queue_.back().slider && !queue_.back().release && queue_.back().slider == slider) {
    queue_.back().value = value;
    return;
  }
  queue_.push_back({{}, std::move(slider), value});
}

void Ui::queueRelease(Ref<Slider> slider) { queue_.push_back({{}, std::move(slider), 0, true}); }

void Ui::deliverQueued() {
  if (queue_.empty()) return;
  // Handlers run by the loop may queue more events. After the swap those land in queue_ and wait
  // for the next delivery, instead of growing the list being walked.
  delivering_.swap(queue_);
  queue_.clear();
  for (Event& e : delivering_) {
    if (Button* b = e.button.get(); live(b) && b->interactable) b->press();
    if (Slider* s = e.slider.get(); s && e.release)
      s->release();
    else if (live(s) && s->interactable)
      s->dragTo(e.value);
  }
  delivering_.clear();
}

// The result points into captures_, so it is good only until a capture is added or released.
Ui::Capture* Ui::capture(int pointer) {
  for (Capture& c : captures_)
    if (c.pointer == pointer) return &c;
  return nullptr;
}

void Ui::release(int pointer) {
  std::erase_if(captures_, [&](const Capture& c) {
    if (c.pointer != pointer) return false;
    // The control may be gone by now; its capture is dropped all the same.
    if (Selectable* s = c.control.get()) s->pressed_ = false;
    return true;
  });
}

bool Ui::pointerDown(float x, float y, int pointer) {
  pointerCancel(pointer);  // a down without an up: start over
  std::erase(panelPointers_, pointer);
  // Noted before the hit test, so a press on empty space beside the panel is also kept from the
  // game.
  if (topPanel()) panelPointers_.push_back(pointer);
  Selectable* s = hitTest(x, y);
  if (!s) return false;
  Capture c{pointer, Ref<Selectable>(s)};
  s->pressed_ = true;
  if (auto* j = dynamic_cast<Joystick*>(s)) {
    j->beginDrag(x, y);
  } else if (auto* sl = dynamic_cast<Slider*>(s)) {
    // Remembered in the capture so that a first move giving the same value queues nothing.
    c.lastValue = sl->valueAt(x);
    queueSlide(Ref<Slider>(sl), c.lastValue);
  }
  captures_.push_back(std::move(c));
  return true;
}

void Ui::pointerMove(float x, float y, int pointer) {
  Capture* c = capture(pointer);
  if (!c) return;
  // Null once the control is destroyed; both casts then give null and the move is ignored.
  Selectable* s = c->control.get();
  if (auto* j = dynamic_cast<Joystick*>(s)) {
    j->dragTo(x, y);
  } else if (auto* sl = dynamic_cast<Slider*>(s)) {
    float v = sl->valueAt(x);
    if (v != c->lastValue) {
      c->lastValue = v;
      queueSlide(Ref<Slider>(sl), v);
    }
  }
}

void Ui::pointerUp(float x, float y, int pointer) {
  std::erase(panelPointers_, pointer);
  Capture* c = capture(pointer);
  if (!c) return;
  Selectable* s = c->control.get();
  if (auto* j = dynamic_cast<Joystick*>(s)) {
    j->endDrag();
  } else if (auto* b = dynamic_cast<Button*>(s)) {
    // Only the release point counts: sliding off the button and back still presses it, but not if
    // something now covers it or a new panel keeps it from taking input.
    if (hitTest(x, y) == b) queuePress(Ref<Button>(b));
  } else if (auto* sl = dynamic_cast<Slider*>(s)) {
    // Queues the final position ahead of the release, so the drag ends on the value under the
    // pointer.
    pointerMove(x, y, pointer);
    queueRelease(Ref<Slider>(sl));
  }
  // Comes last, because it erases the capture that c points to.
  release(pointer);
}

// Slides queued before the cancel stay queued, and the slider's release follows them.
void Ui::pointerCancel(int pointer) {
  std::erase(panelPointers_, pointer);
  Capture* c = capture(pointer);
  if (!c) return;
  if (auto* j = dynamic_cast<Joystick*>(c->control.get()))
    j->endDrag();
  else if (auto* sl = dynamic_cast<Slider*>(c->control.get()))
    queueRelease(Ref<Slider>(sl));
  release(pointer);
}

// --- panels ---

void Ui::addPanel(Ref<GameObject> root, Ref<Button> close) {
  std::erase_if(panels_, [](const Panel& p) { return !p.root; });
  if (GameObject* o = root.get()) placeBelow(*o, false);
  panels_.push_back({std::move(root), std::move(close)});
}

const Ui::Panel* Ui::topPanelEntry() const {
  if (panels_.empty()) return nullptr;
  // Its own list: hit tests ask while they walk theirs.
  drawOrder(panelScratch_);
  // A panel counts as shown only when its root is in the draw order. A panel nested in another
  // comes later in that order, so walking backwards finds the inner one first.
  for (auto it = panelScratch_.rbegin(); it != panelScratch_.rend(); ++it)
    for (const Panel& p : panels_)
      if (p.root == *it) return &p;
  return nullptr;
}

GameObject* Ui::panelOf(const GameObject& obj) const {
  for (const Panel& p : panels_)
    if (GameObject* root = p.root.get(); root && (root == &obj || obj.transform().isChildOf(root->transform()))) return root;
  return nullptr;
}

GameObject* Ui::topPanel() const {
  const Panel* p = topPanelEntry();
  return p ? p->root.get() : nullptr;
}

bool Ui::takesInput(const GameObject& control) const {
  const Panel* p = topPanelEntry();
  if (!p) return true;
  const GameObject* top = p->root.get();
  const Button* close = p->close.get();
  // The close button is checked by itself because it may lie outside the panel's subtree.
  return &control == top || control.transform().isChildOf(top->transform()) || (close && &close->gameObject() == &control);
}

Button* Ui::topPanelClose() const {
  const Panel* p = topPanelEntry();
  return p ? p->close.get() : nullptr;
}

bool Ui::pointerHeldByPanel(int pointer) const {
  return std::find(panelPointers_.begin(), panelPointers_.end(), pointer) != panelPointers_.end();
}

// --- focus ---

void Ui::focusables(std::vector<Selectable*>& out) const {
  out.clear();
  drawOrder(scratch_);
  for (GameObject* o : scratch_) {
    Selectable* s = o->getComponent<Selectable>();
    // takesInput walks the draw order in panelScratch_, so it leaves the scratch_ list of this
    // loop alone.
    if (!live(s) || !s->interactable || dynamic_cast<Joystick*>(s) || !takesInput(*o)) continue;
    out.push_back(s);
  }
}

Selectable* Ui::focused() const {
  // focus_ is not cleared when its control is hidden, so the control has the focus again once
  // shown, unless the focus was moved meanwhile.
  Selectable* f = focus_.get();
  if (!f) return nullptr;
  focusables(focusScratch_);
  return std::find(focusScratch_.begin(), focusScratch_.end(), f) != focusScratch_.end() ? f : nullptr;
}

void Ui::setFocus(Selectable* control) { focus_ = Ref<Selectable>(control); }

namespace {
Rect rectOf(const Selectable& s) { return s.gameObject().getComponent<RectTransform>()->screenRect(); }
}  // namespace

void Ui::moveFocus(int dx, int dy, const GameObject* fallback) {
  Selectable* from = focused();
  // focused() fills this same list, but not when focus_ is empty, so it is built again here.
  focusables(focusScratch_);
  if (focusScratch_.empty()) return;
  if (!from) {
    Selectable* pick = focusScratch_.front();
    for (Selectable* s : focusScratch_)
      if (&s->gameObject() == fallback) pick = s;
    focus_ = Ref<Selectable>(pick);
    return;
  }
  // The nearest control whose centre lies that way; sideways distance counts double,
  // so that the next one in the same row or column wins over a diagonal one.
  const Rect a = rectOf(*from);
  Selectable* best = nullptr;
  float bestScore = 0;
  for (Selectable* s : focusScratch_) {
    if (s == from) continue;
    const Rect b = rectOf(*s);
    const float ox = b.centerX() - a.centerX(), oy = b.centerY() - a.centerY();
    const float along = ox * static_cast<float>(dx) + oy * static_cast<float>(dy);
    // Skips controls that lie behind or level with the current one.
    if (along <= 0.5f) continue;
    const float across = dx != 0 ? std::abs(oy) : std::abs(ox);
    // Moving right, a control 100 away in the same row scores 100, while one 60 right and 30 off
    // the row scores 60 + 2 * 30 = 120 and loses. On equal scores the earlier in draw order stays.
    const float score = along + 2 * across;
    if (!best || score < bestScore) best = s, bestScore = score;
  }
  if (best) focus_ = Ref<Selectable>(best);
}

}  // namespace eng
