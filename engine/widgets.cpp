/*
 * Works out the layout of UI rectangles and, on top of it, the behaviour of canvases, buttons,
 * toggles, scroll views and size fitters. Rectangles cache nothing: size and position are derived
 * at each call from the anchors and the nearest ancestor rectangle, recursively up to a root, so a
 * changed parent shows in the next query below it. Canvas::Fit sets up a root rectangle from the
 * screen. Scroll views and fitters measure with LocalRect and then shift anchoredPosition by the
 * difference they want, which leaves the anchors alone.
 */
#include "engine/widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine.h"

namespace engine {

// ---- LayoutRect --------------------------------------------------------------------------------

namespace {

// The parent's rectangle in its own space (relative to its pivot); an empty rectangle at the
// origin for a root, so a root's anchors are moot and its position is in world space.
engine::Rect ParentSpace(const LayoutRect& r) {
    const LayoutRect* parent = r.ParentRect();
    if (!parent) return {};
    const Vec2 size = parent->Size();
    return {-parent->pivot.x * size.x, -parent->pivot.y * size.y, size.x, size.y};
}

Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

}  // namespace

// Ancestors without a rectangle are skipped, so a plain grouping object does not break the layout
// chain.
LayoutRect* LayoutRect::ParentRect() const {
    for (SceneObject* o = Object().Parent(); o; o = o->Parent())
        if (auto* r = o->GetComponent<LayoutRect>()) return r;
    return nullptr;
}

// The anchors give a share of the parent and sizeDelta adds to it: anchors 0 to 1 in an 800 wide
// parent with sizeDelta.x -40 give 760. With equal anchors sizeDelta is the size itself.
Vec2 LayoutRect::Size() const {
    const engine::Rect p = ParentSpace(*this);
    return {(anchorMax.x - anchorMin.x) * p.width + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y};
}

// Solves Size() for sizeDelta with the anchors kept. If the anchors are apart, the size holds
// until the parent is resized.
void LayoutRect::SetSize(Vec2 size) {
    const engine::Rect p = ParentSpace(*this);
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * p.width,
                 size.y - (anchorMax.y - anchorMin.y) * p.height};
}

namespace {
// The point anchoredPosition is measured from: the pivot's place within the anchor box, in parent
// space. For a 200 wide parent with pivot 0.5, x runs from -100 to 100; anchors 0.5 to 1 span 0 to
// 100, and an own pivot of 0.5 gives 50.
Vec2 AnchorReference(const LayoutRect& r, const engine::Rect& p) {
    const Vec2 origin{p.x, p.y}, span{p.width, p.height};
    const Vec2 lo{origin.x + r.anchorMin.x * span.x, origin.y + r.anchorMin.y * span.y};
    const Vec2 hi{origin.x + r.anchorMax.x * span.x, origin.y + r.anchorMax.y * span.y};
    return Lerp(lo, hi, r.pivot);
}
}  // namespace

Vec3 LayoutRect::LocalPosition() const {
    const Vec2 p = AnchorReference(*this, ParentSpace(*this)) + anchoredPosition;
    return {p.x, p.y, localZ};
}

// Inverse of LocalPosition() under the present anchors and pivot, so set those first; changing
// them afterwards moves the rectangle.
void LayoutRect::SetLocalPosition(Vec3 p) {
    anchoredPosition = Vec2{p.x, p.y} - AnchorReference(*this, ParentSpace(*this));
    localZ = p.z;
}

