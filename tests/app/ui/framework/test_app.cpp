/*
 * Builds a small application around a simulated engine and turns what happens in it into text that
 * tests can compare. Construction makes the engine, the log capture and the scene's fixed objects;
 * a test then adds its screens and calls Start, which wires the dependencies and runs the first
 * frame. After that, controllers write to one shared journal, an observer counts sounds, and page
 * changes are read from the log. The Take functions hand over only what is new since their last
 * call, so tests call them to drop earlier events too.
 */
#include "tests/app/ui/framework/test_app.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace maroway_test {

using namespace Maroway;

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "maroway-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // string then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do. A folder that cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TestController::Note(const std::string& what) {
    // AddScreen sets the journal after the component has been added, so a controller without one
    // writes nothing.
    if (journal) journal->push_back(Object().Name() + "." + what);
}

void TestController::GoBack() {
    // Noted before the base call, so this line comes ahead of the subscribe and unsubscribe lines
    // which that call causes.
    Note("GoBack");
    BaseScreenControllerWithClose::GoBack();
}

// The close button must not be wired yet when the own handlers subscribe, and must be unwired
// already when they unsubscribe.
void TestController::SubscribeListeners() {
    auto* button = currentView ? currentView->CloseButton() : nullptr;
    Note(std::string("Subscribe close=") +
         std::to_string(button ? button->onClick.ListenerCount() : 0));
    // Needs no counterpart in UnSubscribeListeners: a kept listener ends when the screen is
    // hidden.
    Keep(poke.AddListener(this, &TestController::Poked));
}

void TestController::UnSubscribeListeners() {
    auto* button = currentView ? currentView->CloseButton() : nullptr;
    Note(std::string("UnSubscribe close=") +
         std::to_string(button ? button->onClick.ListenerCount() : 0));
}

// The temporary folder belongs to the application and is removed with it. The other constructor
// leaves ownFolder_ empty, so a folder given by the caller outlives the application and can be
// used by a second one.
TestApp::TestApp() : ownFolder_(std::make_unique<TempFolder>()) { Build(ownFolder_->Path()); }

TestApp::TestApp(const std::filesystem::path& dataFolder) { Build(dataFolder); }

TestApp::~TestApp() = default;

void TestApp::Build(const std::filesystem::path& dataFolder) {
    adsdk::SetProfiles("off", "off");
    engine::EngineOptions options;
    options.simulated = true;
    options.paths.persistentDataFolder = dataFolder;
    options.paths.assetsFolder = dataFolder / "assets";
    options.paths.applicationIdentifier = "org.maroway.test";
    engine_ = std::make_unique<engine::Engine>(options);
    log_ = std::make_unique<engine::LogCapture>(engine_->GetLog());
    // Captures the pointer to the counter rather than this, so the observer does not depend on the
    // TestApp object.
    engine_->AddObserver([sounds = sounds_](const engine::Observation& o) {
        if (o.kind == "sound") ++*sounds;
    });

    engine::Scene& scene = Scene();
    core = &scene.CreateObject("Core");
    core->AddComponent<engine::AudioSource>();
    appCore = &core->AddComponent<Core::AppCore>();
    windowsManager = &core->AddComponent<WindowsManager>();
    soundsManager = &core->AddComponent<SoundsManager>();
    soundsManager->clickClip.name = "click.wav";
    tweenController = &core->AddComponent<TweenController>();

    engine::SceneObject& ads = scene.CreateObject("AdsManager");
    adsManager = &ads.AddComponent<Ads::AdsManager>();
    engine::SceneObject& keys = scene.CreateObject("AdmobKeysInitializer");
    keys.AddComponent<Ads::AdmobKeysInitializer>();

    engine::SceneObject& composition = scene.CreateObject("GameInstaller");
    installer = &composition.AddComponent<Composition::GameInstaller>();
    // The installer is given whole scene objects. These links must be set before Start, which
    // builds the scene's context.
    installer->appCore = core;
    installer->adsManager = &ads;
    installer->admobKeysInitializer = &keys;

    canvas = &scene.CreateObject("Canvas");
    canvas->AddComponent<engine::LayoutRect>();
    canvas->AddComponent<engine::Canvas>();
}

