// The window: an SDL2 window at the device's aspect that draws the engine's scene in each frame
// (Phase::Render) that changes what it shows, and nothing while minimised; turns mouse, touch,
// wheel and keys into the engine's input, plays the click sound, opens addresses with the system
// and shows the networks' test ads. The same app start-up and script runner as headless drive
// it; a script runs on the simulated clock unless realtime.
//
// SDL_VIDEODRIVER=offscreen runs it where there is no display (CI, tests).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "frontend/run/app_run.h"
#include "frontend/sdl/ad_overlay.h"
#include "frontend/sdl/painter.h"
#include "frontend/sdl/scene_renderer.h"
#include "frontend/sdl/single_instance.h"
#include "frontend/sdl/sound_player.h"
#include "frontend/sdl/url_opener.h"
#include "frontend/sdl/window_place.h"

namespace frontend {

struct WindowOptions {
    // 0: half the device screen (540x960 for the 1080x1920 phone), shrunk to fit the display;
    // or the place remembered in placeFile
    int width = 0, height = 0;
    std::filesystem::path placeFile;  // where the window's place is kept between runs; empty: not
    std::string title = "Maroway";
    bool hidden = false;    // tests and benchmarks
    bool software = false;  // the software renderer (tests, benchmarks); else accelerated if any
    bool sound = true;      // open the audio device
    bool openAddresses = true;   // hand addresses to xdg-open; off: only recorded
    bool acceptInput = true;     // off under a script, so a stray click cannot change its run
    bool pace = true;            // hold frames to about 60 a second on the real clock
    std::filesystem::path icon;  // a PNG for the window's icon, optional
    // The files this start opens (absolute): handed to the window already open for the same data
    // folder, if there is one, instead of opening another (interactive runs only).
    std::vector<std::string> openedFiles;

    // What tests and benchmarks draw into: a hidden phone-sized window on the software renderer
    // that opens no audio device and hands no address to the system.
    static WindowOptions Offscreen() {
        WindowOptions w;
        w.width = 540;
        w.height = 960;
        w.hidden = true;
        w.software = true;
        w.sound = false;
        w.openAddresses = false;
        return w;
    }
};

// The widest the pages are laid out, width over height: the tablet profile's. The pages stack
// their parts down a fixed height of layout units, which a wider layout shortens (the main menu's
// last line would go under the banner); a wider window shows bars beside them.
inline constexpr double kWidestAspect = 1600.0 / 2560.0;

// The screen the pages are laid out on in a window of this output size: the device's own while
// the window is at most as wide as tall; in a wider window, as wide as the window allows up to the
// widest aspect, at the device's height and density.
engine::ScreenInfo WideScreen(const engine::ScreenInfo& profile, int outputWidth, int outputHeight);

class WindowFrontend {
public:
    // Opens the window; nullptr with a message (what is missing and how to get it) on failure.
    static std::unique_ptr<WindowFrontend> Create(const WindowOptions& options,
                                                  const engine::ScreenInfo& screen,
                                                  const std::filesystem::path& assets,
                                                  std::string& error);
    ~WindowFrontend();
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    // Draws every frame of this engine, plays its sounds, opens its addresses. Detaches by itself
    // when the engine is destroyed.
    void Attach(engine::Engine& engine);
    void Detach();
    engine::Engine* Attached() const { return engine_; }

    // Handles queued window events; false once the user closed the window.
    bool PumpEvents();
    // Draws the current state into the back buffer; Present shows it.
    void Render();
    void Present();
    // Writes a PNG of the window as it is now; an error text, empty on success. The file is
    // written beside and renamed over, so a failure never leaves half a picture.
    std::string Screenshot(const std::filesystem::path& file);
    // The pixels of a window rectangle, ARGB8888, as the last Render drew them.
    std::vector<std::uint32_t> ReadPixels(const SDL_Rect& rect);

    // Screen to window as of the last Render (or Attach, or a PumpEvents that saw a resize).
    const ViewTransform& View() const { return view_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    SDL_Window* Window() const { return window_; }
    bool QuitRequested() const { return quit_; }
    // Frames shown so far: the engine's frames draw only what differs from the screen.
    std::uint64_t FramesPresented() const { return framesPresented_; }
    Painter& GetPainter() { return *painter_; }
    // Files handed over by later starts join the import queue as dropped files, and the window
    // comes to the front.
    void ListenForHandOvers(std::unique_ptr<InstanceServer> server) {
        instance_ = std::move(server);
    }
    // Background of the letterbox bars and of the screen behind the scene.
    static constexpr SDL_Color kBars{11, 15, 14, 255};

private:
    WindowFrontend() = default;
    void OnPointerDown(float wx, float wy);
    void OnPointerMove(float wx, float wy);
    void OnPointerUp(float wx, float wy);
    void OnBack();
    void QueueKeyScroll(float dy);
    engine::Vec2 ToScreen(float wx, float wy) const;
    bool OnScreen(engine::Vec2 p) const;
    void DrawDevice();
    void UpdateView();  // the screen-to-window mapping for the current output size
    void FramePhase();
    void DrawScene();  // what Render draws after clearing, also for the fingerprint
    void Draw();       // Render after its fingerprint
    std::uint64_t Fingerprint();
    void Pace(bool drawn);
    void OnWindowEvent(const SDL_WindowEvent& e);
    void RememberPlace() const;
    void TakeHandOvers();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<SceneRenderer> sceneRenderer_;
    SoundPlayer sound_;
    UrlOpener urls_;
    AdOverlay ads_;
    ViewTransform view_;
    engine::ScreenInfo screen_;
    engine::ScreenInfo profile_;  // the device's, as the engine was made with it
    std::filesystem::path assets_;
    engine::Engine* engine_ = nullptr;
    int renderHook_ = -1;
    std::shared_ptr<WindowFrontend*>
        alive_;  // closures on the engine check it before touching this
    bool quit_ = false;
    bool sdlReady_ = false;

    // The pointer: where it went down, the button drawn pressed, and whether it became a drag.
    bool pointerDown_ = false;
    bool dragging_ = false;
    float downX_ = 0, downY_ = 0, lastX_ = 0, lastY_ = 0;
    engine::Vec2 downPoint_{};
    engine::Ref<engine::SceneObject> held_;
    std::uint64_t lastFrameTicks_ = 0;
    // Minimised or hidden by the window system; a window opened hidden (tests) still draws.
    bool shown_ = true;
    bool stale_ = true;
    bool waitsForEvents_ =
        false;  // the video driver sleeps until an event comes  // the screen may not hold the last frame drawn
    std::uint64_t onScreen_ = 0;
    std::uint64_t framesPresented_ = 0;
    std::unique_ptr<InstanceServer> instance_;
    std::vector<std::string> handedOver_;  // arrived before an engine was attached
    WindowPlace place_;                    // the last place while neither maximised nor minimised
};

// Runs the app in a window: interactively, or under run.script (simulated clock unless
// run.realtime; `screenshot FILE` writes the window). Returns the exit code as RunHeadless does;
// 3 when the window cannot open (the message says why).
int RunWindow(const AppRun& run, const WindowOptions& options = {});

}  // namespace frontend
