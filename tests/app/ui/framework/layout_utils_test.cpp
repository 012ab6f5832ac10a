// Device type, safe-area fitting and the child searches.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/framework/extension_methods.h"
#include "app/ui/framework/safe_zone_fitter.h"
#include "app/ui/framework/utils.h"
#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

// One row of the table: a screen, the type it must get, and the reason that is printed when the
// row fails.
struct DeviceCase {
    int width, height;
    float dpi;
    Utils::DeviceType expected;
    const char* why;
};

class DeviceTypeTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceTypeTest, ClassifiesInThirtyTwoBitFloats) {
    const DeviceCase& c = GetParam();
    engine::ScreenInfo screen;
    screen.width = c.width;
    screen.height = c.height;
    screen.dpi = c.dpi;
    EXPECT_EQ(Utils::GetDeviceType(screen), c.expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, DeviceTypeTest,
    ::testing::Values(
        DeviceCase{2560, 1600, 320, Utils::DeviceType::Tablet, "9.43 in, ratio 1.6"},
        DeviceCase{2400, 1080, 400, Utils::DeviceType::Phone, "6.58 in but ratio 2.22"},
        DeviceCase{1920, 1200, 480, Utils::DeviceType::Phone, "4.72 in"},
        DeviceCase{1600, 2560, 320, Utils::DeviceType::Tablet,
                   "portrait: the larger side over the smaller"},
        DeviceCase{2000, 1000, 100, Utils::DeviceType::Phone, "ratio exactly 2.0"},
        DeviceCase{1999, 1000, 100, Utils::DeviceType::Tablet, "ratio just under 2.0"},
        DeviceCase{330, 560, 100, Utils::DeviceType::Phone, "diagonal exactly 6.5 in"},
        DeviceCase{331, 560, 100, Utils::DeviceType::Tablet, "diagonal just over 6.5 in"},
        // Over 6.5 in double arithmetic, not over it in 32-bit floats.
        DeviceCase{740, 1269, 226, Utils::DeviceType::Phone, "float diagonal rounds to 6.5"},
        DeviceCase{1564, 1827, 370, Utils::DeviceType::Phone, "float diagonal rounds below 6.5"},
        DeviceCase{0, 1000, 100, Utils::DeviceType::Phone,
                   "no width: a phone, not a division by zero"},
        DeviceCase{2560, 1600, 0, Utils::DeviceType::Phone, "no dots per inch"}),
    [](const ::testing::TestParamInfo<DeviceCase>& tc) {
        // Width, height and dots per inch tell the cases apart; `why` stays the failure message.
        return std::to_string(tc.param.width) + "x" + std::to_string(tc.param.height) + "_at_" +
               std::to_string(static_cast<int>(tc.param.dpi)) + "dpi";
    });

TEST(DeviceType, ReadsTheEnginesScreen) {
    TestApp app;
    // The same screen as the first row of the table, so the overload without arguments must agree
    // with the one that takes a screen.
    app.Engine().Screen() = {2560, 1600, 320, {0, 0, 2560, 1600}};
    EXPECT_EQ(Utils::GetDeviceType(), Utils::DeviceType::Tablet);
}

class SafeZoneTest : public ::testing::Test {
protected:
    // Puts the screen in place before the scene starts, so the fitter meets it whichever of its
    // hooks does the fitting. The offsets are set to values other than zero so that a fitter that
    // resets them would be noticed.
    engine::LayoutRect& Fit(engine::ScreenInfo screen) {
        app.Engine().Screen() = screen;
        engine::SceneObject& object = app.Scene().CreateObject("Safe", app.canvas);
        auto& rect = object.AddComponent<engine::LayoutRect>();
        rect.anchoredPosition = {3, 4};
        rect.sizeDelta = {-10, -20};
        object.AddComponent<SafeZoneFitter>();
        app.Start();
        return rect;
    }
    TestApp app;
};

TEST_F(SafeZoneTest, WholeScreenSafeAreaGivesFullAnchors) {
    auto& rect = Fit({1080, 1920, 420, {0, 0, 1080, 1920}});
    EXPECT_EQ(rect.anchorMin, (engine::Vec2{0, 0}));
    EXPECT_EQ(rect.anchorMax, (engine::Vec2{1, 1}));
}

TEST_F(SafeZoneTest, NotchedSafeAreaSetsAnchorsAndKeepsOffsets) {
    auto& rect = Fit({1080, 1920, 420, {0, 60, 1080, 1780}});
    // The safe area is x, y, width, height, and the anchors are its edges as fractions of the
    // screen: 60 / 1920 = 0.03125 at the low edge and (60 + 1780) / 1920 = 0.958 at the high one.
    // The width is fully safe, so x still runs from 0 to 1.
    EXPECT_EQ(rect.anchorMin, (engine::Vec2{0, 60.0f / 1920.0f}));
    EXPECT_EQ(rect.anchorMax, (engine::Vec2{1, 1840.0f / 1920.0f}));
    EXPECT_EQ(rect.anchoredPosition, (engine::Vec2{3, 4}));
    EXPECT_EQ(rect.sizeDelta, (engine::Vec2{-10, -20}));
}

// A component type and an interface for the searches.
class Marker : public engine::Component {};
// Does not derive from Component, so a search for it must compile and find nothing.
struct NotAComponent {
    int value = 0;
};

class ChildrenTest : public ::testing::Test {
protected:
    engine::SceneObject& Child(engine::SceneObject& parent, const std::string& name) {
        return app.Scene().CreateObject(name, &parent);
    }
    TestApp app;
};

TEST_F(ChildrenTest, OnlyInChildrenSkipsTheOwnObjectAndKeepsChildOrder) {
    engine::SceneObject& root = app.Scene().CreateObject("Root");
    auto& own = root.AddComponent<Marker>();
    engine::SceneObject& a = Child(root, "a");
    auto& ma = a.AddComponent<Marker>();
    // The nested marker fixes the order as depth first: a, aa, b. A search level by level would
    // give a, b, aa.
    auto& maa = Child(a, "aa").AddComponent<Marker>();
    auto& mb = Child(root, "b").AddComponent<Marker>();
    const auto found = ExtensionMethods::GetComponentsOnlyInChildren<Marker>(own);
    EXPECT_EQ(found, (std::vector<Marker*>{&ma, &maa, &mb}));
    EXPECT_TRUE(ExtensionMethods::GetComponentsOnlyInChildren<NotAComponent>(own).empty());
    EXPECT_EQ(ExtensionMethods::GetComponentsOnlyInChildren<engine::PressReceiver>(own).size(), 0u);
}

TEST_F(ChildrenTest, OnlyInChildrenFindsInterfaces) {
    engine::SceneObject& root = app.Scene().CreateObject("Root");
    auto& own = root.AddComponent<Marker>();
    auto& button = Child(root, "button").AddComponent<engine::Button>();
    const auto found = ExtensionMethods::GetComponentsOnlyInChildren<engine::PressReceiver>(own);
    ASSERT_EQ(found.size(), 1u);
    // The interface part of a button may lie at another address than the button itself, so the
    // cast names the pointer the search must return.
    EXPECT_EQ(found[0], static_cast<engine::PressReceiver*>(&button));
}

// The marker on the root is the first hit, so alone it gives null. Once a child has one too, the
// child's is the second hit and is returned.
TEST_F(ChildrenTest, SingleOnlyInChildrenIsTheSecondFoundOrNone) {
    engine::SceneObject& root = app.Scene().CreateObject("Root");
    auto& own = root.AddComponent<Marker>();
    EXPECT_EQ(ExtensionMethods::GetComponentOnlyInChildren<Marker>(own), nullptr)
        << "a single T in the subtree";
    auto& child = Child(root, "a").AddComponent<Marker>();
    EXPECT_EQ(ExtensionMethods::GetComponentOnlyInChildren<Marker>(own), &child);
}

TEST_F(ChildrenTest, ClearChildrenDestroysEveryChildAtOnce) {
    engine::SceneObject& root = app.Scene().CreateObject("Root");
    // These references turn false when their object is destroyed, which a plain pointer could not
    // show. No frame runs between ClearChildren and the checks, so the destruction must happen
    // inside the call.
    engine::Ref<engine::SceneObject> a(&Child(root, "a"));
    engine::Ref<engine::SceneObject> b(&Child(root, "b"));
    Child(*a, "grandchild");
    ExtensionMethods::ClearChildren(root);
    EXPECT_TRUE(root.Children().empty());
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

}  // namespace
}  // namespace maroway_test