engine::Rect LayoutRect::LocalRect() const {
    const Vec3 at = LocalPosition();
    const Vec2 size = Size();
    return {at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
}

// Takes a point relative to this pivot and climbs to the root. Each level must scale, then rotate,
// then translate: (10, 0) with scale 2, rotation 90 and position (5, 5) becomes (20, 0), then (0,
// 20), then (5, 25).
Vec2 LayoutRect::ToWorld(Vec2 p) const {
    for (const LayoutRect* r = this; r; r = r->ParentRect()) {
        const float rad = r->rotation * std::numbers::pi_v<float> / 180.0f;
        const float c = std::cos(rad), s = std::sin(rad);
        const Vec2 scaled{p.x * r->scale.x, p.y * r->scale.y};
        const Vec3 at = r->LocalPosition();
        p = {at.x + scaled.x * c - scaled.y * s, at.y + scaled.x * s + scaled.y * c};
    }
    return p;
}

// Order: lower left, upper left, upper right, lower right, as seen before rotation.
std::array<Vec2, 4> LayoutRect::WorldCorners() const {
    const Vec2 size = Size();
    const Vec2 lo{-pivot.x * size.x, -pivot.y * size.y};
    const Vec2 hi{lo.x + size.x, lo.y + size.y};
    return {ToWorld(lo), ToWorld({lo.x, hi.y}), ToWorld(hi), ToWorld({hi.x, lo.y})};
}

// The axis-aligned box around the corners, so a rotated rectangle reports a larger area than it
// covers.
engine::Rect LayoutRect::WorldRect() const {
    const auto c = WorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// ---- Canvas ------------------------------------------------------------------------------------

float Canvas::ScaleFactor() const {
    const ScreenInfo& screen = GetEngine().Screen();
    // The logarithms below need positive ratios; without them the scale stays neutral.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.width <= 0 ||
        screen.height <= 0)
        return 1;
    // Blend in log space, so doubling width and halving height cancel out.
    const float w = std::log2(static_cast<float>(screen.width) / referenceResolution.x);
    const float h = std::log2(static_cast<float>(screen.height) / referenceResolution.y);
    const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a 1080x1920 reference and a 2160x1920 screen, w is 1 and h is 0; a match of 0.5 gives
    // 2^0.5, about 1.41.
    return std::exp2(w + (h - w) * t);
}

void Canvas::Fit() {
    LayoutRect* r = Rect();
    if (!r || r->ParentRect()) return;  // nested canvases follow their parent
    const ScreenInfo& screen = GetEngine().Screen();
    const float f = ScaleFactor();
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0.5f, 0.5f};
    // The size is in canvas units and the scale turns it back into pixels: 2160 pixels at factor 2
    // are 1080 units. Centred at half the screen, the lower left corner lands on the world origin.
    r->sizeDelta = {static_cast<float>(screen.width) / f, static_cast<float>(screen.height) / f};
    r->anchoredPosition = {static_cast<float>(screen.width) / 2,
                           static_cast<float>(screen.height) / 2};
    r->rotation = 0;
    r->scale = {f, f, 1};
}

// ---- Button, Toggle ----------------------------------------------------------------------------

bool Button::IsPressedVisual() const {
    // True in the frame of the press and the one after it.
    return GetEngine().GetTime().frameCount - pressedFrame_ <= 1;
}

void Button::OnPress() {
    if (!interactable) return;
    pressedFrame_ = GetEngine().GetTime().frameCount;
    onClick.Invoke();
}

void Toggle::ShowCheckmark() {
    if (auto* mark = checkmark.Get()) mark->SetEnabled(isOn_);
}

void Toggle::SetIsOn(bool on) {
    // Stopping here on an equal value keeps a listener that writes the same state back from
    // looping.
    if (on == isOn_) return;
    isOn_ = on;
    ShowCheckmark();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowCheckmark();
}

void Toggle::OnPress() {
    if (interactable) SetIsOn(!isOn_);
}

// ---- ScrollView --------------------------------------------------------------------------------

LayoutRect* ScrollView::View() const {
    if (auto* v = viewport.Get()) return v;
    return Rect();
}

namespace {
struct ScrollGeometry {
    engine::Rect view, content;  // both in the viewport's space
    Vec2 range;                  // scrollable distance per axis
};

// LocalRect is relative to the content's nearest ancestor rectangle, so the two rectangles compare
// correctly only when that is the view. The range is negative where the content is smaller than
// the view.
bool Geometry(LayoutRect* view, LayoutRect* content, ScrollGeometry& g) {
    if (!view || !content) return false;
    const Vec2 size = view->Size();
    g.view = {-view->pivot.x * size.x, -view->pivot.y * size.y, size.x, size.y};
    g.content = content->LocalRect();
    g.range = {g.content.width - g.view.width, g.content.height - g.view.height};
    return true;
}
}  // namespace

Vec2 ScrollView::NormalizedPosition() const {
    ScrollGeometry g;
    if (!Geometry(View(), content.Get(), g)) return {0, 1};
    Vec2 n{0, 1};
    // An axis with at most half a unit to scroll keeps its default, left or top, which also avoids
    // dividing by a range near zero.
    if (g.range.x > 0.5f) n.x = std::clamp((g.view.x - g.content.x) / g.range.x, 0.0f, 1.0f);
    if (g.range.y > 0.5f) n.y = std::clamp((g.view.y - g.content.y) / g.range.y, 0.0f, 1.0f);
    return n;
}

