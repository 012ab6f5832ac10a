// Animates the text label on its own scene object as a localised text followed by one, two, three,
// then no dots, one step every `delay` seconds. A restarted animation continues the dot cycle where
// it stood, with the text looked up afresh.
#pragma once

#include <string>

#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/widgets.h"

namespace Maroway {

class LoadingTextAnimator : public engine::Component {
public:
    // Set in the scene.
    std::string localizationKey;  // in the string table "Translations"
    float delay = 1;              // seconds between two changes of the label

    void StartTextAnimation();
    void StopTextAnimation();
    void UpdateLocalizedStr();

    bool IsAnimating() const { return animationJob.IsRunning(); }

protected:
    void OnCreate() override;

private:
    engine::Routine UpdateText();

    engine::Ref<engine::TextLabel> targetText;
    std::string localizedStr;
    std::string suffix;
    int counter = 0;
    engine::Job animationJob;  // none until started
};

}  // namespace Maroway
