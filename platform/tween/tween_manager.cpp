/*
 * Steps values over time. Each animation has one slot, split between the parallel arrays hot and
 * cold, and is named by an index and a generation. The factory methods take a slot with Make and
 * fill it in. Update then walks the active list and calls GoTo, which starts a tween on its first
 * step, writes the value through Render or hands a sequence to SequenceGoTo, and finishes with
 * Complete. Ending only marks a slot; Reclaim frees it after the pass, so indices stay valid while
 * callbacks run.
 */
#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "platform/tween/tween_core.h"

namespace tween {

namespace detail {

namespace {

// User callbacks must not take the frame down: log and carry on without that tween.
template <class F> bool Guarded(const char* what, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        engine::LogError(std::string("Tween: ") + what + " threw: " + e.what());
    } catch (...) {
        engine::LogError(std::string("Tween: ") + what + " threw an unknown exception");
    }
    return false;
}

// Number of floats Render computes. A new kind with several components must be listed here,
// because the default of 1 would leave the rest of Render's array unset.
constexpr int Dimensions(Kind kind) {
    switch (kind) {
        case Kind::Vec2: return 2;
        case Kind::Vec3:
        case Kind::LocalMove: return 3;
        case Kind::Interval:
        case Kind::Sequence: return 0;
        default: return 1;
    }
}

}  // namespace

// Takes a free slot or grows both arrays. Growth can move the slots, so a reference into hot or
// cold must not be kept across a call to Make, or to user code that might make tweens.
std::uint32_t Core::Make(Kind kind, float duration) {
    // Written as a negation so that NaN, which fails the comparison, is replaced too.
    if (!(duration >= 0)) {
        engine::LogWarning("Tween: duration must be zero or more, got " + std::to_string(duration) +
                           "; using 0");
        duration = 0;
    }
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(hot.size());
        hot.emplace_back();
        cold.emplace_back();
    }
    Hot& h = hot[index];
    // The generation outlives the reset. End raised it when the slot's last tween ended, so a
    // handle made at generation 4 no longer matches the slot once it is reused at 5.
    const std::uint32_t generation = h.generation;
    h = Hot{};
    h.generation = generation;
    h.state = State::Alive;
    h.kind = kind;
    h.duration = kind == Kind::Sequence ? 0 : duration;
    h.ease = kind == Kind::Sequence ? Ease::Linear : kDefaultEase;
    cold[index] = Cold{};
    active.push_back(index);
    ++aliveTopLevel;
    return index;
}

// Marks the tween and, for a sequence, its children as dead without running callbacks. The early
// return gives a second End no effect; otherwise the slot would enter ended twice and later be
// handed out to two tweens.
void Core::End(std::uint32_t index) {
    Hot& h = hot[index];
    if (h.state != State::Alive) return;
    h.state = State::Dead;
    ++h.generation;
    if (!h.nested) --aliveTopLevel;
    ended.push_back(index);
    if (h.kind == Kind::Sequence)
        for (const Item& item : cold[index].items)
            if (item.child != kNone) End(item.child);
}

// Must not run while a loop is walking active, since it removes entries and frees slots; Update
// and KillAll call it after their loops. Nested tweens leave the list because their sequence
// drives them.
void Core::Reclaim() {
    std::erase_if(
        active, [this](std::uint32_t i) { return hot[i].state != State::Alive || hot[i].nested; });
    // Callbacks may own captures with side effects on destruction; drop them outside the slots.
    std::vector<Cold> dropped;
    dropped.reserve(ended.size());
    for (std::uint32_t i : ended) {
        hot[i].state = State::Free;
        hot[i].target = {};
        dropped.push_back(std::move(cold[i]));
        cold[i] = Cold{};
        freeSlots.push_back(i);
    }
    // Emptied before dropped is destroyed at the closing brace: a capture's destructor may end or
    // make tweens, and by then the lists are consistent again.
    ended.clear();
}

float Core::LoopDuration(std::uint32_t index) const { return hot[index].duration; }

