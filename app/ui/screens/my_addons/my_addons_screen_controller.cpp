#include "app/ui/screens/my_addons/my_addons_screen_controller.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/core/sounds_manager.h"
#include "app/ui/screens/my_addons/my_addons_screen_view.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/l10n/byte_size.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI::MyAddonsScreen {

namespace {

constexpr const char* kSizeUnitsKey = "my_addons_size_units";
constexpr const char* kDecimalMarkKey = "decimal_mark";

// The language files a pack's name is looked up in for the interface's language.
std::string LanguagesFor(const std::string& code) {
    const std::string language = code.substr(0, code.find_first_of("-_"));
    if (language == "ru") return "ru_RU";
    if (language == "pt") return "pt_BR,pt_PT";
    if (language == "en") return "en_US,en_GB";
    return "";
}

// A size in the interface's language: its unit names ("B,KB,MB,GB,TB" translated) and decimal
// mark; English ones when the pack has none.
std::string Size(std::int64_t bytes) {
    l10n::ByteUnits units;
    const auto& l10n = l10n::Localization::Instance();
    if (const auto* table = l10n.GetTable("Translations")) {
        if (table->HasKey(kSizeUnitsKey)) {
            std::vector<std::string> named;
            std::istringstream in(l10n.GetString("Translations", kSizeUnitsKey));
            for (std::string unit; std::getline(in, unit, ',');) named.push_back(unit);
            if (named.size() == units.names.size())
                std::copy(named.begin(), named.end(), units.names.begin());
        }
        if (table->HasKey(kDecimalMarkKey))
            units.decimalMark = l10n.GetString("Translations", kDecimalMarkKey);
    }
    return l10n::ByteSizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)), units);
}

}  // namespace

std::string MyAddonsScreenController::Tr(const std::string& key) const {
    return l10n::Localization::Instance().GetString("Translations", key);
}

void MyAddonsScreenController::OnCreate() {
    BaseScreenControllerWithClose::OnCreate();
    myView = ViewAs<MyAddonsScreenView>("My add-ons screen without its view");
}

// The list is read afresh each time the page is shown: the games folder may have changed meanwhile.
// Not on enabling: every page is enabled once at the scene's start, before it hides itself.
void MyAddonsScreenController::ShowScreen(bool withoutHide) {
    BaseScreenControllerWithClose::ShowScreen(withoutHide);
    StartListing();
}

void MyAddonsScreenController::Disabled() {
    if (cullHook >= 0) GetEngine().RemovePhaseHook(cullHook);
    cullHook = -1;
    CloseConfirm();
    BaseScreenControllerWithClose::Disabled();
    // Reports of a list still being read are dropped with the client.
    client.reset();
    listing = false;
}

void MyAddonsScreenController::SubscribeListeners() {
    BaseScreenControllerWithClose::SubscribeListeners();
    // After the per-frame hooks, where the content fitter has placed the rows, and before drawing.
    if (cullHook < 0)
        cullHook =
            GetEngine().AddPhaseHook(engine::Phase::Tweens, [this] { DrawOnlyRowsInView(); });
    auto* v = myView.Get();
    if (!v) return;
    if (auto* b = v->confirmYesButton.Get())
        Keep(b->onClick.AddListener(this, &MyAddonsScreenController::OnConfirmYes));
    if (auto* b = v->confirmNoButton.Get())
        Keep(b->onClick.AddListener(this, &MyAddonsScreenController::OnConfirmNo));
}

