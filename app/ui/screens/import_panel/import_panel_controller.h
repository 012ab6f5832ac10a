// The import panel: add-on files the app was opened with (`maroway FILE...`) are imported one
// after another through the native class com.maroway.AddonImport while the panel shows which file,
// a progress bar of its bytes, and a scrolling list: per file a line with a sign (done or
// refused), under it a line per pack (new, replaced from which version) or why it was refused.
// Once the queue is empty the file line gives way to a count of the files installed and refused.
// Reports come from the import thread and are carried to the main thread before they are shown.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ui/framework/base_popup_controller.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "platform/native/addon_import_interface.h"
#include "platform/native/bridge.h"

namespace Maroway::UI::ImportPanel {

class ImportPanelController;

// The panel as a popup over the pages: the back key never reaches the page under it; it closes
// the panel once the queue is empty and is held while files are still being imported.
class ImportPanelPopup : public BasePopupController {
public:
    engine::Ref<ImportPanelController> owner;  // set in the scene

protected:
    std::string OnBackKey() override;
};

// What became of one pack of a file, as the native side reports it, worded here in the
// interface's language.
struct ImportedPack {
    std::string kind;  // resource, behavior, skin, world_template, world
    std::string name;
    std::string version;
    bool replaced = false;
    std::string previousVersion;
};

// One line of the list; the controller fills as many as there are lines and switches the rest off.
struct ImportPanelRow {
    engine::Ref<engine::LayoutRect> rect;
    engine::Ref<engine::SceneObject> doneSign;     // on a file's line, imported
    engine::Ref<engine::SceneObject> refusedSign;  // on a file's line, refused
    engine::Ref<engine::TextLabel> text;
};

class ImportPanelController : public engine::Component {
public:
    static constexpr const char* ClassName = native::addon_import::kClassName;
    static constexpr const char* ListenerInterface = native::addon_import::kListener;

    // Set in the scene.
    engine::Ref<ImportPanelPopup> panel;
    engine::Ref<engine::TextLabel> fileText;
    engine::Ref<engine::Image> progressFill;
    engine::Ref<engine::TextLabel> progressText;
    engine::Ref<engine::ScrollView> resultList;
    // Rows are made when the list needs them (the new row goes last) and kept for later files.
    std::function<ImportPanelRow(std::size_t index)> makeRow;
    std::vector<ImportPanelRow> rows;
    float lineHeight = 56;  // of one line of text; a row is as many lines as its text needs
    float textWidth = 780;  // of a row's text
    engine::Color fileColor{1, 1, 1, 1};     // a file's line
    engine::Color detailColor{1, 1, 1, 1};   // a pack's line
    engine::Color refusedColor{1, 0, 0, 1};  // a refused file's lines, and its bar
    engine::Color barColor{0, 1, 0, 1};
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::SceneObject> working;  // shown while files are still queued

    // Queues a file (the app's own road for files it was given).
    void Import(const std::string& path);
    // Hides the panel once nothing is queued; false while files are still being imported.
    bool Close();

    class Listener;

protected:
    void OnFirstFrame() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Started(const std::string& path);
    void Progress(long long done, long long total);
    void Imported(const std::string& path, ImportedPack pack);
    void Finished(const std::string& path, bool ok, const std::string& lines);
    enum class Line { Done, Refused, Detail, Reason };
    void AddLine(Line kind, const std::string& text);
    void ClearList();
    void ShowSummary();

    std::shared_ptr<Listener> listener;
    engine::ScopedConnection closeClick;
    int running = 0;                 // files queued and not finished
    int installed = 0, refused = 0;  // files finished since the panel opened
    std::size_t usedRows = 0;
    std::vector<ImportedPack> packs;  // of the file being imported
};

}  // namespace Maroway::UI::ImportPanel
