/*
 * Turns the main menu's buttons into a click sound and a request to the windows manager.
 * SubscribeListeners runs from the base's Enabled, before the header's language buttons are wired,
 * and hands its connections to Keep so that they are dropped when the screen is disabled. Without
 * a windows manager a press only clicks.
 */
#include "app/ui/screens/main_menu/main_menu_controller.h"

#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/ui/screens/main_menu/main_menu_view.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/web_request.h"

namespace Maroway::UI::MainMenuScreen {

// Both classes have a currentView: the base's is the header view that Enabled wires, this one the
// menu view. Without the base call the first would stay empty and the language buttons unwired.
void MainMenuController::OnCreate() {
    BaseScreenControllerWithHeader::OnCreate();
    currentView = ViewAs<MainMenuView>("Main menu without a main menu view");
}

void MainMenuController::SubscribeListeners() {
    BaseScreenControllerWithHeader::SubscribeListeners();
    auto* v = currentView.Get();
    if (!v) return;
    if (auto* t = v->SoundBtn())
        Keep(t->onValueChanged.AddListener(this, &MainMenuController::SoundToggleClick));
    if (auto* b = v->ToModsButton())
        Keep(b->onClick.AddListener(this, &MainMenuController::ToModsButtonClick));
    if (auto* b = v->InstructionsButton())
        Keep(b->onClick.AddListener(this, &MainMenuController::InstructionsButtonClick));
    if (auto* b = v->PolicyButton())
        Keep(b->onClick.AddListener(this, &MainMenuController::PolicyButtonClick));
    if (auto* b = v->MyAddonsButton())
        Keep(b->onClick.AddListener(this, &MainMenuController::MyAddonsButtonClick));
}

// The base's PlayClick is private, so this class has its own.
void MainMenuController::PlayClick() {
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
}

// The switch first, so switching off is silent and switching on sounds.
void MainMenuController::SoundToggleClick(bool isOn) {
    // The setting is static and changes even without a sounds manager; only the click needs one.
    SoundsManager::SetIsSoundOn(isOn);
    PlayClick();
}

void MainMenuController::ToModsButtonClick() {
    PlayClick();
    if (auto* windows = windowsManager.Get()) windows->ShowModSelectionScreen();
}

void MainMenuController::InstructionsButtonClick() {
    PlayClick();
    if (auto* windows = windowsManager.Get()) windows->ShowHelpScreen();
}

void MainMenuController::PolicyButtonClick() {
    PlayClick();
    if (auto* windows = windowsManager.Get()) windows->ShowPolicyScreen(nullptr);
}

void MainMenuController::MyAddonsButtonClick() {
    PlayClick();
    if (auto* windows = windowsManager.Get()) windows->ShowMyAddonsScreen();
}

void MainMenuController::MoreModsButtonClick() {
    PlayClick();
    // The address comes from the pack: only web pages are handed to the system.
    if (!engine::IsHttpUrl(moreModsUrl)) {
        // An empty address, or one such as file:, ends here after the click, and nothing is
        // opened.
        engine::LogError(
            "Main menu: the store address is not an http(s) address; set it in the pack -> " +
            moreModsUrl);
        return;
    }
    GetEngine().OpenUrl(moreModsUrl);
}

}  // namespace Maroway::UI::MainMenuScreen