TestScreen& TestApp::AddScreen(const std::string& name, ScreenOptions options) {
    auto screen = std::make_unique<TestScreen>();
    engine::SceneObject& object = Scene().CreateObject(name, canvas);
    object.AddComponent<engine::LayoutRect>();
    screen->object = &object;
    screen->controller = &object.AddComponent<TestController>();
    screen->controller->journal = &journal;
    screen->view = &object.AddComponent<TestView>();
    screen->page = &UI::UIPage::AddTo(object);
    screen->page->hideIsByEscape = options.hideIsByEscape;
    screen->page->deactivateIsStart = options.deactivateIsStart;
    screen->view->withBanner = options.withBanner;

    if (options.closeButton) {
        engine::SceneObject& close = Scene().CreateObject("closeButton", &object);
        close.AddComponent<engine::LayoutRect>();
        close.AddComponent<engine::Image>();
        screen->closeButton = &close.AddComponent<engine::Button>();
        screen->view->closeButton = screen->closeButton;
    }

    // Every screen gets the panel and its slide from y = -100 to 0; withAnimation alone decides
    // whether the view plays it. With screenAnimation the same slide also serves the BaseScreen
    // component.
    engine::SceneObject& panel = Scene().CreateObject("panel", &object);
    engine::LayoutRect& panelRect = panel.AddComponent<engine::LayoutRect>();
    auto& slide = panel.AddComponent<AnimationPositionElement>();
    slide.target = &panelRect;
    slide.animationElementModel.startValue = {0, -100, 0};
    slide.animationElementModel.endValue = {0, 0, 0};
    screen->view->withAnimation = options.viewAnimation;
    screen->view->animationElements = {engine::Ref<BaseAnimationElement>(&slide)};

    if (options.screenAnimation) {
        screen->screen = &object.AddComponent<BaseScreen>();
        screen->screen->withAnimation = true;
        screen->screen->animationElements = {engine::Ref<BaseAnimationElement>(&slide)};
    }

    // The first screen added becomes the main one, so the order of AddScreen calls matters to
    // tests that show the start menu.
    if (!windowsManager->mainScreenController)
        windowsManager->mainScreenController = screen->controller;
    // The list owns each screen through a pointer, so the returned reference stays valid when
    // later screens make the list grow.
    screens.push_back(std::move(screen));
    return *screens.back();
}

void TestApp::Start() {
    // The context is built before the scene starts, so that dependencies are in place when the
    // first hooks run.
    di::SceneContext::Build(Scene());
    engine_->StartScene();
    engine_->Frame();
}

std::vector<std::string> TestApp::TakePageLog() {
    std::vector<std::string> pages;
    const auto lines = log_->Lines();
    // logRead_ keeps its place between calls, so each line is looked at once.
    for (; logRead_ < lines.size(); ++logRead_) {
        const std::string& text = lines[logRead_].text;
        if (text.rfind("Page -> ", 0) != 0) continue;
        // The prefix is 8 characters long and anything from " (" on is cut: "Page -> List (note)"
        // gives "List". An empty name becomes "none".
        std::string name = text.substr(8);
        if (auto at = name.find(" ("); at != std::string::npos) name.resize(at);
        pages.push_back(name.empty() ? "none" : name);
    }
    return pages;
}

std::string TestApp::Visible() const {
    std::string out;
    // Names come in the order the screens were added, not the order they were shown or stacked.
    for (const auto& s : screens)
        if (s->Visible()) out += (out.empty() ? "" : ",") + s->object->Name();
    return out.empty() ? "-" : out;
}

std::string TestApp::Active() {
    UI::UIPage* page = UI::UIPageController::ActiveNow();
    return page ? page->Object().Name() : "none";
}

int TestApp::TakeSounds() { return std::exchange(*sounds_, 0); }

::testing::AssertionResult SameSequence(const std::vector<std::string>& actual,
                                        const std::vector<std::string>& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "sequences differ (> marks the first difference)\n";
    // Runs to the longer length, so a missing or surplus entry is printed against "(nothing)". For
    // expected a, b and actual a, the mark stands at index 1.
    const std::size_t n = std::max(actual.size(), expected.size());
    bool marked = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string a = i < actual.size() ? actual[i] : "(nothing)";
        const std::string e = i < expected.size() ? expected[i] : "(nothing)";
        const bool differs = a != e;
        out << (differs && !marked ? "> " : "  ") << i << "  expected: " << e << "\n"
            << "     actual:   " << a << "\n";
        // Once set it stays set, so later differences, often mere consequences of the first, get
        // no mark.
        marked = marked || differs;
    }
    return ::testing::AssertionFailure() << out.str();
}

Road& Road::Step(const std::string& label, const std::function<void()>& act) {
    // The action runs first, so each line describes the state it left behind.
    act();
    steps_.push_back(label + ": active=" + TestApp::Active() + " visible=" + app_.Visible());
    return *this;
}

}  // namespace maroway_test
