#include "app/ui/screens/my_addons/catalogue_state_marks.h"

#include <filesystem>

#include "engine/engine.h"

namespace Maroway::UI::MyAddonsScreen {

void CatalogueStateMarks::OnEnable() {
    // Every page is enabled once as the scene starts, before it hides itself: nothing to ask yet.
    if (GetEngine().GetTime().frameCount == 0) return;
    if (!client) {
        client = std::make_unique<InstalledContentClient>();
        client->OnState = [this](const std::string& archive, const std::string& state) { Mark(archive, state); };
    }
    for (const auto& mod : mods) client->State(mod.archive);
}

// Reports still on their way are dropped with the client; the marks stay as they were.
void CatalogueStateMarks::OnDisable() { client.reset(); }

void CatalogueStateMarks::Mark(const std::string& archive, const std::string& state) {
    for (auto& mod : mods) {
        if (mod.archive != archive) continue;
        for (auto& m : mod.updateMarks)
            if (auto* o = m.Get()) o->SetActive(state == "update");
        for (auto& m : mod.installedMarks)
            if (auto* o = m.Get()) o->SetActive(state == "installed");
        if (!state.empty())
            GetEngine().Observe("catalogue", std::filesystem::path(archive).filename().string() + " " + state);
    }
}

}  // namespace Maroway::UI::MyAddonsScreen
