#include "engine/input.h"

#include "engine/scene.h"

namespace engine {
void Input::QueuePress(Vec2 p) { presses_.push_back(p); }
void Input::QueueBackKey() { backQueued_ = true; }
void Input::QueueScroll(Vec2 p, Vec2 d) { scrolls_.push_back({p, d}); }
void Input::Deliver(Scene&) {
    backDown_ = backQueued_;
    backQueued_ = false;
    presses_.clear();
    scrolls_.clear();
}
SceneObject* Input::Raycast(const Scene&, Vec2) { return nullptr; }
}  // namespace engine
