/*
 * Connects the script runner to the app. AppScriptHooks supplies callbacks that build the scene,
 * report the active page and drive the simulated ads; RunAppScript reads the script file, fills in
 * the options and hands both to a ScriptRunner, whose exit code it returns.
 */
#include "frontend/run/app_run.h"

#include <string>
#include <utility>

#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "engine/check.h"
#include "platform/adsdk/simulation.h"

namespace frontend {

ScriptHooks AppScriptHooks(const AppRun& run) {
    ScriptHooks hooks;
    // Holds run by reference, so run must outlive the hooks. beforeStart is called before the
    // scene is built, so what it sets up is in place by then.
    hooks.startApp = [&run](engine::Engine& engine) {
        if (run.beforeStart) run.beforeStart();
        scene::BuildScene(engine, run.pack, run.sceneOptions);
    };
    hooks.activePage = [](engine::Engine&) -> std::optional<std::string> {
        auto* page = Maroway::UI::UIPageController::ActiveNow();
        if (!page) return std::nullopt;
        return page->Object().Name();
    };
    hooks.setAdsProfile = [](const std::string& network,
                             const std::string& profile) -> std::string {
        // Any name other than "primary" selects the secondary network.
        auto net = network == "primary" ? adsdk::Network::Primary : adsdk::Network::Secondary;
        if (!adsdk::SetProfile(net, profile))
            return "unknown ads profile '" + profile + "' (one of: " + adsdk::ProfileNames() + ")";
        return {};
    };
    // An empty result means success; otherwise the string is the message. The ad calls report
    // false when there was no matching ad to act on.
    hooks.adAction = [](const std::string& action) -> std::string {
        if (action == "close") return adsdk::CloseShowingAd() ? "" : "no ad is showing";
        if (action == "watch") return adsdk::WatchRewarded() ? "" : "no rewarded ad is showing";
        if (action == "skip") return adsdk::SkipRewarded() ? "" : "no rewarded ad is showing";
        return "unknown action '" + action + "'";
    };
    hooks.showingAd = [] { return adsdk::ShowingAdKind(); };
    hooks.coveringAd = []() -> std::string {
        auto ad = adsdk::CurrentShowingAd();
        if (!ad) return {};
        return std::string(adsdk::ToString(ad->network)) + " " + ad->kind + " ad " + ad->unit;
    };
    // As the window's test ad: the back key closes it as its close button would, and a rewarded ad
    // gives its reward only once it has played RewardedAdSeconds.
    hooks.backOnAd = [](double now) -> std::string {
        auto ad = adsdk::CurrentShowingAd();
        if (!ad) return "no ad";
        // Only rewarded ads depend on the time shown; other kinds close at once.
        if (ad->kind != "rewarded") return adsdk::CloseShowingAd() ? "closed" : "no ad";
        // now must come from the same clock as the ad's since. Reaching exactly RewardedAdSeconds
        // already counts as watched.
        if (now - ad->since >= RewardedAdSeconds)
            return adsdk::WatchRewarded() ? "watched" : "no ad";
        return adsdk::SkipRewarded() ? "skipped" : "no ad";
    };
    hooks.backKeyReceiver = [] { return Maroway::UI::UIPageController::TakeBackKeyNote(); };
    hooks.bannerShown = [] { return adsdk::IsBannerShown(); };
    return hooks;
}

int RunAppScript(const AppRun& run, ScriptHooks hooks, bool simulated, std::ostream& out,
                 std::ostream& err) {
    if (!engine::Check(run.script.has_value(), "RunAppScript without a script")) return 2;
    std::string text;
    // The script is read before the runner is created, so an unreadable file ends with 2 and the
    // app never starts.
    if (const std::string error = ReadScriptFile(*run.script, text); !error.empty()) {
        err << error << "\n";
        return 2;
    }
    ScriptRunOptions options;
    options.engine = run.engine;
    // Set after copying run.engine, so the caller's argument overrides whatever the copied
    // settings held.
    options.engine.simulated = simulated;
    options.scriptName = run.script->string();
    options.adsProfiles = run.adsProfiles;
    ScriptRunner runner(std::move(options), std::move(hooks), out, err);
    return runner.Run(text);
}

}  // namespace frontend
