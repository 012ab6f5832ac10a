// Input for the current frame: presses at screen points and the device back key.
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class SceneObject;

class Input {
public:
    // Queued by a frontend or script; delivered in phase 2 of the next frame.
    void QueuePress(Vec2 screenPoint);
    void QueueBackKey();
    void QueueScroll(Vec2 screenPoint, Vec2 pixels);
    // A file dropped on the window, kept until a component takes it (the import panel).
    void QueueDroppedFile(std::string path);
    std::vector<std::string> TakeDroppedFiles();

    // True during the frame whose phase 2 delivered a back key press.
    bool BackKeyDown() const { return backDown_; }
    // True for the first caller only in the frame of a back key press: one press moves the user at
    // most one step, however many handlers look at it (a page that a Back() showed looks again later
    // in the same frame).
    bool TakeBackKey();

    // Phase 2: delivers queued input through the raycast.
    void Deliver(class Scene& scene);
    // Topmost active, input-receiving widget under the point (graphic with raycastTarget or an
    // enabled box collider), honouring canvas groups that block input; nullptr when none.
    static SceneObject* Raycast(const Scene& scene, Vec2 screenPoint);
    // What the last delivered press hit (for transcripts).
    std::string LastPressTargetPath() const { return lastTarget_; }
    // False when it hit something under a canvas group that takes no presses now (a page on its
    // way back): the press did nothing.
    bool LastPressTaken() const { return lastTaken_; }

private:
    struct Scroll {
        Vec2 point, pixels;
    };
    std::vector<Vec2> presses_;
    std::vector<Scroll> scrolls_;
    std::vector<std::string> droppedFiles_;
    bool backQueued_ = false;
    bool backDown_ = false;
    bool backTaken_ = false;
    std::string lastTarget_;  // path of the object hit, empty when nothing was hit
    bool lastTaken_ = false;
};

}  // namespace engine