// Eight at a time: a list arrives entry by entry, and a row is a dozen objects. A row's remove
// button stays wired for the row's life; it is only pressable while the page is up. Every entry
// gets its row: a games folder of hundreds of packs costs a frame well under a millisecond
// (bench/my_addons_bench), and each of them must be reachable to be removed.
void MyAddonsScreenController::MakeRows(std::size_t count) {
    auto* v = myView.Get();
    if (!v || !v->makeRow || count <= v->rows.size()) return;
    constexpr std::size_t kBatch = 8;
    const std::size_t target = (count + kBatch - 1) / kBatch * kBatch;
    engine::Ref<MyAddonsScreenController> self(this);
    while (v->rows.size() < target) {
        const std::size_t i = v->rows.size();
        v->rows.push_back(v->makeRow(i));
        if (auto* b = v->rows.back().removeButton.Get())
            rowClicks.emplace_back(b->onClick.AddListener([self, i] {
                if (auto* c = self.Get()) c->AskRemove(i);
            }));
        if (auto* b = v->rows.back().worldsButton.Get())
            rowClicks.emplace_back(b->onClick.AddListener([self, i] {
                if (auto* c = self.Get()) c->OpenWorlds(i);
            }));
    }
}

void MyAddonsScreenController::StartListing() {
    listChanged = true;
    useRead = false;
    items.clear();
    rowKinds.clear();
    rowItems.clear();
    listing = true;
    Layout();
    // Kept across lists: a list may start from inside one of the client's own reports.
    if (client) {
        const auto& locale = l10n::Localization::Instance().SelectedLocale();
        GetEngine().Observe("my-addons", "listing");
        client->List(LanguagesFor(locale ? locale->code : ""));
        return;
    }
    client = std::make_unique<InstalledContentClient>();
    client->OnEntry = [this](const InstalledItem& item) { AddItem(item); };
    client->OnListed = [this](int count) { Listed(count); };
    client->OnRemoved = [this](const std::string& folder) { Removed(folder); };
    client->OnRemoveFailed = [this](const std::string& folder, const std::string& message) {
        RemoveFailed(folder, message);
    };
    client->OnUse = [this](const PackUseInfo& newUse) {
        use = newUse;
        useRead = true;
        Layout();
    };
    const auto& locale = l10n::Localization::Instance().SelectedLocale();
    GetEngine().Observe("my-addons", "listing");
    client->List(LanguagesFor(locale ? locale->code : ""));
}

void MyAddonsScreenController::AddItem(const InstalledItem& item) {
    auto* v = myView.Get();
    if (!v) return;
    listChanged = true;
    const std::size_t first = rowItems.size();
    if (items.empty() || items.back().kind != item.kind) {
        rowKinds.push_back(item.kind);
        rowItems.push_back(-1);
    }
    items.push_back(item);
    rowKinds.push_back({});
    rowItems.push_back(static_cast<int>(items.size()) - 1);
    MakeRows(rowItems.size());
    // Only the new rows: a whole list arrives in one frame, and filling every row per entry made
    // that frame grow with the square of the list.
    for (std::size_t r = first; r < rowItems.size(); ++r) FillRow(r);
    ShowProgress();
}

void MyAddonsScreenController::Listed(int count) {
    listing = false;
    GetEngine().Observe("my-addons", "listed " + std::to_string(count));
    Layout();
    ReadUse();
}

// The rows' world buttons are hidden until it is known where the packs are on.
void MyAddonsScreenController::ReadUse() {
    useRead = false;
    Layout();
    if (client) client->Use("");
}

// "On for every world", "On in 2 worlds", "Off".
std::string MyAddonsScreenController::PlacesText(const InstalledItem& item) const {
    if (use.Global(item.uuid)) return Tr("my_addons_on_every_world");
    const int worlds = use.WorldsWith(item.uuid);
    if (worlds == 0) return Tr("my_addons_off");
    const auto& locale = l10n::Localization::Instance().SelectedLocale();
    const std::string code = locale ? locale->code.substr(0, 2) : "";
    // Russian takes the singular after 1, 21, 31...; English and Portuguese after 1 alone.
    const bool one = code == "ru" ? worlds % 10 == 1 && worlds % 100 != 11 : worlds == 1;
    std::string text = Tr(one ? "my_addons_on_worlds_one" : "my_addons_on_worlds_many");
    if (const auto at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, std::to_string(worlds));
    return text;
}

