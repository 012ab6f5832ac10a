#include "engine/screen.h"

namespace engine {

bool DeviceProfile(const std::string& name, ScreenInfo& out) {
    if (name == "phone") {
        out = {1080, 1920, 420, {0, 0, 1080, 1920}};
    } else if (name == "tablet") {
        out = {1600, 2560, 320, {0, 0, 1600, 2560}};
    } else if (name == "notch") {
        // A 110 px notch at the top and a 60 px gesture bar at the bottom.
        out = {1080, 2340, 420, {0, 60, 1080, 2340 - 110 - 60}};
    } else {
        return false;
    }
    return true;
}

}  // namespace engine
