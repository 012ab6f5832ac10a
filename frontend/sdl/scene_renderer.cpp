/*
 * Turns a scene tree into painter calls, depth first: an object's own components are drawn before
 * its children, so children land on top. Alpha and dimming go down the tree by value in Context
 * and are multiplied into each colour just before it reaches the painter. Rectangles stay in their
 * own space, with the pivot at the origin, and travel with a mapping that places them on screen.
 * The clip stack lives in the painter, so a push made here must be popped before the walk leaves
 * that object.
 */
#include "frontend/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/widgets.h"

namespace frontend {

using engine::Color;
using engine::LayoutRect;
using engine::Rect;
using engine::Vec2;

namespace {

// The largest rectangle of the picture's proportions centred in `box`.
Rect FitAspect(Rect box, Vec2 natural) {
    // An unknown size would divide by zero below, so the whole box is used instead.
    if (natural.x <= 0 || natural.y <= 0) return box;
    // The tighter side decides: a 50x50 picture in a 200x100 box gets min(4, 2) = 2, so it is
    // drawn 100x100 with 50 free on the left and right.
    const float k = std::min(box.width / natural.x, box.height / natural.y);
    const float w = natural.x * k, h = natural.y * k;
    return {box.x + (box.width - w) / 2, box.y + (box.height - h) / 2, w, h};
}

Rect OwnRect(const LayoutRect& r) {
    // With a size of 100x40 and the pivot at (0.5, 0.5) this gives {-50, -20, 100, 40}.
    const Vec2 size = r.Size();
    return {-r.pivot.x * size.x, -r.pivot.y * size.y, size.x, size.y};
}

ToScreenFn Mapping(const LayoutRect& r) {
    // Holds a reference to the rectangle, so the mapping must not outlive it; here it is used
    // within the draw call it is made for.
    return [&r](Vec2 p) { return r.ToWorld(p); };
}

float Length(Vec2 v) { return std::hypot(v.x, v.y); }

// shade darkens the colour channels and leaves the opacity alone; alpha does the reverse.
Color Scaled(Color c, float alpha, float shade = 1) {
    return {c.r * shade, c.g * shade, c.b * shade, c.a * alpha};
}

// The Toggle whose checkmark sits on this object's child: the object is that toggle's track.
const engine::Toggle* ToggleOfTrack(const engine::SceneObject& object) {
    const engine::SceneObject* up = object.Parent();
    if (!up) return nullptr;
    auto* toggle = up->GetComponent<engine::Toggle>();
    if (!toggle || !toggle->Enabled()) return nullptr;
    // The shape looked for is toggle, then track, then checkmark, each the direct parent of the
    // next; with other nesting no knob is drawn.
    const engine::Graphic* mark = toggle->checkmark.Get();
    if (!mark || mark->Object().Parent() != &object) return nullptr;
    return toggle;
}

}  // namespace

void SceneRenderer::Draw(const engine::Scene& scene, const engine::SceneObject* held) {
    held_ = held;
    for (const engine::SceneObject* root : scene.Roots()) Walk(*root, Context{});
}

void SceneRenderer::DrawImage(const engine::Image& image, const LayoutRect& rect, Color color) {
    using Fill = engine::Image::FillMethod;
    Rect local = OwnRect(rect);
    const ToScreenFn map = Mapping(rect);
    SDL_Texture* texture = painter_.Texture(image.sprite.path);
    // A named picture that fails to load draws nothing; an image without a path goes on and may
    // become a plain fill.
    if (!image.sprite.path.empty() && !texture) return;  // logged once by the painter
    if (texture && image.preserveAspect) {
        Vec2 natural = image.sprite.size;
        if (natural.x <= 0 || natural.y <= 0)
            natural = painter_.TextureSize(image.sprite.path).value_or(Vec2{1, 1});
        local = FitAspect(local, natural);
    }
    const float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    switch (image.fillMethod) {
        case Fill::Radial360: painter_.RadialFill(texture, local, map, color, amount); return;
        case Fill::Horizontal:
            // Box and source part shrink together, so the picture is cut and not squeezed: at 0.25
            // a box 200 wide draws 50 wide from the picture's left quarter.
            painter_.Picture(texture, {local.x, local.y, local.width * amount, local.height}, map,
                             color, {0, 0, amount, 1});
            return;
        case Fill::Vertical:
            // Fills from the bottom. Local y runs up but uv y runs down, so at 0.25 the source
            // starts at 0.75, the picture's lowest quarter.
            painter_.Picture(texture, {local.x, local.y, local.width, local.height * amount}, map,
                             color, {0, 1 - amount, 1, amount});
            return;
        case Fill::None: break;
    }
    if (texture)
        painter_.Picture(texture, local, map, color);
    else
        painter_.Fill(local, map, color, image.sprite.cornerRadius);
}

void SceneRenderer::DrawToggleKnob(const engine::Toggle& toggle, const LayoutRect& track,
                                   const Context& context) {
    const engine::Graphic* mark = toggle.checkmark.Get();
    const LayoutRect* knob = mark ? mark->Rect() : nullptr;
    // When the toggle is on, the checkmark is itself the knob and is drawn by the walk.
    if (!knob || toggle.IsOn()) return;
    // Off: the knob rests at the track's other end, in a muted colour (the checkmark itself is hidden).
    const Rect t = OwnRect(track);
    const Vec2 size = knob->Size();
    // The gap above and below the knob is also used at its left: a track 60 high and a knob 48
    // high give 6 on each of these sides.
    const float inset = (t.height - size.y) / 2;
    const Rect at{t.x + inset, t.y + inset, size.x, size.y};
    const float radius = std::min(size.x, size.y) / 2;
    painter_.Fill(at, Mapping(track),
                  Scaled(Color{0.66f, 0.74f, 0.71f, 1}, context.alpha * context.dim), radius);
}

void SceneRenderer::Walk(const engine::SceneObject& object, Context context) {
    if (!object.ActiveSelf()) return;
    // Nested groups multiply: 0.5 inside 0.5 leaves 0.25.
    for (auto* group : object.GetComponents<engine::CanvasGroup>())
        if (group->Enabled()) context.alpha *= group->alpha;
    if (context.alpha <= 0.002f) return;  // nothing under it can show

    bool pressed = false;
    // Being disabled passes to the children through context.dim, while pressed stays local and
    // darkens this object's own images only.
    if (auto* button = object.GetComponent<engine::Button>(); button && button->Enabled()) {
        if (!button->interactable)
            context.dim *= 0.45f;
        else
            pressed = button->IsPressedVisual() || held_ == &object;
    }
    if (auto* toggle = object.GetComponent<engine::Toggle>(); toggle && toggle->Enabled()) {
        if (!toggle->interactable)
            context.dim *= 0.45f;
        else
            pressed = held_ == &object;
    }
    // Dimming acts on opacity, so a disabled widget lets more of its background through instead of
    // turning darker.
    const float alpha = context.alpha * context.dim;
    const float shade = pressed ? 0.8f : 1.0f;
    const LayoutRect* rect = object.GetComponent<LayoutRect>();

    // An object without a layout rectangle draws nothing itself, but its children are still
    // walked.
    if (rect) {
        for (const auto& c : object.Components()) {
            if (!c->Enabled()) continue;
            if (auto* image = dynamic_cast<const engine::Image*>(c.get())) {
                DrawImage(*image, *rect, Scaled(image->color, alpha, shade));
            } else if (auto* raw = dynamic_cast<const engine::RawImage*>(c.get())) {
                SDL_Texture* texture = painter_.Texture(raw->texture);
                Rect box = OwnRect(*rect);
                if (texture && raw->preserveAspect)
                    box = FitAspect(box, painter_.TextureSize(raw->texture).value_or(Vec2{}));
                if (texture || raw->texture.empty())
                    painter_.Picture(texture, box, Mapping(*rect),
                                     Scaled(raw->color, alpha, shade));
            } else if (auto* label = dynamic_cast<const engine::TextLabel*>(c.get())) {
                // Length on screen of one local unit of height, which takes in the scale and
                // rotation of the whole chain; subtracting the mapped origin removes the position.
                // With an object scale of 2 and a view scale of 0.5, Text gets 1 pixel per unit.
                const float unit = Length(rect->ToWorld({0, 1}) - rect->ToWorld({0, 0}));
                TextStyle style{label->fontSize,   Scaled(label->color, alpha),
                                label->alignment,  label->bold,
                                label->wrap,       label->overflow,
                                label->minFontSize};
                painter_.Text(label->text, OwnRect(*rect), Mapping(*rect),
                              unit * painter_.Transform().scale, style);
            }
        }
        // Comes after the track's own graphics, so the knob lies on top of them.
        if (const engine::Toggle* toggle = ToggleOfTrack(object))
            DrawToggleKnob(*toggle, *rect, context);
    }

    bool clipped = false;
    if (auto* scroll = object.GetComponent<engine::ScrollView>(); scroll && scroll->Enabled()) {
        // Without a viewport the scroll view clips to its own rectangle. Its own graphics are
        // already drawn by now, so the clip touches the children only.
        const LayoutRect* view = scroll->viewport.Get() ? scroll->viewport.Get() : rect;
        if (view) {
            painter_.PushClip(view->WorldRect());
            clipped = true;
        }
    }
    for (const engine::SceneObject* child : object.Children()) Walk(*child, context);
    if (clipped) painter_.PopClip();
}

}  // namespace frontend
