// Lifecycle hooks, Refs, component search and paths.
#include <stdexcept>

#include "engine/check.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using SceneTest = EngineTest;

// The release road of a failed check for one test: logged, and the caller carries on.
struct ChecksSurvived {
    // The member's initialiser runs before this body, so was holds the setting from before the
    // change.
    ChecksSurvived() { SetChecksFatal(false); }
    // Puts back the earlier setting, whatever it was, also when an ASSERT leaves the test early.
    ~ChecksSurvived() { SetChecksFatal(was); }
    bool was = ChecksAreFatal();
};

TEST_F(SceneTest, HooksWaitForTheSceneStartThenRunInSceneOrder) {
    auto& a = Make("a");
    auto& b = Make("b", &a);
    // b is a child of a, so scene order here means the parent before its child.
    Record(a, "a");
    Record(b, "b");
    EXPECT_THAT(Take(), IsEmpty());  // the scene is still being built
    engine_.StartScene();
    EXPECT_THAT(Take(), ElementsAre("a:create", "a:enable", "b:create", "b:enable"));
    engine_.Frame();
    // All first-frame hooks run before the first update, rather than one object at a time.
    EXPECT_THAT(Take(), ElementsAre("a:first", "b:first", "a:update", "b:update"));
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:update", "b:update"));
}

TEST_F(SceneTest, ComponentAddedToAnActiveObjectIsCreatedAndEnabledAtOnce) {
    engine_.StartScene();
    auto& a = Make("a");
    // With the scene running, create and enable happen inside this call; the first-frame hook
    // still waits for a frame.
    Record(a, "a");
    EXPECT_THAT(Take(), ElementsAre("a:create", "a:enable"));
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:first", "a:update"));
}

TEST_F(SceneTest, ObjectNeverActiveIsNotCreatedUntilActivatedInsideSetActive) {
    auto& parent = Make("parent");
    auto& child = Make("child", &parent);
    Record(child, "c");
    // The child's own flag stays on; it is the inactive parent that keeps it from being created.
    parent.SetActive(false);
    engine_.StartScene();
    engine_.Frame();
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_FALSE(child.GetComponent<HookRecorder>()->IsCreated());

    // Create and enable both run before SetActive returns, so the caller can rely on a ready
    // child.
    parent.SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("c:create", "c:enable"));
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("c:first", "c:update"));
}

TEST_F(SceneTest, SetActiveRunsEnableAndDisableForTheWholeSubtreeParentFirst) {
    auto& a = Make("a");
    auto& b = Make("b", &a);
    auto& c = Make("c", &b);
    Record(a, "a");
    Record(b, "b");
    Record(c, "c");
    engine_.StartScene();
    engine_.Frame();
    // Drops the start-up hooks, so that the expectations below hold only what SetActive causes.
    Take();

    a.SetActive(false);
    EXPECT_THAT(Take(), ElementsAre("a:disable", "b:disable", "c:disable"));
    engine_.Frame();
    EXPECT_THAT(Take(), IsEmpty());
    a.SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("a:enable", "b:enable", "c:enable"));  // created once only
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:update", "b:update", "c:update"));  // first frame once only
}

TEST_F(SceneTest, InactiveChildStaysQuietWhenItsParentIsActivated) {
    auto& a = Make("a");
    auto& b = Make("b", &a);
    Record(a, "a");
    Record(b, "b");
    // The child is switched off by its own flag, which activating the parent does not touch.
    b.SetActive(false);
    a.SetActive(false);
    engine_.StartScene();
    a.SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("a:create", "a:enable"));
}

TEST_F(SceneTest, DisabledComponentIsCreatedButNotEnabled) {
    auto& a = Make("a");
    auto& rec = Record(a, "a");
    // Disabling holds back enable, first frame and update, but not create, which depends on the
    // object being active.
    rec.SetEnabled(false);
    engine_.StartScene();
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:create"));
    rec.SetEnabled(true);
    EXPECT_THAT(Take(), ElementsAre("a:enable"));
    // The first-frame hook is still owed from the time the component was disabled, and comes
    // before its first update.
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:first", "a:update"));
}

