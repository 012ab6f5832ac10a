/*
 * Builds five screens: the main menu, help, privacy, loading and consent. A builder creates its
 * root, has MakeScreen attach the page, view and controller and register the root by name, then
 * adds widgets and stores references to the ones the view works with in the view's fields. Links
 * from the pack go to the controllers, and transitions are added to the view in the order they
 * play. The order of creation matters, because later siblings draw over earlier ones. The loading
 * screen's final place among the canvas children is therefore settled in a step deferred until the
 * other builders have added their pages.
 */
#include "scene/screens/start_road_scene.h"

#include <string>

#include "app/core/sounds_manager.h"
#include "app/ui/screens/consent/consent_screen_controller.h"
#include "app/ui/screens/consent/consent_screen_view.h"
#include "app/ui/screens/help/help_screen_controller.h"
#include "app/ui/screens/help/help_screen_view.h"
#include "app/ui/screens/loading/loading_screen_controller.h"
#include "app/ui/screens/loading/loading_screen_view.h"
#include "app/ui/screens/loading/loading_text_animator.h"
#include "app/ui/screens/main_menu/main_menu_controller.h"
#include "app/ui/screens/main_menu/main_menu_view.h"
#include "app/ui/screens/privacy/privacy_screen_controller.h"
#include "app/ui/screens/privacy/privacy_screen_view.h"
#include "engine/engine.h"
#include "engine/widgets.h"
#include "scene/screens/screen_parts.h"

