#include "frontend/sdl/window_frontend.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <langinfo.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "engine/log.h"
#include "engine/widgets.h"
#include "frontend/run/script_runner.h"
#include "frontend/run/stop_signal.h"

namespace frontend {

namespace fs = std::filesystem;
using engine::Vec2;

namespace {

constexpr float kDragThreshold = 10;  // window pixels before a press turns into a drag
constexpr float kWheelStep = 160;     // screen pixels per wheel notch
constexpr std::uint64_t kFrameMs = 16;
constexpr std::uint64_t kRestMs = 50;     // between frames at rest: timers at most this late
constexpr std::uint64_t kHiddenMs = 200;  // while minimised; under the engine's quarter second

// The nearest object at or above the hit that carries a button or a toggle: the one drawn pressed.
engine::SceneObject* PressableAt(engine::SceneObject* hit) {
    // The raycast may hit a child such as a label, so the search climbs from there to the root. A
    // null hit gives null.
    for (engine::SceneObject* o = hit; o; o = o->Parent())
        if (o->GetComponent<engine::Button>() || o->GetComponent<engine::Toggle>()) return o;
    return nullptr;
}

// Xlib converts the title through the C library's character type: in the "C" locale (the one a
// program starts in) it writes the UTF-8 bytes into WM_NAME as Latin-1 and leaves _NET_WM_NAME
// out, so window managers show "Maroway â" as mojibake. The user's own locale when it is
// UTF-8, else C.UTF-8; only the character type, so numbers keep reading and printing as before.
void UseUtf8Characters() {
    auto utf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
    if (utf8()) return;
    if (std::setlocale(LC_CTYPE, "") && utf8()) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8") || !utf8())
        engine::LogWarning(
            "No UTF-8 locale (C.UTF-8) on this system: window managers may show the title garbled");
}

// Explicit sizes (tests, scripts) open centred as given; else the remembered place kept on a
// display, or the first place on the first display.
WindowPlace OpeningPlace(const WindowOptions& options, const engine::ScreenInfo& screen) {
    if (options.width > 0 && options.height > 0)
        return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height};
    const std::vector<SDL_Rect> areas = UsableAreas();
    std::string error;
    if (!options.placeFile.empty())
        if (auto saved = ReadPlace(options.placeFile, error))
            return KeptOnScreen(*saved, areas, screen.width, screen.height);
    if (!error.empty()) engine::LogWarning(error);
    if (areas.empty())
        return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, screen.width / 2),
                std::max(1, screen.height / 2)};
    return FirstPlace(screen.width, screen.height, areas.front());
}

// Keys that scroll, as screen pixels of a drag (y up: what lies below comes into view): a
// wheel's notch, a page, or to either end; 0 for any other key.
float KeyScroll(SDL_Keycode key, float page) {
    constexpr float kToEnd = 1e7f;
    switch (key) {
        case SDLK_UP: return -kWheelStep;
        case SDLK_DOWN: return kWheelStep;
        case SDLK_PAGEUP: return -page;
        case SDLK_PAGEDOWN:
        case SDLK_SPACE: return page;
        case SDLK_HOME: return -kToEnd;
        case SDLK_END: return kToEnd;
        default: return 0;
    }
}

}  // namespace