double Core::FullDuration(std::uint32_t index) const {
    const Hot& h = hot[index];
    // Negative loops mean endless, and infinity keeps any finite time from passing the end tests
    // in GoTo and SequenceGoTo.
    if (h.loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(h.duration) * h.loops;
}

void Core::Update(float deltaTime) {
    // A callback that called Update would advance tweens in the middle of a step, and its Reclaim
    // would shrink active under the outer loop.
    if (updating > 0) {
        engine::LogError("Tween: Update called while tweens are advancing; ignored");
        return;
    }
    if (!(deltaTime >= 0)) deltaTime = 0;
    ++updating;
    // Tweens made by callbacks during this pass are appended and wait for the next Update.
    const std::size_t count = active.size();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t i = active[k];
        const Hot& h = hot[i];
        if (h.state != State::Alive || h.nested || h.paused) continue;
        GoTo(i, h.elapsed + deltaTime);
    }
    --updating;
    Reclaim();
}

// Runs on the first step: reads the current value as the start and works out the end from it.
// Returns false when the target is gone or a getter threw, after Lose has dealt with the tween.
bool Core::Start(std::uint32_t index) {
    Hot& h = hot[index];
    if (h.kind == Kind::Sequence) {
        auto& items = cold[index].items;
        // PlayItemsTo stops at the first item that lies ahead, so items must be in start order;
        // the stable sort keeps items with equal starts in their existing order.
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.start < b.start; });
        cold[index].currentLoop = 0;
        if (h.loops < 0 && h.duration <= 0) h.loops = 1;
        h.started = true;
        return true;
    }
    if (h.loops < 0 && h.duration <= 0) {
        engine::LogWarning("Tween: an endless tween needs a duration above zero; playing it once");
        h.loops = 1;
    }
    engine::Component* target = nullptr;
    if (h.hasTarget && !(target = h.target.Get())) {
        Lose(index);
        return false;
    }
    float current[3] = {};
    bool ok = true;
    switch (h.kind) {
        case Kind::LocalMove: {
            // The casts here and in Render rest on the kind alone: LocalMove and Rotate need a
            // LayoutRect and Fade a Graphic, as the factory methods pass them.
            const engine::Vec3 p = static_cast<engine::LayoutRect*>(target)->LocalPosition();
            current[0] = p.x, current[1] = p.y, current[2] = p.z;
            break;
        }
        case Kind::Fade: current[0] = static_cast<engine::Graphic*>(target)->color.a; break;
        case Kind::Rotate: current[0] = static_cast<engine::LayoutRect*>(target)->rotation; break;
        case Kind::Float:
            ok = Guarded("a getter", [&] { current[0] = cold[index].getFloat(); });
            break;
        case Kind::Vec2:
            ok = Guarded("a getter", [&] {
                const engine::Vec2 v = cold[index].getVec2();
                current[0] = v.x, current[1] = v.y;
            });
            break;
        case Kind::Vec3:
            ok = Guarded("a getter", [&] {
                const engine::Vec3 v = cold[index].getVec3();
                current[0] = v.x, current[1] = v.y, current[2] = v.z;
            });
            break;
        case Kind::Interval:
        case Kind::Sequence: break;
    }
    if (!ok) {
        Lose(index);
        return false;
    }
    Hot& hh = hot[index];  // a getter may have made tweens and moved the slots
    for (int c = 0; c < 3; ++c) {
        hh.from[c] = current[c];
        // Starting at 10 with an end of 5, a relative tween runs to 15 and an absolute one to 5.
        hh.to[c] = hh.relative ? current[c] + hh.end[c] : hh.end[c];
    }
    hh.started = true;
    return true;
}

bool Core::Render(std::uint32_t index, long long loop, float fraction) {
    Hot& h = hot[index];
    if (h.kind == Kind::Interval) return true;
    engine::Component* target = nullptr;
    if (h.hasTarget && !(target = h.target.Get())) {
        Lose(index);
        return false;
    }
    // Odd loops of a yoyo mirror the fraction before easing, so the way back retraces the same
    // curve: loop 1 at 0.25 is evaluated at 0.75.
    const bool backwards = h.loopType == LoopType::Yoyo && (loop & 1);
    const float e = Evaluate(h.ease, backwards ? 1 - fraction : fraction);
    float v[3];
    const int n = Dimensions(h.kind);
    for (int c = 0; c < n; ++c) {
        const float delta = h.to[c] - h.from[c];
        float base = h.from[c];
        // Each finished loop shifts the base by one full delta: from 10 to 15, loop 2 starts at 10
        // + 2 * 5 = 20 and ends at 25.
        if (h.loopType == LoopType::Incremental && loop > 0) {
            const double offset = static_cast<double>(delta) * static_cast<double>(loop);
            // A rotation is periodic: keep the angle small so an endless spin keeps its precision.
            base += static_cast<float>(h.kind == Kind::Rotate ? std::fmod(offset, 360.0) : offset);
        }
        v[c] = base + delta * e;
    }
    bool ok = true;
    switch (h.kind) {
        case Kind::LocalMove:
            static_cast<engine::LayoutRect*>(target)->SetLocalPosition({v[0], v[1], v[2]});
            break;
        case Kind::Fade: static_cast<engine::Graphic*>(target)->color.a = v[0]; break;
        case Kind::Rotate: static_cast<engine::LayoutRect*>(target)->rotation = v[0]; break;
        case Kind::Float: ok = Guarded("a setter", [&] { cold[index].setFloat(v[0]); }); break;
        case Kind::Vec2:
            ok = Guarded("a setter", [&] { cold[index].setVec2({v[0], v[1]}); });
            break;
        case Kind::Vec3:
            ok = Guarded("a setter", [&] { cold[index].setVec3({v[0], v[1], v[2]}); });
            break;
        case Kind::Interval:
        case Kind::Sequence: break;
    }
    // Goes by index, because the setter may have made tweens and moved the slot h refers to.
    if (!ok) Lose(index);
    return ok;
}

