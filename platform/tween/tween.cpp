/*
 * Implements the tween handle: each method looks up the slot behind it and reads or changes that
 * slot directly, or passes the work to the shared core. An ended tween, an empty handle or a
 * manager that is gone makes setters do nothing and getters return false or 0.
 */
#include "platform/tween/tween.h"

#include "engine/log.h"
#include "platform/tween/tween_core.h"

namespace tween {

namespace {

// The live slot behind a handle, or null (empty handle, ended tween, manager gone).
struct Slot {
    // Holding the core keeps the slot's memory alive during the call. The hot pointer is for
    // immediate use, as a growing slot array would move it.
    std::shared_ptr<detail::Core> core;
    detail::Hot* hot = nullptr;
};

Slot Lookup(const std::weak_ptr<detail::Core>& weak, std::uint32_t index,
            std::uint32_t generation) {
    Slot s{weak.lock(), nullptr};
    if (s.core) s.hot = s.core->Live(index, generation);
    return s;
}

}  // namespace

bool Tween::IsActive() const { return Lookup(core_, index_, generation_).hot != nullptr; }

// Reads the tween's own flag only and does not look at a parent sequence.
bool Tween::IsPlaying() const {
    const Slot s = Lookup(core_, index_, generation_);
    return s.hot && !s.hot->paused;
}

void Tween::Kill(bool complete) {
    const Slot s = Lookup(core_, index_, generation_);
    // The core's Kill takes no generation, so the lookup is what protects a newer tween in a
    // reused slot.
    if (s.hot) s.core->Kill(index_, complete);
}

void Tween::Pause() {
    if (const Slot s = Lookup(core_, index_, generation_); s.hot) s.hot->paused = true;
}

void Tween::Play() {
    if (const Slot s = Lookup(core_, index_, generation_); s.hot) s.hot->paused = false;
}

Tween& Tween::SetEase(Ease ease) {
    if (const Slot s = Lookup(core_, index_, generation_); s.hot) s.hot->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    const Slot s = Lookup(core_, index_, generation_);
    if (!s.hot) return *this;
    // The sequence took this tween's full duration when it was added, so a later change would not
    // fit the timeline.
    if (s.hot->nested) {
        engine::LogWarning("Tween: set a tween's loops before adding it to a sequence; ignored");
        return *this;
    }
    // Any negative count becomes -1 and zero becomes 1, so the stored value is never 0.
    s.hot->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    s.hot->loopType = type;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    const Slot s = Lookup(core_, index_, generation_);
    if (!s.hot) return *this;
    if (s.hot->started)
        engine::LogWarning("Tween: SetRelative after the tween's first step has no effect");
    else
        s.hot->relative = relative;
    return *this;
}

// Replaces any callback set earlier.
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (const Slot s = Lookup(core_, index_, generation_); s.hot)
        s.core->cold[index_].onComplete = std::move(callback);
    return *this;
}

float Tween::Duration() const {
    const Slot s = Lookup(core_, index_, generation_);
    return s.hot ? s.hot->duration : 0;
}

int Tween::Loops() const {
    const Slot s = Lookup(core_, index_, generation_);
    return s.hot ? s.hot->loops : 0;
}

double Tween::Elapsed() const {
    const Slot s = Lookup(core_, index_, generation_);
    return s.hot ? s.hot->elapsed : 0;
}

int Tween::CompletedLoops() const {
    const Slot s = Lookup(core_, index_, generation_);
    // Guards the division below, which drops the fraction: 5 s played of a 2 s loop gives 2.
    if (!s.hot || s.hot->duration <= 0) return 0;
    return static_cast<int>(s.hot->elapsed / s.hot->duration);
}

}  // namespace tween
