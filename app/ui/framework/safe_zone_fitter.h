// Fits its object's layout rectangle to the screen's safe area once, at creation (anchors only;
// offsets stay as they are; not repeated on later screen changes).
#pragma once

#include "engine/scene.h"

class SafeZoneFitter : public engine::Component {
protected:
    void OnCreate() override;
};
