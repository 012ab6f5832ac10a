// Makes named scene objects with a layout rectangle and widgets in the pack's one look (style.h).
// Screens builders use it for everything they place, so names, sizes and colours stay consistent.
//
//   auto& menu = ui.Panel(canvas, "MainMenu", Place::Fill(), style::background);
//   ui.Label(menu, "title", Text::Key("main_title"), Place::Top(200, 0, 120), style::titleSize);
//   auto& go = ui.Button(menu, "toModsButton", "main_to_mods", Place::Bottom(140, 48, 400));
#pragma once

#include <set>
#include <string>

#include "engine/math.h"
#include "engine/widgets.h"
#include "scene/style.h"

namespace scene {

struct Pack;

// Where an object sits in its parent: anchors, pivot, position of the pivot from the anchors'
// reference point, and size (for stretched axes, the size minus the anchors' span, so a negative
// value insets).
struct Place {
    engine::Vec2 anchorMin{0.5f, 0.5f};
    engine::Vec2 anchorMax{0.5f, 0.5f};
    engine::Vec2 pivot{0.5f, 0.5f};
    engine::Vec2 position{};
    engine::Vec2 sizeDelta{100, 100};

    // Stretch over the whole parent, inset on every side.
    static Place Fill(float inset = 0);
    static Place Fill(float left, float top, float right, float bottom);
    // Fixed size, centred (plus offset).
    static Place Center(engine::Vec2 size, engine::Vec2 offset = {});
    // A strip across the full width, fixed height, `fromEdge` away from the top / bottom edge,
    // inset `sideInset` left and right.
    static Place Top(float height, float sideInset = 0, float fromEdge = 0);
    static Place Bottom(float height, float sideInset = 0, float fromEdge = 0);
    // Fixed size with anchor and pivot at the same normalised point of the parent
    // ({0,1} upper-left, {1,0} lower-right ...), then moved by position.
    static Place At(engine::Vec2 point, engine::Vec2 size, engine::Vec2 position = {});
};

// A label's text: a translation key (looked up now and on every language change) or plain text.
struct Text {
    std::string value;
    bool isKey = false;
    static Text Key(std::string key) { return {std::move(key), true}; }
    static Text Plain(std::string text) { return {std::move(text), false}; }
};

enum class ButtonLook { Primary, Secondary, Flat, Danger };

struct ScrollParts {
    engine::SceneObject& root;      // carries the ScrollView
    engine::SceneObject& viewport;  // clips
    engine::SceneObject& content;   // carries the ContentSizeFitter; put entries here
};

class WidgetFactory {
public:
    explicit WidgetFactory(const Pack& pack, std::string locale);

    // An object with only a layout rectangle (a group, a page root without backdrop).
    engine::SceneObject& Group(engine::SceneObject& parent, const std::string& name,
                               const Place& place);
    // A filled rectangle. It takes presses (so a popup's panel covers what lies under it) unless
    // blocksInput is false.
    engine::SceneObject& Panel(engine::SceneObject& parent, const std::string& name,
                               const Place& place, engine::Color color = style::surface,
                               bool blocksInput = true, float cornerRadius = 0);
    // A text label; with a key it also carries a LocalizedText that follows the selected locale.
    engine::SceneObject& Label(engine::SceneObject& parent, const std::string& name,
                               const Text& text, const Place& place, float size = style::bodySize,
                               engine::TextLabel::Align align = engine::TextLabel::Align::Center,
                               engine::Color color = style::text, bool bold = false);
    // Image + Button on the object, a child label "Label" with the key's text.
    engine::SceneObject& Button(engine::SceneObject& parent, const std::string& name,
                                const std::string& labelKey, const Place& place,
                                ButtonLook look = ButtonLook::Primary);
    // A square button showing a sprite (close, back, sound).
    engine::SceneObject& IconButton(engine::SceneObject& parent, const std::string& name,
                                    const std::string& spritePath, const Place& place,
                                    ButtonLook look = ButtonLook::Flat);
    // A switch: background Image + Toggle on the object, children "Background" (track),
    // "Checkmark" (the knob shown when on, wired to Toggle::checkmark) and "Label".
    engine::SceneObject& Toggle(engine::SceneObject& parent, const std::string& name,
                                const std::string& labelKey, const Place& place, bool isOn = false);
    // A pill badge: a rounded panel of `color` with the key's text, bold, kept clear of its ends;
    // the label is named name + "Text".
    engine::SceneObject& Pill(engine::SceneObject& parent, const std::string& name,
                              const std::string& key, const Place& place, engine::Color color);
    // A vertical scroll view: root (ScrollView), "Viewport", "Content" (ContentSizeFitter).
    ScrollParts ScrollView(engine::SceneObject& parent, const std::string& name, const Place& place,
                           float spacing = style::gap, float padding = style::margin);
    // An image from the pack (path relative to the pack folder); input-transparent by default.
    engine::SceneObject& ImageWidget(engine::SceneObject& parent, const std::string& name,
                                     const std::string& spritePath, const Place& place,
                                     bool preserveAspect = true, bool takesPresses = false);

    // Applies a Place to an object's layout rectangle (adding one when missing).
    static engine::LayoutRect& Apply(engine::SceneObject& object, const Place& place);

    // Text of a key in the start-up locale (what a key label shows before the first frame).
    std::string Translate(const std::string& key) const;
    // Every translation key the built widgets use, for the pack check after building.
    const std::set<std::string>& UsedKeys() const { return usedKeys_; }
    void UseKey(const std::string& key) { usedKeys_.insert(key); }

private:
    engine::SceneObject& Make(engine::SceneObject& parent, const std::string& name,
                              const Place& place);
    const Pack& pack_;
    std::string locale_;
    std::set<std::string> usedKeys_;
};

}  // namespace scene
