// The back key under popups: while one is up no page beneath answers it, whichever runs its
// per-frame hook first; the popup shown last takes it once per press and either holds it or closes.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/framework/base_popup_controller.h"
#include "app/ui/framework/base_screen_view.h"
#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

using Maroway::UI::UIPage;
using Maroway::UI::UIPageController;

class TestPopup : public Maroway::UI::BasePopupController {
public:
    bool closes = false;  // as a close button would; otherwise the default, which holds the key
    int backKeys = 0;

protected:
    std::string OnBackKey() override {
        ++backKeys;
        if (!closes) return BasePopupController::OnBackKey();
        HideScreen();
        return "closed";
    }
};

struct Popup {
    engine::SceneObject* object = nullptr;
    TestPopup* controller = nullptr;
    UIPage* page = nullptr;
    bool Up() const { return object->ActiveInHierarchy(); }
};

class PopupBackKeyTest : public ::testing::Test {
protected:
    // A popup on the canvas, before or after the pages in the order of per-frame hooks.
    Popup AddPopup(const std::string& name, bool closes) {
        Popup p;
        p.object = &app.Scene().CreateObject(name, app.canvas);
        p.object->AddComponent<engine::LayoutRect>();
        p.page = &UIPage::AddTo(*p.object);
        p.object->AddComponent<Maroway::UI::BaseScreenView>();
        p.controller = &p.object->AddComponent<TestPopup>();
        p.controller->closes = closes;
        return p;
    }
    void BackKey() {
        app.Engine().GetInput().QueueBackKey();
        app.Frame();
    }
    TestApp app;
};

struct PopupCase {
    const char* name;
    bool popupFirst;  // the popup's hooks run before the pages'
    bool asPage;      // shown with withoutHide (it becomes the active page), else directly
    bool closes;
};

class PopupTakesTheBackKey : public PopupBackKeyTest,
                             public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupTakesTheBackKey, AndThePageBeneathStaysWhereItIs) {
    const PopupCase& c = GetParam();
    Popup popup;
    if (c.popupFirst) popup = AddPopup("Popup", c.closes);
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List", {.hideIsByEscape = true});
    if (!c.popupFirst) popup = AddPopup("Popup", c.closes);
    app.Start();
    main.page->ShowThis(false);
    list.page->ShowThis(false);
    if (c.asPage)
        popup.page->ShowThis(true);
    else
        popup.controller->ShowScreenDirectly();
    const std::string active = TestApp::Active();
    app.TakePageLog();
    UIPageController::TakeBackKeyNote();

    BackKey();
    EXPECT_EQ(popup.controller->backKeys, 1);
    EXPECT_EQ(popup.Up(), !c.closes);
    EXPECT_EQ(app.Visible(), "List");
    EXPECT_EQ(TestApp::Active(), active);
    EXPECT_TRUE(app.TakePageLog().empty());
    EXPECT_EQ(UIPageController::TakeBackKeyNote(),
              c.closes ? "the Popup popup (closed)" : "the Popup popup (held)");

    // The next press: a popup still up takes it again; once it is gone the page answers.
    BackKey();
    if (c.closes) {
        EXPECT_EQ(popup.controller->backKeys, 1);
        EXPECT_EQ(app.Visible(), "Main");
        EXPECT_EQ(UIPageController::TakeBackKeyNote(), "the List page (back to Main)");
    } else {
        EXPECT_EQ(popup.controller->backKeys, 2);
        EXPECT_TRUE(popup.Up());
        EXPECT_EQ(app.Visible(), "List");
    }
}

INSTANTIATE_TEST_SUITE_P(
    , PopupTakesTheBackKey,
    ::testing::Values(PopupCase{"heldBeforeThePages", true, false, false},
                      PopupCase{"heldAfterThePages", false, false, false},
                      PopupCase{"closedBeforeThePages", true, false, true},
                      PopupCase{"closedAfterThePages", false, false, true},
                      PopupCase{"heldAsActivePageBeforeThePages", true, true, false},
                      PopupCase{"heldAsActivePageAfterThePages", false, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Two popups up: the one shown last is on top and takes the press; the one it uncovers does not
// take the same press in that frame, whatever the order of their hooks.
TEST_F(PopupBackKeyTest, OnlyThePopupShownLastTakesEachPress) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List", {.hideIsByEscape = true});
    Popup upper = AddPopup("Upper", true);
    Popup lower = AddPopup("Lower", true);
    app.Start();
    main.page->ShowThis(false);
    list.page->ShowThis(false);
    lower.controller->ShowScreenDirectly();
    upper.controller->ShowScreenDirectly();

    BackKey();
    EXPECT_FALSE(upper.Up());
    EXPECT_TRUE(lower.Up());
    EXPECT_EQ(lower.controller->backKeys, 0);
    BackKey();
    EXPECT_FALSE(lower.Up());
    EXPECT_EQ(app.Visible(), "List");
    BackKey();
    EXPECT_EQ(app.Visible(), "Main");
}

// A popup that is gone no longer holds the key for the pages.
TEST_F(PopupBackKeyTest, ADestroyedPopupLeavesTheKeyToThePages) {
    TestScreen& main = app.AddScreen("Main");
    TestScreen& list = app.AddScreen("List", {.hideIsByEscape = true});
    Popup popup = AddPopup("Popup", false);
    app.Start();
    main.page->ShowThis(false);
    list.page->ShowThis(false);
    popup.controller->ShowScreenDirectly();
    app.Scene().Destroy(*popup.object);
    EXPECT_EQ(UIPageController::TopPopup(), nullptr);

    BackKey();
    EXPECT_EQ(app.Visible(), "Main");
}

}  // namespace
}  // namespace maroway_test