void MyAddonsScreenController::OpenWorlds(std::size_t row) {
    auto* v = myView.Get();
    auto* popup = v ? v->worldSwitches.Get() : nullptr;
    if (!popup || row >= rowItems.size() || rowItems[row] < 0 || removing) return;
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    const InstalledItem& item = items[static_cast<std::size_t>(rowItems[row])];
    engine::Ref<MyAddonsScreenController> self(this);
    popup->Open({item.folder}, item.name, [self] {
        if (auto* c = self.Get()) c->ReadUse();
    });
}

void MyAddonsScreenController::ShowProgress() {
    auto* v = myView.Get();
    if (!v) return;
    if (auto* p = v->progress.Get()) p->SetActive(listing);
    if (auto* t = v->progressText.Get())
        t->text =
            Tr("my_addons_reading") + (items.empty() ? "" : " " + std::to_string(items.size()));
    if (auto* e = v->emptyText.Get()) e->SetActive(!listing && items.empty());
}

// Fills the rows in use, switches the rest off; the content fitter stacks the active ones.
void MyAddonsScreenController::Layout() {
    auto* v = myView.Get();
    if (!v) return;
    ShowProgress();
    for (std::size_t r = 0; r < v->rows.size(); ++r) FillRow(r);
}

void MyAddonsScreenController::FillRow(std::size_t r) {
    auto* v = myView.Get();
    if (!v || r >= v->rows.size()) return;
    auto& row = v->rows[r];
    const bool used = r < rowItems.size();
    if (auto* o = row.rect ? &row.rect->Object() : nullptr) o->SetActive(used);
    if (!used) return;
    const bool heading = rowItems[r] < 0;
    if (auto* h = row.heading.Get()) h->SetActive(heading);
    if (auto* e = row.entry.Get()) e->SetActive(!heading);
    if (auto* rect = row.rect.Get())
        rect->sizeDelta.y = heading ? v->headingHeight : v->entryHeight;
    if (heading) {
        if (auto* t = row.headingText.Get()) t->text = Tr("my_addons_kind_" + rowKinds[r]);
        return;
    }
    const InstalledItem& item = items[static_cast<std::size_t>(rowItems[r])];
    if (auto* t = row.name.Get()) t->text = item.name;
    if (auto* t = row.details.Get()) {
        const std::string size = Size(item.size);
        t->text = !item.problem.empty()
                      ? Tr("my_addons_broken") + ": " + item.problem + " · " + size
                  : item.version.empty() ? size
                                         : item.version + " · " + size;
    }
    if (auto* i = row.icon.Get()) {
        i->texture = item.icon.empty() ? std::string() : "installed:" + item.icon;
        i->Object().SetActive(!item.icon.empty());
    }
    if (auto* p = row.placeholderIcon.Get()) p->SetActive(item.icon.empty());
    const auto slash = item.folder.find('/');
    const std::string name = slash == std::string::npos ? "" : item.folder.substr(slash + 1);
    const bool catalogue = !name.empty() && std::find(catalogueNames.begin(), catalogueNames.end(),
                                                      name) != catalogueNames.end();
    if (auto* m = row.catalogueMark.Get()) m->SetActive(catalogue);
    const bool switchable = item.problem.empty() && !item.uuid.empty() &&
                            (item.kind == "resource" || item.kind == "behavior");
    if (auto* b = row.worldsButton.Get()) b->Object().SetActive(switchable && useRead);
    if (auto* t = row.worldsText.Get(); t && switchable) t->text = PlacesText(item);
}

