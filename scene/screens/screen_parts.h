// Parts every screens builder makes its screens from: a screen's page, view and controller on one
// root, the page layout (backdrop, body, header), the transition elements and the interface's
// sprites.
#pragma once

#include <string>

#include "app/ui/framework/base_animation_element_model.h"
#include "app/ui/framework/base_screen_view.h"
#include "app/ui/framework/ui_page.h"
#include "engine/math.h"
#include "engine/widgets.h"
#include "scene/scene_build.h"

namespace scene {

// Sprites of the interface, relative to the pack folder (the widget factory's sprite paths are).
inline constexpr const char* kLogo = "images/ui/logo.png";
inline constexpr const char* kSpinner = "images/ui/spinner.png";
inline constexpr const char* kCloseIcon = "images/ui/close.png";
inline constexpr const char* kBackIcon = "images/ui/back.png";
inline constexpr const char* kSuccessIcon = "images/ui/check.png";
inline constexpr const char* kFailureIcon = "images/ui/close.png";  // a cross
inline constexpr const char* kStarsImage = "images/ui/stars.png";   // five in a row

// How far a page's body travels as it slides in, and how long a page's transition takes.
inline constexpr float kSlideDistance = 1080;
inline constexpr float kPageTransition = 0.3f;
// Room kept free at the bottom of the bannered pages for the banner.
inline constexpr float kBannerSpace = 180;

// The page, view and controller of one screen on its root object.
template <class View, class Controller> struct Screen {
    engine::SceneObject& object;
    Maroway::UI::UIPage& page;
    View& view;
    Controller& controller;
};

// Sprites named by the screen's widgets that are not in the pack are logged as warnings, each
// with the file it looked for, so a wrong path shows at start and not as a blank on screen.
void WarnMissingImages(SceneBuild& build, const engine::SceneObject& screen);

// Adds the page, view and controller to root and registers it in build.objects under its name. Its
// images are checked once the whole scene is built (its content is added after this call).
template <class View, class Controller>
Screen<View, Controller> MakeScreen(SceneBuild& build, engine::SceneObject& root,
                                    bool hideIsByEscape) {
    Maroway::UI::UIPage& page = Maroway::UI::UIPage::AddTo(root);
    page.hideIsByEscape = hideIsByEscape;
    auto& view = root.AddComponent<View>();
    auto& controller = root.AddComponent<Controller>();
    build.objects[root.Name()] = &root;
    build.Later([screen = &root](SceneBuild& b) { WarnMissingImages(b, *screen); });
    return {root, page, view, controller};
}

inline engine::Ref<engine::Button> ButtonOf(engine::SceneObject& object) {
    return object.GetComponent<engine::Button>();
}
inline engine::Ref<engine::Toggle> ToggleOf(engine::SceneObject& object) {
    return object.GetComponent<engine::Toggle>();
}
inline engine::Ref<engine::TextLabel> LabelOf(engine::SceneObject& object) {
    return object.GetComponent<engine::TextLabel>();
}

// A page: a backdrop over the whole of parent, with a "body" that carries the content, stretched
// over the screen's safe area (clear of a notch and a gesture bar; the backdrop goes under them).
engine::SceneObject& MakePage(SceneBuild& build, engine::SceneObject& parent,
                              const std::string& name);
// Fits a rectangle stretched over its parent (Place::Fill) to the screen's safe area instead.
engine::SceneObject& SafeArea(engine::SceneObject& object);
engine::SceneObject& Body(engine::SceneObject& page);

// The header strip of a page: a title and, when buttonName is not empty, a button on the left
// showing buttonIcon (button is empty without one).
struct Header {
    engine::SceneObject& strip;
    engine::Ref<engine::Button> button;
};
Header MakeHeader(SceneBuild& build, engine::SceneObject& parent, const Text& title,
                  const std::string& buttonName = "", const std::string& buttonIcon = "");

// Transition elements live on the object they move or fade, so they have been active (and typed)
// before the first transition. Moved objects stretch over their parent, so their resting local
// position is zero whatever the screen's shape.
void AddSlide(Maroway::UI::BaseScreenView& view, engine::SceneObject& target, engine::Vec3 from,
              float duration, Maroway::AnimationMode mode = Maroway::AnimationMode::Append);
void AddFade(Maroway::UI::BaseScreenView& view, engine::SceneObject& target, float to,
             float duration, Maroway::AnimationMode mode = Maroway::AnimationMode::Append);

// A page slides its body in from `from` while its backdrop fades in with it.
void PageTransition(Maroway::UI::BaseScreenView& view, engine::SceneObject& page,
                    engine::Vec3 from);

}  // namespace scene
