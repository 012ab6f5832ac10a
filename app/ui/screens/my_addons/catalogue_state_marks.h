// The "Update" and "Installed" marks of the catalogue's mods, on their list entries and
// description pages. Asked of the installed-content class each time the mod list shows (every
// description page is reached through it, and an install returns to it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/install/installed_content_client.h"
#include "engine/ref.h"
#include "engine/scene.h"

namespace Maroway::UI::MyAddonsScreen {

class CatalogueStateMarks : public engine::Component {
public:
    struct Mod {
        std::string archive;  // the packaged add-on file
        std::vector<engine::Ref<engine::SceneObject>> updateMarks;
        std::vector<engine::Ref<engine::SceneObject>> installedMarks;
    };
    // Set in the scene.
    std::vector<Mod> mods;

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    void Ask();
    void Mark(const std::string& archive, const std::string& state);

    bool wasActive = false;  // the list was the active page last frame
    std::unique_ptr<InstalledContentClient> client;
};

}  // namespace Maroway::UI::MyAddonsScreen
