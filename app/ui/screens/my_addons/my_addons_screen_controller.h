// The My add-ons page: what is installed in the games folder, grouped by kind, read on the
// native side's thread while a progress line shows; each pack can be moved to the trash after a
// confirmation. Packs installed from this app's catalogue (by their save name) are marked. A
// resource or behaviour pack's row says where it is on and opens the world switches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/install/installed_content_client.h"
#include "app/ui/framework/base_screen_controller_with_close.h"

namespace Maroway::UI::MyAddonsScreen {

class MyAddonsScreenView;

class MyAddonsScreenController : public BaseScreenControllerWithClose {
public:
    // Setting: the names the catalogue's mods install under ("CrystalCaves"). Every pack of a mod
    // goes into "<its kind's folder>/<name>", so any kind's folder of that name is the catalogue's.
    std::vector<std::string> catalogueNames;

    // The entries shown now, in order.
    const std::vector<InstalledItem>& Items() const { return items; }
    bool IsListing() const { return listing; }

    void ShowScreen(bool withoutHide = false) override;
    // Closes the removal's confirmation as its cancel button does; false while the removal runs.
    bool CancelRemove();

protected:
    void OnCreate() override;
    void Disabled() override;
    void SubscribeListeners() override;

private:
    void StartListing();
    void AddItem(const InstalledItem& item);
    void MakeRows(std::size_t count);
    void Listed(int count);
    void Layout();
    void ShowProgress();
    void FillRow(std::size_t row);
    void DrawOnlyRowsInView();
    void AskRemove(std::size_t index);
    void CloseConfirm();
    void OnConfirmYes();
    void OnConfirmNo();
    void Removed(const std::string& folder);
    void RemoveFailed(const std::string& folder, const std::string& message);
    void ReadUse();
    void OpenWorlds(std::size_t row);
    std::string PlacesText(const InstalledItem& item) const;
    std::string Tr(const std::string& key) const;

    engine::Ref<MyAddonsScreenView> myView;
    std::unique_ptr<InstalledContentClient> client;
    std::vector<InstalledItem> items;
    std::vector<std::string> rowKinds;  // per used row: the kind of a heading, empty for an entry
    std::vector<int> rowItems;  // per used row: the item index of an entry, -1 for a heading
    bool listing = false;
    int cullHook = -1;
    // The rows drawn last frame, [first, end) of how many in use; all of them when the list changed.
    std::size_t drawnFirst = 0, drawnEnd = 0, drawnOf = 0;
    bool listChanged = true;
    int confirmIndex = -1;
    bool removing = false;
    PackUseInfo use;  // where the packs are on, read after each list
    bool useRead = false;
    std::vector<engine::ScopedConnection> rowClicks;  // made with the rows, kept as long
};

}  // namespace Maroway::UI::MyAddonsScreen
