/*
 * Tells tablets from phones by the screen's diagonal and aspect ratio. Width and height may be
 * swapped without changing the result, so rotating the device does not matter. Unknown is never
 * returned.
 */
#include "app/ui/framework/utils.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/log.h"

Utils::DeviceType Utils::GetDeviceType() {
    return GetDeviceType(engine::Engine::Current().Screen());
}

Utils::DeviceType Utils::GetDeviceType(const engine::ScreenInfo& screen) {
    // Written as a negated comparison so that a NaN density is caught too; zero would otherwise be
    // a divisor below.
    if (screen.width <= 0 || screen.height <= 0 || !(screen.dpi > 0) ||
        !std::isfinite(screen.dpi)) {
        engine::LogWarning(
            "Device type from a screen without a size or dots per inch; taken as a phone");
        return DeviceType::Phone;
    }
    const float larger = static_cast<float>(std::max(screen.width, screen.height));
    const float smaller = static_cast<float>(std::min(screen.width, screen.height));
    const float ratio = larger / smaller;
    const float diagonal = DeviceDiagonalSizeInInches(screen);
    // 2400 by 1080 at 400 dpi has a diagonal of about 6.58 inches but a ratio of 2.22, so it is a
    // phone.
    return diagonal > TabletMinDiagonalInches && ratio < TabletMaxRatio ? DeviceType::Tablet
                                                                        : DeviceType::Phone;
}

// All in 32-bit floats: the boundaries are decided in that arithmetic.
float Utils::DeviceDiagonalSizeInInches(const engine::ScreenInfo& screen) {
    const float widthInches = static_cast<float>(screen.width) / screen.dpi;
    const float heightInches = static_cast<float>(screen.height) / screen.dpi;
    return std::sqrt(widthInches * widthInches + heightInches * heightInches);
}
