#include "app/core/sounds_manager.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace Maroway {

bool SoundsManager::soundOn = false;
bool SoundsManager::resetRegistered = false;

void SoundsManager::SetIsSoundOn(bool value) {
    soundOn = value;
    if (!resetRegistered) {
        // A restarted app starts with the switch off, as a new process would.
        engine::Engine::OnReset([] {
            soundOn = false;
            resetRegistered = false;
        });
        resetRegistered = true;
    }
    if (auto* engine = engine::Engine::CurrentOrNull()) {
        // Restoring the stored switch at start writes nothing: each write is flushed to disk twice.
        engine::PreferenceStore& prefs = engine->Prefs();
        const int stored = value ? 1 : 0;
        if (!prefs.HasKey(SoundKey) || prefs.GetInt(SoundKey) != stored) prefs.SetInt(SoundKey, stored);
    } else
        engine::LogWarning("Sound switch set with no engine; \"sound\" not stored");
}

void SoundsManager::OnCreate() {
    mainSource = GetComponent<engine::AudioSource>();
    if (!mainSource) engine::LogError("SoundsManager has no audio source on its object -> " + Object().Name());
}

void SoundsManager::PlayClick() {
    if (!soundOn) return;
    if (auto* source = mainSource.Get()) source->PlayOneShot(clickClip);
}

}  // namespace Maroway