// Gives up a tween whose target is gone or whose getter or setter threw; OnComplete does not run.
// A nested one is only flagged, so PlayItemsTo skips it and the rest of the sequence plays on.
void Core::Lose(std::uint32_t index) {
    if (hot[index].nested)
        hot[index].targetGone = true;
    else
        End(index);
}

bool Core::Complete(std::uint32_t index) {
    if (hot[index].nested) {
        // Items of a sequence stay until the sequence ends: a restarted loop plays them again.
        auto callback = cold[index].onComplete;
        if (callback) Guarded("an OnComplete callback", callback);
        return true;
    }
    // Taken out and run after End, so the callback already finds this tween ended, and the
    // function stays valid if new tweens move the slots.
    auto callback = std::move(cold[index].onComplete);
    End(index);
    if (callback) Guarded("an OnComplete callback", callback);
    return false;
}

// Puts the tween at an absolute time since its start, counted across loops. Returns false once the
// tween has ended or, when nested, has been lost.
bool Core::GoTo(std::uint32_t index, double t) {
    const std::uint32_t generation = hot[index].generation;
    if (!hot[index].started && !Start(index)) return false;
    if (!Alive(index, generation)) return false;
    Hot& h = hot[index];
    h.elapsed = t;
    if (h.kind == Kind::Sequence) return SequenceGoTo(index, t);
    const double full = FullDuration(index);
    // The last loop is drawn at fraction 1 exactly, however far the step overshoots; zero
    // durations also leave here, before the division below.
    if (t >= full) {
        const long long last = h.loops - 1;
        if (!Render(index, last, 1)) return false;
        return Complete(index);
    }
    const double d = h.duration;
    // At t = 2.5 with a duration of 1 this is loop 2, fraction 0.5. The remainder is taken in
    // double and narrowed last, which keeps long-running tweens precise.
    const long long loop = static_cast<long long>(std::floor(t / d));
    return Render(index, loop, static_cast<float>((t - static_cast<double>(loop) * d) / d));
}

bool Core::SequenceGoTo(std::uint32_t index, double t) {
    const std::uint32_t generation = hot[index].generation;
    const double d = hot[index].duration;
    if (d <= 0) {  // callbacks only, all at time zero
        if (!PlayItemsTo(index, 0)) return false;
        return Complete(index);
    }
    const double full = FullDuration(index);
    long long loop;
    double within;
    // At or past the end, time is held at the end of the last loop: with d = 2 and 3 loops, t = 6
    // gives loop 2 at 2, where the division would give loop 3 at 0.
    if (t >= full) {
        loop = hot[index].loops - 1;
        within = d;
    } else {
        loop = static_cast<long long>(std::floor(t / d));
        within = t - static_cast<double>(loop) * d;
    }
    while (cold[index].currentLoop < loop) {
        if (!PlayItemsTo(index, d)) return false;
        // Loops skipped whole within one step leave no trace beyond their end; play at most the
        // last one in full.
        Cold& c = cold[index];
        // Going from loop 0 to loop 5, the first turn finishes loop 0 and jumps to max(1, 4) = 4,
        // the second plays loop 4 and reaches 5; the callbacks of loops 1 to 3 do not run.
        c.currentLoop = std::max(c.currentLoop + 1, loop - 1);
        Rewind(index);
        if (!Alive(index, generation)) return false;
    }
    if (hot[index].ease != Ease::Linear)
        within = d * Evaluate(hot[index].ease, static_cast<float>(within / d));
    if (!PlayItemsTo(index, within)) return false;
    if (t >= full) return Complete(index);
    return true;
}

