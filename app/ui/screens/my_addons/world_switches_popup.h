// Where a pack is switched on, as a popup over the pages: a switch per world (its name and
// picture) and, for a resource pack, one for every world. A change is written at once through the
// installed-content class, and the worlds are read again after it, so each switch shows what the
// game's files say. Opened from a My add-ons row and from the install-result page.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/install/installed_content_client.h"
#include "app/ui/framework/base_popup_controller.h"
#include "engine/widgets.h"

namespace Maroway::UI::MyAddonsScreen {

struct WorldSwitchRow {
    engine::Ref<engine::LayoutRect> rect;
    engine::Ref<engine::RawImage> icon;
    engine::Ref<engine::SceneObject> placeholderIcon;
    engine::Ref<engine::TextLabel> name;
    engine::Ref<engine::Toggle> toggle;
};

class WorldSwitchesPopup : public BasePopupController {
public:
    // Set in the scene.
    engine::Ref<engine::TextLabel> packName;
    engine::Ref<engine::TextLabel> noteText;  // experiments, packs that are missing, a refusal
    engine::Ref<engine::SceneObject> progress;
    engine::Ref<engine::SceneObject> emptyText;
    engine::Ref<engine::SceneObject> everyWorldRow;  // shown for a resource pack
    engine::Ref<engine::Toggle> everyWorldToggle;
    engine::Ref<engine::Button> closeButton;
    // Rows are made when a list needs them (the new row goes last) and kept for the lists after.
    std::function<WorldSwitchRow(std::size_t index)> makeRow;
    std::vector<WorldSwitchRow> rows;

    // Opens for the first of `folders` ("behavior_packs/Golem") that is installed, under `name`
    // until the pack's own is read; `onClosed` runs when the popup closes.
    void Open(std::vector<std::string> folders, const std::string& name,
              std::function<void()> onClosed = {});
    void Close();

protected:
    void SubscribeListeners() override;
    void Disabled() override;
    std::string OnBackKey() override;

private:
    void Read();
    void PackNeeds(const std::string& folder, const std::string& uuid, const std::string& kind,
                   bool needsExperiments);
    void Used(const PackUseInfo& use);
    void Fill();
    void FillRow(std::size_t index);
    void MakeRows(std::size_t count);
    void Switch(const std::string& world, bool on);
    void Switched(const std::string& world, bool on, const std::vector<std::string>& missing);
    void SwitchFailed(const std::string& world, const std::string& message);
    void ShowNote();
    std::string Tr(const std::string& key) const;

    std::unique_ptr<InstalledContentClient> client;
    std::vector<std::string> candidates;
    std::size_t candidate = 0;
    std::function<void()> onClosed;
    std::string folder, uuid, kind;
    bool needsExperiments = false;
    bool known = false;      // the pack is installed and its needs are read
    bool busy = false;       // a read or a switch is under way
    bool switching = false;  // a switch is under way
    PackUseInfo use;
    std::string note;
    std::vector<engine::ScopedConnection> rowSwitches;  // made with the rows, kept as long
};

}  // namespace Maroway::UI::MyAddonsScreen
