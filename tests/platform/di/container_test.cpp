/*
 * Checks that a container hands out what was bound to it, and that building a scene context runs
 * the installer before it injects anything. The injected types append their names to one shared
 * log, so the order of injection can be compared as a plain list. Simple tests use a container
 * directly, while the last two go through the whole scene build, where the installer needs its
 * core object set beforehand.
 */
#include "platform/di/container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/di/scene_context.h"
#include "platform/di/scene_installer.h"

namespace maroway_di_test {

// Shared by all tests here; the fixture's constructor empties it, so entries from an earlier test
// cannot leak into a comparison.
std::vector<std::string> g_log;

class Clock : public engine::Component {};
class Audio : public engine::Component {};
struct Registry {
    // Goes up in the default constructor and down in the destructor. A copied Registry would only
    // lower it, so the count holds only while nothing copies one.
    static inline int alive = 0;
    Registry() { ++alive; }
    ~Registry() { --alive; }
    int capacity = 256;
};
// Not a component: it reaches injection only because the container itself creates it through
// FromNew.
struct Tracker : di::Injectable {
    Clock* clock = nullptr;
    void Inject(const di::Container& c) override {
        clock = &c.Resolve<Clock>();
        g_log.push_back("Tracker");
    }
};

class BaseView : public engine::Component, public di::Injectable {
public:
    Clock* clock = nullptr;
    void Inject(const di::Container& c) override {
        clock = &c.Resolve<Clock>();
        g_log.push_back("BaseView(" + Object().Name() + ")");
    }
};
class MenuView : public BaseView {
public:
    Registry* registry = nullptr;
    void Inject(const di::Container& c) override {
        // The override hides the base version, so it has to be called explicitly. Without it clock
        // would stay null and the "BaseView(Menu)" entry would be missing.
        BaseView::Inject(c);
        registry = &c.Resolve<Registry>();
        g_log.push_back("MenuView(" + Object().Name() + ")");
    }
};
// Installer binds no Audio, so this receiver makes a scene build fail.
class NeedsAudio : public engine::Component, public di::Injectable {
public:
    void Inject(const di::Container& c) override { c.Resolve<Audio>(); }
};

class Installer : public di::SceneInstaller {
public:
    // Must be set before the scene context is built, because InstallBindings dereferences it.
    engine::SceneObject* core = nullptr;
    void InstallBindings(di::Container& c) override {
        g_log.push_back("InstallBindings");
        c.Bind<Clock>().FromComponentOn(*core);
        c.Bind<Registry>().FromNew();
        c.Bind<Tracker>().FromNew();
    }
};

class Container : public ::testing::Test {
protected:
    // engine_ is declared before scene_, so it is already constructed when the reference to its
    // scene is taken.
    Container() : engine_(engine::EngineOptions{}), scene_(engine_.GetScene()) { g_log.clear(); }
    engine::Engine engine_;
    engine::Scene& scene_;
};

TEST_F(Container, ComponentBindingResolvesTheComponentOnThatObject) {
    auto& a = scene_.CreateObject("A");
    auto& b = scene_.CreateObject("B");
    a.AddComponent<Clock>();
    // Both objects carry a Clock, so comparing addresses shows that the binding picked B's and not
    // simply the first one in the scene.
    auto& clockOnB = b.AddComponent<Clock>();
    di::Container c;
    c.Bind<Clock>().FromComponentOn(b);
    EXPECT_EQ(&c.Resolve<Clock>(), &clockOnB);
}

TEST_F(Container, NewBindingMakesOneInstanceOwnedByTheContainer) {
    {
        di::Container c;
        c.Bind<Registry>().FromNew();
        // The count is already 1 before any Resolve: FromNew creates the instance at once.
        EXPECT_EQ(Registry::alive, 1);
        EXPECT_EQ(&c.Resolve<Registry>(), &c.Resolve<Registry>());
        EXPECT_EQ(c.Resolve<Registry>().capacity, 256);
    }
    EXPECT_EQ(Registry::alive, 0);
}

TEST_F(Container, BindingErrorsNameTheTypeAndWhere) {
    auto& root = scene_.CreateObject("Root");
    auto& core = scene_.CreateObject("Core", &root);
    core.AddComponent<Clock>();
    di::Container c;
    // The cases share one container and run in order. The first fails on Audio and leaves Clock
    // unbound, so in the second the first bind succeeds and only the repeat throws.
    struct Case {
        std::function<void()> act;
        std::string message;
    } cases[] = {
        {[&] { c.Bind<Audio>().FromComponentOn(core); },
         "No component maroway_di_test::Audio on scene object 'Root/Core'"},
        {[&] {
             c.Bind<Clock>().FromComponentOn(core);
             c.Bind<Clock>().FromComponentOn(core);
         },
         "maroway_di_test::Clock is already bound (on 'Root/Core')"},
        {[&] { c.Resolve<Registry>(); },
         "No binding for maroway_di_test::Registry needed by (direct call)"},
    };
    for (const Case& k : cases) {
        try {
            k.act();
            ADD_FAILURE() << "no error for: " << k.message;
        } catch (const di::BindingError& e) {
            EXPECT_EQ(std::string(e.what()), k.message);
        }
    }
}

TEST_F(Container, ResolvingAComponentThatWasDestroyedIsAnError) {
    auto& core = scene_.CreateObject("Core");
    core.AddComponent<Clock>();
    di::Container c;
    c.Bind<Clock>().FromComponentOn(core);
    scene_.Destroy(core);
    // No frame runs after Destroy, so the error has to appear straight away instead of a reference
    // to a dead component.
    EXPECT_THROW(c.Resolve<Clock>(), di::BindingError);
}

TEST_F(Container,
       SceneContextInstallsThenInjectsEveryComponentBaseFirstInSceneOrderIncludingInactive) {
    auto& canvas = scene_.CreateObject("Canvas");
    auto& menu = scene_.CreateObject("Menu", &canvas);
    auto& help = scene_.CreateObject("Help", &canvas);
    auto& core = scene_.CreateObject("Core");
    core.AddComponent<Clock>();
    help.SetActive(false);
    canvas.SetActive(false);  // a whole inactive branch still gets injected
    auto& menuView = menu.AddComponent<MenuView>();
    auto& helpView = help.AddComponent<BaseView>();
    auto& installerObject = scene_.CreateObject("Installer");
    installerObject.AddComponent<Installer>().core = &core;
    installerObject.SetActive(false);  // found while inactive too

    di::Container& c = di::SceneContext::Build(scene_);

    // The installer's object was created last, yet its entry comes first. Tracker follows as the
    // container's own object, then the views in scene order: Menu before Help under Canvas.
    EXPECT_EQ(g_log, (std::vector<std::string>{"InstallBindings", "Tracker", "BaseView(Menu)",
                                               "MenuView(Menu)", "BaseView(Help)"}));
    EXPECT_EQ(menuView.clock, core.GetComponent<Clock>());
    EXPECT_EQ(menuView.registry, &c.Resolve<Registry>());
    EXPECT_EQ(helpView.clock, core.GetComponent<Clock>());
    EXPECT_EQ(c.Resolve<Tracker>().clock, core.GetComponent<Clock>());
    EXPECT_EQ(di::SceneContext::Find(engine_), &c);
    EXPECT_FALSE(menuView.IsCreated());  // injection comes before the scene starts
}

TEST_F(Container, MissingBindingStopsTheBuildNamingTypeAndReceiver) {
    auto& core = scene_.CreateObject("Core");
    core.AddComponent<Clock>();
    auto& ads = scene_.CreateObject("Ads", &core);
    ads.AddComponent<NeedsAudio>();
    scene_.CreateObject("Installer").AddComponent<Installer>().core = &core;
    try {
        di::SceneContext::Build(scene_);
        FAIL() << "no error";
    } catch (const di::BindingError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "No binding for maroway_di_test::Audio needed by maroway_di_test::NeedsAudio on 'Core/Ads'");
    }
    // After a failed build no context can be found, so callers never get a half-injected
    // container.
    EXPECT_EQ(di::SceneContext::Find(engine_), nullptr);
}

}  // namespace maroway_di_test
