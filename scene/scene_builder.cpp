/*
 * Turns a loaded pack into the app's one running scene. BuildScene settles the locale, creates the
 * core, ads and key objects from the pack's values, and gives the installer references to them. It
 * then makes the canvas and popup layer and hands everything to the screen builders through one
 * SceneBuild, whose object map and WidgetFactory they share. The keys the factory recorded are
 * checked against the pack's translations before services are bound and the scene starts. Failures
 * caught on the way are rethrown as SceneError with the step that failed.
 */
#include "scene/scene_builder.h"

#include <cstdlib>

#include "app/ads/admob_keys_initializer.h"
#include "app/ads/ads_manager.h"
#include "app/core/app_core.h"
#include "app/core/game_installer.h"
#include "app/core/keep_across_scenes.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/minecraft_plugin.h"
#include "app/ui/framework/tween_controller.h"
#include "engine/widgets.h"
#include "platform/adsdk/simulation.h"
#include "platform/di/scene_context.h"
#include "platform/l10n/localization.h"
#include "platform/l10n/system_language.h"
#include "scene/scene_build.h"

// Each screens group's builder, as it exists in this tree.
#if __has_include("scene/screens/start_road_scene.h")
#include "scene/screens/start_road_scene.h"
// Defined only when the header exists, so a tree without this group still compiles;
// RunScreenBuilders tests the same macro before naming the builder.
#define MAROWAY_START_ROAD 1
#endif
#if __has_include("scene/screens/install_road_scene.h")
#include "scene/screens/install_road_scene.h"
#define MAROWAY_INSTALL_ROAD 1
#endif
#if __has_include("scene/screens/my_addons_scene.h")
#include "scene/screens/my_addons_scene.h"
#define MAROWAY_MY_ADDONS 1
#endif

