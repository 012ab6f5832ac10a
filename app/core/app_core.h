// The application core: the mod catalogue, two start-up flags the ads manager reads, the restore of
// the sound switch and the interface language at start-up, and the two handlers that receive the
// outcome of a manual installation from the installer plugin.
#pragma once

#include <string>
#include <vector>

#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "platform/di/injectable.h"

namespace Maroway {
class WindowsManager;
}

namespace Maroway::Core {

class AppCore : public engine::Component, public di::Injectable {
public:
    // One catalogue entry; the mod id is its index in modDescriptions.
    struct ModDescription {
        std::string modSaveName;  // the save name the plugin imports a manual install under
        std::string modFileName;  // the add-on's file name in the packaged "addons" folder
    };

    // Set in the scene. Must agree with the window manager's description pages and the list items.
    std::vector<ModDescription> modDescriptions;

    // The entry of mod id `id`. An id outside the catalogue is logged as an error and answered
    // with an empty entry (empty names), which the installer bridge refuses as a file name.
    const ModDescription& GetModDescription(int id) const;

    // Handlers of the installer plugin's reports; they run on the main thread.
    void SavingSucceful();
    void SavingUnssucceful(const std::string& error);

    // Nothing sets it, so only IsFirstAdRun lets the ads manager load. The connectivity probe is
    // deliberately not wired in: it would add a read of an outside host to every start and make
    // ad loading, and every headless run, depend on that host being reachable.
    bool IsInternetConnected() const { return isInternetConnected; }
    void SetIsInternetConnected(bool value) { isInternetConnected = value; }
    bool IsFirstAdRun() const { return isFirstAdRun; }
    void SetIsFirstAdRun(bool value) { isFirstAdRun = value; }

    // True once the plugin handlers have been registered (half a second after the first frame).
    bool AreHandlersRegistered() const { return handlersRegistered; }

    void Inject(const di::Container& container) override;

    // The time between the first frame and the registration of the plugin handlers.
    static constexpr float HandlerRegistrationDelay = 0.5f;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    engine::Routine FirstFrameJob();

    engine::Ref<WindowsManager> windowsManager;  // injected
    bool isInternetConnected = false;
    bool isFirstAdRun = true;
    bool handlersRegistered = false;
};

using ModDescription = AppCore::ModDescription;

}  // namespace Maroway::Core
