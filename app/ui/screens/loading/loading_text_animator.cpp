#include "app/ui/screens/loading/loading_text_animator.h"

#include "engine/log.h"
#include "platform/l10n/localization.h"

namespace Maroway {

void LoadingTextAnimator::OnCreate() {
    targetText = GetComponent<engine::TextLabel>();
    if (!targetText)
        engine::LogWarning("LoadingTextAnimator without a text label on its object -> " +
                           Object().Name());
}

void LoadingTextAnimator::StartTextAnimation() {
    StopTextAnimation();
    UpdateLocalizedStr();
    animationJob = engine::Job::Make(UpdateText()).Start();
}

void LoadingTextAnimator::StopTextAnimation() {
    if (animationJob) animationJob.Kill();
    animationJob = {};
}

void LoadingTextAnimator::UpdateLocalizedStr() {
    localizedStr = l10n::Localization::Instance().GetString("Translations", localizationKey);
}

engine::Routine LoadingTextAnimator::UpdateText() {
    // A scheduler job: it ends quietly once its object is destroyed.
    engine::Ref<LoadingTextAnimator> self(this);
    while (self) {
        ++counter;
        if (counter < 4) {
            suffix += ".";
        } else {
            counter = 0;
            suffix.clear();
        }
        // Looked up at each step, not only when started: the animation starts as the scene does,
        // before the core restores the stored language in its first frame.
        UpdateLocalizedStr();
        if (auto* label = targetText.Get()) label->text = localizedStr + suffix;
        co_await engine::WaitForSeconds{delay};
    }
}

}  // namespace Maroway
