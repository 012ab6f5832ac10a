// A full road through the framework on three screens: show the main page, open a page, a popup
// over it, close the popup with its close button (through the ads manager and the dispatcher),
// then the back key.
#include <gtest/gtest.h>

#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

engine::Vec2 Centre(const engine::SceneObject& object) {
    const engine::Rect r = object.GetComponent<engine::LayoutRect>()->WorldRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

TEST(FrameworkRoad, ShowPopupCloseAndBackKey) {
    TestApp app;
    TestScreen& main = app.AddScreen("Main", {.viewAnimation = true});
    TestScreen& list = app.AddScreen("List", {.hideIsByEscape = true});
    TestScreen& popup = app.AddScreen("Popup");
    app.Start();
    app.TakeSounds();
    // Every screen is active at scene load, so each controller subscribes; each page then hides
    // itself in its first frame, which unsubscribes it again.
    EXPECT_TRUE(SameSequence(app.journal, {
                                              "Main.Subscribe close=0",
                                              "List.Subscribe close=0",
                                              "Popup.Subscribe close=0",
                                              "Main.UnSubscribe close=0",
                                              "List.UnSubscribe close=0",
                                              "Popup.UnSubscribe close=0",
                                          }));
    app.journal.clear();
    Road road(app);

    road.Step("start", [] {});
    road.Step("show main", [&] { app.windowsManager->ShowStartMenu(); });
    road.Step("main transition ends", [&] {
        app.RunFor(0.6);
        EXPECT_FALSE(main.view->IsButtonsBlocked());
    });
    road.Step("open list", [&] { list.controller->ShowScreen(); });
    road.Step("popup over list", [&] { popup.controller->ShowScreen(true); });
    road.Step("press popup close", [&] {
        // Both close buttons sit at the same place; the popup's covers the list's.
        app.Engine().GetInput().QueuePress(Centre(popup.closeButton->Object()));
        app.Frame();
        const std::string hit = app.Engine().GetInput().LastPressTargetPath();
        EXPECT_NE(hit.find("Popup"), std::string::npos) << hit;
    });
    road.Step("0.05 s later", [&] { app.RunFor(0.05); });
    road.Step("0.15 s later", [&] { app.RunFor(0.1); });
    road.Step("back key", [&] {
        app.Engine().GetInput().QueueBackKey();
        app.Frame();
    });

    EXPECT_TRUE(SameSequence(road.Steps(), {
                                               "start: active=Main visible=-",
                                               "show main: active=Main visible=Main",
                                               "main transition ends: active=Main visible=Main",
                                               "open list: active=List visible=List",
                                               "popup over list: active=Popup visible=List,Popup",
                                               "press popup close: active=Popup visible=List,Popup",
                                               "0.05 s later: active=Popup visible=List,Popup",
                                               "0.15 s later: active=List visible=List",
                                               "back key: active=Main visible=Main",
                                           }));
    EXPECT_TRUE(SameSequence(app.TakePageLog(), {"Main", "Main", "List", "Popup", "List", "Main"}));
    EXPECT_EQ(app.TakeSounds(), 1) << "the close click";
    EXPECT_TRUE(SameSequence(app.journal, {
                                              "Main.Subscribe close=0",
                                              "Main.UnSubscribe close=0",
                                              "List.Subscribe close=0",
                                              "Popup.Subscribe close=0",
                                              "Popup.GoBack",
                                              "Popup.UnSubscribe close=0",
                                              "List.UnSubscribe close=0",
                                              "Main.Subscribe close=0",
                                          }));
}

}  // namespace
}  // namespace maroway_test
