#include "app/ui/screens/my_addons/catalogue_state_marks.h"

#include <filesystem>

#include "app/ui/framework/ui_page.h"
#include "app/ui/framework/ui_page_controller.h"
#include "engine/engine.h"

namespace Maroway::UI::MyAddonsScreen {

// Asked each time the list becomes the active page: coming back from an install may leave the
// list switched on underneath all along, so its enabling is not the moment.
void CatalogueStateMarks::OnUpdate() {
    const UIPage* page = Object().GetComponent<UIPage>();
    const bool active = page && UIPageController::ActiveNow() == page;
    if (active && !wasActive) Ask();
    wasActive = active;
}

void CatalogueStateMarks::Ask() {
    if (!client) {
        client = std::make_unique<InstalledContentClient>();
        client->OnState = [this](const std::string& archive, const std::string& state) {
            Mark(archive, state);
        };
    }
    for (const auto& mod : mods) client->State(mod.archive);
}

// Reports still on their way are dropped with the client; the marks stay as they were.
void CatalogueStateMarks::OnDisable() {
    client.reset();
    wasActive = false;
}

void CatalogueStateMarks::Mark(const std::string& archive, const std::string& state) {
    for (auto& mod : mods) {
        if (mod.archive != archive) continue;
        for (auto& m : mod.updateMarks)
            if (auto* o = m.Get()) o->SetActive(state == "update");
        for (auto& m : mod.installedMarks)
            if (auto* o = m.Get()) o->SetActive(state == "installed");
        if (!state.empty())
            GetEngine().Observe("catalogue",
                                std::filesystem::path(archive).filename().string() + " " + state);
    }
}

}  // namespace Maroway::UI::MyAddonsScreen