bool Core::PlayItemsTo(std::uint32_t index, double within) {
    const std::uint32_t generation = hot[index].generation;
    // Re-read the item list on every turn: callbacks may make tweens, which can move the slots.
    for (std::size_t k = 0; k < cold[index].items.size(); ++k) {
        Item& item = cold[index].items[k];
        if (item.start > within) break;
        if (item.done) continue;
        if (item.child == kNone) {
            // Marked and copied before the call, since the callback may move the storage that item
            // refers to.
            item.done = true;
            auto callback = item.callback;
            if (callback) Guarded("a sequence callback", callback);
            if (!Alive(index, generation)) return false;
            continue;
        }
        const std::uint32_t child = item.child;
        if (hot[child].targetGone) {
            item.done = true;
            continue;
        }
        const double local = within - item.start;
        const double childFull = FullDuration(child);
        // Time past the child's end is clamped to it. A child of length 2 starting at 1 gets local
        // time 1.5 when within is 2.5; at 4 it gets 2 instead of 3 and is finished.
        const bool finishes = local >= childFull;
        GoTo(child, finishes ? childFull : local);
        // GoTo's own result is not used: false can mean that just the child was lost, which does
        // not stop the sequence.
        if (!Alive(index, generation)) return false;
        if (finishes || hot[child].targetGone) cold[index].items[k].done = true;
    }
    return true;
}

// Readies the items for another loop. Children stay started, so they keep their first start and
// end values and each loop repeats the same path.
void Core::Rewind(std::uint32_t index) {
    // Backwards, so that of several items on one target the earliest one's start value wins.
    auto& items = cold[index].items;
    for (std::size_t k = items.size(); k-- > 0;) {
        items[k].done = false;
        const std::uint32_t child = items[k].child;
        if (child == kNone) continue;
        Hot& h = hot[child];
        if (h.targetGone || !h.started) continue;
        h.elapsed = 0;
        if (h.kind == Kind::Sequence) {
            cold[child].currentLoop = 0;
            Rewind(child);
        } else {
            Render(child, 0, 0);
        }
    }
}

// Without complete the tween stops where it is and OnComplete does not run; with it, GoTo jumps to
// the end, which writes the final value and runs the callbacks.
void Core::Kill(std::uint32_t index, bool complete) {
    Hot& h = hot[index];
    if (h.nested) {
        engine::LogWarning(
            "Tween: a tween inside a sequence cannot be killed on its own; kill the sequence");
        return;
    }
    if (!complete) {
        End(index);
        return;
    }
    if (h.loops < 0) {
        const double d = h.duration;
        // Makes the current loop the last one: 2.5 elapsed at duration 1 gives 3 loops. The cap
        // keeps the conversion within int.
        h.loops = d > 0 ? static_cast<int>(std::min(std::floor(h.elapsed / d) + 1, 1e9)) : 1;
    }
    const std::uint32_t generation = h.generation;
    GoTo(index, FullDuration(index));
    if (Alive(index, generation)) End(index);
}

}  // namespace detail

namespace {

// The engine's phase hook owns its manager, so the manager lives exactly as long as the engine's
// hooks. The registry only finds it again: an entry left by a destroyed engine has expired, even
// when a new engine is later made at the same address.
std::unordered_map<engine::Engine*, std::weak_ptr<TweenManager>>& Registry() {
    // Never destroyed: an engine torn down during static destruction still reaches it.
    static auto& registry = *new std::unordered_map<engine::Engine*, std::weak_ptr<TweenManager>>;
    return registry;
}

// A tween on a scene component, which may be destroyed while the tween runs.
std::uint32_t MakeTargeted(detail::Core& core, detail::Kind kind, engine::Component& target,
                           std::initializer_list<float> end, float duration) {
    const std::uint32_t i = core.Make(kind, duration);
    detail::Hot& h = core.hot[i];
    std::copy(end.begin(), end.end(), h.end);
    h.hasTarget = true;
    h.target = engine::Ref<engine::Component>(&target);
    return i;
}

}  // namespace

TweenManager::TweenManager() : core_(std::make_shared<detail::Core>()) {}

