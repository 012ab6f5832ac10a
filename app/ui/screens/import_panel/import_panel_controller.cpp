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
        auto text = [&](std::size_t i) { return Text(args, i); };
        auto number = [&](std::size_t i) { return Number(args, i); };
        if (method == "onStarted") {
            Post([path = text(0)](ImportPanelController& c) { c.Started(path); });
        } else if (method == "onProgress") {
            Post([done = number(1), total = number(2)](ImportPanelController& c) {
                c.Progress(done, total);
            });
        } else if (method == "onPack") {
            ImportedPack pack{text(1), text(2), text(3), Flag(args, 4), text(5)};
            Post([path = text(0), pack = std::move(pack)](ImportPanelController& c) {
                c.Imported(path, pack);
            });
        } else if (method == "onFinished") {
            Post([path = text(0), good = Flag(args, 1), lines = text(2)](ImportPanelController& c) {
                c.Finished(path, good, lines);
            });
        }
    }
};

namespace {
std::string Tr(const std::string& key) {
    return l10n::Localization::Instance().GetString("Translations", key);
}
std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// "{0}" in a translated text stands for a detail that is not translated (a version).
std::string Tr(const std::string& key, const std::string& detail) {
    std::string text = Tr(key);
    if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, detail);
    return text;
}

std::string Describe(const ImportedPack& pack) {
    std::string line = Tr("import_panel_kind_" + pack.kind) + " \"" + pack.name + "\"";
    if (!pack.version.empty()) line += " " + pack.version;
    line += ": ";
    if (!pack.replaced) return line + Tr("import_panel_new");
    return line + (pack.previousVersion.empty()
                       ? Tr("import_panel_replaced")
                       : Tr("import_panel_replaced_from", pack.previousVersion));
}
}  // namespace

void ImportPanelController::OnFirstFrame() {
    if (auto* b = closeButton.Get()) {
        engine::Ref<ImportPanelController> self(this);
        b->onClick.AddListener([self] {
            if (auto* c = self.Get()) c->Close();
        });
    }
    if (!native::Bridge::HasClass(ClassName)) return;
    listener = std::make_shared<Listener>(this, &GetEngine().MainThreadQueue());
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
    if (listener) listener->Cut();
}

void ImportPanelController::Import(const std::string& path) {
    if (!listener) {
        engine::LogWarning("Import panel: no native class " + std::string(ClassName) + "; " + path +
                           " not imported");
        return;
    }
    ++running;
    if (auto* w = working.Get()) w->SetActive(true);
    native::Bridge::CallStatic(ClassName, "Import", {path});
}

void ImportPanelController::Started(const std::string& path) {
    packs.clear();
    if (auto* p = panel.Get(); p && !p->Object().ActiveSelf()) p->ShowScreenDirectly();
    if (auto* t = fileText.Get()) t->text = FileName(path);
    Progress(0, 0);
    GetEngine().Observe("import-panel", "started " + FileName(path));
}

void ImportPanelController::Progress(long long done, long long total) {
    const double part = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
    if (auto* f = progressFill.Get()) f->fillAmount = static_cast<float>(part);
    if (auto* t = progressText.Get()) t->text = std::to_string(static_cast<int>(part * 100)) + " %";
}

void ImportPanelController::Imported(const std::string&, ImportedPack pack) {
    packs.push_back(std::move(pack));
}

// The refusal's reason is the importer's own text; a native side that reports no packs is shown
// its lines as they are.
void ImportPanelController::Finished(const std::string& path, bool ok, const std::string& lines) {
    --running;
    if (ok) Progress(1, 1);
    if (auto* t = resultText.Get()) {
        std::string shown = t->text.empty() ? "" : t->text + "\n";
        if (!ok) {
            shown += FileName(path) + ": " + Tr("import_panel_refused") + " " + lines;
        } else if (packs.empty()) {
            shown += FileName(path) + ": " + lines;
        } else {
            shown += FileName(path);
            for (const auto& pack : packs) shown += "\n· " + Describe(pack);
        }
        t->text = shown;
    }
    packs.clear();
    if (running == 0)
        if (auto* w = working.Get()) w->SetActive(false);
    GetEngine().Observe("import-panel", (ok ? "imported " : "refused ") + FileName(path));
}

bool ImportPanelController::Close() {
    if (running > 0) return false;  // the files still queued would report into a closed panel
    if (auto* p = panel.Get()) p->HideScreen({});
    if (auto* t = resultText.Get()) t->text.clear();
    GetEngine().Observe("import-panel", "closed");
    return true;
}

std::string ImportPanelPopup::OnBackKey() {
    auto* c = owner.Get();
    return c && c->Close() ? "closed" : "held";
}

}  // namespace Maroway::UI::ImportPanel
