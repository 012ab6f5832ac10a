// Internal: the storage and stepping shared by TweenManager and the handles. Not for users.
//
// Tweens live in slots of two parallel arrays: the few fields touched every frame (hot) and the
// callbacks and sequence items (cold), so advancing thousands of tweens walks compact memory.
// A slot's generation changes when its tween ends, which is how handles go empty. Slots are
// reused only after the active list has been compacted at the end of an Update, so an index in
// that list never names a newer tween.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

#include "engine/math.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "platform/tween/ease.h"

namespace tween::detail {

inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

enum class Kind : std::uint8_t { Float, Vec2, Vec3, LocalMove, Fade, Rotate, Interval, Sequence };
enum class State : std::uint8_t { Free, Alive, Dead };

struct Hot {
    std::uint32_t generation = 0;
    State state = State::Free;
    Kind kind = Kind::Interval;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    bool started = false;
    bool paused = false;
    bool relative = false;
    bool nested = false;      // driven by a sequence, not by the active list
    bool hasTarget = false;   // a scene target that may be destroyed
    bool targetGone = false;  // nested tween whose target died: skipped quietly
    int loops = 1;
    float duration = 0;
    double elapsed = 0;
    float end[3] = {};   // as given (a change when relative)
    float from[3] = {};  // captured at the first step
    float to[3] = {};
    engine::Ref<engine::Component> target;
    std::uint32_t parent = kNone;
};

struct Item {
    double start = 0;
    std::uint32_t child = kNone;  // kNone: a callback
    std::function<void()> callback;
    bool done = false;
};

struct Cold {
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<engine::Vec2()> getVec2;
    std::function<void(engine::Vec2)> setVec2;
    std::function<engine::Vec3()> getVec3;
    std::function<void(engine::Vec3)> setVec3;
    std::function<void()> onComplete;
    // Sequences.
    std::vector<Item> items;
    double lastStart = 0;
    long long currentLoop = 0;
};

struct Core {
    std::vector<Hot> hot;
    // A deque: a getter or setter running from its slot may make tweens, which must not move it.
    std::deque<Cold> cold;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::uint32_t> active;
    std::vector<std::uint32_t> ended;  // to reclaim after compaction
    int updating = 0;
    std::size_t aliveTopLevel = 0;

    Hot* Live(std::uint32_t index, std::uint32_t generation) {
        if (index >= hot.size()) return nullptr;
        Hot& h = hot[index];
        return h.generation == generation && h.state == State::Alive ? &h : nullptr;
    }
    bool Alive(std::uint32_t index, std::uint32_t generation) {
        return Live(index, generation) != nullptr;
    }

    std::uint32_t Make(Kind kind, float duration);
    void Update(float deltaTime);
    // Ends a tween and, for a sequence, its items; no callback. The slot is reclaimed later.
    void End(std::uint32_t index);
    void Kill(std::uint32_t index, bool complete);
    double FullDuration(std::uint32_t index) const;
    float LoopDuration(std::uint32_t index) const;
    // Moves a tween to time t of its own timeline (over all loops); completes it when t reaches
    // the end. Returns false when the tween ended or died on the way.
    bool GoTo(std::uint32_t index, double t);
    void Reclaim();

private:
    bool Start(std::uint32_t index);
    bool Render(std::uint32_t index, long long loop, float fraction);
    void RenderEnd(std::uint32_t index);
    bool SequenceGoTo(std::uint32_t index, double t);
    bool PlayItemsTo(std::uint32_t index, double within);
    void Rewind(std::uint32_t index);
    bool Complete(std::uint32_t index);
    // A tween whose target died or whose getter or setter threw: its sequence skips a nested one
    // from now on; a top-level one ends.
    void Lose(std::uint32_t index);
};

}  // namespace tween::detail
