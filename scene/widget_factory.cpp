/*
 * Builds scene objects for the screens: a Place value describes a rectangle, and the factory turns
 * it into a LayoutRect plus the components of a widget. Every object starts in Make, which creates
 * it under its parent and applies the Place; Panel and Label add the basic graphics, and the
 * larger widgets are put together from those two. Text given as a key is recorded in usedKeys_ and
 * translated on the spot, so the set is complete only once all the screens are built. Colours,
 * font sizes and corner radii come mostly from style.h.
 */
#include "scene/widget_factory.h"

#include "platform/l10n/localized_text.h"
#include "scene/pack.h"

namespace scene {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

Place Place::Fill(float inset) { return Fill(inset, inset, inset, inset); }

// With the anchors on the parent's corners, sizeDelta is what the size loses and position is how
// far the centre shifts. Y points up, so a larger bottom inset moves the centre up. Fill(0, 0,
// 174, 0) gives a width of parent - 174 and a shift of -87, which keeps the left edge in place and
// pulls only the right edge in.
Place Place::Fill(float left, float top, float right, float bottom) {
    Place p;
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 1};
    p.sizeDelta = {-(left + right), -(top + bottom)};
    p.position = {(left - right) / 2, (bottom - top) / 2};
    return p;
}

Place Place::Center(Vec2 size, Vec2 offset) {
    Place p;
    p.sizeDelta = size;
    p.position = offset;
    return p;
}

// The pivot is on the top edge, so a change of height moves only the lower edge. fromEdge is
// negated because y points up: Top(200, 0, 120) covers the band from 120 to 320 below the parent's
// top.
Place Place::Top(float height, float sideInset, float fromEdge) {
    Place p;
    p.anchorMin = {0, 1};
    p.anchorMax = {1, 1};
    p.pivot = {0.5f, 1};
    p.sizeDelta = {-2 * sideInset, height};
    p.position = {0, -fromEdge};
    return p;
}

// Mirror of Top with the pivot on the bottom edge, so fromEdge stays positive. Bottom(140, 48,
// 400) in a parent 1080 wide is 984 wide and spans 400 to 540 above the bottom.
Place Place::Bottom(float height, float sideInset, float fromEdge) {
    Place p;
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 0};
    p.pivot = {0.5f, 0};
    p.sizeDelta = {-2 * sideInset, height};
    p.position = {0, fromEdge};
    return p;
}

// Since the pivot shares the anchor's point, a zero position lies flush with that edge or corner.
// To move inward from the right or top, position must be negative.
Place Place::At(Vec2 point, Vec2 size, Vec2 position) {
    Place p;
    p.anchorMin = point;
    p.anchorMax = point;
    p.pivot = point;
    p.sizeDelta = size;
    p.position = position;
    return p;
}

namespace {

struct Look {
    Color fill;
    Color text;
};

Look LookOf(ButtonLook look) {
    switch (look) {
        case ButtonLook::Primary: return {style::primary, style::textOnPrimary};
        case ButtonLook::Secondary: return {style::secondary, style::text};
        case ButtonLook::Flat: return {style::clear, style::text};
        case ButtonLook::Danger: return {style::danger, style::text};
    }
    // Reached only by a value outside the enumerators; it also gives the function a result on
    // every path.
    return {style::primary, style::textOnPrimary};
}

}  // namespace

// The pack is kept by reference and must outlive the factory; the locale is a copy that stays the
// same for the factory's life.
WidgetFactory::WidgetFactory(const Pack& pack, std::string locale)
    : pack_(pack), locale_(std::move(locale)) {}

engine::LayoutRect& WidgetFactory::Apply(SceneObject& object, const Place& place) {
    auto* rect = object.GetComponent<engine::LayoutRect>();
    // An object that already has a rectangle keeps it, and all five layout values are overwritten.
    if (!rect) rect = &object.AddComponent<engine::LayoutRect>();
    rect->anchorMin = place.anchorMin;
    rect->anchorMax = place.anchorMax;
    rect->pivot = place.pivot;
    rect->anchoredPosition = place.position;
    rect->sizeDelta = place.sizeDelta;
    return *rect;
}

SceneObject& WidgetFactory::Make(SceneObject& parent, const std::string& name, const Place& place) {
    SceneObject& o = parent.GetScene().CreateObject(name, &parent);
    Apply(o, place);
    return o;
}

std::string WidgetFactory::Translate(const std::string& key) const {
    return pack_.translations.Text(key, locale_, pack_.fallbackLocale);
}

SceneObject& WidgetFactory::Group(SceneObject& parent, const std::string& name,
                                  const Place& place) {
    return Make(parent, name, place);
}

SceneObject& WidgetFactory::Panel(SceneObject& parent, const std::string& name, const Place& place,
                                  Color color, bool blocksInput, float cornerRadius) {
    SceneObject& o = Make(parent, name, place);
    auto& image = o.AddComponent<engine::Image>();
    image.color = color;
    // Decorative parts laid over a pressable panel pass false here, so that they don't take the
    // press meant for the panel.
    image.raycastTarget = blocksInput;
    image.sprite.cornerRadius = cornerRadius;
    return o;
}