std::unique_ptr<WindowFrontend> WindowFrontend::Create(const WindowOptions& options,
                                                       const engine::ScreenInfo& screen,
                                                       const fs::path& assets, std::string& error) {
    std::string searched;
    std::optional<FontFiles> fonts = FindFonts(searched);
    if (!fonts) {
        error =
            "the font DejaVu Sans (DejaVuSans.ttf) was not found in " + searched +
            ". Install it with: apt-get install fonts-dejavu-core (or set MAROWAY_FONT to a .ttf file).";
        return nullptr;
    }
    std::unique_ptr<WindowFrontend> w(new WindowFrontend());
    w->options_ = options;
    w->screen_ = w->profile_ = screen;
    w->assets_ = assets;
    w->alive_ = std::make_shared<WindowFrontend*>(w.get());
    // SIGTERM and SIGINT are the app's own (frontend/run/stop_signal.h): SDL would turn
    // them into a quit event that nothing reads while a script runs or a start-up is under way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    UseUtf8Characters();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("the window system could not start: ") + SDL_GetError() +
                ". Without a display, run with SDL_VIDEODRIVER=offscreen, or headless.";
        return nullptr;
    }
    w->sdlReady_ = true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        error = std::string("the font library could not start: ") + TTF_GetError();
        return nullptr;
    }
    IMG_Init(IMG_INIT_PNG);
    w->place_ = OpeningPlace(options, screen);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (w->place_.maximized) flags |= SDL_WINDOW_MAXIMIZED;
    w->window_ = SDL_CreateWindow(options.title.c_str(), w->place_.x, w->place_.y, w->place_.width,
                                  w->place_.height, flags);
    if (!w->window_) {
        error = std::string("the window could not open: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, kMinimumWidth, kMinimumHeight);
    if (!options.icon.empty())
        if (SDL_Surface* icon = IMG_Load(options.icon.c_str())) {
            SDL_SetWindowIcon(w->window_, icon);
            SDL_FreeSurface(icon);
        }
    if (!options.software)
        w->renderer_ = SDL_CreateRenderer(w->window_, -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        error = std::string("no renderer for the window: ") + SDL_GetError();
        return nullptr;
    }
    // Elsewhere (offscreen, dummy) SDL waits for events by polling every millisecond: sleeping
    // costs less, and no input comes there to wait for.
    const char* driver = SDL_GetCurrentVideoDriver();
    w->waitsForEvents_ =
        driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    w->painter_ = std::make_unique<Painter>(w->renderer_, *fonts, assets);
    w->sceneRenderer_ = std::make_unique<SceneRenderer>(*w->painter_);
    w->UpdateView();
    if (options.sound) w->sound_.Open();
    return w;
}

WindowFrontend::~WindowFrontend() {
    Detach();
    if (window_ && !options_.placeFile.empty()) RememberPlace();
    sceneRenderer_.reset();
    painter_.reset();  // its textures belong to the renderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlReady_) {
        if (TTF_WasInit()) TTF_Quit();
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void WindowFrontend::Attach(engine::Engine& engine) {
    Detach();
    engine_ = &engine;
    screen_ = profile_ = engine.Screen();
    assets_ = engine.GetPaths().assetsFolder;
    painter_->SetAssets(assets_);
    UpdateView();  // View() is right before the first frame is drawn
    std::weak_ptr<WindowFrontend*> alive = alive_;
    renderHook_ = engine.AddPhaseHook(engine::Phase::Render, [alive] {
        if (auto self = alive.lock()) (*self)->FramePhase();
    });
    engine.AddObserver([alive](const engine::Observation& o) {
        auto self = alive.lock();
        if (!self || o.kind != "sound") return;
        (*self)->sound_.Play((*self)->assets_, o.detail);
    });
    if (options_.openAddresses)
        engine.urlOpener = [alive](const std::string& url) {
            auto self = alive.lock();
            if (!self) return;
            if (std::string error = (*self)->urls_.Open(url); !error.empty() && (*self)->engine_)
                (*self)->engine_->UrlFailed(url, error);
        };
    // The engine outlives no frame of ours: when it goes, forget it.
    engine::Engine::OnReset([alive, e = &engine] {
        if (auto self = alive.lock(); self && (*self)->engine_ == e) {
            (*self)->engine_ = nullptr;
            (*self)->renderHook_ = -1;
        }
    });
}

void WindowFrontend::Detach() {
    if (!engine_) return;
    if (renderHook_ >= 0) engine_->RemovePhaseHook(renderHook_);
    engine_->urlOpener = nullptr;
    engine_ = nullptr;
    renderHook_ = -1;
    // The held object belongs to the scene of the engine being left, and a press begun there must
    // not finish on the next engine.
    held_ = {};
    pointerDown_ = dragging_ = false;
}

Vec2 WindowFrontend::ToScreen(float wx, float wy) const {
    // Mouse coordinates are in window units; the output may have more pixels (high density).
    int ww = 1, wh = 1, ow = 1, oh = 1;
    // Example: a window 540 units wide with an output of 1080 pixels gives kx = 2, so wx = 100
    // becomes output pixel 200 before view_ maps it to the screen. The floor of 1 keeps the
    // division valid for a window of size 0.
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const float kx = static_cast<float>(ow) / static_cast<float>(std::max(1, ww));
    const float ky = static_cast<float>(oh) / static_cast<float>(std::max(1, wh));
    return view_.ToScreen(wx * kx, wy * ky);
}

bool WindowFrontend::OnScreen(Vec2 p) const {
    // Points on the letterbox bars map outside this range. The edges themselves count as on the
    // screen.
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(screen_.width) &&
           p.y <= static_cast<float>(screen_.height);
}

void WindowFrontend::OnPointerDown(float wx, float wy) {
    // The press is recorded wherever it lands, since the move and release handlers rely on it.
    // held_ only chooses what is drawn pressed; the engine gets its press at release.
    pointerDown_ = true;
    dragging_ = false;
    downX_ = lastX_ = wx;
    downY_ = lastY_ = wy;
    downPoint_ = ToScreen(wx, wy);
    held_ = {};
    if (!engine_ || !OnScreen(downPoint_) || ads_.FullScreenShowing()) return;
    held_ = engine::Ref<engine::SceneObject>(
        PressableAt(engine::Input::Raycast(engine_->GetScene(), downPoint_)));
}

void WindowFrontend::OnPointerMove(float wx, float wy) {
    if (!pointerDown_ || !engine_) return;
    // The straight distance has to exceed the threshold: 6 across and 8 down is exactly 10 and
    // still a press, 6 and 9 is about 10.8 and a drag. Once dragging, the pointer stays so until
    // it is released, even if it returns to its start.
    if (!dragging_ && std::hypot(wx - downX_, wy - downY_) > kDragThreshold) {
        dragging_ = true;
        held_ = {};
        // The first step is measured from the press point, so the distance covered inside the
        // threshold is scrolled as well and the content stays under the pointer.
        lastX_ = downX_;
        lastY_ = downY_;
    }
    if (!dragging_) return;
    // Both ends are mapped before subtracting, which gives the movement in screen units, the unit
    // QueueScroll is fed with.
    const Vec2 a = ToScreen(lastX_, lastY_), b = ToScreen(wx, wy);
    lastX_ = wx;
    lastY_ = wy;
    // Where the drag began decides which scroll view moves, as a finger on a list does.
    if (OnScreen(downPoint_) && !ads_.FullScreenShowing())
        engine_->GetInput().QueueScroll(downPoint_, b - a);
}

void WindowFrontend::OnPointerUp(float wx, float wy) {
    // The flags are read before they are cleared, because the decision below needs the old values.
    // A drag has already been sent as scrolling and must not also count as a press.
    const bool wasDrag = dragging_;
    const bool wasDown = pointerDown_;
    pointerDown_ = dragging_ = false;
    held_ = {};
    if (!engine_ || !wasDown || wasDrag) return;
    // The release point is what gets pressed. It can differ from the press point by up to the drag
    // threshold.
    const Vec2 p = ToScreen(wx, wy);
    if (!OnScreen(p)) return;
    // The overlay is drawn above the scene, so it gets the press first; true means it took it and
    // the engine sees nothing.
    if (ads_.Press(p, screen_, engine_->GetTime().time)) return;
    engine_->GetInput().QueuePress(p);
}

// The list under the pointer moves, or with the pointer off the window the one in its middle.
void WindowFrontend::QueueKeyScroll(float dy) {
    if (!engine_ || ads_.FullScreenShowing()) return;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    Vec2 p = ToScreen(static_cast<float>(mx), static_cast<float>(my));
    if (!OnScreen(p) || !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS))
        p = {screen_.width / 2.0f, screen_.height / 2.0f};
    engine_->GetInput().QueueScroll(p, {0, dy});
}

void WindowFrontend::OnBack() {
    if (!engine_) return;
    // Same order as for a press: an ad that takes the back key keeps it from the app.
    if (ads_.Back(engine_->GetTime().time)) return;
    engine_->GetInput().QueueBackKey();
}

bool WindowFrontend::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
            case SDL_MOUSEBUTTONDOWN:
                if (!options_.acceptInput) break;
                if (e.button.button == SDL_BUTTON_LEFT)
                    OnPointerDown(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                else if (e.button.button == SDL_BUTTON_X1)
                    OnBack();  // the mouse's back button
                break;
            case SDL_MOUSEMOTION:
                if (options_.acceptInput)
                    OnPointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (options_.acceptInput && e.button.button == SDL_BUTTON_LEFT)
                    OnPointerUp(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                break;
            case SDL_MOUSEWHEEL: {
                if (!options_.acceptInput || !engine_ || ads_.FullScreenShowing()) break;
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                const Vec2 p = ToScreen(static_cast<float>(mx), static_cast<float>(my));
                float steps = e.wheel.preciseY;
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
                // Wheel up shows what lies above: the content moves down.
                if (OnScreen(p) && steps != 0)
                    engine_->GetInput().QueueScroll(p, {0, -steps * kWheelStep});
                break;
            }
            case SDL_DROPFILE:
                if (e.drop.file) {
                    if (options_.acceptInput && engine_)
                        engine_->GetInput().QueueDroppedFile(e.drop.file);
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_KEYDOWN:
                if (!options_.acceptInput) break;
                if (const float dy = KeyScroll(e.key.keysym.sym, 0.8f * screen_.height); dy != 0) {
                    QueueKeyScroll(dy);
                    break;
                }
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) OnBack();
                break;
            default: break;
        }
    }
    for (const FailedOpen& failed : urls_.Reap())
        if (engine_) engine_->UrlFailed(failed.url, failed.why);
    TakeHandOvers();
    return !quit_;
}

