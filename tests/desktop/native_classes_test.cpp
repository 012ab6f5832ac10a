// The installer plugin and content opener classes as the app reaches them: by name, through the
// native bridge, with reports arriving from the import worker thread.
#include "desktop/native_classes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "desktop/addon_import_class.h"
#include "desktop/desktop_apps.h"
#include "desktop/import_lock.h"
#include "desktop/installed_content_class.h"
#include "engine/background_work.h"
#include "engine/engine.h"
#include "platform/native/bridge.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;
using native::Bridge;
using native::Value;

// One report as the proxy received it. The thread id is kept so a test can tell whether the report
// came from a thread other than its own.
struct Call {
    std::string method;
    std::string message;
    std::thread::id thread;
};

// Invoke may run on a worker while the test thread reads, so mutex_ guards calls_ and both readers
// hand back a copy that can be inspected without the lock.
class RecordingCallback : public native::Proxy {
public:
    RecordingCallback() : Proxy(desktop::kPluginCallbackInterface) {}
    void Invoke(const std::string& method, const native::Args& args) override {
        std::lock_guard lock(mutex_);
        // A report without arguments is stored with an empty message, so it looks the same as one
        // carrying an empty string. A first argument of another type makes std::get throw.
        calls_.push_back({method, args.empty() ? "" : std::get<std::string>(args[0]),
                          std::this_thread::get_id()});
        changed_.notify_all();
    }
    // Waits (bounded) until `count` reports have arrived.
    std::vector<Call> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so reports that came in earlier count too. On
        // timeout the shorter list is returned rather than a failure raised, which is why callers
        // check the size before they index.
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return calls_.size() >= count; });
        return calls_;
    }
    std::vector<Call> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
};

// Gives each test its own temporary games folder and a fresh registration. TearDown unregisters
// while tmp still exists, so the worker is stopped before the folder it writes into is removed.
class NativeClassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        fs::create_directories(games);
        settings.gamesDir = games;
        settings.headless = true;
        desktop::RegisterNativeClasses(settings);
        good = tmp.Path() / "good.mcpack";
        WriteZip(good, {{"manifest.json",
                         Manifest("Good", "11111111-2222-3333-4444-555555555555", "[1,0,0]")}});
    }
    void TearDown() override { desktop::UnregisterNativeClasses(); }

    std::shared_ptr<RecordingCallback> SetCallbacks() {
        auto callback = std::make_shared<RecordingCallback>();
        Bridge::CallStatic(desktop::kPluginClassName, "SetCallbacks",
                           {std::shared_ptr<native::Proxy>(callback)});
        return callback;
    }
    // Returns without waiting for the import: the outcome arrives through the proxy set by
    // SetCallbacks, so set that first and then use WaitFor. An empty saveName is accepted.
    void ApplyMod(const fs::path& path, const std::string& saveName) {
        Bridge::CallStatic(desktop::kPluginClassName, "ApplyMod",
                           {path.string(), saveName, std::string("app.id.provider")});
    }

    TempDir tmp;
    fs::path games;
    fs::path good;
    desktop::DesktopSettings settings;
};

