// The click sound of the interface and the sound switch. The switch is class-wide so the core can
// restore it before any screen exists; every set writes the preference "sound" (1 on, 0 off).
#pragma once

#include "engine/fresh_start.h"
#include "engine/preferences.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/widgets.h"

namespace Maroway {

class SoundsManager : public engine::Component {
public:
    static constexpr const char* SoundKey = "sound";

    engine::AudioClip clickClip;  // set in the scene

    // False until the core restores it at start; starts false again in a restarted app.
    static bool IsSoundOn() { return soundOn; }
    // Also writes "sound", even when the value does not change.
    static void SetIsSoundOn(bool value);

    // The switch as stored, read the same way by the core and the main menu's toggle: on when
    // nothing is stored; 1 on, any other integer off; an integer written as text ("0") counts as
    // that integer; anything else counts as nothing stored (logged when logOddValue).
    static bool StoredSwitch(const engine::PreferenceStore& prefs, bool logOddValue = true);

    // One overlapping one-shot of clickClip when the sound is on.
    void PlayClick();

protected:
    void OnCreate() override;

private:
    static bool soundOn;
    static const engine::FreshStart freshStart;
    engine::Ref<engine::AudioSource> mainSource;
};

}  // namespace Maroway