// A window frame walks every drawn widget, and hundreds of rows lie outside the viewport: those
// more than half a viewport away get alpha 0, which the frontend does not descend into. They stay
// in the layout and keep their names, and a press still reaches them. Rows stack top to bottom, so
// the ones in view are found by halving, and nothing is written while they stay the same.
void MyAddonsScreenController::DrawOnlyRowsInView() {
    auto* v = myView.Get();
    auto* scroll = v ? v->listScroll.Get() : nullptr;
    if (!scroll) return;
    const auto* viewport = scroll->viewport.Get() ? scroll->viewport.Get() : scroll->Rect();
    const std::size_t used = std::min(rowItems.size(), v->rows.size());
    auto rectOf = [&](std::size_t r) {
        auto* rect = v->rows[r].rect.Get();
        return rect ? rect->WorldRect() : engine::Rect{};
    };
    std::size_t first = 0, end = 0;
    if (viewport && used > 0) {
        const engine::Rect view = viewport->WorldRect();
        const float margin = view.height / 2;
        const float low = view.y - margin, high = view.y + view.height + margin;
        // Whether the world's y grows down the list or up it.
        const bool yDown = rectOf(used - 1).y >= rectOf(0).y;
        auto beforeView = [&](std::size_t r) {
            const engine::Rect row = rectOf(r);
            return yDown ? row.y + row.height < low : row.y > high;
        };
        auto pastView = [&](std::size_t r) {
            const engine::Rect row = rectOf(r);
            return yDown ? row.y > high : row.y + row.height < low;
        };
        auto firstWhere = [&](auto&& predicate, std::size_t from) {
            std::size_t lo = from, hi = used;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (predicate(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            return lo;
        };
        first = firstWhere([&](std::size_t r) { return !beforeView(r); }, 0);
        end = firstWhere(pastView, first);
    }
    if (!listChanged && first == drawnFirst && end == drawnEnd && used == drawnOf) return;
    for (std::size_t r = 0; r < v->rows.size(); ++r)
        if (auto* g = v->rows[r].group.Get()) g->alpha = r >= first && r < end ? 1.0f : 0.0f;
    drawnFirst = first;
    drawnEnd = end;
    drawnOf = used;
    listChanged = false;
}

void MyAddonsScreenController::AskRemove(std::size_t row) {
    auto* v = myView.Get();
    if (!v || row >= rowItems.size() || rowItems[row] < 0 || removing) return;
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    confirmIndex = rowItems[row];
    const InstalledItem& item = items[static_cast<std::size_t>(confirmIndex)];
    if (auto* t = v->confirmName.Get()) t->text = item.name;
    if (auto* t = v->confirmError.Get()) t->Object().SetActive(false);
    if (auto* p = v->confirmPopup.Get()) p->ShowScreenDirectly();
    GetEngine().Observe("my-addons", "confirm remove " + item.folder);
}

// Only a popup this page showed is hidden: at the scene's start the popup hides itself in its first
// frame, which must not be skipped.
void MyAddonsScreenController::CloseConfirm() {
    if (confirmIndex >= 0)
        if (auto* v = myView.Get())
            if (auto* p = v->confirmPopup.Get()) p->HideScreen({});
    confirmIndex = -1;
    removing = false;
}

bool MyAddonsScreenController::CancelRemove() {
    if (removing) return false;
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    CloseConfirm();
    return true;
}

void MyAddonsScreenController::OnConfirmNo() { CancelRemove(); }

void MyAddonsScreenController::OnConfirmYes() {
    if (confirmIndex < 0 || removing || !client) return;
    if (auto* sounds = soundsManager.Get()) sounds->PlayClick();
    removing = true;
    client->Remove(items[static_cast<std::size_t>(confirmIndex)].folder);
}

void MyAddonsScreenController::Removed(const std::string& folder) {
    GetEngine().Observe("my-addons", "removed " + folder);
    CloseConfirm();
    StartListing();
}

// The popup stays open with the reason; nothing was changed.
void MyAddonsScreenController::RemoveFailed(const std::string& folder, const std::string& message) {
    GetEngine().Observe("my-addons", "remove failed " + folder + ": " + message);
    removing = false;
    if (auto* v = myView.Get())
        if (auto* t = v->confirmError.Get()) {
            t->text = Tr("my_addons_remove_failed") + " " + message;
            t->Object().SetActive(true);
        }
}

}  // namespace Maroway::UI::MyAddonsScreen