TEST_F(NativeClassesTest, ApplyModImportsOnAWorkerAndReportsSuccessFromIt) {
    Bridge::New(desktop::kPluginClassName);
    Bridge::CallStatic(desktop::kPluginClassName, "Init", {Bridge::CurrentActivity()});
    auto callback = SetCallbacks();
    ApplyMod(good, "Saved Mod");
    const auto calls = callback->WaitFor(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onSuccess");
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    // The save name, not the name in the manifest, becomes the folder name, with its space kept.
    EXPECT_TRUE(fs::exists(games / "resource_packs/Saved Mod/manifest.json"));
}

// Another install into the same games folder (another window, `maroway import`) holds its lock:
// the import says it waits, counts as waiting outside the app (a headless clock goes on), and goes
// on once the lock is let go.
TEST_F(NativeClassesTest, AnImportWaitingForTheGamesFolderSaysSoThenGoesOn) {
    auto callback = SetCallbacks();
    // Taken before ApplyMod so that the worker is bound to find the folder locked. The unique_ptr
    // lets the test release it midway.
    auto held = std::make_unique<desktop::ImportLock>(games);
    ApplyMod(good, "Saved Mod");
    auto calls = callback->WaitFor(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onWaiting");
    // Read straight after onWaiting with no further wait, so the worker has to leave the running
    // count before it sends that report.
    EXPECT_EQ(engine::BackgroundWork::Running(), 0);
    EXPECT_FALSE(fs::exists(games / "resource_packs/Saved Mod"));
    held.reset();
    // The recorder keeps what it has seen, so the count is a total: onWaiting stays at index 0 and
    // the outcome lands at index 1.
    calls = callback->WaitFor(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, "onSuccess");
    EXPECT_TRUE(fs::exists(games / "resource_packs/Saved Mod/manifest.json"));
}

// Makes `file` impossible to delete (on) or deletable again: immutable where this process may set
// that, else its folder read-only (which stops anyone but root). False when neither works here.
bool SetUndeletable(const fs::path& file, bool on) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = false;
    // Reading the flags first means the write below changes the immutable bit alone and keeps the
    // file's other attributes. A file system without these flags fails here and leaves done false.
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) close(fd);
    if (done) return true;
    // Root ignores permission bits, so a read-only folder would not stop it from deleting the
    // file.
    if (geteuid() == 0) return false;
    // Deleting a file needs write permission on the folder that holds it, not on the file itself,
    // hence the parent path.
    fs::permissions(file.parent_path(),
                    on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
    return true;
}

// The importer's warnings travel with the success, as its one argument (one a line), for the app
// to show; a plain success has none.
TEST_F(NativeClassesTest, ASuccessCarriesTheImportersWarningsAndAPlainOneNone) {
    auto callback = SetCallbacks();
    ApplyMod(good, "Pack");
    ASSERT_EQ(callback->WaitFor(1).back().method, "onSuccess");
    // Empty because Invoke records an empty message when a report comes without arguments.
    EXPECT_EQ(callback->Calls().back().message, "");
    // Planted inside the pack just installed, so that replacing the pack means removing a file
    // that cannot be removed.
    const fs::path stuck = games / "resource_packs/Pack/textures/t";
    WriteFile(stuck, "old");
    if (!SetUndeletable(stuck, true)) GTEST_SKIP() << "no way to make a file undeletable here";

    // The same save name as before, which makes this import replace the installed pack instead of
    // adding a second one.
    ApplyMod(good, "Pack");
    const auto calls = callback->WaitFor(2);
    fs::path leftover;
    // The old pack is expected to survive under a hidden name beside the new one, with its inner
    // layout intact: the stuck file is then at textures/t below that folder.
    for (const auto& e : fs::directory_iterator(games / "resource_packs")) {
        if (e.path().filename().string().starts_with(".maroway-")) leftover = e.path();
    }
    ASSERT_FALSE(leftover.empty());
    // Placed ahead of the size check, because a failed ASSERT returns from the test and would skip
    // this step.
    EXPECT_TRUE(SetUndeletable(leftover / "textures/t", false));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].method, "onSuccess");
    EXPECT_NE(calls[1].message.find("could not remove \"" + leftover.string() + "\""),
              std::string::npos)
        << calls[1].message;
    // Warnings are joined by line breaks, so a message without one holds a single warning.
    EXPECT_EQ(calls[1].message.find('\n'), std::string::npos) << "one warning, one line";
}

// The file exists and has a pack extension but is no archive. The failure comes back as an onError
// report, not as an exception from ApplyMod, and its message names the file.
TEST_F(NativeClassesTest, ABrokenAddonIsReportedWithAMessageTheUserCanActOn) {
    auto callback = SetCallbacks();
    WriteFile(tmp.Path() / "broken.mcpack", "not a zip");
    ApplyMod(tmp.Path() / "broken.mcpack", "");
    const auto calls = callback->WaitFor(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "onError");
    EXPECT_NE(calls[0].message.find("broken.mcpack"), std::string::npos) << calls[0].message;
}

TEST_F(NativeClassesTest, ReportsGoToTheCallbackRegisteredLast) {
    auto first = SetCallbacks();
    auto second = SetCallbacks();
    ApplyMod(good, "");
    // Waiting on the second proxy first makes the check on the first meaningful: by then the
    // import has reported.
    EXPECT_EQ(second->WaitFor(1).size(), 1u);
    EXPECT_TRUE(first->Calls().empty());
}

// Shutdown must not lose or repeat a report. How many imports finish first depends on timing, so
// just the total is fixed: two successes and three errors pass, and so do five successes.
TEST_F(NativeClassesTest, ShutdownJoinsTheWorkerAndEveryImportIsReportedOnce) {
    auto callback = SetCallbacks();
    for (int i = 0; i < 5; ++i) ApplyMod(good, "Mod " + std::to_string(i));
    desktop::UnregisterNativeClasses();
    const auto calls = callback->Calls();  // no waiting: the worker has been joined
    ASSERT_EQ(calls.size(), 5u);
    for (const auto& call : calls) {
        // An import cut off by the shutdown is reported as an error that mentions closing, which
        // tells it apart from a bad archive.
        if (call.method == "onError") {
            EXPECT_NE(call.message.find("closed"), std::string::npos) << call.message;
        }
    }
    // Working folders start with this prefix, so finding one anywhere below the games folder would
    // mean an interrupted import left its partial files behind.
    for (const auto& e : fs::recursive_directory_iterator(games)) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".maroway")) << e.path();
    }
}

