// Where the window opens: the first time, the device screen at half size shrunk (aspect kept) to
// fit the display's usable area with room for the title bar; later, where the user left it, kept in
// the data folder and brought back onto a display if that display is gone or smaller now.
//
// Positions and sizes are in window units (SDL's), of the client area without the frame.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

// What a window manager's frame may add above the client area; kept free at the top of the area.
inline constexpr int kTitleBarAllowance = 40;
inline constexpr int kMinimumWidth = 180, kMinimumHeight = 240;

// The first place for a screen of this size: half of it, smaller when that does not fit the usable
// area, centred below the title bar's room.
WindowPlace FirstPlace(int screenWidth, int screenHeight, const SDL_Rect& usable);

// A remembered place on the display it overlaps most, moved and shrunk to lie wholly inside that
// display's usable area (title bar's room included); on none: the first place on the first display.
WindowPlace KeptOnScreen(const WindowPlace& place, const std::vector<SDL_Rect>& usable,
                         int screenWidth, int screenHeight);

// The remembered place, or nothing (with the reason in error when the file is there but unreadable).
std::optional<WindowPlace> ReadPlace(const std::filesystem::path& file, std::string& error);
// Writes it atomically; an error text, empty on success.
std::string WritePlace(const std::filesystem::path& file, const WindowPlace& place);

// The usable area of every display SDL knows, in its order.
std::vector<SDL_Rect> UsableAreas();

}  // namespace frontend