namespace scene {

namespace {

using engine::SceneObject;

void SetUpLocalization(const Pack& pack, const SceneOptions& options) {
    auto& l = l10n::Localization::Instance();
    try {
        if (pack.stringTable)
            l.AddTable("Translations", *pack.stringTable);
        else
            l.LoadTable("Translations", pack.folder / "Translations.csv");
    } catch (const std::exception& e) {
        throw SceneError(std::string("the string table could not be loaded: ") + e.what());
    }
    // An explicit locale is strict: an unknown code stops the build instead of falling back, and
    // the return skips the start-up choice so that it cannot replace this one.
    if (!options.locale.empty()) {
        auto locale = l.GetLocale(options.locale);
        if (!locale) throw SceneError("the pack has no locale '" + options.locale + "'");
        l.SetSelectedLocale(locale);
        return;
    }
    l.ChooseStartupLocale(options.systemLocale.empty()
                              ? l10n::DetectSystemLanguage()
                              : l10n::SystemLanguageFromPosix(options.systemLocale));
}

SceneObject& BuildCore(engine::Scene& scene, const Pack& pack) {
    SceneObject& core = scene.CreateObject(names::core);
    auto& appCore = core.AddComponent<Maroway::Core::AppCore>();
    // One entry per mod in pack order, with none skipped, so an index here equals the mod id.
    // Filtering or sorting would pair ids with the wrong files.
    for (const auto& m : pack.mods) appCore.modDescriptions.push_back({m.saveName, m.fileName});
    core.AddComponent<Maroway::WindowsManager>();
    auto& source = core.AddComponent<engine::AudioSource>();
    source.clip.name = pack.clickSound;
    auto& sounds = core.AddComponent<Maroway::SoundsManager>();
    sounds.clickClip.name = pack.clickSound;
    core.AddComponent<Maroway::TweenController>();
    core.AddComponent<KeepAcrossScenes>();
    return core;
}

SceneObject& BuildAds(engine::Scene& scene, const Pack& pack) {
    SceneObject& ads = scene.CreateObject(names::ads);
    auto& manager = ads.AddComponent<Maroway::Ads::AdsManager>();
    manager.popupDelay = pack.ads.popupDelay;
    manager.fallbackAdsId = pack.ads.secondary.gameId;
    manager.fallbackAdsTestMode = pack.ads.secondary.testMode;
    // The same three ids go to the ad SDK below, so change both together. That call takes them by
    // position (interstitial, rewarded, banner), and since all are strings a swapped pair would
    // still compile.
    manager.fallbackPlacements.interstitial = pack.ads.secondary.interstitial;
    manager.fallbackPlacements.rewarded = pack.ads.secondary.rewarded;
    manager.fallbackPlacements.banner = pack.ads.secondary.banner;
    ads.AddComponent<KeepAcrossScenes>();
    // The secondary network is configured on its own side with the pack's placements.
    adsdk::SetSecondaryPlacements(
        {pack.ads.secondary.interstitial, pack.ads.secondary.rewarded, pack.ads.secondary.banner});
    return ads;
}

SceneObject& BuildKeys(engine::Scene& scene, const Pack& pack) {
    SceneObject& keys = scene.CreateObject(names::keys);
    auto& init = keys.AddComponent<Maroway::Ads::AdmobKeysInitializer>();
    auto model = std::make_shared<AdmobKeysConfigModel>();
    // The arguments are a count and a character, giving the one-character text "1".
    model->Version = std::string(1, '1');  // not a literal: GCC 12 warns falsely (-Wrestrict) on it
    model->AppId = pack.ads.primary.appId;
    model->BannerId = pack.ads.primary.banner;
    model->InterstitialAdId = pack.ads.primary.interstitial;
    model->RewardedAdId = pack.ads.primary.rewarded;
    model->NativeAdId = pack.ads.primary.native;
    init.defaultAppKeys = model;
    keys.AddComponent<KeepAcrossScenes>();
    return keys;
}

SceneObject& BuildCanvas(engine::Scene& scene) {
    SceneObject& canvas = scene.CreateObject(names::canvas);
    canvas.AddComponent<engine::LayoutRect>();
    auto& c = canvas.AddComponent<engine::Canvas>();
    c.referenceResolution = {1080, 1920};
    c.matchWidthOrHeight = 0.5f;
    return canvas;
}

// Runs the groups in a fixed order, then the later steps, which can therefore look up objects from
// any group. A failing builder is reported with its group, as in "building the install screens
// failed: ...".
void RunScreenBuilders(SceneBuild& build) {
    auto run = [&](const char* group, void (*fn)(SceneBuild&)) {
        try {
            fn(build);
        } catch (const std::exception& e) {
            throw SceneError(std::string("building the ") + group + " screens failed: " + e.what());
        }
    };
#ifdef MAROWAY_START_ROAD
    run("start", &BuildStartRoadScreens);
#endif
#ifdef MAROWAY_INSTALL_ROAD
    run("install", &BuildInstallRoadScreens);
#endif
#ifdef MAROWAY_MY_ADDONS
    run("my add-ons", &BuildMyAddonsScreens);
#endif
    (void)run;
    // Later steps may add more (index loop).
    for (std::size_t i = 0; i < build.laterSteps.size(); ++i) {
        // Copied, not referenced: a step that calls Later can make the vector reallocate, which
        // would destroy the function while it runs. The loop rereads size(), so if the first of
        // two steps adds one, the new step runs third in this same pass.
        auto step = build.laterSteps[i];
        try {
            step(build);
        } catch (const std::exception& e) {
            throw SceneError(std::string("wiring the screens failed: ") + e.what());
        }
    }
    // Popups draw above every page, whatever order the builders added pages in.
    build.popupLayer.SetSiblingIndex(static_cast<int>(build.canvas.Children().size()) - 1);
}

// A key the screens use but the string table lacks would show as "[missing: key]": the pack is
// refused, with every such key at once.
void CheckUsedKeys(const WidgetFactory& ui, const Pack& pack) {
    // Meaningful only after the builders and later steps have run, since they fill UsedKeys. Only
    // the key's row is tested, not its text in each locale; absent "a" and "b" are reported as "a,
    // b".
    std::string missing;
    for (const auto& key : ui.UsedKeys())
        if (!pack.translations.Has(key)) missing += (missing.empty() ? "" : ", ") + key;
    if (!missing.empty())
        throw SceneError((pack.folder / "Translations.csv").string() +
                         ": missing keys used by the screens: " + missing +
                         " (add a row for each, with a text in every locale)");
}

}  // namespace

// Needs a scene with no roots. A throw after the first object is created leaves the scene partly
// built, so calling again on that same scene is refused.
void BuildScene(engine::Engine& engine, const Pack& pack, const SceneOptions& options) {
    engine::Scene& scene = engine.GetScene();
    if (!scene.Roots().empty()) throw SceneError("BuildScene needs an empty scene");
    SetUpLocalization(pack, options);
    // The packaged add-ons are in place once the pack is loaded: their check reads them while the
    // scene is built and the first frames run.
    MinecraftPlugin::StartPackagedAddonCheck(engine, pack.addonsFolder.string());
    auto& l = l10n::Localization::Instance();
    // Read after SetUpLocalization has made its choice; with no locale selected, the widgets use
    // the pack's fallback.
    std::string locale = l.SelectedLocale() ? l.SelectedLocale()->code : pack.fallbackLocale;

    SceneObject& core = BuildCore(scene, pack);
    SceneObject& ads = BuildAds(scene, pack);
    SceneObject& keys = BuildKeys(scene, pack);
    SceneObject& root = scene.CreateObject(names::installer);
    auto& installer = root.AddComponent<Maroway::Composition::GameInstaller>();
    installer.appCore = engine::Ref<SceneObject>(&core);
    installer.adsManager = engine::Ref<SceneObject>(&ads);
    installer.admobKeysInitializer = engine::Ref<SceneObject>(&keys);
    installer.probeAddress = pack.urls.probe;
    // A pack run from its sources has its add-ons built elsewhere than in its own addons/.
    installer.packagedAddonsFolder = pack.addonsFolder.string();

    SceneObject& canvas = BuildCanvas(scene);
    WidgetFactory ui(pack, locale);
    // Created before the pages because builders need it as a parent, so it starts as the first
    // child. RunScreenBuilders moves it last: with five pages beside it, to index 5.
    SceneObject& popups = ui.Group(canvas, names::popups, Place::Fill());
    // Initialized by position, so the order must follow SceneBuild's fields. build and ui are
    // locals: callbacks that outlive this call must not keep references to them.
    SceneBuild build{scene, pack, canvas, popups, core, ads, keys, ui, {}, {}};
    build.objects[names::core] = &core;
    build.objects[names::ads] = &ads;
    build.objects[names::keys] = &keys;
    build.objects[names::canvas] = &canvas;
    build.objects[names::popups] = &popups;
    RunScreenBuilders(build);
    // Comes before binding and start, so a refused pack never runs.
    CheckUsedKeys(ui, pack);

    try {
        di::SceneContext::Build(scene);
    } catch (const std::exception& e) {
        throw SceneError(std::string("the scene's services could not be bound: ") + e.what());
    }
    // Outside the try blocks, so an exception thrown during start reaches the caller unchanged.
    engine.StartScene();
}

}  // namespace scene