namespace scene {

namespace {

using engine::SceneObject;
using Align = engine::TextLabel::Align;
namespace UI = Maroway::UI;

// Length of one step of the menu's opening. Joined elements share a step and an appended one
// starts a new step, so the two steps below take 0.25 + 0.25 = 0.5 in all.
constexpr float kMenuStep = 0.25f;

// Plays the loading label's dot cycle while its object is shown: the scene's wiring of
// StartTextAnimation and StopTextAnimation.
class LoadingTextAnimatorDriver : public engine::Component {
public:
    // Assigned by the builder just after the driver is added. Both callbacks check it, so an
    // enable or disable without a live animator does nothing.
    engine::Ref<Maroway::LoadingTextAnimator> animator;

protected:
    void OnEnable() override {
        if (auto* a = animator.Get()) a->StartTextAnimation();
    }
    void OnDisable() override {
        if (auto* a = animator.Get()) a->StopTextAnimation();
    }
};

// A column of full-width rows from the top of `parent`, `top` below its upper edge.
struct Column {
    // Offset of the next row to be placed. Callers may raise it directly to leave a wider space
    // between two groups of rows.
    float top;
    // The place is taken before top moves on, so a row starts at the current offset and the next
    // one starts a gap below it. From top 0, Next(110) returns a row at 0 and leaves top at 110 +
    // style::gap.
    Place Next(float height) {
        Place place = Place::Top(height, style::margin, top);
        top += height + style::gap;
        return place;
    }
};

// ---- loading screen -----------------------------------------------------------------------------

void BuildLoadingScreen(SceneBuild& build) {
    SceneObject& root = MakePage(build, build.canvas, "LoadingScreen");
    // The false keeps the back key from closing the page while start-up is running.
    auto screen = MakeScreen<UI::LoadingScreen::LoadingScreenView,
                             UI::LoadingScreen::LoadingScreenController>(build, root, false);
    // The screen that is on when the app starts.
    screen.page.deactivateIsStart = false;
    auto& view = screen.view;
    SceneObject& body = Body(root);

    // Shares its centre with the logo added next, which is drawn over it. The spinner is 620 wide
    // and the logo 360, so 130 units show on either side. The view gets the layout rectangle, not
    // the image.
    view.rotateBgTrans =
        build.ui.ImageWidget(body, "rotateBgTrans", kSpinner, Place::Center({620, 620}, {0, 120}))
            .GetComponent<engine::LayoutRect>();
    build.ui.ImageWidget(body, "logo", kLogo, Place::Center({360, 360}, {0, 120}));
    view.progressText =
        build.ui
            .Label(body, "progressText", Text::Plain(""), Place::Center({400, 100}, {0, -300}),
                   style::headingSize, Align::Center, style::accent, true)
            .GetComponent<engine::TextLabel>();
    // The animator writes the whole label, so it carries no localised-text component of its own.
    const std::string& key = build.pack.loadingTextKey;
    // The label below receives text that is already translated, not a Text::Key, so its key has to
    // be named to the widget factory separately.
    build.ui.UseKey(key);
    SceneObject& loadingText = build.ui.Label(
        body, "loadingText", Text::Plain(build.ui.Translate(key)),
        Place::Center({800, 90}, {0, -400}), style::bodySize, Align::Center, style::textMuted);
    // Sits on the label's own object and must be given its key before the driver can start it.
    auto& animator = loadingText.AddComponent<Maroway::LoadingTextAnimator>();
    animator.localizationKey = key;
    animator.delay = 0.5f;
    // On the same object as the label, so hiding the label, or a parent of it, also stops the dot
    // cycle.
    loadingText.AddComponent<LoadingTextAnimatorDriver>().animator = &animator;

    // Last, so it covers the whole screen while start-up begins.
    SceneObject& overlay =
        build.ui.Panel(root, "preloaderOverlay", Place::Fill(), style::background, true);
    // The overlay is a child of the root and not of the body, so it also covers the areas outside
    // the safe area, and this logo is centred on the whole screen.
    build.ui.ImageWidget(overlay, "logo", kLogo, Place::Center({420, 420}));
    view.preloaderOverlay = &overlay;
}

// ---- consent page -------------------------------------------------------------------------------

void BuildConsentScreen(SceneBuild& build) {
    // Parented to the popup layer, unlike the other screens here, which go on the canvas.
    SceneObject& root = MakePage(build, build.popupLayer, "ConsentScreen");
    // Above every page but below the popups; no back key: start-up waits for an answer.
    root.SetSiblingIndex(0);
    auto screen = MakeScreen<UI::ConsentScreen::ConsentScreenView,
                             UI::ConsentScreen::ConsentScreenController>(build, root, false);
    auto& view = screen.view;
    screen.controller.admobPolicyUrl = build.pack.urls.primaryPolicy;
    screen.controller.fallbackPolicyUrl = build.pack.urls.secondaryPolicy;
    // Positive y points up, so the body starts 300 units low and rises into place.
    PageTransition(view, root, {0, -300, 0});
    SceneObject& body = Body(root);

    build.ui.ImageWidget(body, "logo", kLogo, Place::Top(260, 0, style::margin));
    build.ui.Label(body, "title", Text::Key("consent_title"), Place::Top(120, style::margin, 330),
                   style::titleSize, Align::Center, style::text, true);
    view.settingsTextHeader =
        &build.ui.Label(body, "settingsTextHeader", Text::Key("consent_settings_header"),
                        Place::Top(100, style::margin, 470), style::headingSize, Align::Center,
                        style::accent, true);

    const float pageTop = 600;
    // Upper edge of the two stacked buttons (two heights, the gap between them and the bottom
    // margin) plus two more gaps of clear space. Change it together with the button places below.
    const float pageBottom = 2 * style::buttonHeight + 3 * style::gap + style::margin;
    // Takes exactly the same rectangle as settingsSubPage. Neither is switched off here; the view
    // receives both and has to show one at a time.
    SceneObject& mainSub = build.ui.Group(
        body, "mainSubPage", Place::Fill(style::margin, pageTop, style::margin, pageBottom));
    build.ui.Label(mainSub, "consentText", Text::Key("consent_text"), Place::Fill(),
                   style::bodySize, Align::TopLeft);
    view.mainSubPage = &mainSub;

    SceneObject& settingsSub = build.ui.Group(
        body, "settingsSubPage", Place::Fill(style::margin, pageTop, style::margin, pageBottom));
    // Offsets count from the top of settingsSubPage, not of the body, so the first row starts at
    // 0.
    Column rows{0};
    // Personalised ads are allowed unless the user switches them off.
    view.admobToggle = ToggleOf(build.ui.Toggle(settingsSub, "admobToggle", "consent_admob_toggle",
                                                rows.Next(style::toggleHeight), true));
    view.admobPolicyButton =
        ButtonOf(build.ui.Button(settingsSub, "admobPolicyButton", "consent_admob_policy",
                                 rows.Next(110), ButtonLook::Flat));
    // Widens the space between the first toggle with its policy link and the second pair, so that
    // a link reads as belonging to the toggle above it.
    rows.top += style::margin;
    view.fallbackAdsToggle =
        ToggleOf(build.ui.Toggle(settingsSub, "fallbackAdsToggle", "consent_fallback_toggle",
                                 rows.Next(style::toggleHeight), true));
    view.fallbackPolicyButton =
        ButtonOf(build.ui.Button(settingsSub, "fallbackPolicyButton", "consent_fallback_policy",
                                 rows.Next(110), ButtonLook::Flat));
    view.settingsSubPage = &settingsSub;

    // No widget built here is given this key; it belongs to the view, so it is named to the
    // factory by hand.
    build.ui.UseKey(UI::ConsentScreen::ConsentScreenView::ShowTextKey);
    // Raised by one button height and a gap so that it stands directly above the accept button,
    // which rests on the bottom margin.
    view.settingsButton =
        ButtonOf(build.ui.Button(body, "settingsButton", "consent_settings",
                                 Place::Bottom(style::buttonHeight, style::margin,
                                               style::buttonHeight + style::gap + style::margin),
                                 ButtonLook::Secondary));
    view.acceptButton =
        ButtonOf(build.ui.Button(body, "acceptButton", "consent_accept",
                                 Place::Bottom(style::buttonHeight, style::margin, style::margin)));
}

// ---- main menu ----------------------------------------------------------------------------------

void BuildMainMenu(SceneBuild& build) {
    SceneObject& root =
        build.ui.Panel(build.canvas, "MainMenu", Place::Fill(), style::background, true);
    // The root page: the back key never leaves it.
    auto screen =
        MakeScreen<UI::MainMenuScreen::MainMenuView, UI::MainMenuScreen::MainMenuController>(
            build, root, false);
    auto& view = screen.view;
    auto& controller = screen.controller;
    controller.moreModsUrl = build.pack.urls.store;

    // The header slides down while the backdrop fades in, then the menu rises into place.
    // Everything but the backdrop keeps inside the screen's safe area.
    SceneObject& safe = SafeArea(build.ui.Group(root, "safeArea", Place::Fill()));
    // Fills the safe area although the header is only a strip at its top: AddSlide moves objects
    // that stretch over their parent, so the group is what slides, not the strip.
    SceneObject& headerGroup = build.ui.Group(safe, "headerGroup", Place::Fill());
    SceneObject& header = build.ui.Panel(headerGroup, "header", Place::Top(style::headerHeight),
                                         style::surface, true);
    // The right inset of 360 leaves room for the language button, which is 300 wide and set in
    // from the right edge by one gap.
    build.ui.Label(header, "title", Text::Plain(build.pack.title),
                   Place::Fill(style::margin, 0, 360, 0), style::headingSize, Align::Left,
                   style::text, true);
    view.languageBtn = ButtonOf(
        build.ui.Button(header, "languageBtn", "language_button",
                        Place::At({1, 0.5f}, {300, style::iconButtonSize}, {-style::gap, 0}),
                        ButtonLook::Secondary));

    SceneObject& menu =
        build.ui.Group(safe, "menuGroup", Place::Fill(0, style::headerHeight, 0, kBannerSpace));
    SceneObject& logo =
        build.ui.ImageWidget(menu, "logo", kLogo, Place::Top(420, 0, style::margin));
    // The logo starts one margin down and is 420 high, so its lower edge is at 420 + margin; the
    // second margin separates it from the first button.
    Column rows{420 + 2 * style::margin};
    // The extra 20 goes through Next, so the rows below move down by the same amount and the
    // spacing stays even.
    view.toModsButton = ButtonOf(
        build.ui.Button(menu, "toModsButton", "main_to_mods", rows.Next(style::buttonHeight + 20)));
    view.myAddonsButton =
        ButtonOf(build.ui.Button(menu, "myAddonsButton", "main_my_addons",
                                 rows.Next(style::buttonHeight), ButtonLook::Secondary));
    view.instructionsButton =
        ButtonOf(build.ui.Button(menu, "instructionsButton", "main_help",
                                 rows.Next(style::buttonHeight), ButtonLook::Secondary));
    view.policyButton =
        ButtonOf(build.ui.Button(menu, "policyButton", "main_policy",
                                 rows.Next(style::buttonHeight), ButtonLook::Secondary));
    // The switch shows the stored state the core restores (on when nothing is stored).
    bool soundOn = true;
    // Without a current engine there are no stored preferences to read, and the switch keeps its
    // default of on.
    if (auto* engine = engine::Engine::CurrentOrNull())
        soundOn = Maroway::SoundsManager::StoredSwitch(engine->Prefs(), /*logOddValue=*/false);
    view.soundBtn = ToggleOf(
        build.ui.Toggle(menu, "soundBtn", "main_sound", rows.Next(style::toggleHeight), soundOn));
    // The store's page of the maker's apps, wired in the scene as a designer would.
    SceneObject& more =
        build.ui.Button(menu, "moreModsButton", "main_more_mods", rows.Next(110), ButtonLook::Flat);
    // The listener holds a Ref, not the controller reference itself, so a click after the
    // controller is gone finds null and does nothing.
    engine::Ref<UI::MainMenuScreen::MainMenuController> menuController(&controller);
    more.GetComponent<engine::Button>()->onClick.AddPersistentListener([menuController] {
        if (auto* c = menuController.Get()) c->MoreModsButtonClick();
    });

    // Over everything else on the page; starts switched off.
    SceneObject& selector =
        build.ui.Panel(safe, "languageSelector",
                       Place::At({1, 1}, {420, 3 * style::buttonHeight + 4 * style::gap},
                                 {-style::gap, -style::headerHeight}),
                       style::surfaceRaised, true, style::cornerRadius);
    // Three buttons with a gap before, between and after them fill the panel's height of 3 *
    // buttonHeight + 4 * gap exactly. A fourth language needs a taller panel.
    Column langs{style::gap};
    // Captures langs by reference, so each call moves the column on and the order of the calls is
    // the order on screen.
    auto langButton = [&](const char* name, const char* key) {
        Place place = langs.Next(style::buttonHeight);
        // Replaces the page margin that Next applies. The row is stretched, so this is a
        // difference from the panel's width: 420 less two gaps.
        place.sizeDelta.x = -2 * style::gap;
        SceneObject& button = build.ui.Button(selector, name, key, place, ButtonLook::Flat);
        // The language in use; the controller shows it when the menu opens.
        SceneObject& mark = build.ui.ImageWidget(button, "currentMark", kSuccessIcon,
                                                 Place::At({0, 0.5f}, {48, 48}, {10, 0}));
        mark.GetComponent<engine::Image>()->color = style::accent;
        mark.SetActive(false);
        return ButtonOf(button);
    };
    view.ruLangBtn = langButton("ruLangBtn", "lang_ru");
    view.enLangBtn = langButton("enLangBtn", "lang_en");
    view.ptLangBtn = langButton("ptLangBtn", "lang_pt");
    // A child of the safe area and not of the header or menu group, so neither slide moves it.
    view.languageSelector = &selector;
    selector.SetActive(false);

    view.withAnimation = true;
    // Fades to the background colour's own alpha and not to 1, so the backdrop ends as the panel
    // was created.
    AddFade(view, root, style::background.a, kMenuStep, Maroway::AnimationMode::Append);
    // Starts one header height above its resting place, so the strip comes in from just beyond the
    // top of the safe area.
    AddSlide(view, headerGroup, {0, style::headerHeight, 0}, kMenuStep,
             Maroway::AnimationMode::Join);
    // The logo is a child of the menu group, so it fades in during the first step and is then
    // carried along by the menu's slide.
    AddFade(view, logo, 1, kMenuStep, Maroway::AnimationMode::Join);
    // Append makes this wait for the joined group above: it runs from 0.25 to 0.5, bringing the
    // menu up from 600 units below.
    AddSlide(view, menu, {0, -600, 0}, kMenuStep, Maroway::AnimationMode::Append);
}

// ---- help and privacy ---------------------------------------------------------------------------

void BuildHelpScreen(SceneBuild& build) {
    SceneObject& root = MakePage(build, build.canvas, "HelpScreen");
    // The true lets the back key close this page, as on the privacy page.
    auto screen = MakeScreen<UI::HelpScreen::HelpScreenView, UI::HelpScreen::HelpScreenController>(
        build, root, true);
    auto& view = screen.view;
    SceneObject& body = Body(root);
    view.closeButton =
        MakeHeader(build, body, Text::Key("help_title"), "closeButton", kCloseIcon).button;
    // Comes in from the right, since positive x points that way.
    PageTransition(view, root, {kSlideDistance, 0, 0});

    // The bottom inset is the banner space, the policy button and one margin, so the scrolling
    // text ends a margin above the button.
    ScrollParts content = build.ui.ScrollView(
        body, "helpScroll",
        Place::Fill(0, style::headerHeight, 0, kBannerSpace + style::buttonHeight + style::margin));
    // The number builds both the object name and the text key, so raising the limit to 5 also
    // needs a text for help_step_5.
    for (int step = 1; step <= 4; ++step)
        build.ui.Label(content.content, "helpStep" + std::to_string(step),
                       Text::Key("help_step_" + std::to_string(step)),
                       Place::Top(230, style::margin), style::bodySize, Align::TopLeft);
    view.policyBtn = ButtonOf(build.ui.Button(
        body, "policyBtn", "help_policy",
        Place::Bottom(style::buttonHeight, style::margin, kBannerSpace), ButtonLook::Secondary));
}

void BuildPrivacyScreen(SceneBuild& build) {
    SceneObject& root = MakePage(build, build.canvas, "PrivacyScreen");
    auto screen = MakeScreen<UI::PrivacyScreen::PrivacyScreenView,
                             UI::PrivacyScreen::PrivacyScreenController>(build, root, true);
    auto& view = screen.view;
    SceneObject& body = Body(root);
    view.closeButton =
        MakeHeader(build, body, Text::Key("privacy_title"), "closeButton", kCloseIcon).button;
    PageTransition(view, root, {0, -400, 0});

    // Two buttons under the text: the ad settings (the consent answer can be changed here), accept.
    const float buttonsHeight = 2 * style::buttonHeight + style::gap + style::margin;
    // The ad settings button's upper edge is two button heights and a gap above the banner space;
    // buttonsHeight adds a margin so the text stops clear of it.
    ScrollParts text =
        build.ui.ScrollView(body, "descriptionScrollRect",
                            Place::Fill(0, style::headerHeight, 0, kBannerSpace + buttonsHeight));
    // The height is set by hand and not worked out from the text, so check it against the longest
    // translation when privacy_text changes.
    build.ui.Label(text.content, "policyText", Text::Key("privacy_text"),
                   Place::Top(2400, style::margin), style::bodySize, Align::TopLeft);
    // The scroll component is on the root of the parts, while the text goes under content.
    view.descriptionScrollRect = text.root.GetComponent<engine::ScrollView>();
    view.adSettingsButton =
        ButtonOf(build.ui.Button(body, "adSettingsButton", "privacy_ad_settings",
                                 Place::Bottom(style::buttonHeight, style::margin,
                                               kBannerSpace + style::buttonHeight + style::gap),
                                 ButtonLook::Secondary));
    view.acceptButton =
        ButtonOf(build.ui.Button(body, "acceptButton", "privacy_accept",
                                 Place::Bottom(style::buttonHeight, style::margin, kBannerSpace)));
}

}  // namespace

// The menu is created first, so the help, privacy and loading pages draw over it on the canvas.
void BuildStartRoadScreens(SceneBuild& build) {
    BuildMainMenu(build);
    BuildHelpScreen(build);
    BuildPrivacyScreen(build);
    BuildLoadingScreen(build);
    BuildConsentScreen(build);
    // Pages added by later builders would draw over the loading screen: it goes just below the
    // popup layer (which is moved last once every step has run).
    build.Later([](SceneBuild& b) {
        // The name must match the one given in BuildLoadingScreen. The child count is read when
        // this step runs, so pages added since are included: with 8 children the screen goes to
        // index 7, the last, and drops to 6 when the popup layer is moved behind it in the list.
        if (SceneObject* loading = b.Object("LoadingScreen"))
            loading->SetSiblingIndex(static_cast<int>(b.canvas.Children().size()) - 1);
    });
}

}  // namespace scene