TweenManager::~TweenManager() = default;

// The local pointer goes away on return; the reference stays good because the hook's lambda holds
// the manager.
TweenManager& TweenManager::For(engine::Engine& engine) {
    auto& registry = Registry();
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = registry.find(&engine); it != registry.end())
        if (auto manager = it->second.lock()) return *manager;
    auto manager = std::make_shared<TweenManager>();
    registry[&engine] = manager;
    engine::Engine* e = &engine;
    engine.AddPhaseHook(engine::Phase::Tweens,
                        [manager, e] { manager->Update(e->GetTime().deltaTime); });
    return *manager;
}

TweenManager& TweenManager::Current() { return For(engine::Engine::Current()); }

void TweenManager::Update(float deltaTime) { core_->Update(deltaTime); }

Tween TweenManager::To(std::function<float()> getter, std::function<void(float)> setter, float end,
                       float duration) {
    // The kind decides which pair of functions Start and Render call, so it must match the pair
    // filled in here.
    const std::uint32_t i = core_->Make(detail::Kind::Float, duration);
    core_->hot[i].end[0] = end;
    core_->cold[i].getFloat = std::move(getter);
    core_->cold[i].setFloat = std::move(setter);
    return Tween(core_, i, core_->hot[i].generation);
}

Tween TweenManager::To(std::function<engine::Vec2()> getter,
                       std::function<void(engine::Vec2)> setter, engine::Vec2 end, float duration) {
    const std::uint32_t i = core_->Make(detail::Kind::Vec2, duration);
    core_->hot[i].end[0] = end.x;
    core_->hot[i].end[1] = end.y;
    core_->cold[i].getVec2 = std::move(getter);
    core_->cold[i].setVec2 = std::move(setter);
    return Tween(core_, i, core_->hot[i].generation);
}

Tween TweenManager::To(std::function<engine::Vec3()> getter,
                       std::function<void(engine::Vec3)> setter, engine::Vec3 end, float duration) {
    const std::uint32_t i = core_->Make(detail::Kind::Vec3, duration);
    core_->hot[i].end[0] = end.x;
    core_->hot[i].end[1] = end.y;
    core_->hot[i].end[2] = end.z;
    core_->cold[i].getVec3 = std::move(getter);
    core_->cold[i].setVec3 = std::move(setter);
    return Tween(core_, i, core_->hot[i].generation);
}

Tween TweenManager::LocalMove(engine::LayoutRect& target, engine::Vec3 to, float duration) {
    const std::uint32_t i =
        MakeTargeted(*core_, detail::Kind::LocalMove, target, {to.x, to.y, to.z}, duration);
    return Tween(core_, i, core_->hot[i].generation);
}

Tween TweenManager::Fade(engine::Graphic& target, float alpha, float duration) {
    const std::uint32_t i = MakeTargeted(*core_, detail::Kind::Fade, target, {alpha}, duration);
    return Tween(core_, i, core_->hot[i].generation);
}

Tween TweenManager::LocalRotate(engine::LayoutRect& target, float degrees, float duration) {
    const std::uint32_t i = MakeTargeted(*core_, detail::Kind::Rotate, target, {degrees}, duration);
    return Tween(core_, i, core_->hot[i].generation);
}

Tween TweenManager::Interval(float duration) {
    const std::uint32_t i = core_->Make(detail::Kind::Interval, duration);
    return Tween(core_, i, core_->hot[i].generation);
}

Sequence TweenManager::NewSequence() {
    const std::uint32_t i = core_->Make(detail::Kind::Sequence, 0);
    return Sequence(core_, i, core_->hot[i].generation);
}

int TweenManager::KillAll(bool complete) {
    detail::Core& core = *core_;
    if (core.updating > 0) {
        engine::LogError("Tween: KillAll called while tweens are advancing; ignored");
        return 0;
    }
    // Raised so that completion callbacks cannot run an Update or another KillAll inside this
    // loop.
    ++core.updating;
    int count = 0;
    // Completion callbacks may make tweens; those survive (they are appended past this count).
    const std::size_t n = core.active.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t i = core.active[k];
        if (core.hot[i].state != detail::State::Alive || core.hot[i].nested) continue;
        core.Kill(i, complete);
        ++count;
    }
    --core.updating;
    core.Reclaim();
    return count;
}

std::size_t TweenManager::ActiveCount() const { return core_->aliveTopLevel; }

}  // namespace tween