void WindowFrontend::TakeHandOvers() {
    if (instance_) {
        for (auto& files : instance_->Poll()) {
            if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
            SDL_RaiseWindow(window_);
            if (engine_)
                engine_->GetLog().Info(
                    "Handed over by another start: " + std::to_string(files.size()) + " file(s)");
            handedOver_.insert(handedOver_.end(), files.begin(), files.end());
        }
    }
    if (!engine_ || !options_.acceptInput) return;
    for (auto& file : handedOver_) engine_->GetInput().QueueDroppedFile(std::move(file));
    handedOver_.clear();
}

void WindowFrontend::OnWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateView(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: shown_ = false; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED: shown_ = true; break;
        default: break;
    }
    // What was on screen may be gone (uncovered, restored, resized): the next frame draws anew.
    if (e.event != SDL_WINDOWEVENT_MOVED && e.event != SDL_WINDOWEVENT_ENTER &&
        e.event != SDL_WINDOWEVENT_LEAVE)
        stale_ = true;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    const bool normal = !(flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED |
                                   SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
    if (normal && (e.event == SDL_WINDOWEVENT_MOVED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
        SDL_GetWindowPosition(window_, &place_.x, &place_.y);
        SDL_GetWindowSize(window_, &place_.width, &place_.height);
    }
}

void WindowFrontend::RememberPlace() const {
    WindowPlace p = place_;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    p.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    if (!(flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))) {
        SDL_GetWindowPosition(window_, &p.x, &p.y);
        SDL_GetWindowSize(window_, &p.width, &p.height);
    }
    if (p.width <= 0 || p.height <= 0) return;  // never shown as a normal window
    if (const std::string error = WritePlace(options_.placeFile, p); !error.empty())
        engine::LogWarning("The window's place was not kept: " + error);
}

