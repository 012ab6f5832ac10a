// Where the window opens: on the display, whole, title bar included, at the device's aspect the
// first time and where the user left it after.
#include "frontend/sdl/window_place.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using frontend::WindowPlace;

namespace {

// Wholly inside the area with room for a title bar above.
void ExpectInside(const WindowPlace& p, const SDL_Rect& u, const char* what) {
    EXPECT_GE(p.x, u.x) << what;
    // y is the top of the window's contents and the title bar sits above it, so the allowance
    // comes off before comparing with the area's top.
    EXPECT_GE(p.y - frontend::kTitleBarAllowance, u.y) << what;
    EXPECT_LE(p.x + p.width, u.x + u.w) << what;
    EXPECT_LE(p.y + p.height, u.y + u.h) << what;
}

TEST(WindowPlaceTest, FirstPlaceFitsTheUsableAreaAtTheScreensAspect) {
    struct Case {
        const char* name;
        int screenW, screenH;
        SDL_Rect usable;
        int width, height;  // 0: only smaller than half the screen, aspect kept
    } cases[] = {
        // The common laptop display that put the title bar above the screen at 540x960.
        {"phone on 1366x768", 1080, 1920, {0, 0, 1366, 768}, 0, 0},
        {"phone on 1366x768 under a 32 px panel", 1080, 1920, {0, 32, 1366, 736}, 0, 0},
        {"tablet on 1920x1080", 1600, 2560, {0, 0, 1920, 1080}, 0, 0},
        {"phone on a 1600x1200 second display", 1080, 1920, {1920, 0, 1600, 1200}, 540, 960},
        {"phone on 2560x1440", 1080, 1920, {0, 0, 2560, 1440}, 540, 960},
    };
    for (const Case& c : cases) {
        const WindowPlace p = frontend::FirstPlace(c.screenW, c.screenH, c.usable);
        ExpectInside(p, c.usable, c.name);
        // A 1080x1920 screen halves to 540x960, which is exact where it fits. Elsewhere the height
        // depends on the room, so only its bounds are checked.
        if (c.width) {
            EXPECT_EQ(p.width, c.width) << c.name;
            EXPECT_EQ(p.height, c.height) << c.name;
        } else {
            EXPECT_LT(p.height, c.screenH / 2) << c.name;
            // On 1366x768 this asks for more than 614 rows, which keeps a needlessly tiny window
            // from passing.
            EXPECT_GT(p.height, c.usable.h * 8 / 10)
                << c.name << ": more room was left than needed";
        }
        // Whole-pixel sizes cannot hold the ratio exactly: 409x728 gives 0.5618 for 0.5625. The
        // casts prevent an integer division that would yield 0.
        EXPECT_NEAR(static_cast<double>(p.width) / p.height,
                    static_cast<double>(c.screenW) / c.screenH, 0.005)
            << c.name;
        // The area's own x counts: on the display starting at 1920 the centre is 1920 + 800 =
        // 2720. One pixel is allowed for halving odd widths.
        EXPECT_NEAR(p.x + p.width / 2, c.usable.x + c.usable.w / 2, 1) << c.name << ": not centred";
    }
}

TEST(WindowPlaceTest, RememberedPlaceIsKeptOnAnExistingDisplay) {
    const std::vector<SDL_Rect> two{{0, 0, 1920, 1080}, {1920, 0, 1366, 768}};
    struct Case {
        const char* name;
        WindowPlace saved;
        WindowPlace expected;
    } cases[] = {
        {"inside stays as it is", {100, 200, 500, 700, false}, {100, 200, 500, 700, false}},
        {"on the second display", {2000, 50, 400, 600, true}, {2000, 50, 400, 600, true}},
        {"half off the right edge moves in", {1700, 100, 400, 600}, {1520, 100, 400, 600}},
        {"title bar above the top moves down", {10, -20, 400, 600}, {10, 40, 400, 600}},
        {"taller than the display shrinks", {2000, 60, 400, 1000}, {2000, 40, 400, 728}},
        {"display gone: first place", {5000, 100, 400, 600, true}, {690, 80, 540, 960, true}},
    };
    for (const Case& c : cases) {
        // Worked through: 1700 + 400 passes 1920, so x becomes 1520. A height of 1000 on 768 rows
        // shrinks to 728, leaving 40 for the title bar. At x 5000 no display is left, as the
        // second ends at 3286, so 540x960 is centred on the first: (1920 - 540) / 2 = 690, and
        // (1080 - 40 - 960) / 2 + 40 = 80.
        const WindowPlace p = frontend::KeptOnScreen(c.saved, two, 1080, 1920);
        EXPECT_EQ(p, c.expected) << c.name << ": got " << p.x << "," << p.y << " " << p.width << "x"
                                 << p.height;
    }
}

TEST(WindowPlaceTest, PlaceFileRoundTripsAndADamagedOneIsNamed) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("maroway-place-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "window.json";
    std::string error;
    EXPECT_FALSE(frontend::ReadPlace(file, error));
    EXPECT_EQ(error, "") << "a file never written is no error";

    // A negative x is valid, as on a display left of the main one, and must survive the file.
    const WindowPlace place{-1200, 30, 640, 900, true};
    ASSERT_EQ(frontend::WritePlace(file, place), "");
    EXPECT_EQ(frontend::ReadPlace(file, error), place);

    // In turn: no JSON, a zero width, text for a number, a number beyond int, and an array for an
    // object.
    for (const char* text : {"not json", R"({"x":1,"y":2,"width":0,"height":5})",
                             R"({"x":"1","y":2,"width":3,"height":5})",
                             R"({"x":1e300,"y":2,"width":3,"height":5})", "[]"}) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read.
        std::ofstream(file) << text;
        EXPECT_FALSE(frontend::ReadPlace(file, error)) << text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << text << ": " << error;
    }
    fs::remove_all(dir);
}

}  // namespace
