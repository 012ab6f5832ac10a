// The window on a real X server (run by under_xvfb.sh on a 1366x768 screen without a window
// manager): where it opens, and the title's bytes as window managers read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include "engine/screen.h"
#include "frontend/sdl/window_frontend.h"
// Last: Xlib's None and Status macros would break the names of everything above.
// clang-format off
#include <SDL_syswm.h>
#include <X11/Xlib.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only on the private screen: a developer's own display has another size.
        if (!std::getenv("MAROWAY_XVFB")) GTEST_SKIP() << "run through under_xvfb.sh";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        engine::DeviceProfile("phone", screen_);
        data_ = fs::temp_directory_path() / ("maroway-x11-" + std::to_string(getpid()));
        fs::create_directories(data_);
    }
    void TearDown() override {
        window_.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    void Open(const std::string& title = "Maroway") {
        frontend::WindowOptions o;  // sized and placed as an interactive start is
        o.title = title;
        o.software = true;
        o.sound = false;
        o.openAddresses = false;
        o.placeFile = data_ / "window.json";
        std::string error;
        window_ = frontend::WindowFrontend::Create(o, screen_, data_, error);
        ASSERT_TRUE(window_) << error;
        for (int i = 0; i < 20; ++i) window_->PumpEvents();
    }
    // A text property of the window as the X server holds it: its type's name and its bytes.
    std::pair<std::string, std::string> Property(const char* name) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(window_->Window(), &info)) << SDL_GetError();
        Display* d = info.info.x11.display;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* bytes = nullptr;
        XGetWindowProperty(d, info.info.x11.window, XInternAtom(d, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &bytes);
        std::pair<std::string, std::string> result;
        if (type != None) {
            char* typeName = XGetAtomName(d, type);
            result.first = typeName;
            XFree(typeName);
        }
        if (bytes) {
            result.second.assign(reinterpret_cast<char*>(bytes), count);
            XFree(bytes);
        }
        return result;
    }

    engine::ScreenInfo screen_;
    fs::path data_;
    std::unique_ptr<frontend::WindowFrontend> window_;
};

TEST_F(X11WindowTest, FirstWindowOnA1366x768DisplayFitsWithItsTitleBar) {
    ASSERT_NO_FATAL_FAILURE(Open());
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    ASSERT_EQ(usable.h, 768) << "under_xvfb.sh runs a 1366x768 screen";
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_->Window(), &x, &y);
    SDL_GetWindowSize(window_->Window(), &w, &h);
    EXPECT_GE(y - frontend::kTitleBarAllowance, usable.y);
    EXPECT_LE(y + h, usable.y + usable.h) << "the Accept button would be below the screen";
    EXPECT_GE(x, usable.x);
    EXPECT_LE(x + w, usable.x + usable.w);
    EXPECT_NEAR(static_cast<double>(w) / h, 1080.0 / 1920.0, 0.005);

    // The place the user gives it comes back at the next start.
    SDL_SetWindowPosition(window_->Window(), 100, 60);
    SDL_SetWindowSize(window_->Window(), 350, 600);
    for (int i = 0; i < 20; ++i) window_->PumpEvents();
    window_.reset();
    ASSERT_NO_FATAL_FAILURE(Open());
    SDL_GetWindowPosition(window_->Window(), &x, &y);
    SDL_GetWindowSize(window_->Window(), &w, &h);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(100, 60, 350, 600));
}

TEST_F(X11WindowTest, TitleReachesWindowManagersAsUtf8) {
    const std::string title = "Maroway \xE2\x80\x94 \xD0\x9C\xD0\xBE\xD0\xB4\xD1\x8B";  // "— Моды"
    ASSERT_NO_FATAL_FAILURE(Open(title));
    EXPECT_EQ(Property("_NET_WM_NAME"), std::make_pair(std::string("UTF8_STRING"), title));
    // The older property carries it too, in an encoding named for it, never Latin-1 bytes.
    EXPECT_NE(Property("WM_NAME").first, "STRING");
}

}  // namespace
