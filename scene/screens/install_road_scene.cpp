/*
 * Lays out the mod list, a description page per mod, the install and install-result pages and four
 * popups, then hands their controllers to the window manager. BuildInstallRoadScreens registers
 * text keys for the pack check, runs the builders in drawing order and queues WireWindowsManager
 * as a later step. The builders share one SceneBuild, which carries the pack, the widget factory
 * and the table of objects by name. A mod's index in the pack ties together its list entry, its
 * description page and its place in the window manager. Wiring finds screens by name, so both
 * sides must use the same strings.
 */
#include "scene/screens/install_road_scene.h"

#include <algorithm>
#include <string>

#include "app/ads/native_ads_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/install_failure.h"
#include "app/ui/framework/base_screen_controller.h"
#include "app/ui/screens/app_description/app_description_screen_controller.h"
#include "app/ui/screens/app_description/app_description_screen_view.h"
#include "app/ui/screens/consent/consent_screen_controller.h"
#include "app/ui/screens/install/install_result_screen_view.h"
#include "app/ui/screens/install/install_screen_controller.h"
#include "app/ui/screens/install/install_screen_result_controller.h"
#include "app/ui/screens/install/install_screen_view.h"
#include "app/ui/screens/items/mod_select_scroll_view_item.h"
#include "app/ui/screens/mod_selection/mod_selection_screen_controller.h"
#include "app/ui/screens/saving/saving_screen_controller.h"
#include "app/ui/screens/saving/saving_screen_view.h"
#include "app/ui/screens/saving_result/saving_screen_result_controller.h"
#include "app/ui/screens/saving_result/saving_screen_result_view.h"
#include "app/ui/screens/universal_message/universal_message_controller.h"
#include "app/ui/screens/universal_message/universal_message_view.h"
#include "app/ui/screens/watch_ad/watch_ad_screen_controller.h"
#include "app/ui/screens/watch_ad/watch_ad_screen_view.h"
#include "engine/check.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "scene/screens/screen_parts.h"

