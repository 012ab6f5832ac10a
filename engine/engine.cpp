#include "engine/engine.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
Engine* g_current = nullptr;
}
struct Engine::Impl {};
Engine::Engine(EngineOptions options)
    : options_(std::move(options)), prefs_(std::make_unique<PreferenceStore>()),
      scene_(std::make_unique<Scene>(*this)), impl_(std::make_unique<Impl>()) {
    g_current = this;
}
Engine::~Engine() {
    scene_.reset();
    if (g_current == this) g_current = nullptr;
}
Engine& Engine::Current() {
    if (!g_current) {
        std::fputs("engine: no engine exists\n", stderr);
        std::abort();
    }
    return *g_current;
}
Engine* Engine::CurrentOrNull() { return g_current; }
std::chrono::system_clock::time_point Engine::WallClockNow() const { return options_.wallClockStart; }
void Engine::OpenUrl(const std::string& url) {
    Observe("open-url", url);
    if (urlOpener) urlOpener(url);
}
void Engine::Observe(std::string, std::string) {}
void Engine::AddObserver(std::function<void(const Observation&)>) {}
int Engine::AddPhaseHook(Phase, std::function<void()>) { return 0; }
void Engine::RemovePhaseHook(int) {}
void Engine::StartScene() {}
void Engine::Frame() {
    time_.deltaTime = options_.fixedStep;
    time_.time += time_.deltaTime;
    ++time_.frameCount;
}
void Engine::RunFrames(int count) { for (int i = 0; i < count; ++i) Frame(); }
void Engine::RunFor(double seconds) {
    const double end = time_.time + seconds;
    while (time_.time + 1e-9 < end) Frame();
}
void Engine::OnReset(std::function<void()>) {}
}  // namespace engine
