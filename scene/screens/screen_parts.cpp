/*
 * Lays out the common parts of a page, attaches its transition, and checks that the sprites it
 * names exist on disk. MakePage creates a backdrop with one body under it, Body finds that body
 * again by position, and PageTransition needs both, fading the first and sliding the second. The
 * slide and fade helpers append to the view's animationElements, so the order of calls is the
 * order in that list.
 */
#include "scene/screens/screen_parts.h"

#include <filesystem>
#include <map>

#include "app/ui/framework/animation_alpha_element.h"
#include "app/ui/framework/animation_position_element.h"
#include "app/ui/framework/safe_zone_fitter.h"
#include "engine/log.h"

namespace scene {

using engine::SceneObject;
using Align = engine::TextLabel::Align;

namespace {

// "MainMenu/menuGroup/logo": where a warning's image sits, from the screen's root down.
std::string PathOf(const SceneObject& object, const SceneObject& screen) {
    // Each parent's name is put in front until the screen's own name has been added. The Parent()
    // test ends the walk at the top of the tree if object does not lie under screen.
    std::string path = object.Name();
    for (const SceneObject* o = &object; o != &screen && o->Parent(); o = o->Parent())
        path = o->Parent()->Name() + "/" + path;
    return path;
}

}  // namespace

void WarnMissingImages(SceneBuild& build, const SceneObject& screen) {
    // One line per missing file, naming the first object that shows it.
    struct Use {
        const SceneObject* first;
        int count;
    };
    // Sorted by path, so the warnings come in a stable order. The count starts at 0 and is raised
    // for the first use too.
    std::map<std::string, Use> uses;
    for (const engine::Image* image : screen.GetComponentsInChildren<engine::Image>(true))
        if (!image->sprite.path.empty())
            ++uses.try_emplace(image->sprite.path, Use{&image->Object(), 0}).first->second.count;
    for (const auto& [path, use] : uses) {
        const std::filesystem::path file = build.pack.folder / path;
        // The false is a placeholder. A path that an earlier screen has already looked up keeps
        // its stored answer and is not tested on disk again.
        auto [known, fresh] = build.imageInPack.try_emplace(path, false);
        if (fresh) {
            // With an error code the test does not throw; a file that cannot be examined counts as
            // missing.
            std::error_code ec;
            known->second = std::filesystem::is_regular_file(file, ec);
        }
        if (known->second) continue;
        // The object named in the warning is left out of the number: three uses give "(and 2
        // more)".
        const std::string others =
            use.count > 1 ? " (and " + std::to_string(use.count - 1) + " more)" : "";
        engine::LogWarning("Scene: image '" + path + "' of " + PathOf(*use.first, screen) + others +
                           " is not in the pack: " + file.string() +
                           " (add the file or correct the path); it shows blank");
    }
}

SceneObject& MakePage(SceneBuild& build, SceneObject& parent, const std::string& name) {
    SceneObject& root = build.ui.Panel(parent, name, Place::Fill(), style::background, true);
    // The body must stay the first child of root, because Body looks it up by position.
    SafeArea(build.ui.Group(root, "body", Place::Fill()));
    return root;
}

SceneObject& SafeArea(SceneObject& object) {
    object.AddComponent<SafeZoneFitter>();
    return object;
}

// Needs a page from MakePage; a child moved in front of the body would be returned instead.
SceneObject& Body(SceneObject& page) { return *page.Children().front(); }

Header MakeHeader(SceneBuild& build, SceneObject& parent, const Text& title,
                  const std::string& buttonName, const std::string& buttonIcon) {
    SceneObject& strip =
        build.ui.Panel(parent, "header", Place::Top(style::headerHeight), style::surface, true);
    engine::Ref<engine::Button> button;
    float titleInset = style::margin;
    if (!buttonName.empty()) {
        button = ButtonOf(build.ui.IconButton(
            strip, buttonName, buttonIcon,
            Place::At({0, 0.5f}, {style::iconButtonSize, style::iconButtonSize}, {style::gap, 0})));
        // One gap on each side of the button. The label uses the same inset on the right, which
        // keeps the title centred on the strip.
        titleInset = style::iconButtonSize + 2 * style::gap;
    }
    build.ui.Label(strip, "title", title, Place::Fill(titleInset, 0, titleInset, 0),
                   style::headingSize, Align::Center, style::text, true);
    return {strip, button};
}

void AddSlide(Maroway::UI::BaseScreenView& view, SceneObject& target, engine::Vec3 from,
              float duration, Maroway::AnimationMode mode) {
    auto& element = target.AddComponent<Maroway::AnimationPositionElement>();
    element.target = target.GetComponent<engine::LayoutRect>();
    element.animationElementModel.animationMode = mode;
    element.animationElementModel.duration = duration;
    element.animationElementModel.startValue = from;
    // The slide ends at the resting position, so from is an offset from it.
    element.animationElementModel.endValue = {0, 0, 0};
    view.animationElements.emplace_back(&element);
}

void AddFade(Maroway::UI::BaseScreenView& view, SceneObject& target, float to, float duration,
             Maroway::AnimationMode mode) {
    auto& element = target.AddComponent<Maroway::AnimationAlphaElement>();
    element.target = target.GetComponent<engine::Image>();
    element.animationElementModel.animationMode = mode;
    element.animationElementModel.duration = duration;
    element.animationElementModel.startValue = 0;
    element.animationElementModel.endValue = to;
    view.animationElements.emplace_back(&element);
}

void PageTransition(Maroway::UI::BaseScreenView& view, SceneObject& page, engine::Vec3 from) {
    view.withAnimation = true;
    // The fade ends at the background colour's own alpha. It uses the default Append and has to
    // come first, as the slide joins it.
    AddFade(view, page, style::background.a, kPageTransition);
    AddSlide(view, Body(page), from, kPageTransition, Maroway::AnimationMode::Join);
}

}  // namespace scene
