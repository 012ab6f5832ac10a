#include "app/core/sounds_manager.h"

#include <charconv>

#include "engine/engine.h"
#include "engine/log.h"

namespace Maroway {

bool SoundsManager::soundOn = false;
// A restarted app starts with the switch off, as a new process would.
const engine::FreshStart SoundsManager::freshStart("SoundsManager",
                                                   [](engine::Engine&) { soundOn = false; });

void SoundsManager::SetIsSoundOn(bool value) {
    soundOn = value;
    if (auto* engine = engine::Engine::CurrentOrNull()) {
        // Restoring the stored switch at start writes nothing: each write is flushed to disk twice.
        engine::PreferenceStore& prefs = engine->Prefs();
        const int stored = value ? 1 : 0;
        // A value stored in another form (text) is written back as the integer it stands for.
        if (prefs.GetInt(SoundKey, -1) != stored) prefs.SetInt(SoundKey, stored);
    } else
        engine::LogWarning("Sound switch set with no engine; \"sound\" not stored");
}

bool SoundsManager::StoredSwitch(const engine::PreferenceStore& prefs, bool logOddValue) {
    if (!prefs.HasKey(SoundKey)) return true;
    // The text form covers both kinds of value: an int in decimal, a string as it is.
    const std::string text = prefs.Describe(SoundKey);
    std::size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    int value = 0;
    if (begin != std::string::npos) {
        const char* first = text.data() + begin;
        const char* last = text.data() + end + 1;
        auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && ptr == last) return value == 1;
    }
    if (logOddValue)
        engine::LogWarning("Stored \"sound\" is not an integer; the sound is on -> " + text);
    return true;
}

void SoundsManager::OnCreate() {
    mainSource = GetComponent<engine::AudioSource>();
    if (!mainSource)
        engine::LogError("SoundsManager has no audio source on its object -> " + Object().Name());
}

void SoundsManager::PlayClick() {
    if (!soundOn) return;
    if (auto* source = mainSource.Get()) source->PlayOneShot(clickClip);
}

}  // namespace Maroway