void WindowFrontend::DrawDevice() {
    // What the device itself puts over the picture: the notch's cut-out and the gesture bar.
    const float W = static_cast<float>(screen_.width), H = static_cast<float>(screen_.height);
    // Screen y starts at the bottom, so safeArea.y is the bottom inset and the top inset is what
    // remains above the safe area. With a height of 1920, y = 60 and a safe height of 1740, top is
    // 120.
    const float top = H - (screen_.safeArea.y + screen_.safeArea.height);
    if (top > 1) {
        const float w = W * 0.34f, h = top * 0.72f;
        // The shape reaches h / 2 past the top edge, as much as its corner radius, so only the
        // lower corners look rounded. For top = 120, h is 86.4 and the overshoot 43.2.
        painter_->FillScreen({(W - w) / 2, H - h, w, h + h / 2}, {0, 0, 0, 1}, h / 2);
    }
    if (screen_.safeArea.y > 1) {
        // An inset of 100 gives a bar 16 high, centred at y = 50; an inset of 40 would give 6.4
        // and is raised to 8.
        const float w = W * 0.36f, h = std::max(8.0f, screen_.safeArea.y * 0.16f);
        painter_->FillScreen({(W - w) / 2, screen_.safeArea.y / 2 - h / 2, w, h},
                             {0.9f, 0.92f, 0.91f, 0.7f}, h / 2);
    }
}

engine::ScreenInfo WideScreen(const engine::ScreenInfo& profile, int outputWidth,
                              int outputHeight) {
    if (outputWidth <= outputHeight || profile.width <= 0 || profile.height <= 0) return profile;
    const double aspect = std::min(kWidestAspect, static_cast<double>(outputWidth) / outputHeight);
    engine::ScreenInfo wide = profile;
    wide.width = std::max(profile.width, static_cast<int>(std::lround(profile.height * aspect)));
    wide.safeArea = {0, 0, static_cast<float>(wide.width), static_cast<float>(wide.height)};
    return wide;
}

