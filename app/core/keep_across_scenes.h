// Marks its scene object to survive scene changes. The app has one scene, so this is a record.
#pragma once

#include "engine/scene.h"

class KeepAcrossScenes : public engine::Component {
protected:
    void OnCreate() override;
};
