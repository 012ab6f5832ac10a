// Interface widgets: plain data on components that a frontend reads and draws.
//
// Coordinates: world space is screen pixels, origin at the lower-left corner, y up. A Canvas on a
// root object sizes its rectangle to the screen divided by its scale factor and scales it, so a
// scene laid out at the reference resolution fits any screen.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/scene.h"

namespace engine {

class LayoutRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};   // offset of the pivot from the anchor reference point
    Vec2 sizeDelta{100, 100};  // size minus the anchors' span of the parent
    float localZ = 0;
    float rotation = 0;  // degrees, counter-clockwise, about the axis out of the screen
    Vec3 scale{1, 1, 1};

    // Local position: the pivot relative to the parent's pivot (what move tweens animate).
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 p);
    Vec2 Size() const;        // the rectangle's own width and height, before scale
    void SetSize(Vec2 size);  // adjusts sizeDelta for the current anchors
    // Rectangle in the parent's space (relative to the parent's pivot), before this object's
    // rotation and scale.
    engine::Rect LocalRect() const;  // qualified: Component::Rect() hides the type here
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec2, 4> WorldCorners() const;
    // Axis-aligned bounds of the world corners.
    engine::Rect WorldRect() const;
    // The nearest ancestor's layout rectangle; objects without one add no transform.
    LayoutRect* ParentRect() const;
    // Maps a point from this rectangle's own space (relative to its pivot) to world space.
    Vec2 ToWorld(Vec2 local) const;
};

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;  // 0 width, 1 height, geometric blend between
    int sortOrder = 0;
    float ScaleFactor() const;
    // Sizes the root rectangle to the current screen; runs when enabled and every frame.
    void Fit();

protected:
    void OnEnable() override { Fit(); }
    void OnUpdate() override { Fit(); }
};

struct Sprite {
    std::string path;  // relative to the packaged assets folder; empty: a plain rectangle
    Vec2 size{};       // natural size in pixels when known
    float cornerRadius = 0;
};

// A widget that takes presses when raycastTarget is set (topmost in draw order wins).
class Graphic : public Component {
public:
    Color color{};
    bool raycastTarget = true;
};

class Image : public Graphic {
public:
    Sprite sprite;
    enum class FillMethod { None, Horizontal, Vertical, Radial360 } fillMethod = FillMethod::None;
    float fillAmount = 1;
    bool preserveAspect = false;
};

class RawImage : public Graphic {
public:
    std::string texture;          // a path or an identifier the frontend resolves (ad images)
    bool preserveAspect = false;  // drawn at its own proportions, centred, not stretched
};

class TextLabel : public Graphic {
public:
    TextLabel() {
        raycastTarget = false;
        color = {0.1f, 0.1f, 0.1f, 1};
    }
    std::string text;  // UTF-8
    float fontSize = 40;
    enum class Align {
        TopLeft,
        Top,
        TopRight,
        Left,
        Center,
        Right,
        BottomLeft,
        Bottom,
        BottomRight
    };
    Align alignment = Align::Center;
    bool bold = false;
    bool wrap = true;
    // A text too big for the rectangle (or, wrapped, with a word wider than it) is drawn smaller,
    // down to minFontSize (0: MinShrink of fontSize), and cut with "…" only if even that does not
    // fit (Shrink); or keeps its size and is cut with "…" (Ellipsis). Never drawn past the rectangle.
    enum class Overflow { Shrink, Ellipsis };
    Overflow overflow = Overflow::Shrink;
    float minFontSize = 0;
    static constexpr float MinShrink = 0.6f;
};

// About how many lines a wrapped text takes at `width` (its own line breaks kept), for a layout
// that must leave room before the frontend has measured it: an average glyph is taken as about
// half the font size. A guess short of the truth only draws the text a little smaller.
int EstimatedLines(std::string_view text, float width, float fontSize);

// Receives a press that the raycast delivered to its object or a descendant.
class PressReceiver {
public:
    virtual ~PressReceiver() = default;
    virtual void OnPress() = 0;
};

class Button : public Component, public PressReceiver {
public:
    Event<> onClick;
    bool interactable = true;
    bool IsPressedVisual() const;  // the frontend's pressed look, for the frame after a press
    void OnPress() override;

private:
    long long pressedFrame_ = -10;
};

class Toggle : public Component, public PressReceiver {
public:
    Event<bool> onValueChanged;
    bool interactable = true;
    Ref<Graphic> checkmark;  // shown when on

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on);  // raises onValueChanged when the value changes
    void SetIsOnWithoutNotify(bool on);
    void OnPress() override;  // flips

private:
    void ShowCheckmark();
    bool isOn_ = false;
};

class ScrollView : public Component {
public:
    Ref<LayoutRect> content;
    Ref<LayoutRect> viewport;
    bool horizontal = false;
    bool vertical = true;
    Event<Vec2> onValueChanged;
    // (0,0) bottom-left, (1,1) top-right of the scrollable range; clamped. Content no larger
    // than the viewport reads as the start: x 0, y 1. The viewport defaults to this object's
    // own rectangle; the content is expected to be its child.
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    // Moves the content with a drag of this many pixels (y up: content moves up, showing what
    // lies below), clamped to the scrollable range. Frontends turn wheel steps into a drag.
    void ScrollBy(Vec2 pixels);

private:
    LayoutRect* View() const;
};

// alpha multiplies down the tree; blocksRaycasts off makes the subtree transparent to presses
// (they reach what lies below); interactable off keeps it covering what lies below but its
// widgets ignore presses.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Product of the enabled canvas groups' alphas on the object and its ancestors.
float EffectiveAlpha(const SceneObject& object);

class ContentSizeFitter : public Component {
public:
    enum class Fit { Unconstrained, PreferredSize };
    Fit horizontalFit = Fit::Unconstrained;
    Fit verticalFit = Fit::PreferredSize;
    float spacing = 0;
    float padding = 0;
    // Lays out active children top to bottom and sizes the rectangle around them.
    void Apply();

protected:
    void OnUpdate() override { Apply(); }
};

// Takes presses on its object's layout rectangle while enabled.
class BoxCollider : public Component {
public:
    engine::Rect WorldRect() const;
};

struct AudioClip {
    std::string name;  // a path relative to the packaged assets folder
};

class AudioSource : public Component {
public:
    AudioClip clip;
    // Overlapping one-shots; recorded as an observation "sound" with the clip's name.
    void PlayOneShot(const AudioClip& clip);
};

}  // namespace engine
