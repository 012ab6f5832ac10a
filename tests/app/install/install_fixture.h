// A running simulated engine over a scratch folder (packaged assets + persistent data), with a
// fake installer plugin and content opener registered on the native bridge. The fakes record
// every call; the plugin can report from a worker thread, as the real one does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/install/android_content_opener_wrapper.h"
#include "app/install/minecraft_plugin.h"
#include "engine/engine.h"
#include "platform/di/container.h"
#include "platform/di/scene_context.h"
#include "platform/di/scene_installer.h"
#include "platform/native/bridge.h"

namespace testing_support {

namespace fs = std::filesystem;

// Reads the bytes unchanged, nulls and line ends included. A file that cannot be opened gives an
// empty string, not an error.
inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
inline void WriteFile(const fs::path& p, const std::string& data) {
    // The stream does not create folders, so a missing parent would otherwise make the write fail
    // silently.
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the whole content can be read
    // by the time the function returns.
    std::ofstream(p, std::ios::binary) << data;
}

// Registers its two classes on construction. The registered functions hold a pointer to this
// object, so it must stay at one address and outlive the calls made through the bridge.
struct FakeNativeSide {
    std::vector<std::string> calls;  // "Method(args)" in order
    // The proxy from the latest SetCallbacks call; tests raise the plugin's reports through it.
    std::shared_ptr<native::Proxy> callback;
    bool mcpeInstalled = true;
    // Runs inside the native call, after the call has been recorded, so a test can inspect files
    // at the moment the plugin would read them. Empty means do nothing; the same holds for
    // onOpenContent.
    std::function<void(const native::Args&)> onApplyMod;
    std::function<void(const native::Args&)> onOpenContent;

    FakeNativeSide() {
        native::ClassDefinition plugin;
        plugin.constructor = [this](const native::Args& a) {
            calls.push_back("<init>(" + native::Bridge::Describe(a) + ")");
            return std::make_shared<native::Object>(MinecraftPlugin::PluginClassName);
        };
        // Wraps a handler so that the call is listed before the handler runs, which keeps the
        // entry even if the handler throws. The wrapper copies the name and the handler because it
        // outlives this constructor.
        auto record = [this](std::string name,
                             std::function<native::Value(const native::Args&)> f) {
            return [this, name, f](const native::Args& a) {
                calls.push_back(name + "(" + native::Bridge::Describe(a) + ")");
                return f ? f(a) : native::Value{};
            };
        };
        plugin.staticMethods["Init"] = record("Init", [](const native::Args& a) {
            native::Bridge::ObjectArg(a, 0, "Init");
            return native::Value{};
        });
        plugin.staticMethods["SetCallbacks"] =
            record("SetCallbacks", [this](const native::Args& a) {
                callback = native::Bridge::ProxyArg(a, 0, "SetCallbacks");
                return native::Value{};
            });
        plugin.staticMethods["ApplyMod"] = record("ApplyMod", [this](const native::Args& a) {
            if (onApplyMod) onApplyMod(a);
            return native::Value{};
        });
        plugin.staticMethods["IsMcpeInstalled"] =
            record("IsMcpeInstalled",
                   [this](const native::Args&) { return native::Value{mcpeInstalled}; });
        // One fixed package name counts as installed, so tests can obtain both answers without
        // further setup.
        plugin.staticMethods["IsAppInstalled"] =
            record("IsAppInstalled", [](const native::Args& a) {
                return native::Value{native::Bridge::StringArg(a, 0, "IsAppInstalled") ==
                                     "org.example.app"};
            });
        // An empty handler: the wrapper records the call and returns a default value.
        plugin.staticMethods["OpenAppByName"] = record("OpenAppByName", {});
        native::Bridge::RegisterClass(MinecraftPlugin::PluginClassName, std::move(plugin));

        native::ClassDefinition opener;
        opener.staticMethods["OpenContent"] = record("OpenContent", [this](const native::Args& a) {
            if (onOpenContent) onOpenContent(a);
            return native::Value{};
        });
        native::Bridge::RegisterClass(AndroidContentOpenerWrapper::contentOpenerClassName,
                                      std::move(opener));
    }
    ~FakeNativeSide() {
        native::Bridge::UnregisterClass(MinecraftPlugin::PluginClassName);
        native::Bridge::UnregisterClass(AndroidContentOpenerWrapper::DefaultContentOpenerClassName);
    }
    std::size_t Count(const std::string& method) const {
        std::size_t n = 0;
        // Matches from the start of the entry up to the opening bracket: Count("Init") finds
        // "Init(<android.app.Activity>)" but neither "<init>()" nor a longer method name.
        for (auto& c : calls) n += c.rfind(method + "(", 0) == 0;
        return n;
    }
};

// Binds the bridge's setting as the composition root does.
class SettingsInstaller : public di::SceneInstaller {
public:
    // Has to be filled in before the scene context is built, because InstallBindings hands it to
    // the container at that point.
    MinecraftPlugin::Settings settings;
    void InstallBindings(di::Container& container) override {
        container.Bind<MinecraftPlugin::Settings>().FromValue(settings);
    }
};

class InstallTest : public ::testing::Test {
protected:
    static constexpr const char* AppId = "com.maroway.test";