void WindowFrontend::UpdateView() {
    int ow = 1, oh = 1;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (engine_) {
        engine::ScreenInfo& screen = engine_->Screen();
        const engine::ScreenInfo wide = WideScreen(profile_, ow, oh);
        if (wide.width != screen.width || wide.height != screen.height) screen = wide;
        screen_ = screen;
    }
    view_ = ViewTransform::Fit(screen_.width, screen_.height, ow, oh);
    painter_->SetTransform(view_);
}

void WindowFrontend::DrawScene() {
    if (engine_) {
        const double now = engine_->GetTime().time;
        ads_.Update(now);
        sceneRenderer_->Draw(engine_->GetScene(), held_.Get());
        ads_.Draw(*painter_, screen_, now);
    }
    DrawDevice();
}

void WindowFrontend::Render() {
    Fingerprint();
    Draw();
}

void WindowFrontend::Draw() {
    SDL_RenderSetClipRect(renderer_, nullptr);
    // A page's opaque background over the whole output paints every pixel the clear would.
    if (!painter_->FingerprintCoversOutput()) {
        SDL_SetRenderDrawColor(renderer_, kBars.r, kBars.g, kBars.b, kBars.a);
        SDL_RenderClear(renderer_);
    }
    DrawScene();
    painter_->EndFrame();
}

void WindowFrontend::Present() {
    SDL_RenderPresent(renderer_);
    ++framesPresented_;
}

std::uint64_t WindowFrontend::Fingerprint() {
    UpdateView();
    painter_->BeginFingerprint();
    DrawScene();
    return painter_->EndFingerprint();
}

void WindowFrontend::FramePhase() {
    PumpEvents();
    bool drawn = false;
    // Minimised or hidden: nothing to draw into; else only a frame that differs from the one
    // on screen (or one the window system lost) is drawn and presented.
    if (shown_) {
        const std::uint64_t print = Fingerprint();
        if (stale_ || print != onScreen_) {
            Draw();
            Present();
            onScreen_ = print;
            stale_ = false;
            drawn = true;
        }
    }
    if (options_.pace && engine_ && !engine_->IsSimulated()) Pace(drawn);
}

void WindowFrontend::Pace(bool drawn) {
    // A drawn frame holds to about 60 a second. At rest the frames go on more slowly, so routines
    // and timers keep their times (the engine counts at most a quarter second a frame), while
    // input or the window system ends the wait at once.
    const std::uint64_t now = SDL_GetTicks64();
    const std::uint64_t since = lastFrameTicks_ ? now - lastFrameTicks_ : 0;
    const std::uint64_t wait = drawn ? kFrameMs : shown_ ? kRestMs : kHiddenMs;
    if (since < wait) {
        if (drawn || !waitsForEvents_)
            SDL_Delay(static_cast<Uint32>(wait - since));
        else
            SDL_WaitEventTimeout(nullptr, static_cast<int>(wait - since));
    }
    lastFrameTicks_ = SDL_GetTicks64();
}

std::vector<std::uint32_t> WindowFrontend::ReadPixels(const SDL_Rect& rect) {
    std::vector<std::uint32_t> pixels(
        static_cast<std::size_t>(std::max(0, rect.w) * std::max(0, rect.h)));
    // An empty result stands for a rectangle without area as well as for a failed read.
    if (pixels.empty()) return pixels;
    if (SDL_RenderReadPixels(renderer_, &rect, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             rect.w * 4) != 0)
        pixels.clear();
    return pixels;
}

std::string WindowFrontend::Screenshot(const fs::path& file) {
    Render();  // what the window shows, drawn afresh from the same state
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, ow, oh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return std::string("no memory for the picture: ") + SDL_GetError();
    std::string error;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) !=
        0) {
        error = std::string("the window could not be read: ") + SDL_GetError();
    } else {
        std::error_code ec;
        // A failure here is kept in ec and checked below, before anything is written.
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        fs::path temp = file;
        // Appends to the name itself: shot.png becomes shot.png.part in the same folder, so the
        // rename stays within one file system.
        temp += ".part";
        if (ec) {
            error = "cannot create the folder " + file.parent_path().string() + ": " + ec.message();
        } else if (IMG_SavePNG(s, temp.c_str()) != 0) {
            error = "cannot write " + temp.string() + ": " + IMG_GetError();
            fs::remove(temp, ec);
        } else {
            fs::rename(temp, file, ec);
            if (ec) {
                // The message is built before the cleanup, because remove overwrites ec.
                error = "cannot move the picture to " + file.string() + ": " + ec.message();
                fs::remove(temp, ec);
            }
        }
    }
    SDL_FreeSurface(s);
    Present();
    return error;
}

