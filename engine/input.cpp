/*
 * Collects presses, scrolls, dropped files and the back key between frames, then hands the first
 * two to scene objects when Deliver runs. Each press or scroll is cast against the scene as it
 * stands at that moment, and the topmost object hit decides where the search for a handler begins.
 * Dropped files bypass Deliver and wait until taken, while the back key becomes a flag that lasts
 * until the next Deliver.
 */
#include "engine/input.h"

#include <cmath>
#include <utility>

#include "engine/scene.h"
#include "engine/widgets.h"

namespace engine {

namespace {

struct Hit {
    SceneObject* object = nullptr;
    bool byCollider = false;   // a box collider: the press goes to that object only
    bool interactable = true;  // false under a non-interactable canvas group
};

bool Inside(const std::array<Vec2, 4>& q, Vec2 p) {
    // Same side of all four edges; either winding (a negative scale mirrors the corners).
    float area = 0;
    // Shoelace sum, twice the signed area; its sign depends on the winding, hence the abs below.
    for (int i = 0; i < 4; ++i) area += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    if (std::abs(area) < 1e-6f) return false;  // a collapsed rectangle covers nothing
    bool pos = false, neg = false;
    for (int i = 0; i < 4; ++i) {
        const Vec2 a = q[i], b = q[(i + 1) % 4];
        // With corners (0,0), (2,0), (2,2), (0,2), the point (3,1) gives 2 on the first edge and
        // -2 on the second, so it is outside. A point exactly on an edge gives 0, sets neither
        // flag there and can still count as inside.
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        pos |= cross > 0;
        neg |= cross < 0;
    }
    return !(pos && neg);
}

// Draw order is depth-first scene order within a canvas, canvases by sort order; the last
// candidate in that order is the topmost.
struct Caster {
    Vec2 point;
    Hit best;
    int bestSort = 0;
    bool found = false;

    void Walk(SceneObject* o, int sortOrder, bool interactable) {
        if (!o->ActiveSelf()) return;
        // Groups and canvases are read before any hit test, so their place in the component list
        // doesn't matter. A group that doesn't block raycasts hides its whole subtree; a
        // non-interactable one marks everything below it, and no descendant can undo that.
        for (auto& c : o->Components()) {
            if (!c->Enabled()) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(c.get())) {
                if (!group->blocksRaycasts) return;
                interactable &= group->interactable;
            } else if (auto* canvas = dynamic_cast<Canvas*>(c.get())) {
                sortOrder = canvas->sortOrder;
            }
        }
        bool graphicHit = false, colliderHit = false;
        for (auto& c : o->Components()) {
            if (!c->Enabled()) continue;
            if (auto* g = dynamic_cast<Graphic*>(c.get())) {
                if (!graphicHit && g->raycastTarget)
                    if (auto* r = g->Rect()) graphicHit = Inside(r->WorldCorners(), point);
            } else if (auto* box = dynamic_cast<BoxCollider*>(c.get())) {
                if (!colliderHit)
                    if (auto* r = box->Rect()) colliderHit = Inside(r->WorldCorners(), point);
            }
        }
        // The >= lets a later object win a tie: after a hit at order 5, another at 5 replaces it
        // but one at 0 does not.
        if ((graphicHit || colliderHit) && (!found || sortOrder >= bestSort)) {
            best = {o, colliderHit, interactable};
            bestSort = sortOrder;
            found = true;
        }
        for (auto* child : o->Children()) Walk(child, sortOrder, interactable);
    }
};

Hit Cast(const Scene& scene, Vec2 point) {
    Caster caster{point};
    for (auto* root : scene.Roots()) caster.Walk(root, 0, true);
    return caster.best;
}

std::string PathOf(const SceneObject* o) {
    std::string path = o->Name();
    for (o = o->Parent(); o; o = o->Parent()) path = o->Name() + "/" + path;
    return path;
}

bool Usable(Component* c) { return c->IsActiveAndEnabled(); }

}  // namespace

void Input::QueuePress(Vec2 screenPoint) { presses_.push_back(screenPoint); }

void Input::QueueBackKey() { backQueued_ = true; }

void Input::QueueDroppedFile(std::string path) { droppedFiles_.push_back(std::move(path)); }

std::vector<std::string> Input::TakeDroppedFiles() { return std::exchange(droppedFiles_, {}); }

bool Input::TakeBackKey() {
    // The taken flag is cleared only by the next Deliver.
    if (!backDown_ || backTaken_) return false;
    backTaken_ = true;
    return true;
}

void Input::QueueScroll(Vec2 screenPoint, Vec2 pixels) {
    scrolls_.push_back({screenPoint, pixels});
}

SceneObject* Input::Raycast(const Scene& scene, Vec2 screenPoint) {
    return Cast(scene, screenPoint).object;
}

void Input::Deliver(Scene& scene) {
    backDown_ = backQueued_;
    backQueued_ = false;
    backTaken_ = false;
    // Taken first: input queued by a handler belongs to the next frame.
    auto presses = std::move(presses_);
    auto scrolls = std::move(scrolls_);
    // A moved-from vector has unspecified contents, so both queues are emptied explicitly.
    presses_.clear();
    scrolls_.clear();
    for (const Vec2 point : presses) {
        const Hit hit = Cast(scene, point);
        lastTarget_ = hit.object ? PathOf(hit.object) : std::string();
        // A non-interactable hit still absorbs the press: nothing behind it is tried.
        lastTaken_ = hit.object && hit.interactable;
        if (!lastTaken_) continue;
        std::vector<PressReceiver*> receivers;
        if (hit.byCollider) {
            for (auto& c : hit.object->Components())
                if (auto* r = dynamic_cast<PressReceiver*>(c.get()); r && Usable(c.get()))
                    receivers.push_back(r);
        } else {
            // A graphic's press climbs to the nearest ancestor with a usable receiver and goes to
            // the first one there, so a label inside a button presses the button.
            for (SceneObject* o = hit.object; o && receivers.empty(); o = o->Parent())
                for (auto& c : o->Components())
                    if (auto* r = dynamic_cast<PressReceiver*>(c.get()); r && Usable(c.get())) {
                        receivers.push_back(r);
                        break;
                    }
        }
        // A receiver may destroy the others; Refs tell which are still there.
        std::vector<Ref<Component>> alive;
        for (auto* r : receivers) alive.emplace_back(dynamic_cast<Component*>(r));
        for (std::size_t i = 0; i < receivers.size(); ++i)
            if (alive[i]) scene.Guard("press on " + lastTarget_, [&] { receivers[i]->OnPress(); });
    }
    for (const Scroll& s : scrolls) {
        const Hit hit = Cast(scene, s.point);
        if (!hit.object || !hit.interactable) continue;
        // An unusable scroll view is passed over and the climb goes on to an outer one.
        for (SceneObject* o = hit.object; o; o = o->Parent())
            if (auto* view = o->GetComponent<ScrollView>(); view && Usable(view)) {
                scene.Guard("scroll", [&] { view->ScrollBy(s.pixels); });
                break;
            }
    }
}

}  // namespace engine
