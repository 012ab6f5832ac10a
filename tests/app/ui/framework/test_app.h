// A small app for framework and core tests: the core object with its four services, the ads
// objects, the composition root, and screens built on demand, on a simulated engine with a fresh
// data folder. Ads run with both networks off, so a close never waits for an ad.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ads/admob_keys_initializer.h"
#include "app/ads/ads_manager.h"
#include "app/core/app_core.h"
#include "app/core/game_installer.h"
#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/framework/animation_alpha_element.h"
#include "app/ui/framework/animation_position_element.h"
#include "app/ui/framework/base_screen.h"
#include "app/ui/framework/base_screen_controller_with_close.h"
#include "app/ui/framework/base_screen_view_with_close.h"
#include "app/ui/framework/tween_controller.h"
#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "platform/adsdk/simulation.h"
#include "platform/di/scene_context.h"

namespace maroway_test {

// A fresh, empty folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A view that exposes its protected state to tests.
class TestView : public Maroway::UI::BaseScreenViewWithClose {
public:
    using BaseScreenView::IsStartPassed;
};

// A controller that writes its hooks and navigation to a journal, so tests read the order.
class TestController : public Maroway::UI::BaseScreenControllerWithClose {
public:
    std::vector<std::string>* journal = nullptr;
    engine::Event<> poke;  // kept by the base while the screen is subscribed
    std::size_t Subscriptions() const { return SubscriptionCount(); }
    bool StartPassed() const { return IsStartPassed; }
    Maroway::UI::BaseScreenViewWithClose* CurrentView() const { return currentView.Get(); }

    void GoBack() override;

protected:
    void SubscribeListeners() override;
    void UnSubscribeListeners() override;

private:
    void Note(const std::string& what);
    void Poked() { Note("Poked"); }
};

struct ScreenOptions {
    bool closeButton = true;
    bool viewAnimation = false;
    bool screenAnimation = false;  // a BaseScreen with withAnimation on the page's object
    bool hideIsByEscape = false;
    bool deactivateIsStart = true;
    bool withBanner = true;
};

struct TestScreen {
    engine::SceneObject* object = nullptr;
    TestController* controller = nullptr;
    TestView* view = nullptr;
    Maroway::UI::UIPage* page = nullptr;
    Maroway::BaseScreen* screen = nullptr;  // when screenAnimation
    engine::Button* closeButton = nullptr;
    bool Visible() const { return object->ActiveInHierarchy(); }
};

class TestApp {
public:
    TestApp();  // builds the core and ads objects; Start() composes and starts the scene
    explicit TestApp(const std::filesystem::path& dataFolder);
    ~TestApp();

    engine::Engine& Engine() { return *engine_; }
    engine::Scene& Scene() { return engine_->GetScene(); }
    engine::PreferenceStore& Prefs() { return engine_->Prefs(); }
    engine::LogCapture& Log() { return *log_; }

    // A screen on the canvas, with a position element that slides its panel in when animated.
    TestScreen& AddScreen(const std::string& name, ScreenOptions options = {});

    // Composition (GameInstaller through the container) and scene start, then the first frame.
    void Start();
    void Frame() { engine_->Frame(); }
    void RunFor(double seconds) { engine_->RunFor(seconds); }
    double Time() const { return engine_->GetTime().time; }

    // Page-stack lines written since the last call ("Page -> A (Maroway::UI::UIPage)" -> "A").
    std::vector<std::string> TakePageLog();
    // The names of the visible screens, in the order they were added.
    std::string Visible() const;
    static std::string Active();
    // Sound observations since the start or the last call.
    int TakeSounds();

    engine::SceneObject* core = nullptr;
    Maroway::Core::AppCore* appCore = nullptr;
    Maroway::WindowsManager* windowsManager = nullptr;
    Maroway::SoundsManager* soundsManager = nullptr;
    Maroway::TweenController* tweenController = nullptr;
    Maroway::Ads::AdsManager* adsManager = nullptr;
    Maroway::Composition::GameInstaller* installer = nullptr;
    engine::SceneObject* canvas = nullptr;
    std::vector<std::unique_ptr<TestScreen>> screens;
    std::vector<std::string> journal;

private:
    void Build(const std::filesystem::path& dataFolder);
    std::unique_ptr<TempFolder> ownFolder_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::LogCapture> log_;
    std::size_t logRead_ = 0;
    std::shared_ptr<int> sounds_ = std::make_shared<int>(0);
};

// Compares two step sequences and prints both, marking the first difference.
::testing::AssertionResult SameSequence(const std::vector<std::string>& actual,
                                        const std::vector<std::string>& expected);

// A navigation road: each step acts, then records what a person would see afterwards.
class Road {
public:
    explicit Road(TestApp& app) : app_(app) {}
    // Runs act, then records "<label>: active=<page> visible=<screens>".
    Road& Step(const std::string& label, const std::function<void()>& act);
    const std::vector<std::string>& Steps() const { return steps_; }

private:
    TestApp& app_;
    std::vector<std::string> steps_;
};

}  // namespace maroway_test