TEST_F(NativeClassesTest, EngineShutdownStopsTheWorkerItStarted) {
    // Declared outside the block so that the recorder outlives the engine and can be read after
    // the engine is destroyed.
    std::shared_ptr<RecordingCallback> callback;
    {
        engine::EngineOptions options;
        options.paths.persistentDataFolder = tmp.Path() / "data";
        engine::Engine eng(options);
        callback = SetCallbacks();
        ApplyMod(good, "");
    }
    // Counted without waiting: the engine's destructor must have seen the import through to its
    // report, whether success or error.
    EXPECT_EQ(callback->Calls().size(), 1u);
}

// Unregistering takes away exactly what the last registration put on the bridge, once; a second
// registration under another opener name leaves no class of the first behind.
TEST_F(NativeClassesTest, UnregisterTakesAwayEveryClassRegisteredLastAndIsHarmlessTwice) {
    // These names do not depend on the settings, unlike the opener's, so they must be present
    // after any registration.
    const std::vector<std::string> fixed = {
        desktop::kPluginClassName, desktop::kAddonCheckClassName,
        desktop::kInstalledContentClassName, desktop::kAddonImportClassName};
    settings.contentOpenerClassName = "test.OpenerA";
    desktop::RegisterNativeClasses(settings);
    settings.contentOpenerClassName = "test.OpenerB";
    desktop::RegisterNativeClasses(settings);
    EXPECT_FALSE(Bridge::HasClass("test.OpenerA"));
    EXPECT_TRUE(Bridge::HasClass("test.OpenerB"));
    for (const auto& name : fixed) EXPECT_TRUE(Bridge::HasClass(name)) << name;

    desktop::UnregisterNativeClasses();
    desktop::UnregisterNativeClasses();
    EXPECT_FALSE(Bridge::HasClass("test.OpenerB"));
    for (const auto& name : fixed) EXPECT_FALSE(Bridge::HasClass(name)) << name;
}

