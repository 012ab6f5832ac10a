/*
 * Feeds files to the native importer and shows its reports as a growing result list. Paths come
 * from the files the app was opened with and from drops on the window; both go through Import,
 * which counts the file as running and calls the native class. Reports return through the
 * listener's queue as Started, Progress, Pack and Finished, and Finished turns the packs gathered
 * since Started into list lines. The running count ties it together: at zero the summary appears,
 * and only then can the panel be closed.
 */
#include "app/ui/screens/import_panel/import_panel_controller.h"

#include <filesystem>

#include "app/install/main_thread_listener.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/l10n/localization.h"

namespace Maroway::UI::ImportPanel {

class ImportPanelController::Listener : public MainThreadListener<ImportPanelController> {
public:
    Listener(ImportPanelController* owner, engine::CrossThreadQueue* queue)
        : MainThreadListener(ListenerInterface, "AddonImportListener", owner, queue) {}

    void Invoke(const std::string& method, const native::Args& args) override {
        namespace reports = native::addon_import;
        // The generic lambda picks a Take overload by the report's type at compile time, so a type
        // added to this list needs its own overload.
        PostReport<reports::Started, reports::Progress, reports::Pack, reports::Finished>(
            method, args, [](ImportPanelController& c, const auto& report) { Take(c, report); });
    }

private:
    static void Take(ImportPanelController& c, const native::addon_import::Started& r) {
        c.Started(r.path);
    }
    static void Take(ImportPanelController& c, const native::addon_import::Progress& r) {
        c.Progress(r.done, r.total);
    }
    static void Take(ImportPanelController& c, const native::addon_import::Pack& r) {
        c.Imported(r.path, {.kind = r.kind,
                            .name = r.name,
                            .version = r.version,
                            .replaced = r.replaced,
                            .previousVersion = r.previousVersion});
    }
    static void Take(ImportPanelController& c, const native::addon_import::Finished& r) {
        c.Finished(r.path, r.ok, r.lines);
    }
};

namespace {
std::string Tr(const std::string& key) {
    return l10n::Localization::Instance().GetString("Translations", key);
}
std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// "{0}", "{1}" in a translated text stand for details that are not translated (a version, a count).
std::string Tr(const std::string& key, const std::vector<std::string>& details) {
    std::string text = Tr(key);
    for (std::size_t i = 0; i < details.size(); ++i) {
        // Only the first occurrence of each mark is replaced, and a detail whose mark is absent
        // from the translation is left out. With details 3 and 1, "{0}" becomes 3 and "{1}"
        // becomes 1.
        const std::string mark = "{" + std::to_string(i) + "}";
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), details[i]);
    }
    return text;
}

// The list's last line is in view: it all fits, or it is scrolled to its end.
bool ShowsItsEnd(const engine::ScrollView& list) {
    const auto* view = list.viewport.Get() ? list.viewport.Get() : list.Rect();
    const auto* content = list.content.Get();
    if (!view || !content) return true;
    // The half unit absorbs layout rounding: content 400.3 high in a view of 400 still counts as
    // fitting. A normalized position of 0 is the list's bottom.
    return content->Size().y <= view->Size().y + 0.5f || list.NormalizedPosition().y < 0.001f;
}

std::string Describe(const ImportedPack& pack) {
    // The key is built from the reported kind, so each kind the importer sends needs its own
    // translation entry.
    std::string line = Tr("import_panel_kind_" + pack.kind) + " \"" + pack.name + "\"";
    if (!pack.version.empty()) line += " " + pack.version;
    line += ": ";
    if (!pack.replaced) return line + Tr("import_panel_new");
    return line + (pack.previousVersion.empty()
                       ? Tr("import_panel_replaced")
                       : Tr("import_panel_replaced_from", {pack.previousVersion}));
}
}  // namespace

void ImportPanelController::OnFirstFrame() {
    if (auto* b = closeButton.Get()) {
        engine::Ref<ImportPanelController> self(this);
        closeClick = b->onClick.AddListener([self] {
            if (auto* c = self.Get()) c->Close();
        });
    }
    // The close button is wired before this exit, so it works without the native class too. The
    // listener then stays null, which is how Import knows that it cannot run.
    if (!native::Bridge::HasClass(ClassName)) return;
    listener = std::make_shared<Listener>(this, &GetEngine().MainThreadQueue());
    // The listener is registered before any opened file is imported, so that it is in place for
    // their reports.
    native::Bridge::CallStatic(ClassName, "SetListener",
                               {std::static_pointer_cast<native::Proxy>(listener)});
    const native::Value files = native::Bridge::CallStatic(ClassName, "TakeOpenedFiles");
    // Each path whole, whatever bytes it holds: a line break in a file name is part of the name.
    if (const auto* paths = std::get_if<native::StringList>(&files))
        for (const auto& path : *paths)
            if (!path.empty()) Import(path);
}

// Files dropped on the window join the queue.
void ImportPanelController::OnUpdate() {
    for (const auto& path : GetEngine().GetInput().TakeDroppedFiles()) Import(path);
}

void ImportPanelController::OnDestroy() {
    // The native side also holds the listener through a shared pointer, so it can outlive the
    // panel and has to be cut off explicitly.
    if (listener) listener->Cut();
}

void ImportPanelController::Import(const std::string& path) {
    if (!listener) {
        engine::LogWarning("Import panel: no native class " + std::string(ClassName) + "; " + path +
                           " not imported");
        return;
    }
    // Counted before the native call, so the panel is already busy when the first report arrives.
    // Finished takes one off again; an import that never reported it would keep Close refusing.
    ++running;
    if (auto* w = working.Get()) w->SetActive(true);
    native::Bridge::CallStatic(ClassName, "Import", {path});
}

