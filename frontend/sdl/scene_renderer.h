// Draws the engine's scene as a person sees it: every active widget in scene order (the raycast's
// order, so what is drawn on top is what takes a press), canvas group alpha down the tree, scroll
// views clipped to their viewport, rotated and scaled rectangles as they are, and the looks of
// buttons and toggles (pressed, disabled, off).
#pragma once

#include "engine/scene.h"
#include "frontend/sdl/painter.h"

namespace frontend {

class SceneRenderer {
public:
    explicit SceneRenderer(Painter& painter) : painter_(painter) {}

    // held: the button object the pointer is down on (drawn pressed), or null.
    void Draw(const engine::Scene& scene, const engine::SceneObject* held = nullptr);

private:
    struct Context {
        float alpha = 1;
        float dim = 1;  // under a widget that is not interactable
    };
    void Walk(const engine::SceneObject& object, Context context);
    void DrawImage(const engine::Image& image, const engine::LayoutRect& rect, engine::Color color);
    void DrawToggleKnob(const engine::Toggle& toggle, const engine::LayoutRect& track,
                        const Context& context);

    Painter& painter_;
    const engine::SceneObject* held_ = nullptr;
};

}  // namespace frontend