TEST_F(SceneTest, ComponentEnabledDuringTheUpdatePhaseGetsItsFirstFrameNextFrame) {
    auto& a = Make("a");
    auto& b = Make("b");
    auto& recA = Record(a, "a");
    Record(b, "b");
    b.SetActive(false);
    engine_.StartScene();
    engine_.Frame();
    Take();
    // Activates b in the middle of the update phase, when the first-frame pass of this frame is
    // already over.
    recA.onUpdate = [&] { b.SetActive(true); };
    engine_.Frame();
    // b comes after a in scene order, yet neither first-frame nor update runs for it this frame.
    EXPECT_THAT(Take(), ElementsAre("a:update", "b:create", "b:enable"));
    recA.onUpdate = nullptr;
    engine_.Frame();
    // b:first comes before a:update because the first-frame pass covers the whole scene before
    // updates begin.
    EXPECT_THAT(Take(), ElementsAre("b:first", "a:update", "b:update"));
}

TEST_F(SceneTest, DisabledBeforeItsFirstFrameWaitsUntilEnabledAgain) {
    engine_.StartScene();
    auto& a = Make("a");
    auto& rec = Record(a, "a");
    // Switched off between enable and the next frame, so the first-frame hook is held back, not
    // lost.
    a.SetActive(false);
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:create", "a:enable", "a:disable"));
    a.SetActive(true);
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:enable", "a:first", "a:update"));
    EXPECT_TRUE(rec.IsActiveAndEnabled());
}

TEST_F(SceneTest, DestroyDisablesThenDestroysChildrenFirstAndEmptiesRefs) {
    auto& a = Make("a");
    auto& b = Make("b", &a);
    auto& c = Make("c", &b);
    Record(a, "a");
    Record(b, "b");
    auto& recC = Record(c, "c");
    engine_.StartScene();
    Take();
    // The refs are made while the targets are alive, one of them through the base type, and must
    // all empty themselves on destruction.
    Ref<SceneObject> refB = &b;
    Ref<HookRecorder> refC = &recC;
    Ref<Component> refBase = refC;
    // A destroy hook can still reach its parent.
    recC.onDestroy = [&] { trace_.push_back("parent of c is " + c.Parent()->Name()); };

    scene().Destroy(b);
    // Disabling goes from b down to c for the whole subtree first; destroying then goes from c up
    // to b. A destroy hook thus finds its parent still there.
    EXPECT_THAT(Take(), ElementsAre("b:disable", "c:disable", "c:destroy", "parent of c is b",
                                    "b:destroy"));
    EXPECT_FALSE(refB);
    EXPECT_FALSE(refC);
    EXPECT_FALSE(refBase);
    EXPECT_EQ(refC.Get(), nullptr);
    // The destroyed child is also out of its parent's list and can no longer be found by path.
    EXPECT_THAT(a.Children(), IsEmpty());
    EXPECT_EQ(scene().Find("a/b"), nullptr);
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("a:first", "a:update"));
}

