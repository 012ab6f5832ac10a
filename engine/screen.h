// The device screen as the frontend describes it.
#pragma once

#include <string>

#include "engine/math.h"

namespace engine {

struct ScreenInfo {
    int width = 1080;
    int height = 1920;
    float dpi = 420;
    Rect safeArea{0, 0, 1080, 1920};  // pixels, origin lower-left
};

// Named device profiles: "phone", "tablet", "notch". Returns false for an unknown name.
bool DeviceProfile(const std::string& name, ScreenInfo& out);

}  // namespace engine