void ScrollView::SetNormalizedPosition(Vec2 p) {
    ScrollGeometry g;
    LayoutRect* c = content.Get();
    if (!Geometry(View(), c, g)) return;
    const Vec2 before = NormalizedPosition();
    if (horizontal && g.range.x > 0.5f) {
        const float x = g.view.x - std::clamp(p.x, 0.0f, 1.0f) * g.range.x;
        c->anchoredPosition.x += x - g.content.x;
    }
    if (vertical && g.range.y > 0.5f) {
        // At 1 the bottom edge lies a full range below the view's, so the top edges meet; at 0 the
        // bottom edges meet.
        const float y = g.view.y - std::clamp(p.y, 0.0f, 1.0f) * g.range.y;
        c->anchoredPosition.y += y - g.content.y;
    }
    // Reading the position back means a clamped move or a disabled axis raises no event.
    const Vec2 after = NormalizedPosition();
    if (!(after == before)) onValueChanged.Invoke(after);
}

void ScrollView::ScrollBy(Vec2 pixels) {
    ScrollGeometry g;
    if (!Geometry(View(), content.Get(), g)) return;
    Vec2 n = NormalizedPosition();
    // Content moved up (or right) by d: its edge below (left of) the view shrinks by d.
    if (g.range.x > 0.5f) n.x -= pixels.x / g.range.x;
    if (g.range.y > 0.5f) n.y -= pixels.y / g.range.y;
    SetNormalizedPosition(n);
}

int EstimatedLines(std::string_view text, float width, float fontSize) {
    constexpr float kAverageGlyph = 0.52f;  // of the font size, over Latin and Cyrillic text
    const float perLine = std::max(1.0f, width / std::max(1.0f, kAverageGlyph * fontSize));
    int lines = 0;
    std::size_t start = 0;
    // The <= lets a trailing newline count as one more, empty line: "a\n" gives 2.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Code points, not bytes: a Cyrillic letter is two bytes of UTF-8.
        const auto points = std::count_if(text.begin() + static_cast<std::ptrdiff_t>(start),
                                          text.begin() + static_cast<std::ptrdiff_t>(end),
                                          [](char c) { return (c & 0xC0) != 0x80; });
        lines += std::max(1, static_cast<int>(std::ceil(static_cast<float>(points) / perLine)));
        start = end + 1;
    }
    return std::max(lines, 1);
}

// ---- CanvasGroup, ContentSizeFitter, BoxCollider, AudioSource ----------------------------------

float EffectiveAlpha(const SceneObject& object) {
    float alpha = 1;
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (auto* g : o->GetComponents<CanvasGroup>())
            if (g->Enabled()) alpha *= g->alpha;
    return alpha;
}

void ContentSizeFitter::Apply() {
    LayoutRect* self = Rect();
    if (!self) return;
    std::vector<LayoutRect*> items;
    for (SceneObject* child : Object().Children())
        if (child->ActiveSelf())
            if (auto* r = child->GetComponent<LayoutRect>()) items.push_back(r);
    float height = 2 * padding, width = 0;
    for (auto* r : items) {
        const Vec2 size = r->Size();
        height += size.y;
        width = std::max(width, size.x);
    }
    // Gaps lie between items only; the check keeps the unsigned size() - 1 from wrapping. Heights
    // 40 and 60 with padding 10 and spacing 5 give 125.
    if (!items.empty()) height += spacing * static_cast<float>(items.size() - 1);
    Vec2 size = self->Size();
    if (verticalFit == Fit::PreferredSize) size.y = height;
    if (horizontalFit == Fit::PreferredSize) size.x = width + 2 * padding;
    self->SetSize(size);
    // Top to bottom from the (resized) top edge.
    float cursor = (1 - self->pivot.y) * self->Size().y - padding;
    for (auto* r : items) {
        const engine::Rect local = r->LocalRect();
        // Moves the item's top edge to the cursor, whatever its anchors and pivot. LocalRect is
        // read after SetSize because the resize can shift anchored children.
        r->anchoredPosition.y += cursor - (local.y + local.height);
        cursor -= local.height + spacing;
    }
}

engine::Rect BoxCollider::WorldRect() const {
    if (LayoutRect* r = Rect()) return r->WorldRect();
    return {};
}

void AudioSource::PlayOneShot(const AudioClip& oneShot) {
    GetEngine().Observe("sound", oneShot.name);
}

}  // namespace engine