void ImportPanelController::Started(const std::string& path) {
    packs.clear();
    if (auto* p = panel.Get(); p && !p->Object().ActiveSelf()) p->ShowScreenDirectly();
    if (auto* t = fileText.Get()) t->text = FileName(path);
    // A file refused earlier may have left the bar in the refusal's colour.
    if (auto* f = progressFill.Get()) f->color = barColor;
    Progress(0, 0);
    GetEngine().Observe("import-panel", "started " + FileName(path));
}

void ImportPanelController::Progress(long long done, long long total) {
    // A total of 0, as Started passes, gives an empty bar instead of a division by zero. The
    // percentage is cut, not rounded: 199 of 200 shows 99 %.
    const double part = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
    if (auto* f = progressFill.Get()) f->fillAmount = static_cast<float>(part);
    if (auto* t = progressText.Get()) t->text = std::to_string(static_cast<int>(part * 100)) + " %";
}

void ImportPanelController::Imported(const std::string&, ImportedPack pack) {
    // The path is ignored and the pack goes to the file in progress, which relies on one file's
    // reports ending before the next one's Started.
    packs.push_back(std::move(pack));
}

// The refusal's reason is the importer's own text; a native side that reports no packs is shown
// its lines as they are. A refused file's bar is filled in the refusal's colour, so the panel never
// ends on a bar that looks stuck.
void ImportPanelController::Finished(const std::string& path, bool ok, const std::string& lines) {
    --running;
    // Runs before the outcome is known to the widgets: in the refused branch the text set below
    // must replace the "100 %" written here.
    Progress(1, 1);
    if (ok) {
        ++installed;
        AddLine(Line::Done, FileName(path));
        for (const auto& pack : packs) AddLine(Line::Detail, "· " + Describe(pack));
        if (packs.empty() && !lines.empty()) AddLine(Line::Detail, lines);
    } else {
        ++refused;
        if (auto* f = progressFill.Get()) f->color = refusedColor;
        if (auto* t = progressText.Get()) t->text = Tr("import_panel_refused");
        AddLine(Line::Refused, FileName(path) + ": " + Tr("import_panel_refused"));
        if (!lines.empty()) AddLine(Line::Reason, lines);
    }
    packs.clear();
    if (running == 0) {
        if (auto* w = working.Get()) w->SetActive(false);
        ShowSummary();
    }
    GetEngine().Observe("import-panel", (ok ? "imported " : "refused ") + FileName(path));
}

// A list the user has not scrolled up follows its newest line.
void ImportPanelController::AddLine(Line kind, const std::string& text) {
    auto* list = resultList.Get();
    // Asked before the row is added, because the new row makes the content taller and a list at
    // its end would then look scrolled up.
    const bool follow = !list || ShowsItsEnd(*list);
    // Rows are pooled: those below usedRows are in use, the rest are hidden and waiting. After
    // five lines and a close, three new lines reuse rows 0 to 2, and makeRow is called only once
    // the pool runs out.
    if (usedRows == rows.size()) {
        if (!makeRow) return;
        rows.push_back(makeRow(rows.size()));
    }
    ImportPanelRow& row = rows[usedRows++];
    if (auto* r = row.rect.Get()) {
        r->Object().SetActive(true);
        const float fontSize = row.text ? row.text->fontSize : lineHeight;
        // The height follows the estimated wrapping: text estimated at three lines gets three
        // times lineHeight.
        r->sizeDelta.y =
            lineHeight * static_cast<float>(engine::EstimatedLines(text, textWidth, fontSize));
    }
    if (auto* o = row.doneSign.Get()) o->SetActive(kind == Line::Done);
    if (auto* o = row.refusedSign.Get()) o->SetActive(kind == Line::Refused);
    if (auto* t = row.text.Get()) {
        t->text = text;
        t->bold = kind == Line::Done || kind == Line::Refused;
        t->color = kind == Line::Done     ? fileColor
                   : kind == Line::Detail ? detailColor
                                          : refusedColor;
    }
    if (!list || !follow) return;
    // The content is resized at once, so that scrolling to the bottom below takes the new row into
    // account.
    if (auto* content = list->content.Get())
        if (auto* fitter = content->Object().GetComponent<engine::ContentSizeFitter>())
            fitter->Apply();
    list->SetNormalizedPosition({0, 0});
}

void ImportPanelController::ClearList() {
    for (auto& row : rows)
        if (auto* r = row.rect.Get()) r->Object().SetActive(false);
    // The rows stay in the pool, only hidden. Resetting the counters here makes the summary cover
    // everything since the last close, not just the latest batch: two files imported and one
    // refused later still add up.
    usedRows = 0;
    installed = refused = 0;
    if (auto* list = resultList.Get()) list->SetNormalizedPosition({0, 1});
}

void ImportPanelController::ShowSummary() {
    if (auto* t = fileText.Get())
        t->text = Tr("import_panel_summary", {std::to_string(installed), std::to_string(refused)});
}

bool ImportPanelController::Close() {
    if (running > 0) return false;  // the files still queued would report into a closed panel
    if (auto* p = panel.Get()) p->HideScreen({});
    ClearList();
    GetEngine().Observe("import-panel", "closed");
    return true;
}

std::string ImportPanelPopup::OnBackKey() {
    auto* c = owner.Get();
    // The back key takes the same path as the close button, so it is "held" while imports run, and
    // also when the owner is gone.
    return c && c->Close() ? "closed" : "held";
}

}  // namespace Maroway::UI::ImportPanel