SceneObject& WidgetFactory::Label(SceneObject& parent, const std::string& name, const Text& text,
                                  const Place& place, float size, engine::TextLabel::Align align,
                                  Color color, bool bold) {
    SceneObject& o = Make(parent, name, place);
    auto& label = o.AddComponent<engine::TextLabel>();
    label.fontSize = size;
    label.alignment = align;
    label.color = color;
    label.bold = bold;
    if (text.isKey) {
        // Recorded before the lookup, so a key counts as used whatever the translation yields.
        // Plain text skips this and gets no LocalizedText.
        UseKey(text.value);
        label.text = Translate(text.value);
        auto& localized = o.AddComponent<l10n::LocalizedText>();
        localized.key = text.value;
    } else {
        label.text = text.value;
    }
    return o;
}

SceneObject& WidgetFactory::Button(SceneObject& parent, const std::string& name,
                                   const std::string& labelKey, const Place& place,
                                   ButtonLook look) {
    Look l = LookOf(look);
    // Input stays on even for the Flat look, whose fill is fully transparent, so the whole
    // rectangle can be pressed.
    SceneObject& o = Panel(parent, name, place, l.fill, true, style::cornerRadius);
    o.AddComponent<engine::Button>();
    if (!labelKey.empty())
        Label(o, "Label", Text::Key(labelKey), Place::Fill(style::gap, 0, style::gap, 0),
              style::buttonTextSize, engine::TextLabel::Align::Center, l.text, true);
    return o;
}

SceneObject& WidgetFactory::IconButton(SceneObject& parent, const std::string& name,
                                       const std::string& spritePath, const Place& place,
                                       ButtonLook look) {
    // Radius and icon inset both come from sizeDelta.y, so the place needs a fixed height, not a
    // vertical stretch, where sizeDelta is only a difference. A 120 square gets radius 60, making
    // a circle, and an inset of 24, leaving a 72 icon.
    SceneObject& o = Panel(parent, name, place, LookOf(look).fill, true, place.sizeDelta.y / 2);
    o.AddComponent<engine::Button>();
    ImageWidget(o, "Icon", spritePath, Place::Fill(place.sizeDelta.y * 0.2f), true, false);
    return o;
}

SceneObject& WidgetFactory::Toggle(SceneObject& parent, const std::string& name,
                                   const std::string& labelKey, const Place& place, bool isOn) {
    // The whole row takes the press, as a finger expects of a settings switch.
    SceneObject& o = Panel(parent, name, place, style::clear, true);
    auto& toggle = o.AddComponent<engine::Toggle>();
    const float trackW = 150, trackH = 80, knob = 64;
    SceneObject& track = Panel(o, "Background", Place::At({1, 0.5f}, {trackW, trackH}),
                               style::secondary, false, trackH / 2);
    // The knob sits (80 - 64) / 2 = 8 from the track's right end, the same gap it has above and
    // below.
    SceneObject& mark =
        Panel(track, "Checkmark", Place::At({1, 0.5f}, {knob, knob}, {-(trackH - knob) / 2, 0}),
              style::accent, false, knob / 2);
    // The knob is wired before the starting state is set, so the toggle already has its checkmark
    // when that state arrives.
    toggle.checkmark = engine::Ref<engine::Graphic>(mark.GetComponent<engine::Image>());
    toggle.SetIsOnWithoutNotify(isOn);
    // The right inset of 150 + 24 = 174 keeps the text clear of the track.
    if (!labelKey.empty())
        Label(o, "Label", Text::Key(labelKey), Place::Fill(0, 0, trackW + style::gap, 0),
              style::bodySize, engine::TextLabel::Align::Left);
    return o;
}

SceneObject& WidgetFactory::Pill(SceneObject& parent, const std::string& name,
                                 const std::string& key, const Place& place, engine::Color color) {
    SceneObject& pill = Panel(parent, name, place, color, false, style::cornerRadius);
    Label(pill, name + "Text", Text::Key(key),
          Place::Fill(style::pillPadding, 0, style::pillPadding, 0), style::captionSize,
          engine::TextLabel::Align::Center, style::textOnPrimary, true);
    return pill;
}

ScrollParts WidgetFactory::ScrollView(SceneObject& parent, const std::string& name,
                                      const Place& place, float spacing, float padding) {
    // The root is transparent but takes input over its whole area, including the gaps between
    // entries.
    SceneObject& root = Panel(parent, name, place, style::clear, true);
    auto& view = root.AddComponent<engine::ScrollView>();
    SceneObject& viewport = Make(root, "Viewport", Place::Fill());
    // Height starts at 0 and is left to the fitter; with the pivot at the top, the content grows
    // downward from the viewport's upper edge.
    SceneObject& content = Make(viewport, "Content", Place::Top(0));
    auto& fitter = content.AddComponent<engine::ContentSizeFitter>();
    fitter.spacing = spacing;
    fitter.padding = padding;
    view.viewport = engine::Ref<engine::LayoutRect>(viewport.GetComponent<engine::LayoutRect>());
    view.content = engine::Ref<engine::LayoutRect>(content.GetComponent<engine::LayoutRect>());
    return {root, viewport, content};
}

SceneObject& WidgetFactory::ImageWidget(SceneObject& parent, const std::string& name,
                                        const std::string& spritePath, const Place& place,
                                        bool preserveAspect, bool takesPresses) {
    SceneObject& o = Make(parent, name, place);
    auto& image = o.AddComponent<engine::Image>();
    image.sprite.path = spritePath;
    image.preserveAspect = preserveAspect;
    image.raycastTarget = takesPresses;
    image.color = {1, 1, 1, 1};
    return o;
}

}  // namespace scene
