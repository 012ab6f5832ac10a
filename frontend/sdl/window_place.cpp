/*
 * Does the rectangle arithmetic for placing the window and keeps the result in a small JSON file.
 * ReadPlace lets through only whole numbers small enough for int sums, so a place it returns can
 * go to KeptOnScreen with the list from UsableAreas. KeptOnScreen falls back to FirstPlace when no
 * display is touched. Both settle the size through Fitted before the position, which depends on
 * it.
 */
#include "frontend/sdl/window_place.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/paths.h"

namespace frontend {

namespace fs = std::filesystem;

namespace {

constexpr int kMargin = 16;              // kept free around a first window
constexpr long long kFarAway = 1000000;  // no display reaches this far: a damaged file

// The shared area, zero when the rectangles only touch. Both sides must be positive before
// multiplying, or two negative gaps would give a positive area.
long long Overlap(const WindowPlace& p, const SDL_Rect& u) {
    const long long w = std::min<long long>(p.x + p.width, u.x + u.w) - std::max(p.x, u.x);
    const long long h = std::min<long long>(p.y + p.height, u.y + u.h) - std::max(p.y, u.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Limits a length to an area's, but never below the window's smallest unless the area is smaller.
int Fitted(int length, int minimum, int room) {
    // With minimum 180, a length of 100 becomes 180 in a room of 1920 but 150 in a room of 150.
    // The outer max gives 1 when the room is zero or negative.
    return std::max(1, std::min(std::max(length, std::min(minimum, room)), room));
}

}  // namespace

WindowPlace FirstPlace(int screenWidth, int screenHeight, const SDL_Rect& usable) {
    const double w0 = std::max(1, screenWidth / 2), h0 = std::max(1, screenHeight / 2);
    const double roomW = usable.w - 2 * kMargin, roomH = usable.h - kTitleBarAllowance - kMargin;
    // For a 1080x1920 screen on a 1280x696 area at the origin, half is 540x960 and roomH is 640,
    // so k is 2/3 and the window 360x640 at 460, 48.
    const double k = std::max(0.0, std::min({1.0, roomW / w0, roomH / h0}));
    WindowPlace p;
    p.width = Fitted(static_cast<int>(std::lround(w0 * k)), kMinimumWidth, usable.w);
    p.height = Fitted(static_cast<int>(std::lround(h0 * k)), kMinimumHeight,
                      usable.h - kTitleBarAllowance);
    p.x = usable.x + (usable.w - p.width) / 2;
    p.y =
        usable.y + kTitleBarAllowance + std::max(0, (usable.h - kTitleBarAllowance - p.height) / 2);
    return p;
}

WindowPlace KeptOnScreen(const WindowPlace& place, const std::vector<SDL_Rect>& usable,
                         int screenWidth, int screenHeight) {
    if (usable.empty()) return place;
    const SDL_Rect* best = nullptr;
    long long most = 0;
    // The comparison is strict, so the earlier display wins a tie and one without overlap is never
    // chosen.
    for (const SDL_Rect& u : usable)
        if (const long long a = Overlap(place, u); a > most) most = a, best = &u;
    if (!best) {
        WindowPlace first = FirstPlace(screenWidth, screenHeight, usable.front());
        first.maximized = place.maximized;
        return first;
    }
    const SDL_Rect& u = *best;
    WindowPlace p = place;
    p.width = Fitted(p.width, kMinimumWidth, u.w);
    p.height = Fitted(p.height, kMinimumHeight, u.h - kTitleBarAllowance);
    p.x = std::clamp(p.x, u.x, u.x + u.w - p.width);
    // The inner max keeps the upper bound from falling below the lower, which std::clamp forbids,
    // when the area is shorter than the title bar's room.
    p.y = std::clamp(p.y, u.y + kTitleBarAllowance,
                     std::max(u.y + kTitleBarAllowance, u.y + u.h - p.height));
    return p;
}

std::optional<WindowPlace> ReadPlace(const fs::path& file, std::string& error) {
    error.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;  // never saved: not an error
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails in number.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    auto number = [&](const char* key, long long& out) {
        if (!json.is_object() || !json.contains(key) || !json[key].is_number_integer())
            return false;
        out = json[key].get<long long>();
        return out > -kFarAway && out < kFarAway;
    };
    long long x = 0, y = 0, w = 0, h = 0;
    if (!number("x", x) || !number("y", y) || !number("width", w) || !number("height", h) ||
        w <= 0 || h <= 0) {
        error = file.string() +
                " does not hold a window place (x, y, width, height as whole numbers); the window "
                "opens at its first size and the file is written anew when it closes";
        return std::nullopt;
    }
    WindowPlace p{static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                  static_cast<int>(h), false};
    if (json.contains("maximized") && json["maximized"].is_boolean())
        p.maximized = json["maximized"].get<bool>();
    return p;
}

std::string WritePlace(const fs::path& file, const WindowPlace& p) {
    const nlohmann::json json{{"x", p.x},
                              {"y", p.y},
                              {"width", p.width},
                              {"height", p.height},
                              {"maximized", p.maximized}};
    return engine::WriteFileAtomic(file, json.dump(2) + "\n");
}

std::vector<SDL_Rect> UsableAreas() {
    std::vector<SDL_Rect> areas;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r{};
        // The full bounds stand in when the usable ones cannot be had; a display that fails both
        // is left out.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
            areas.push_back(r);
    }
    return areas;
}

}  // namespace frontend