// ---- Running the app in the window ---------------------------------------------------------------

namespace {

// A script on the window: each engine it starts (again at a restart) is attached to the window.
int RunScriptInWindow(const AppRun& run, WindowFrontend& window, ScriptHooks hooks) {
    auto start = hooks.startApp;
    WindowFrontend* w = &window;
    hooks.startApp = [start, w](engine::Engine& engine) {
        w->Attach(engine);
        if (start)
            start(engine);
        else
            engine.StartScene();
    };
    hooks.screenshot = [w](engine::Engine&, const fs::path& file) { return w->Screenshot(file); };
    return RunAppScript(run, std::move(hooks), !run.realtime, std::cout, std::cerr);
}

// The app on the real clock until the window is closed or a stop signal comes.
int RunInteractive(const AppRun& run, WindowFrontend& window, const ScriptHooks& hooks) {
    // Profiles are set before the engine exists, so a bad one ends the run with nothing started.
    for (auto& [network, profile] : run.adsProfiles) {
        if (std::string e = hooks.setAdsProfile(network, profile); !e.empty()) {
            std::cerr << "maroway: --ads: " << e << "\n";
            return 2;
        }
    }
    engine::EngineOptions engineOptions = run.engine;
    engineOptions.simulated = false;
    auto engine = std::make_unique<engine::Engine>(engineOptions);
    window.Attach(*engine);
    try {
        hooks.startApp(*engine);
    } catch (const std::exception& e) {
        std::cerr << "maroway: the app could not start: " << e.what() << "\n";
        return 3;
    }
    // The render phase draws and paces each frame; a stop signal ends the loop between frames.
    while (window.PumpEvents() && StopSignal() == 0) engine->Frame();
    // Zero here means the loop ended because the window was closed, which gives exit code 0.
    const int signal = StopSignal();
    if (signal != 0)
        engine->GetLog().Info("Stopped by " + StopSignalName(signal) + ": closing the app");
    // Detach calls into the engine, so it has to run before the engine is destroyed.
    window.Detach();
    engine.reset();
    return signal != 0 ? StopExitCode(signal) : 0;
}

}  // namespace

int RunWindow(const AppRun& run, const WindowOptions& given) {
    WindowOptions options = given;
    if (options.title == "Maroway" && !run.pack.title.empty())
        options.title = "Maroway \xE2\x80\x94 " + run.pack.title;
    if (options.icon.empty()) {
        std::error_code ec;
        if (fs::path logo = run.pack.folder / "images/ui/logo.png"; fs::is_regular_file(logo, ec))
            options.icon = logo;
    }
    const bool scripted = run.script.has_value();
    if (scripted) {
        options.acceptInput = false;
        options.openAddresses =
            false;  // recorded in the transcript; a script never starts a browser
        // Pictures of the same size on every display; the user's place is the user's alone.
        if (options.width <= 0 || options.height <= 0) {
            options.width = std::max(1, run.engine.screen.width / 2);
            options.height = std::max(1, run.engine.screen.height / 2);
        }
    } else if (options.placeFile.empty()) {
        options.placeFile = run.engine.paths.persistentDataFolder / "window.json";
    }

    std::unique_ptr<InstanceServer> instance;
    if (!scripted) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        InstanceClaim claim = ClaimInstance(run.engine.paths.persistentDataFolder,
                                            options.openedFiles, runtime ? runtime : "");
        if (claim.outcome == InstanceClaim::Outcome::HandedOver) {
            std::cout << "maroway: the window open for this data folder takes over"
                      << (options.openedFiles.empty() ? "" : " the files") << "\n";
            return 0;
        }
        if (!claim.message.empty()) std::cerr << "maroway: " << claim.message << "\n";
        instance = std::move(claim.server);
    }
    std::string error;
    auto window = WindowFrontend::Create(options, run.engine.screen, run.pack.folder, error);
    if (!window) {
        std::cerr << "maroway: " << error << "\n";
        return 3;
    }
    window->ListenForHandOvers(std::move(instance));
    ScriptHooks hooks = AppScriptHooks(run);
    return scripted ? RunScriptInWindow(run, *window, std::move(hooks))
                    : RunInteractive(run, *window, hooks);
}

}  // namespace frontend