// Every class that reports to one proxy refuses a proxy of another interface with the method and
// both interfaces named, and keeps the proxy it had.
TEST_F(NativeClassesTest, ProxySettersRefuseAProxyOfAnotherInterface) {
    struct Other : native::Proxy {
        Other() : Proxy("test.Other") {}
        void Invoke(const std::string&, const native::Args&) override {}
    };
    const struct {
        const char* className;
        const char* method;
        std::string expected;
    } cases[] = {
        {desktop::kPluginClassName, "SetCallbacks",
         std::string("SetCallbacks: the callback implements test.Other, not ") +
             desktop::kPluginCallbackInterface},
        {desktop::kInstalledContentClassName, "SetListener",
         std::string("SetListener: the listener implements test.Other, not ") +
             desktop::kInstalledContentListener},
        {desktop::kAddonImportClassName, "SetListener",
         std::string("SetListener: the listener implements test.Other, not ") +
             desktop::kAddonImportListener},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        try {
            Bridge::CallStatic(c.className, c.method,
                               {std::shared_ptr<native::Proxy>(std::make_shared<Other>())});
            // ADD_FAILURE, unlike FAIL, does not return, so the remaining classes are still
            // checked.
            ADD_FAILURE() << "accepted";
        } catch (const native::NativeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // A valid proxy goes in first, then a refused one. The import's report reaching the valid
    // proxy shows that the refusal left it in place.
    auto callback = SetCallbacks();
    EXPECT_THROW(Bridge::CallStatic(desktop::kPluginClassName, "SetCallbacks",
                                    {std::shared_ptr<native::Proxy>(std::make_shared<Other>())}),
                 native::NativeError);
    ApplyMod(good, "");
    EXPECT_EQ(callback->WaitFor(1).size(), 1u);
}

TEST_F(NativeClassesTest, McpeIsInstalledWhenTheGamesFolderExists) {
    EXPECT_TRUE(std::get<bool>(Bridge::CallStatic(desktop::kPluginClassName, "IsMcpeInstalled")));
    // This folder is never created, so after registering again the answer has to turn to false.
    settings.gamesDir = tmp.Path() / "missing";
    desktop::RegisterNativeClasses(settings);
    EXPECT_FALSE(std::get<bool>(Bridge::CallStatic(desktop::kPluginClassName, "IsMcpeInstalled")));
}

TEST_F(NativeClassesTest, AppsAreFoundByDesktopEntryIdAndOpenedHeadlessAsARecord) {
    const std::string oldHome = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    // The environment belongs to the whole process, so the old value is put back at the end for
    // the tests that follow.
    setenv("XDG_DATA_HOME", (tmp.Path() / "share").c_str(), 1);
    WriteFile(tmp.Path() / "share/applications/org.example.Game.desktop",
              "[Desktop Entry]\nName=Game\n");
    // Seen from share/applications, "../../secret" leads to exactly this file. The id must
    // therefore be refused for its path, not because nothing is there.
    WriteFile(tmp.Path() / "secret.desktop", "[Desktop Entry]\n");
    // Also a real file, so the refusal below is due to the leading dash and not to a missing
    // entry.
    WriteFile(tmp.Path() / "share/applications/-org.example.Game.desktop",
              "[Desktop Entry]\nName=Option\n");
    auto installed = [](const std::string& id) {
        return std::get<bool>(
            Bridge::CallStatic(desktop::kPluginClassName, "IsAppInstalled", {id}));
    };
    EXPECT_TRUE(installed("org.example.Game"));
    // The id is accepted with or without its file suffix.
    EXPECT_TRUE(installed("org.example.Game.desktop"));
    EXPECT_FALSE(installed("org.example.Missing"));
    EXPECT_FALSE(installed("../../secret"));
    EXPECT_FALSE(installed("-org.example.Game")) << "an id a launcher would take as an option";

    engine::EngineOptions options;
    options.paths.persistentDataFolder = tmp.Path() / "data";
    engine::Engine eng(options);
    std::vector<engine::Observation> seen;
    eng.AddObserver([&](const engine::Observation& o) { seen.push_back(o); });
    Bridge::CallStatic(desktop::kPluginClassName, "OpenAppByName",
                       {std::string("org.example.Game")});
    EXPECT_THROW(Bridge::CallStatic(desktop::kPluginClassName, "OpenAppByName",
                                    {std::string("org.example.Missing")}),
                 native::NativeError);
    // Handing a file over is ContentOpenerTest's (install_road_desktop_test.cpp).
    bool openedApp = false;
    // Other observations may be recorded as well, so the list is searched for the one expected
    // rather than compared whole.
    for (const auto& o : seen) openedApp |= o.kind == "open-app" && o.detail == "org.example.Game";
    EXPECT_TRUE(openedApp);
    if (oldHome.empty()) {
        unsetenv("XDG_DATA_HOME");
    } else {
        setenv("XDG_DATA_HOME", oldHome.c_str(), 1);
    }
}

// The community launcher's folder under the XDG data home, else its Flatpak location; the
// former when neither exists, so the message names the usual place.
TEST(DefaultGamesDir, PrefersTheLauncherFolderThenItsFlatpakLocation) {
    TempDir tmp;
    // Copies the value, since a later setenv may invalidate the pointer from getenv. The optional
    // keeps an unset variable apart from an empty one, which the restoring loop relies on.
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto oldHome = saved("HOME"), oldData = saved("XDG_DATA_HOME");
    setenv("HOME", (tmp.Path() / "home").c_str(), 1);
    // With this unset, the data home falls back to .local/share under HOME, which is where the
    // first path points.
    unsetenv("XDG_DATA_HOME");
    const fs::path native = tmp.Path() / "home/.local/share/mcpelauncher/games/com.mojang";
    const fs::path flatpak =
        tmp.Path() / "home/.var/app/io.mrarm.mcpelauncher/data/mcpelauncher/games/com.mojang";

    // Neither folder exists yet. The steps below create the Flatpak folder first and the usual one
    // second, so each result differs from the one before.
    EXPECT_EQ(desktop::DesktopApps::DefaultGamesDir(), native);
    fs::create_directories(flatpak);
    EXPECT_EQ(desktop::DesktopApps::DefaultGamesDir(), flatpak);
    fs::create_directories(native);
    EXPECT_EQ(desktop::DesktopApps::DefaultGamesDir(), native);
    setenv("XDG_DATA_HOME", (tmp.Path() / "xdg").c_str(), 1);
    // Nothing exists under the new data home, and the folder in .local/share no longer counts
    // although it is still there. The Flatpak path hangs off HOME, so it is still found.
    EXPECT_EQ(desktop::DesktopApps::DefaultGamesDir(), flatpak) << "the data home moved";

    // The checks above are EXPECTs, which do not return on failure, so a failed one still reaches
    // this restore.
    for (const auto& [name, value] :
         {std::pair{"HOME", oldHome}, std::pair{"XDG_DATA_HOME", oldData}}) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
}

}  // namespace