TEST_F(SceneTest, DestroyOfNeverCreatedComponentsRunsNoHooks) {
    auto& a = Make("a");
    Record(a, "a");
    // Inactive from before the start, so nothing was created and there is nothing to disable or
    // destroy.
    a.SetActive(false);
    engine_.StartScene();
    scene().Destroy(a);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(SceneTest, DestroyingAComponentAloneLeavesItsObject) {
    auto& a = Make("a");
    auto& rec = Record(a, "a");
    auto& other = Record(a, "other");
    engine_.StartScene();
    Take();
    // Two components of the same type: destroying the first must empty its ref and leave the
    // second to be found.
    Ref<HookRecorder> ref = &rec;
    scene().Destroy(rec);
    EXPECT_THAT(Take(), ElementsAre("a:disable", "a:destroy"));
    EXPECT_FALSE(ref);
    EXPECT_EQ(a.GetComponent<HookRecorder>(), &other);
}

// Components without hooks of their own, used where a test needs only something to find or add.
struct Marker : Component {};
struct OtherMarker : Component {};

TEST(SceneWalk, HooksThatChangeTheTreeDuringAWalkAreSafe) {
    // Trees changed from inside hooks; under the sanitizers these also catch walks over freed
    // objects or invalidated lists.
    struct World {
        Trace trace;  // before the engine: its teardown still records
        Engine engine{EngineOptions{}};
        SceneObject& a = engine.GetScene().CreateObject("a");
        SceneObject& b = engine.GetScene().CreateObject("b");
        HookRecorder& ra = a.AddComponent<HookRecorder>(trace, "a");
        HookRecorder& rb = b.AddComponent<HookRecorder>(trace, "b");
    };
    struct Case {
        const char* name;
        // Called after one full frame, when create, enable and first-frame hooks are done. Its own
        // direct effects still count as part of the expected trace.
        std::function<void(World&)> arrange;
        Trace expected;
    };
    const std::vector<Case> cases = {
        {"update destroys a later object",
         [](World& w) { w.ra.onUpdate = [&w] { w.engine.GetScene().Destroy(w.b); }; },
         {"a:update", "b:disable", "b:destroy"}},
        {"update destroys its own object",
         [](World& w) { w.ra.onUpdate = [&w] { w.engine.GetScene().Destroy(w.a); }; },
         {"a:update", "a:disable", "a:destroy", "b:update"}},
        {"update destroys its own component",
         [](World& w) { w.ra.onUpdate = [&w] { w.engine.GetScene().Destroy(w.ra); }; },
         {"a:update", "a:disable", "a:destroy", "b:update"}},
        {"update deactivates a later object",
         [](World& w) { w.ra.onUpdate = [&w] { w.b.SetActive(false); }; },
         {"a:update", "b:disable"}},
        {"update creates objects and components",
         [](World& w) {
             w.ra.onUpdate = [&w] {
                 // Adds 100 children, each with a component, while the walk is on. Marker records
                 // nothing, so the trace stays a:update, b:update.
                 for (int i = 0; i < 100; ++i)
                     w.engine.GetScene().CreateObject("n", &w.a).AddComponent<Marker>();
             };
         },
         {"a:update", "b:update"}},
        {"disable hook destroys another object",
         [](World& w) {
             // Two changes nested in one update: switching a off runs its disable hook, which
             // destroys b before the walk gets there.
             w.ra.onUpdate = [&w] { w.a.SetActive(false); };
             w.ra.onDisable = [&w] { w.engine.GetScene().Destroy(w.b); };
         },
         {"a:update", "a:disable", "b:disable", "b:destroy"}},
        {"update re-enables a later component, which updates in the same walk",
         [](World& w) {
             // Done while arranging, after the trace was cleared, which is why b:disable opens the
             // expected trace.
             w.rb.SetEnabled(false);
             w.ra.onUpdate = [&w] { w.rb.SetEnabled(true); };
         },
         {"b:disable", "a:update", "b:enable", "b:update"}},
        {"update re-enables an earlier component, which updates from the next frame",
         [](World& w) {
             w.ra.SetEnabled(false);
             // The walk has already passed a when b updates, so a is enabled now but gets no
             // update in this frame.
             w.rb.onUpdate = [&w] { w.ra.SetEnabled(true); };
         },
         {"a:disable", "b:update", "a:enable"}},
        {"destroy hook destroys its own object again",
         [](World& w) {
             w.ra.onUpdate = [&w] { w.engine.GetScene().Destroy(w.a); };
             // The second Destroy comes while the first is still running and must change nothing:
             // a:destroy appears once.
             w.ra.onDestroy = [&w] { w.engine.GetScene().Destroy(w.a); };
         },
         {"a:update", "a:disable", "a:destroy", "b:update"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, since most of them leave the tree changed.
        World w;
        w.engine.StartScene();
        w.engine.Frame();
        w.trace.clear();
        c.arrange(w);
        // After the frame the plain references in w may point to destroyed recorders; these refs
        // tell which are still alive.
        const Ref<HookRecorder> ra(&w.ra), rb(&w.rb);
        w.engine.Frame();
        EXPECT_EQ(w.trace, c.expected);
        // The actions hold plain references: disarm them before the targets may be freed.
        for (HookRecorder* r : {ra.Get(), rb.Get()})
            if (r) r->onUpdate = r->onDisable = r->onDestroy = nullptr;
        w.engine.Frame();  // the frame after is sound too
    }
}

TEST_F(SceneTest, EnableHookThatDeactivatesItsObjectStopsTheActivation) {
    auto& a = Make("a");
    auto& r1 = Record(a, "r1");
    Record(a, "r2");
    a.SetActive(false);
    engine_.StartScene();
    // Switches the object off from inside its first component's enable hook, while r2 is still
    // waiting its turn.
    r1.onEnable = [&] { a.SetActive(false); };
    a.SetActive(true);
    // Components are created and enabled one after another, so r2 is not even created once the
    // object has been deactivated.
    EXPECT_THAT(Take(), ElementsAre("r1:create", "r1:enable", "r1:disable"));
    EXPECT_FALSE(a.ActiveSelf());
}

TEST_F(SceneTest, HookExceptionsAreLoggedAtErrorLevelAndTheFrameGoesOn) {
    auto& a = Make("Thrower");
    auto& rec = Record(a, "a");
    Record(Make("b"), "b");
    // The recorder notes the hook before running the action, so a:create is in the trace although
    // the action throws.
    rec.onCreate = [] { throw std::runtime_error("bad create"); };
    rec.onUpdate = [] { throw std::runtime_error("bad update"); };
    engine_.StartScene();
    engine_.Frame();
    // A failed create does not hold back the hooks that follow, neither on the same component nor
    // on b.
    EXPECT_THAT(Take(), ElementsAre("a:create", "a:enable", "b:create", "b:enable", "a:first",
                                    "b:first", "a:update", "b:update"));
    const auto lines = capture_.Lines();
    // One line for each of the two throwing hooks, naming the hook, the object and the component
    // type.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].text, "OnCreate of Thrower (engine::testing::HookRecorder): bad create");
    EXPECT_EQ(lines[1].text, "OnUpdate of Thrower (engine::testing::HookRecorder): bad update");
}

// Handles' tokens are made when first watched; one made only after the target is destroyed (it is
// still allocated until the frame ends) reads as empty all the same.
TEST_F(SceneTest, RefsFirstMadeAfterADestroyReadEmpty) {
    auto& o = Make("o");
    auto& m = o.AddComponent<Marker>();
    auto& kept = Make("kept");
    // Takes the component m with it. No ref to either has been made so far.
    scene().Destroy(o);
    EXPECT_FALSE(Ref<SceneObject>(&o));
    EXPECT_FALSE(Ref<Marker>(&m));
    // The counterpart: a first ref to a live object must not read empty.
    EXPECT_TRUE(Ref<SceneObject>(&kept));
}

TEST_F(SceneTest, ComponentSearchHonoursInactiveObjectsWhenAsked) {
    auto& root = Make("root");
    auto& hidden = Make("hidden", &root);
    auto& shown = Make("shown", &root);
    auto& deep = Make("deep", &hidden);
    auto* m1 = &root.AddComponent<Marker>();
    auto* m2 = &deep.AddComponent<Marker>();
    auto* m3 = &shown.AddComponent<Marker>();
    // This hides deep as well, which is inactive only through its parent.
    hidden.SetActive(false);

    // Without the argument, inactive objects are left out, and the order is that of the tree.
    EXPECT_THAT(root.GetComponentsInChildren<Marker>(), ElementsAre(m1, m3));
    EXPECT_THAT(root.GetComponentsInChildren<Marker>(true), ElementsAre(m1, m2, m3));
    // An inactive starting object yields nothing either, although the search began there.
    EXPECT_EQ(hidden.GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(hidden.GetComponentInChildren<Marker>(true), m2);
    // The search upwards begins at the object itself and finds its component although the object
    // is inactive.
    EXPECT_EQ(deep.GetComponentInParent<Marker>(), m2);
    EXPECT_EQ(scene().FindComponent<OtherMarker>(), nullptr);
    // The default here is the other way round from GetComponentsInChildren: inactive objects are
    // included unless false is passed.
    EXPECT_THAT(scene().FindComponents<Marker>(false), ElementsAre(m1, m3));
    EXPECT_THAT(scene().FindComponents<Marker>(), ElementsAre(m1, m2, m3));
}

// Look-ups by type remember how each component type casts; the answers must stay those of the
// runtime's cast for bases, second bases (the subobject is elsewhere in the object), virtual bases
// and unrelated types, the first time and every time after.
struct Mixin {
    virtual ~Mixin() = default;
    // Read back through a looked-up pointer at the end of the test; a pointer to the wrong place
    // in the object would not give 7.
    int mixinField = 7;
};
struct Shared : Component {};
struct Widened : Shared {};
// Mixin is the second base, so a pointer to it differs from the Component pointer and a look-up
// has to adjust it.
struct WithMixin : Component, Mixin {
    long padding[3] = {};
};
struct Spine {
    virtual ~Spine() = default;
};
struct LeftSpine : virtual Spine {};
struct RightSpine : virtual Spine {};
// Both sides inherit Spine virtually, so there is a single Spine in the object and a cast to it is
// not ambiguous.
struct Diamond : Component, LeftSpine, RightSpine {};

TEST_F(SceneTest, LookUpsByTypeAnswerAsTheRuntimeCastEveryTime) {
    auto& root = Make("root");
    std::vector<Component*> all{&root.AddComponent<Marker>(), &root.AddComponent<Widened>(),
                                &root.AddComponent<WithMixin>(), &root.AddComponent<Diamond>(),
                                &root.AddComponent<Shared>()};
    // The null pointer passed as none only carries the type: T is deduced from it and the value is
    // never used.
    auto expect = [&](auto* none, const char* target) {
        using T = std::remove_pointer_t<decltype(none)>;
        std::vector<T*> wanted;
        // The expected answer comes from dynamic_cast itself, in the order in which the components
        // were added.
        for (auto* c : all)
            if (auto* t = dynamic_cast<T*>(c)) wanted.push_back(t);
        // The first pass may be the one that works out the cast, the second must get the same from
        // what was remembered.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(root.GetComponents<T>(), wanted) << target << ", pass " << pass;
            EXPECT_EQ(root.GetComponent<T>(), wanted.empty() ? nullptr : wanted.front()) << target;
        }
    };
    // Matches Widened and Shared, in that order.
    expect(static_cast<Shared*>(nullptr), "a base");
    expect(static_cast<Widened*>(nullptr), "the type itself");
    expect(static_cast<Mixin*>(nullptr), "a second base");
    expect(static_cast<Spine*>(nullptr), "a virtual base");
    expect(static_cast<LeftSpine*>(nullptr), "a side of a diamond");
    expect(static_cast<OtherMarker*>(nullptr), "an unrelated type");
    expect(static_cast<Component*>(nullptr), "every component");
    EXPECT_EQ(root.GetComponent<Mixin>()->mixinField, 7);
}

TEST_F(SceneTest, FindTakesTheNearestMatchPerSegmentIncludingInactiveObjects) {
    // Canvas
    //   Deep/Inner/Button      (depth 3)
    //   Menu (inactive)
    //     Button               (depth 2: nearer than Deep/Inner/Button)
    //   Other/Menu/Label
    auto& canvas = Make("Canvas");
    auto& deep = Make("Deep", &canvas);
    auto& inner = Make("Inner", &deep);
    Make("Button", &inner);
    auto& menu = Make("Menu", &canvas);
    auto& menuButton = Make("Button", &menu);
    auto& other = Make("Other", &canvas);
    auto& otherMenu = Make("Menu", &other);
    auto& label = Make("Label", &otherMenu);
    // Makes the nearer Button an inactive one, so the cases show that being inactive does not
    // count against a match.
    menu.SetActive(false);

    struct Case {
        const char* path;
        SceneObject* expected;
    };
    // Each segment takes the nearest match among the descendants, at any depth, and the next
    // segment searches below that one only. So Other/Label finds a grandchild, while Menu/Label
    // does not go back to try the Menu under Other. An empty segment or an empty path finds
    // nothing.
    const Case cases[] = {
        {"Canvas", &canvas},
        {"Button", &menuButton},
        {"Canvas/Button", &menuButton},
        {"Menu/Button", &menuButton},
        {"Menu/Label", nullptr},  // the nearest Menu has no Label
        {"Other/Label", &label},
        {"Canvas/Missing", nullptr},
        {"Canvas//Menu", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(scene().Find(c.path), c.expected) << c.path;
    // Searching from an object takes the path relative to it.
    EXPECT_EQ(canvas.Find("Menu/Button"), &menuButton);
    EXPECT_EQ(menu.Find("Menu"), nullptr);  // descendants only
}

TEST_F(SceneTest, ReparentingUnderAnInactiveParentDisablesAndCyclesAreRefused) {
    auto& a = Make("a");
    auto& b = Make("b");
    Record(b, "b");
    a.SetActive(false);
    engine_.StartScene();
    Take();
    // b is active by itself, but its new parent is not, so the move disables it before SetParent
    // returns.
    b.SetParent(&a);
    EXPECT_THAT(Take(), ElementsAre("b:disable"));
    EXPECT_EQ(b.Parent(), &a);
    // From here on a failed check is logged instead of stopping the run, so the refusal itself can
    // be looked at.
    ChecksSurvived release;
    a.SetParent(&b);  // b is inside a
    // The refused call leaves a as the root it was.
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_TRUE(capture_.Contains("SetParent"));
}

TEST_F(SceneTest, ObjectCreatedUnderAParentBeingDestroyedBecomesARootInRelease) {
    auto& parent = Make("parent");
    SceneObject* made = nullptr;
    // By the time this hook runs the parent is already being destroyed, so it can take no new
    // child.
    Record(parent, "p").onDestroy = [&] { made = &Make("late", &parent); };
    engine_.StartScene();
    ChecksSurvived release;
    scene().Destroy(parent);
    ASSERT_NE(made, nullptr);
    // The caller still gets a usable object, and a child of the parent would have gone down with
    // it.
    EXPECT_EQ(made->Parent(), nullptr);
    EXPECT_TRUE(capture_.Contains("CreateObject: parent parent of late"));
}

// Mistakes in calling the scene stop a debug or test run at once, with the message.
using SceneDeathTest = SceneTest;

TEST_F(SceneDeathTest, AParentCycleStops) {
    // In this style the child process runs the test again from its beginning instead of carrying
    // on from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto& a = Make("a");
    auto& b = Make("b", &a);
    // The failing call runs only in the child process; here a and b keep their places.
    EXPECT_DEATH(a.SetParent(&b), "programming error: SetParent: b cannot be the parent of a");
}

TEST_F(SceneDeathTest, CreatingUnderAParentBeingDestroyedStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto& parent = Make("parent");
    auto& recorder = Record(parent, "p");
    // The disable hook comes first in a destruction, and even then the parent counts as being
    // destroyed.
    recorder.onDisable = [&] { Make("late", &parent); };
    engine_.StartScene();
    EXPECT_DEATH(scene().Destroy(parent), "programming error: CreateObject: parent parent of late");
    recorder.onDisable = nullptr;  // the fixture's teardown destroys it here, in this process
}

TEST_F(SceneTest, SiblingIndexReordersUpdates) {
    auto& a = Make("a");
    auto& b = Make("b");
    Record(a, "a");
    Record(b, "b");
    engine_.StartScene();
    engine_.Frame();
    Take();
    // Moving b to the front shifts a to index 1, and updates follow the new order from the next
    // frame.
    b.SetSiblingIndex(0);
    EXPECT_EQ(a.SiblingIndex(), 1);
    engine_.Frame();
    EXPECT_THAT(Take(), ElementsAre("b:update", "a:update"));
}

TEST_F(SceneTest, EngineTeardownRunsDisableAndDestroyHooks) {
    Trace trace;
    {
        // A second engine in its own block, so that its teardown can be watched. The trace is
        // declared outside because the hooks still write to it while the engine is destroyed.
        Engine engine(Options());
        auto& a = engine.GetScene().CreateObject("a");
        a.AddComponent<HookRecorder>(trace, "a");
        engine.StartScene();
    }
    // No frame was run, so there is no first-frame or update entry, yet disable and destroy still
    // come in pairs with enable and create.
    EXPECT_THAT(trace, ElementsAre("a:create", "a:enable", "a:disable", "a:destroy"));
}

}  // namespace
}  // namespace engine::testing
