/*
 * Shows one pack's switches and sends each press to the installed-content client. Open starts a
 * read, whose reports arrive as PackNeeds, then Used; Fill redraws the widgets from the stored
 * state. A press goes through Switch to the client and comes back as Switched or SwitchFailed, and
 * both start a new read. The flags known and busy lock the switches, while switching also keeps
 * the popup from closing.
 */
#include "app/ui/screens/my_addons/world_switches_popup.h"

#include <algorithm>

#include "app/core/sounds_manager.h"
#include "engine/engine.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI::MyAddonsScreen {

std::string WorldSwitchesPopup::Tr(const std::string& key) const {
    return l10n::Localization::Instance().GetString("Translations", key);
}

void WorldSwitchesPopup::SubscribeListeners() {
    BasePopupController::SubscribeListeners();
    if (auto* b = closeButton.Get())
        Keep(b->onClick.AddListener([this] {
            if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
            Close();
        }));
    // The empty world name stands for every world.
    if (auto* t = everyWorldToggle.Get())
        Keep(t->onValueChanged.AddListener([this](bool on) { Switch("", on); }));
}

void WorldSwitchesPopup::Disabled() {
    BasePopupController::Disabled();
    // Reports still on their way are dropped with the client.
    client.reset();
    // With the client gone no report can clear these, and a switching left true would make Close
    // and the back key refuse at the next opening.
    busy = switching = false;
}

std::string WorldSwitchesPopup::OnBackKey() {
    if (switching) return "held";
    Close();
    return "closed";
}

void WorldSwitchesPopup::Open(std::vector<std::string> folders, const std::string& name,
                              std::function<void()> closed) {
    candidates = std::move(folders);
    candidate = 0;
    onClosed = std::move(closed);
    note.clear();
    // Drops the last pack's worlds, so the first Fill does not show them under the new name.
    use = {};
    if (auto* t = packName.Get()) t->text = name;
    ShowScreenDirectly();
    client = std::make_unique<InstalledContentClient>();
    client->OnPackNeeds = [this](const std::string& f, const std::string& u, const std::string& k,
                                 bool beta, const std::string& shown) {
        // Goes before the name is set, because it decides known: a pack of neither handled kind
        // keeps the name given to Open.
        PackNeeds(f, u, k, beta);
        if (auto* t = packName.Get(); t && known && !shown.empty()) t->text = shown;
    };
    client->OnUse = [this](const PackUseInfo& u) { Used(u); };
    client->OnSwitched = [this](const std::string&, const std::string& world, bool on, int,
                                const std::vector<std::string>& missing) {
        Switched(world, on, missing);
    };
    client->OnSwitchFailed = [this](const std::string&, const std::string& world,
                                    const std::string& message) { SwitchFailed(world, message); };
    GetEngine().Observe("world-switches", "open " + (candidates.empty() ? "" : candidates[0]));
    Read();
}

// Not while a switch is written: its outcome is shown before the popup can go.
void WorldSwitchesPopup::Close() {
    if (switching) return;
    HideScreen({});
    // Moved to a local first, so a callback that opens this popup again can store a new onClosed
    // without replacing the function being run.
    if (auto closed = std::move(onClosed)) closed();
}

// Asks for the current candidate. The old worlds stay in use until the new ones arrive, so a read
// after a switch keeps the rows in place, only locked. With no candidates the folder is empty.
void WorldSwitchesPopup::Read() {
    known = false;
    busy = true;
    folder = candidate < candidates.size() ? candidates[candidate] : std::string();
    Fill();
    if (client) client->Use(folder);
}

void WorldSwitchesPopup::PackNeeds(const std::string& f, const std::string& u, const std::string& k,
                                   bool beta) {
    // A report for a folder that is no longer the current one must not set this pack's uuid and
    // kind.
    if (f != folder) return;
    uuid = u;
    kind = k;
    needsExperiments = beta && k == "behavior";
    known = k == "resource" || k == "behavior";
}

// A pack of the candidates that is not installed (an add-on of one resource pack has no behaviour
// pack) gives way to the next one.
void WorldSwitchesPopup::Used(const PackUseInfo& newUse) {
    // Relies on PackNeeds having come first. With two candidates, an unknown first one gives way
    // as 0 + 1 < 2; an unknown second one does not, as 1 + 1 < 2 fails, so the worlds are listed
    // with their switches locked.
    if (!known && candidate + 1 < candidates.size()) {
        ++candidate;
        Read();
        return;
    }
    use = newUse;
    busy = false;
    GetEngine().Observe("world-switches",
                        "read " + std::to_string(use.worlds.size()) + " worlds for " + folder);
    Fill();
}

