// Classifies the device from the engine's screen: a tablet has a diagonal over 6.5 inches and an
// aspect ratio under 2.0 (both strictly, in 32-bit floats); everything else is a phone.
#pragma once

#include "engine/screen.h"

class Utils {
public:
    enum class DeviceType { Phone = 0, Tablet = 1, Unknown = 2 };

    static DeviceType GetDeviceType();
    // The same for a given screen.
    static DeviceType GetDeviceType(const engine::ScreenInfo& screen);

    static constexpr float TabletMinDiagonalInches = 6.5f;
    static constexpr float TabletMaxRatio = 2.0f;

private:
    static float DeviceDiagonalSizeInInches(const engine::ScreenInfo& screen);
};
