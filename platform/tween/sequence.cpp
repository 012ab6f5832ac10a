/*
 * Builds a sequence's timeline before it plays, by adding child tweens, callbacks and gaps. Two
 * values steer placement: the sequence's duration, where appended items go, and lastStart, where
 * joined ones go. Each adding call first checks that the sequence is alive and not started; a
 * refused call logs, changes nothing and still returns the sequence, so a chain carries on. Items
 * are stored in the order they were added, not sorted by time.
 */
#include "platform/tween/sequence.h"

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "platform/tween/tween_core.h"

namespace tween {

namespace {

// The sequence's slot when it may still be built, else null (logged).
detail::Hot* Buildable(detail::Core* core, std::uint32_t index, std::uint32_t generation,
                       const char* what) {
    // An empty handle or a manager that is gone gives a null core, which is reported like an ended
    // sequence.
    detail::Hot* h = core ? core->Live(index, generation) : nullptr;
    if (!h) {
        engine::LogWarning(std::string("Tween: ") + what +
                           " on a sequence that has ended; ignored");
        return nullptr;
    }
    if (h->started) {
        engine::LogError(std::string("Tween: ") + what +
                         " on a sequence that has started playing; ignored");
        return nullptr;
    }
    return h;
}

enum class Place { Append, Join, Insert };

void AddChild(const std::shared_ptr<detail::Core>& core, std::uint32_t seq, std::uint32_t seqGen,
              std::uint32_t childIndex, std::uint32_t childGen, bool childFromSameCore, Place place,
              double at) {
    const char* what = place == Place::Append ? "Append" : place == Place::Join ? "Join" : "Insert";
    if (!Buildable(core.get(), seq, seqGen, what)) return;
    // An index and generation mean something only in their own core; in another they could match
    // an unrelated tween.
    detail::Hot* c = childFromSameCore ? core->Live(childIndex, childGen) : nullptr;
    if (!c) {
        engine::LogWarning(std::string("Tween: ") + what +
                           " of a tween that has ended or belongs to another manager; ignored");
        return;
    }
    if (childIndex == seq || c->nested || c->started) {
        engine::LogError(
            std::string("Tween: ") + what +
            " needs a fresh tween (not started, not in a sequence, not the sequence itself); ignored");
        return;
    }
    // Done before the child's full duration is taken below, so that the length is finite.
    if (c->loops < 0) {
        engine::LogWarning("Tween: an endless tween inside a sequence plays once per loop");
        c->loops = 1;
    }
    detail::Cold& s = core->cold[seq];
    // Say a 1 s tween is appended, then a 0.5 s one inserted at 0.2: the duration stays 1 and
    // lastStart is 0.2, so a Join would now start at 0.2 and an Append at 1.
    double start = 0;
    switch (place) {
        case Place::Append: start = core->hot[seq].duration; break;
        case Place::Join: start = s.lastStart; break;
        case Place::Insert: start = std::max(0.0, at); break;
    }
    c->nested = true;
    c->parent = seq;
    // The nested check above keeps a child from being subtracted twice.
    --core->aliveTopLevel;
    const double end = start + core->FullDuration(childIndex);
    s.items.push_back({start, childIndex, {}, false});
    s.lastStart = start;
    detail::Hot& h = core->hot[seq];
    h.duration = static_cast<float>(std::max(static_cast<double>(h.duration), end));
}

}  // namespace

Sequence& Sequence::Append(Tween tween) {
    auto core = core_.lock();
    // The null test matters: two handles whose managers are gone would both lock to null and
    // compare equal.
    AddChild(core, index_, generation_, tween.index_, tween.generation_,
             core && tween.core_.lock() == core, Place::Append, 0);
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    auto core = core_.lock();
    AddChild(core, index_, generation_, tween.index_, tween.generation_,
             core && tween.core_.lock() == core, Place::Join, 0);
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, Tween tween) {
    auto core = core_.lock();
    AddChild(core, index_, generation_, tween.index_, tween.generation_,
             core && tween.core_.lock() == core, Place::Insert, atSeconds);
    return *this;
}

// A callback takes no time, but one placed past the end stretches the timeline to its start. It
// also moves lastStart, so a following Join starts with the callback.
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
    auto core = core_.lock();
    if (!Buildable(core.get(), index_, generation_, "InsertCallback")) return *this;
    detail::Cold& s = core->cold[index_];
    const double start = std::max(0.0, static_cast<double>(atSeconds));
    s.items.push_back({start, detail::kNone, std::move(callback), false});
    s.lastStart = start;
    detail::Hot& h = core->hot[index_];
    h.duration = std::max(h.duration, static_cast<float>(start));
    return *this;
}

// Checked here as well as in InsertCallback, because the duration is read from the slot first.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    auto core = core_.lock();
    if (!Buildable(core.get(), index_, generation_, "AppendCallback")) return *this;
    return InsertCallback(core->hot[index_].duration, std::move(callback));
}

// Stores no item, only moves the end. From a duration of 1, an interval of 0.5 leaves lastStart at
// 1 and the duration at 1.5, so a Join runs alongside the gap. Zero or less still moves lastStart.
Sequence& Sequence::AppendInterval(float seconds) {
    auto core = core_.lock();
    if (!Buildable(core.get(), index_, generation_, "AppendInterval")) return *this;
    detail::Hot& h = core->hot[index_];
    core->cold[index_].lastStart = h.duration;
    if (seconds > 0) h.duration += seconds;
    return *this;
}

}  // namespace tween