    void SetUp() override {
        // A writable array, since mkdtemp puts the chosen folder name in place of the six X
        // characters.
        char pattern[] = "/tmp/maroway-install-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        assets = root / "assets";
        data = root / "data";
        fs::create_directories(assets / "addons");
        fs::create_directories(data);
        // The native classes are registered before the engine starts, so whatever asks for them
        // from then on finds them.
        native_ = std::make_unique<FakeNativeSide>();
        StartEngine();
    }
    void TearDown() override {
        // The order matters: the capture is attached to the engine's log and goes first, and the
        // engine goes before the native side that its components may still call.
        capture.reset();
        engine.reset();
        native_.reset();
        std::error_code ec;
        // The error code form does not throw, so a folder that cannot be removed does not fail the
        // test.
        fs::remove_all(root, ec);
    }

    void StartEngine() {
        engine::EngineOptions options;
        options.simulated = true;
        options.paths = {data, assets, AppId};
        engine = std::make_unique<engine::Engine>(std::move(options));
        // Attached before the scene starts, so that lines logged during the start are kept too.
        capture = std::make_unique<engine::LogCapture>(engine->GetLog());
        engine->StartScene();
    }
    // The folders and the native side survive a restart. Recorded calls therefore add up over both
    // engines, while the captured log begins again.
    void RestartEngine() {
        capture.reset();
        engine.reset();
        StartEngine();
    }

    void BindSettings(MinecraftPlugin::Settings settings) {
        auto& composition = engine->GetScene().CreateObject("Composition");
        // The component receives its settings first; Build below is what makes them a binding.
        composition.AddComponent<SettingsInstaller>().settings = std::move(settings);
        di::SceneContext::Build(engine->GetScene());
    }

    FakeNativeSide& Native() { return *native_; }
    std::string AddonsDir() const { return data.string() + "/addons/"; }
    void Package(const std::string& name, const std::string& content) {
        WriteFile(assets / "addons" / name, content);
    }

    // The level must match exactly and the text may be any part of the line, so the same words
    // logged as a warning do not satisfy a search for an error.
    bool LogHas(engine::LogLevel level, const std::string& text) const {
        for (auto& line : capture->Lines())
            if (line.level == level && line.text.find(text) != std::string::npos) return true;
        return false;
    }

    // Runs frames until pred holds; bounded in frames and in wall time (a transfer on the
    // loopback advances in real time while the simulated clock steps).
    bool RunUntil(const std::function<bool()>& pred, int maxFrames = 200000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < maxFrames && std::chrono::steady_clock::now() < deadline; ++i) {
            if (pred()) return true;
            engine->Frame();
        }
        // One last look, so that a condition met by the final frame still counts.
        return pred();
    }

    fs::path root, assets, data;
    // Members are destroyed in reverse order, so even without TearDown the capture would go before
    // the engine and the engine before the native side.
    std::unique_ptr<FakeNativeSide> native_;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::LogCapture> capture;
};

}  // namespace testing_support