namespace scene {

namespace {

using engine::SceneObject;
using engine::Vec2;
using Align = engine::TextLabel::Align;
namespace UI = Maroway::UI;

// Shared by the saving popup's fade and slide, so that scrim and card finish together.
constexpr float kPopupTransition = 0.2f;
// One button with a margin above and below it. The install button fills the bar with those margins
// as insets, which leaves it exactly buttonHeight, and the description page's scroll view ends
// this far from the bottom, so bar and content meet without a strip between them.
constexpr float kInstallBarHeight = style::buttonHeight + 2 * style::margin;
constexpr float kReferenceWidth = 1080;  // the canvas's, the narrowest a page is laid out at
constexpr float kLineSpacing = 1.3f;     // a line of text, of its font size

// The most lines the key's text takes in any of the pack's languages at that width.
int LongestTranslationLines(const Pack& pack, const std::string& key, float width, float fontSize) {
    // Starts at one, so a pack without locales, or a text estimated at no lines, still gets the
    // height of one line.
    int lines = 1;
    // The label's height is fixed when the page is built, while its text follows the chosen
    // language. Measuring each locale of the pack here keeps the height right after a change of
    // language. The fallback locale goes along with each lookup.
    for (const auto& locale : pack.translations.locales)
        lines = std::max(
            lines, engine::EstimatedLines(pack.translations.Text(key, locale, pack.fallbackLocale),
                                          width, fontSize));
    return lines;
}

// A popup: a scrim over everything, with a centred "card".
SceneObject& MakePopupRoot(SceneBuild& build, const std::string& name, Vec2 cardSize) {
    SceneObject& root = build.ui.Panel(build.popupLayer, name, Place::Fill(), style::scrim, true);
    // The card has to stay the root's first child, because Card() finds it by position and not by
    // its name. Anything else a popup puts directly on its root must be added after this line.
    build.ui.Panel(root, "card", Place::Center(cardSize), style::surfaceRaised, true,
                   style::cornerRadius);
    return root;
}

// Works for roots from MakePopupRoot. The root must have a child, since front() on an empty list
// is undefined.
SceneObject& Card(SceneObject& root) { return *root.Children().front(); }

// ---- mod list -------------------------------------------------------------------------------

void BuildModSelection(SceneBuild& build) {
    // The loop index below becomes the item's modId, the number in the entry's object name and,
    // through the same pack order, the number of the description page. An entry left out here must
    // keep its number unused, or the later entries would point at other mods' pages.
    SceneObject& root = MakePage(build, build.canvas, "ModSelection");
    auto screen =
        MakeScreen<UI::BaseScreenViewWithClose,
                   UI::ModSelectionScreen::ModSelectionScreenController>(build, root, true);
    SceneObject& body = Body(root);
    // MakeHeader returns both the strip and its button. Here just the button is needed, since
    // nothing on this page has to know what rectangle the header covers.
    screen.view.closeButton =
        MakeHeader(build, body, Text::Key("mods_title"), "closeButton", kBackIcon).button;
    screen.view.withBanner = true;  // back on the main menu the banner shows
    PageTransition(screen.view, root, {kSlideDistance, 0, 0});

    // The list runs from under the header down to the space kept free for the banner, so the last
    // entry can be scrolled clear of it.
    ScrollParts list = build.ui.ScrollView(body, "modsScroll",
                                           Place::Fill(0, style::headerHeight, 0, kBannerSpace));
    // Below the header: presses are not clipped to the viewport, so scrolled entries pass under it.
    list.root.SetSiblingIndex(0);
    const float entryHeight = 220;
    for (std::size_t i = 0; i < build.pack.mods.size(); ++i) {
        const PackMod& mod = build.pack.mods[i];
        const std::string name = "ModItem" + std::to_string(i);
        SceneObject& entry =
            build.ui.Group(list.content, name, Place::Top(entryHeight, style::margin));
        auto& item = entry.AddComponent<UI::Items::ModSelectScrollViewItem>();
        item.modId = static_cast<int>(i);
        // The whole entry is the button; its pictures and texts let presses through to it.
        SceneObject& button = build.ui.Panel(entry, "descriptionButton", Place::Fill(),
                                             style::surface, true, style::cornerRadius);
        button.AddComponent<engine::Button>();
        item.descriptionButton = ButtonOf(button);
        // The icon is a square that leaves one gap above and below itself, so a side is 220 - 2 *
        // gap. The title's left inset follows from it: the gap before the icon, the icon, and a
        // gap after it. A change of entryHeight therefore moves the title too.
        const float iconSize = entryHeight - 2 * style::gap;
        build.ui.ImageWidget(button, "icon", mod.icon,
                             Place::At({0, 0.5f}, {iconSize, iconSize}, {style::gap, 0}));
        build.ui.Label(button, "title", Text::Key(mod.titleKey),
                       Place::Fill(iconSize + 2 * style::gap, style::gap, 100, style::gap),
                       style::headingSize, Align::Left, style::text, true);
        // Stands at the right edge in the 100 units the title's right inset leaves free.
        build.ui.Label(button, "chevron", Text::Plain(">"),
                       Place::At({1, 0.5f}, {80, 80}, {-style::gap, 0}), style::headingSize,
                       Align::Center, style::textMuted, true);
        // AddCatalogueMarks looks the entry up by this name in a later step and hangs its badges
        // on the child called descriptionButton. If either name changes on one side, the lookup
        // gives nothing and the badges are left out without a message.
        build.objects[name] = &entry;
    }
}

// ---- description pages --------------------------------------------------------------------------

// One native ad panel: every part the network's SDK treats as tappable has a box collider on its
// own layout rectangle; the page's header and install bar may lie over the panel while it scrolls.
void BuildNativeAd(SceneBuild& build, SceneObject& parent, const std::string& name,
                   const std::vector<engine::Ref<engine::LayoutRect>>& overlays) {
    // All offsets below are measured inside this fixed height, so the parts have to be moved
    // together with it. The name must differ between the panels of one page, as they are siblings
    // in the same content.
    const float height = 620;
    SceneObject& holder = build.ui.Group(parent, name, Place::Top(height, style::margin));
    auto& ad = holder.AddComponent<Maroway::Ads::NativeAdsManager>();
    SceneObject& panel = build.ui.Panel(holder, "nativeAdPanel", Place::Fill(), style::surface,
                                        true, style::cornerRadius);
    ad.nativeAdPanel = &panel;
    // The rectangles come from the caller, so the header and the install bar must have been built
    // before the ad. Both panels of a page receive the same list.
    ad.transformsToCheck = overlays;

    // Adds the collider and returns the same object, so it can be wrapped around a build call. The
    // badge and the star row are built without it and get no collider here.
    auto tappable = [](SceneObject& o) -> SceneObject& {
        o.AddComponent<engine::BoxCollider>();
        return o;
    };
    // A group has no picture of its own, so the RawImage is added by hand. White at full alpha
    // leaves the texture's colours as they are.
    auto rawImage = [&](const std::string& partName, const Place& place) -> engine::RawImage& {
        SceneObject& o = tappable(build.ui.Group(panel, partName, place));
        auto& image = o.AddComponent<engine::RawImage>();
        image.color = {1, 1, 1, 1};
        return image;
    };
    // The text is empty at build time, and the ad manager gets a pointer to the label.
    // GetComponent is dereferenced without a test because the object has just been made as a
    // label.
    auto label = [&](SceneObject& in, const std::string& partName, const Place& place, float size,
                     Align align, engine::Color color, bool bold) -> engine::TextLabel& {
        SceneObject& o = tappable(
            build.ui.Label(in, partName, Text::Plain(""), place, size, align, color, bold));
        return *o.GetComponent<engine::TextLabel>();
    };

    // The badge that marks the panel as an ad must stand out from it.
    build.ui.Pill(panel, "adBadge", "native_ad_badge",
                  Place::At({1, 1}, {180, 56}, {-style::gap, -style::gap}), style::accent);
    ad.appIcon = &rawImage("appIcon", Place::At({0, 1}, {140, 140}, {style::gap, -style::gap}));
    ad.headlines = &label(panel, "headlines", Place::At({0, 1}, {680, 70}, {190, -style::gap}),
                          style::bodySize, Align::Left, style::text, true);
    // The store name and the stars share one row: the name runs from 190 to 490 across, the stars
    // start at 500, and both hang 100 below the panel's top.
    ad.store = &label(panel, "store", Place::At({0, 1}, {300, 50}, {190, -100}), style::captionSize,
                      Align::Left, style::textMuted, false);
    // Five stars, filled from the left as far as the rating goes.
    SceneObject& stars = build.ui.ImageWidget(panel, "starRating", kStarsImage,
                                              Place::At({0, 1}, {250, 50}, {500, -100}), false);
    // Just the direction of the fill is chosen here. The manager is given the object itself, not
    // the image, so it has to fetch the image to set how far the stars are filled.
    auto* starsImage = stars.GetComponent<engine::Image>();
    starsImage->color = style::accent;
    starsImage->fillMethod = engine::Image::FillMethod::Horizontal;
    ad.starRating = &stars;
    ad.bodyText = &label(panel, "bodyText", Place::Top(80, style::gap, 180), style::captionSize,
                         Align::TopLeft, style::text, false);
    // The picture takes what the fixed parts leave. The body text ends at 180 + 80 = 260 from the
    // top, the picture starts at 280 and ends at 620 - 130 = 490, so it is 210 tall, with the
    // button in the 130 below it.
    ad.bigImage = &rawImage("bigImage", Place::Fill(style::gap, 280, style::gap, 130));
    ad.bigImage->preserveAspect = true;  // a picture of the ad's own proportions
    SceneObject& back =
        tappable(build.ui.Panel(panel, "buttonBack", Place::Bottom(100, style::gap, style::gap),
                                style::accent, true, style::cornerRadius));
    ad.buttonBack = &back;
    // The caption is a child of the button's panel and fills it, and it has a collider too. Two
    // colliders therefore cover the same rectangle, and a tap there may be reported for either.
    ad.buttonText = &label(back, "buttonText", Place::Fill(), style::buttonTextSize, Align::Center,
                           style::textOnPrimary, true);
}

// The id indexes the pack's mods and must be below their number. It is also the page's modId and
// the number in its name, from which WireWindowsManager rebuilds the list of pages in the same
// order.
void BuildAppDescription(SceneBuild& build, std::size_t id) {
    const PackMod& mod = build.pack.mods[id];
    SceneObject& root = MakePage(build, build.canvas, "AppDescription" + std::to_string(id));
    auto screen =
        MakeScreen<UI::AppDescriptionScreen::AppDescriptionScreenView,
                   UI::AppDescriptionScreen::AppDescriptionScreenController>(build, root, true);
    auto& view = screen.view;
    view.modId = static_cast<int>(id);
    view.withBanner = true;
    SceneObject& body = Body(root);
    Header header = MakeHeader(build, body, Text::Key(mod.titleKey), "closeButton", kBackIcon);
    view.closeButton = header.button;
    PageTransition(view, root, {0, -400, 0});

    // Built before the scroll view because its rectangle, like the header's, goes into the
    // overlays the ad panels need. The scroll view is moved underneath afterwards by its sibling
    // index.
    SceneObject& installBar =
        build.ui.Panel(body, "installBar", Place::Bottom(kInstallBarHeight), style::surface, true);
    SceneObject& install =
        build.ui.Button(installBar, "installButton", "install_button",
                        Place::Fill(style::margin, style::margin, style::margin, style::margin));
    view.installButton = ButtonOf(install);

    ScrollParts content = build.ui.ScrollView(
        body, "contentScroll", Place::Fill(0, style::headerHeight, 0, kInstallBarHeight));
    view.contentScroll = content.root.GetComponent<engine::ScrollView>();
    // The header and the install bar lie over the scrolled content, for the eye and for presses.
    content.root.SetSiblingIndex(0);
    const std::vector<engine::Ref<engine::LayoutRect>> overlays{
        header.strip.GetComponent<engine::LayoutRect>(),
        installBar.GetComponent<engine::LayoutRect>()};
    build.ui.ImageWidget(content.content, "picture", mod.picture, Place::Top(560, style::margin));
    // As tall as its longest translation needs, so the native ad below comes into view above the
    // install bar instead of under it.
    const float lines = static_cast<float>(LongestTranslationLines(
        build.pack, mod.descriptionKey, kReferenceWidth - 2 * style::margin, style::bodySize));
    // The height is lines times 1.3 times the font size plus one gap, held at 520. With a font
    // size of 40, five lines would take 260 plus the gap, and ten lines would already reach the
    // cap. The estimate assumes the narrowest page less both margins, the same insets the label
    // has, so a wider page needs no more lines than were counted.
    build.ui.Label(content.content, "description", Text::Key(mod.descriptionKey),
                   Place::Top(std::min(520.0f, lines * kLineSpacing * style::bodySize + style::gap),
                              style::margin),
                   style::bodySize, Align::TopLeft);
    BuildNativeAd(build, content.content, "nativeAd0", overlays);
    build.ui.Label(content.content, "howToInstall", Text::Key("description_how_to_install"),
                   Place::Top(260, style::margin), style::bodySize, Align::TopLeft,
                   style::textMuted);
    // A second panel with a manager of its own, below the instructions, so the two ads are not
    // next to each other.
    BuildNativeAd(build, content.content, "nativeAd1", overlays);
}

// ---- install pages ------------------------------------------------------------------------------

void BuildInstallScreen(SceneBuild& build) {
    SceneObject& root = MakePage(build, build.canvas, "InstallScreen");
    auto screen = MakeScreen<UI::InstallScreen::InstallScreenView,
                             UI::InstallScreen::InstallScreenController>(build, root, true);
    auto& view = screen.view;
    view.withBanner = false;  // its way back leads to a description page, which has none
    SceneObject& body = Body(root);
    view.backButton =
        MakeHeader(build, body, Text::Key("install_title"), "backButton", kBackIcon).button;
    PageTransition(view, root, {kSlideDistance, 0, 0});

    // The group is made with height 0, and the fitter takes the height from the children. They
    // carry heights but no offsets, so the order of the calls below is their order down the page,
    // one gap apart.
    SceneObject& content = build.ui.Group(
        body, "content", Place::Top(0, style::margin, style::headerHeight + style::margin));
    auto& fitter = content.AddComponent<engine::ContentSizeFitter>();
    fitter.spacing = style::gap;
    view.contentSizeFitter = &fitter;
    build.ui.Label(content, "versionsTitle", Text::Key("install_versions_title"), Place::Top(70),
                   style::bodySize, Align::Left, style::textMuted, true);
    // Empty at build time. The version texts are registered by number in BuildInstallRoadScreens,
    // since no widget here names their keys.
    view.versionsText = LabelOf(build.ui.Label(content, "versionsText", Text::Plain(""),
                                               Place::Top(140), style::bodySize, Align::TopLeft));
    view.installModButton = ButtonOf(build.ui.Button(content, "installModButton", "install_auto",
                                                     Place::Top(style::buttonHeight)));
    build.ui.Label(content, "installAutoHint", Text::Key("install_auto_hint"), Place::Top(120),
                   style::captionSize, Align::TopLeft, style::textMuted);
    view.installModManuallyButton =
        ButtonOf(build.ui.Button(content, "installModManuallyButton", "install_manual",
                                 Place::Top(style::buttonHeight), ButtonLook::Secondary));
    build.ui.Label(content, "installManualHint", Text::Key("install_manual_hint"), Place::Top(120),
                   style::captionSize, Align::TopLeft, style::textMuted);
    view.rateUsButton = ButtonOf(build.ui.Button(
        content, "rateUsButton", "rate_us", Place::Top(style::buttonHeight), ButtonLook::Flat));
}

void BuildInstallResultScreen(SceneBuild& build) {
    SceneObject& root = MakePage(build, build.canvas, "InstallResultScreen");
    // No back key here: its only way back switches both install pages off.
    auto screen = MakeScreen<UI::InstallScreen::InstallResultScreenView,
                             UI::InstallScreen::InstallScreenResultController>(build, root, false);
    auto& view = screen.view;
    SceneObject& body = Body(root);
    // No button name or icon is passed, so the header is a title alone. That matches the missing
    // back key: the ways on from this page are its own buttons.
    MakeHeader(build, body, Text::Key("install_result_title"));
    // It opens over the install page: its backdrop covers that page's texts at once, and only its
    // own body slides in, so the two pages' texts never show together.
    view.withAnimation = true;
    AddSlide(view, body, {0, -400, 0}, kPageTransition, Maroway::AnimationMode::Join);

    // Both marks are centred at the same spot and left switched on here, so the screen's own code
    // has to choose which one shows.
    view.successMark = &build.ui.ImageWidget(body, "successMark", kSuccessIcon,
                                             Place::Center({280, 280}, {0, 420}));
    view.failureMark = &build.ui.ImageWidget(body, "failureMark", kFailureIcon,
                                             Place::Center({240, 240}, {0, 420}));
    // Tinted here, whereas the success mark keeps the colours of its picture.
    view.failureMark->GetComponent<engine::Image>()->color = style::danger;
    view.resultText =
        LabelOf(build.ui.Label(body, "resultText", Text::Plain(""),
                               Place::Center({960, 360}, {0, 60}), style::bodySize, Align::Center));
    SceneObject& switchOn = build.ui.Button(body, "switchOnButton", "install_result_switch",
                                            Place::Center({840, style::buttonHeight}, {0, -300}));
    view.switchOnButton = ButtonOf(switchOn);
    // It shares its place, 300 below the centre, with the back button, so the two would cover each
    // other if it were on from the start. The rate button sits 170 lower, at 470.
    switchOn.SetActive(false);
    // The two below move down a step while the switch shows.
    view.backToModsButton = ButtonOf(build.ui.Button(
        body, "backToModsButton", "back_to_mods",
        Place::Center({840, style::buttonHeight}, {0, -300}), ButtonLook::Secondary));
    view.rateUsButton = ButtonOf(
        build.ui.Button(body, "rateUsButton", "rate_us",
                        Place::Center({840, style::buttonHeight}, {0, -470}), ButtonLook::Flat));
    // The controller looks this text up itself and no widget is built with its key, so it has to
    // be registered by hand.
    build.ui.UseKey(UI::InstallScreen::InstallScreenResultController::SwitchSuccessKey);
}

// ---- popups -------------------------------------------------------------------------------------

// The watch-ad and message popups are switched on directly (they never become the active page), so
// they appear at once; the saving popup opens as a page and fades in.
void BuildWatchAdPopup(SceneBuild& build) {
    SceneObject& root = MakePopupRoot(build, "WatchAdPopup", {900, 760});
    auto screen = MakeScreen<UI::WatchAdScreen::WatchAdScreenView,
                             UI::WatchAdScreen::WatchAdScreenController>(build, root, false);
    SceneObject& card = Card(root);
    build.ui.Label(card, "title", Text::Key("watch_ad_title"),
                   Place::Top(120, style::margin, style::margin), style::headingSize, Align::Center,
                   style::text, true);
    // In a card 760 tall, insets of 190 and 380 leave the text a band 190 tall. The 380 under it
    // hold the two stacked buttons, whose lower edges are 200 and one margin above the card's
    // bottom.
    build.ui.Label(card, "text", Text::Key("watch_ad_text"),
                   Place::Fill(style::margin, 190, style::margin, 380), style::bodySize,
                   Align::Center);
    screen.view.yesButton = ButtonOf(build.ui.Button(
        card, "yesButton", "watch_ad_yes", Place::Bottom(style::buttonHeight, style::margin, 200)));
    screen.view.noButton = ButtonOf(build.ui.Button(
        card, "noButton", "watch_ad_no",
        Place::Bottom(style::buttonHeight, style::margin, style::margin), ButtonLook::Secondary));
}

void BuildSavingPopup(SceneBuild& build) {
    SceneObject& root = MakePopupRoot(build, "SavingPopup", {860, 420});
    auto screen =
        MakeScreen<UI::SavingScreen::SavingScreenView, UI::SavingScreen::SavingScreenController>(
            build, root, false);
    SceneObject& card = Card(root);
    screen.view.text =
        LabelOf(build.ui.Label(card, "text", Text::Key("saving_text"), Place::Fill(style::margin),
                               style::headingSize, Align::Center, style::text, true));
    // The label is built with saving_text. This second text is known to the controller alone, so
    // it is registered here.
    build.ui.UseKey(UI::SavingScreen::SavingScreenController::WaitingKey);
    screen.view.withAnimation = true;
    // The fade goes to the scrim's own alpha and not to 1, so the backdrop ends as it was built
    // and looks like that of the popups that appear at once.
    AddFade(screen.view, root, style::scrim.a, kPopupTransition);
    AddSlide(screen.view, card, {0, -200, 0}, kPopupTransition, Maroway::AnimationMode::Join);
}

void BuildSavingResultScreen(SceneBuild& build) {
    SceneObject& root = MakePopupRoot(build, "SavingResultScreen", {860, 520});
    auto screen =
        MakeScreen<UI::SavingScreenResult::SavingScreenResultView,
                   UI::SavingScreenResult::SavingScreenResultController>(build, root, false);
    SceneObject& card = Card(root);
    // The lower 220 of the card belong to the button. UniversalMessage splits its card the same
    // way, so the 80 units it is taller (600 against 520) all go to its text.
    screen.view.resultText = LabelOf(build.ui.Label(
        card, "resultText", Text::Key("install_result_success"),
        Place::Fill(style::margin, style::margin, style::margin, 220), style::bodySize));
    screen.view.okBtn = ButtonOf(build.ui.Button(
        card, "okBtn", "msg_ok", Place::Bottom(style::buttonHeight, style::margin, style::margin)));
}

void BuildUniversalMessage(SceneBuild& build) {
    SceneObject& root = MakePopupRoot(build, "UniversalMessage", {900, 600});
    auto screen = MakeScreen<UI::UniversalMessage::UniversalMessageView,
                             UI::UniversalMessage::UniversalMessageController>(build, root, false);
    SceneObject& card = Card(root);
    screen.view.messageText = LabelOf(build.ui.Label(
        card, "messageText", Text::Plain(""),
        Place::Fill(style::margin, style::margin, style::margin, 220), style::bodySize));
    // The single button of this popup fills the view's yesButton, though its caption is the msg_ok
    // text.
    screen.view.yesButton =
        ButtonOf(build.ui.Button(card, "yesButton", "msg_ok",
                                 Place::Bottom(style::buttonHeight, style::margin, style::margin)));
}

// Finds a screen's controller by object name. An unknown name and an object without a T both end
// as nullptr, and Check gets the name for its message in either case. T may be a base class of the
// controller that was built.
template <class T>
engine::Ref<T> ScreenController(const SceneBuild& build, const std::string& name) {
    SceneObject* object = build.Object(name);
    T* controller = object ? object->GetComponent<T>() : nullptr;
    engine::Check(controller != nullptr, "Scene: the window manager has no screen '" + name + "'");
    return controller;
}

}  // namespace

void BuildInstallRoadScreens(SceneBuild& build) {
    // Keys the code looks up itself, for the pack check.
    for (const char* key :
         {"msg_not_installed", "msg_install_failed", "install_result_success",
          "install_result_success_world", "install_result_success_template",
          "install_result_failed", "install_result_opened", "install_result_opened_in",
          "msg_ad_closed_early", "msg_open_failed", "msg_rate_no_store", "msg_rate_failed"})
        build.ui.UseKey(key);
    // Each listed cause brings two keys, one from each function. A cause added to InstallFailure
    // has to be added here as well, or its texts stay out of the pack check.
    for (InstallFailure cause :
         {InstallFailure::AddonUnreadable, InstallFailure::NoSpace, InstallFailure::NoPermission,
          InstallFailure::Refused, InstallFailure::GamesFolderMissing}) {
        build.ui.UseKey(InstallFailureKey(cause));
        build.ui.UseKey(InstallFailureMessageKey(cause));
    }
    // These keys count from 1 while mods count from 0: the mod at index 0 has versions_1, and a
    // pack of three mods needs versions_1 to versions_3.
    for (std::size_t i = 0; i < build.pack.mods.size(); ++i)
        build.ui.UseKey("versions_" + std::to_string(i + 1));

    // Scene order is drawing order: pages first, in the order the road meets them.
    BuildModSelection(build);
    for (std::size_t i = 0; i < build.pack.mods.size(); ++i) BuildAppDescription(build, i);
    BuildInstallScreen(build);
    BuildInstallResultScreen(build);
    BuildWatchAdPopup(build);
    BuildSavingPopup(build);
    BuildSavingResultScreen(build);
    // The last of the four popups on the shared layer, so a message draws over the other three.
    BuildUniversalMessage(build);
    // The window manager needs every group's screens, so it is wired once all builders have run.
    build.Later(&WireWindowsManager);
}

void WireWindowsManager(SceneBuild& build) {
    auto* wm = build.coreObject.GetComponent<Maroway::WindowsManager>();
    // Without a window manager there is nothing to wire. The step logs that and returns, and
    // building goes on.
    if (!wm) {
        engine::LogError("Scene: no WindowsManager on '" + build.coreObject.Name() + "'");
        return;
    }
    // The main menu, privacy, consent and help screens are looked up here too, although no builder
    // above makes them. They must be in build.objects by the time this step runs.
    wm->mainScreenController = ScreenController<UI::BaseScreenController>(build, "MainMenu");
    wm->privacyPolicyScreenController =
        ScreenController<UI::BaseScreenController>(build, "PrivacyScreen");
    wm->consentScreenController =
        ScreenController<UI::ConsentScreen::ConsentScreenController>(build, "ConsentScreen");
    // The page was built with ModSelectionScreenController and is fetched as its base class, so
    // the lookup has to match derived components.
    wm->modSelectionScreemController =
        ScreenController<UI::BaseScreenController>(build, "ModSelection");
    // Cleared first, so that running the step again replaces the list instead of doubling it. The
    // pages are then added in pack order, which makes the position in the vector equal to the
    // mod's id.
    wm->appDescriptionScreens.clear();
    for (std::size_t i = 0; i < build.pack.mods.size(); ++i)
        wm->appDescriptionScreens.push_back(
            ScreenController<UI::AppDescriptionScreen::AppDescriptionScreenController>(
                build, "AppDescription" + std::to_string(i)));
    wm->watchAdScreenController =
        ScreenController<UI::WatchAdScreen::WatchAdScreenController>(build, "WatchAdPopup");
    wm->helpScreenController = ScreenController<UI::BaseScreenController>(build, "HelpScreen");
    wm->savingScreenController =
        ScreenController<UI::SavingScreen::SavingScreenController>(build, "SavingPopup");
    wm->installModScreenController =
        ScreenController<UI::InstallScreen::InstallScreenController>(build, "InstallScreen");
    wm->installModResultScreenController =
        ScreenController<UI::InstallScreen::InstallScreenResultController>(build,
                                                                           "InstallResultScreen");
    // The manager's myAddonsScreenController is not set in this function. BuildMyAddonsScreens
    // queues a step of its own for it.
    wm->universalMessageController =
        ScreenController<UI::UniversalMessage::UniversalMessageController>(build,
                                                                           "UniversalMessage");
}

}  // namespace scene
