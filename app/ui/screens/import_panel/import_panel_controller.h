// The import panel: add-on files the app was opened with (`maroway FILE...`) are imported one
// after another through the native class com.maroway.AddonImport while the panel shows which file,
// a progress bar of its bytes, and then a line per pack (new, replaced, or why it was refused).
// Reports come from the import thread and are carried to the main thread before they are shown.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "platform/native/bridge.h"

namespace Maroway::UI::ImportPanel {

class ImportPanelController : public engine::Component {
public:
    static constexpr const char* ClassName = "com.maroway.AddonImport";
    static constexpr const char* ListenerInterface = "com.maroway.AddonImportListener";

    // Set in the scene.
    engine::Ref<engine::SceneObject> panel;
    engine::Ref<engine::TextLabel> fileText;
    engine::Ref<engine::Image> progressFill;
    engine::Ref<engine::TextLabel> progressText;
    engine::Ref<engine::TextLabel> resultText;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::SceneObject> working;  // shown while files are still queued

    // Queues a file (the app's own road for files it was given).
    void Import(const std::string& path);

    class Listener;

protected:
    void OnFirstFrame() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void Started(const std::string& path);
    void Progress(long long done, long long total);
    void Finished(const std::string& path, bool ok, const std::string& lines);
    void Close();

    std::shared_ptr<Listener> listener;
    int running = 0;  // files queued and not finished
};

}  // namespace Maroway::UI::ImportPanel
