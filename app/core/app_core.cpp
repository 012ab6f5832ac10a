#include "app/core/app_core.h"

#include "app/core/sounds_manager.h"
#include "app/core/windows_manager.h"
#include "app/install/minecraft_plugin.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "platform/di/container.h"
#include "platform/l10n/localization.h"

namespace Maroway::Core {

namespace {
constexpr const char* LocaleKey = "locale";
}

void AppCore::Inject(const di::Container& container) {
    windowsManager = &container.Resolve<WindowsManager>();
}

const AppCore::ModDescription& AppCore::GetModDescription(int id) const {
    if (id >= 0 && static_cast<std::size_t>(id) < modDescriptions.size())
        return modDescriptions[id];
    // Outside the catalogue: an empty entry, which the installer bridge refuses as a file name.
    static const ModDescription none;
    engine::LogError("Unknown mod ID -> " + std::to_string(id));
    return none;
}

void AppCore::SavingSucceful() {
    if (!windowsManager) {
        engine::LogError("Installation report with no window manager; nothing shown");
        return;
    }
    windowsManager->HideSavingPopup();
}

void AppCore::SavingUnssucceful(const std::string& error) {
    if (!windowsManager) {
        engine::LogError("Installation report with no window manager; nothing shown -> " + error);
        return;
    }
    // The popup closes and the result page opens as on success; the outcome travels along so the
    // page does not claim a success.
    windowsManager->HideSavingPopup(UI::SavingScreenResult::SaveStatus::Unsuccessful, error);
}

// The sound switch is restored before any screen can be pressed.
void AppCore::OnCreate() {
    SoundsManager::SetIsSoundOn(SoundsManager::StoredSwitch(GetEngine().Prefs()));
}

void AppCore::OnFirstFrame() { StartRoutine(FirstFrameJob()); }

engine::Routine AppCore::FirstFrameJob() {
    auto& prefs = GetEngine().Prefs();
    if (prefs.HasKey(LocaleKey)) {
        auto& localization = l10n::Localization::Instance();
        // A code matching no available locale selects none, and the tables fall back.
        localization.SetSelectedLocale(localization.GetLocale(prefs.GetString(LocaleKey)));
    }

    co_await engine::WaitForSeconds{HandlerRegistrationDelay};

    MinecraftPlugin* plugin = MinecraftPlugin::Instance();
    if (!plugin) {
        engine::LogError("Installer bridge is gone; installation reports will not be handled");
        co_return;
    }
    engine::Ref<AppCore> self(this);
    plugin->SetCallbacks(
        [self] {
            if (self) self->SavingSucceful();
        },
        [self](std::string error) {
            if (self) self->SavingUnssucceful(error);
        },
        [self] {
            if (self && self->windowsManager) self->windowsManager->ShowSavingWaiting();
        });
    handlersRegistered = true;
}

}  // namespace Maroway::Core