// Only adds rows, so each row's toggle gets its listener once however often the list is filled.
void WorldSwitchesPopup::MakeRows(std::size_t count) {
    if (!makeRow) return;
    engine::Ref<WorldSwitchesPopup> self(this);
    while (rows.size() < count) {
        const std::size_t i = rows.size();
        rows.push_back(makeRow(i));
        if (auto* t = rows.back().toggle.Get())
            rowSwitches.emplace_back(t->onValueChanged.AddListener([self, i](bool on) {
                auto* popup = self.Get();
                // The world is looked up at the press, since every read replaces the list; a row
                // past its end does nothing.
                if (popup && i < popup->use.worlds.size())
                    popup->Switch(popup->use.worlds[i].folder, on);
            }));
    }
}

void WorldSwitchesPopup::Fill() {
    MakeRows(use.worlds.size());
    // Goes over all rows made, not just the worlds, so that rows left from a longer list are
    // hidden.
    for (std::size_t i = 0; i < rows.size(); ++i) FillRow(i);
    if (auto* p = progress.Get()) p->SetActive(busy);
    if (auto* e = emptyText.Get()) e->SetActive(!busy && use.worlds.empty());
    if (auto* r = everyWorldRow.Get()) r->SetActive(known && kind == "resource");
    if (auto* t = everyWorldToggle.Get()) {
        // Set without notifying, or each redraw would call Switch as if the user had pressed.
        t->SetIsOnWithoutNotify(use.Global(uuid));
        t->interactable = known && !busy;
    }
    ShowNote();
}

void WorldSwitchesPopup::FillRow(std::size_t i) {
    auto& row = rows[i];
    const bool used = i < use.worlds.size();
    if (auto* r = row.rect.Get()) r->Object().SetActive(used);
    // Past the worlds there is nothing to index: with 5 rows and 3 worlds, rows 3 and 4 stop here.
    if (!used) return;
    const WorldItem& world = use.worlds[i];
    if (auto* t = row.name.Get()) t->text = world.name;
    if (auto* image = row.icon.Get()) {
        image->texture = world.icon.empty() ? std::string() : "installed:" + world.icon;
        image->Object().SetActive(!world.icon.empty());
    }
    if (auto* p = row.placeholderIcon.Get()) p->SetActive(world.icon.empty());
    if (auto* t = row.toggle.Get()) {
        t->SetIsOnWithoutNotify(std::find(world.packs.begin(), world.packs.end(), uuid) !=
                                world.packs.end());
        // A world whose lists cannot be read is not written; its switch stays as it is.
        t->interactable = known && !busy && world.problem.empty();
    }
}

void WorldSwitchesPopup::ShowNote() {
    // Built on a copy: adding the experiments line to note itself would repeat it at each redraw.
    std::string shown = note;
    if (known && needsExperiments)
        shown = Tr("world_switch_experiments") + (shown.empty() ? "" : "\n" + shown);
    if (auto* t = noteText.Get()) {
        t->text = shown;
        t->Object().SetActive(!shown.empty());
    }
}

void WorldSwitchesPopup::Switch(const std::string& world, bool on) {
    // A press while the lists are read or written is undone: the switch shows the files.
    if (busy || !known || !client) {
        Fill();
        return;
    }
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    // Both are set before Fill, which locks the switches by busy. Fill also returns the pressed
    // switch to its last read state until the new read.
    busy = switching = true;
    note.clear();
    Fill();
    GetEngine().Observe("world-switches", std::string("switching ") + (on ? "on " : "off ") +
                                              folder +
                                              (world.empty() ? " everywhere" : " in " + world));
    client->Switch(folder, world, on);
}

void WorldSwitchesPopup::Switched(const std::string& world, bool on,
                                  const std::vector<std::string>& missing) {
    GetEngine().Observe("world-switches", std::string("switched ") + (on ? "on " : "off ") +
                                              folder +
                                              (world.empty() ? " everywhere" : " in " + world));
    switching = false;
    // Set before Read, which leaves note alone and shows it through Fill.
    note = missing.empty() ? std::string() : Tr("world_switch_missing");
    Read();
}

void WorldSwitchesPopup::SwitchFailed(const std::string& world, const std::string& message) {
    GetEngine().Observe("world-switches", "switch failed " + folder + " " + world + ": " + message);
    // The popup may close again from here, but busy holds until Used, so the read is needed after
    // a failure too: without it the switches would stay locked.
    switching = false;
    note = Tr("world_switch_failed") + " " + message;
    Read();
}

}  // namespace Maroway::UI::MyAddonsScreen
