// The installed-content class as the app reaches it: by name through the native bridge, with its
// reports coming from its own thread.
#include "desktop/installed_content_class.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "desktop/native_classes.h"
#include "platform/native/bridge.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using native::Bridge;
using native::Value;

// Turns each report into one text line: the method name, then each string argument with a space
// before it. Arguments of other types are left out. Invoke runs on the reporting thread and
// WaitFor on the test's, so lines_ is touched only under mutex_.
class Recorder : public native::Proxy {
public:
    Recorder() : Proxy(desktop::kInstalledContentListener) {}
    void Invoke(const std::string& method, const native::Args& args) override {
        std::string line = method;
        // An empty string still adds its space, so the expected lines hold runs of spaces: the
        // Caves entry ends in two because two empty strings follow its uuid.
        for (const auto& a : args)
            if (const auto* s = std::get_if<std::string>(&a)) line += " " + *s;
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    // Waits (bounded) until a line starts with `prefix`; returns every line so far.
    std::vector<std::string> WaitFor(const std::string& prefix) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping, so a line that came before the call is found
        // at once. On timeout the lines so far are returned and the caller's assertion fails
        // instead of the test hanging.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const auto& l : lines_)
                if (l.starts_with(prefix)) return true;
            return false;
        });
        // Copied while the lock is still held. Lines are never cleared, so a prefix that an
        // earlier line already matches returns without waiting for a new report.
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Gives the class a games folder with one good and one broken pack, and points XDG_DATA_HOME into
// the temp folder so that a removed pack lands in a trash the test can inspect.
class InstalledContentClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        desktop_test::WriteFile(
            games / "resource_packs/Caves/manifest.json",
            desktop_test::Manifest("Caves", "aaaaaaaa-0000-0000-0000-000000000001", "[1, 0, 0]"));
        desktop_test::WriteFile(games / "behavior_packs/Broken/manifest.json", "{");
        const char* old = ::getenv("XDG_DATA_HOME");
        // Copied before setenv, which may invalidate the pointer getenv gave. hadDataHome keeps an
        // unset variable apart from an empty one, so TearDown can restore either.
        oldDataHome = old ? old : "";
        hadDataHome = old != nullptr;
        ::setenv("XDG_DATA_HOME", (tmp.Path() / "xdg").c_str(), 1);
        desktop::DesktopSettings settings;
        settings.headless = true;
        settings.gamesDir = games;
        desktop::RegisterNativeClasses(settings);
        // Has to follow the registration, because the bridge finds the class by its name.
        Bridge::CallStatic(desktop::kInstalledContentClassName, "SetListener",
                           {std::shared_ptr<native::Proxy>(recorder)});
    }
    void TearDown() override {
        desktop::UnregisterNativeClasses();
        if (hadDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    desktop_test::TempDir tmp;
    fs::path games;
    // gtest builds a new fixture for each test, so the recorded lines start out empty.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::string oldDataHome;
    bool hadDataHome = false;
};

// The steps depend on their order: State needs Caves still installed, and the second removal of
// Caves is refused only because the first one took it away.
TEST_F(InstalledContentClassTest, ListsRemovesToTheTrashAndTellsStates) {
    Bridge::CallStatic(desktop::kInstalledContentClassName, "List", {std::string("")});
    auto lines = recorder->WaitFor("onListed");
    // Two entries and the closing onListed. The exact count shows that nothing else was reported
    // before the end of the list.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(
        lines[0],
        "onEntry resource resource_packs/Caves Caves 1.0.0 aaaaaaaa-0000-0000-0000-000000000001  ");
    EXPECT_TRUE(lines[1].starts_with("onEntry behavior behavior_packs/Broken Broken   "))
        << lines[1];
    EXPECT_NE(lines[1].find("not valid JSON"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "onListed");

    // Same uuid as the installed Caves, but version 1.1.0 against 1.0.0, so the answer is
    // "update".
    const fs::path archive = tmp.Path() / "Caves.mcpack";
    desktop_test::WriteZip(
        archive,
        {{"manifest.json",
          desktop_test::Manifest("Caves", "aaaaaaaa-0000-0000-0000-000000000001", "[1, 1, 0]")}});
    Bridge::CallStatic(desktop::kInstalledContentClassName, "State", {archive.string()});
    lines = recorder->WaitFor("onState");
    EXPECT_EQ(lines.back(), "onState " + archive.string() + " update");

    Bridge::CallStatic(desktop::kInstalledContentClassName, "Remove",
                       {std::string("resource_packs/Caves")});
    lines = recorder->WaitFor("onRemoved");
    // The XDG trash keeps the moved folder under files/ and its record under info/ with the suffix
    // .trashinfo, so both places are checked.
    EXPECT_EQ(lines.back(),
              "onRemoved resource_packs/Caves " + (tmp.Path() / "xdg/Trash/files/Caves").string());
    EXPECT_FALSE(fs::exists(games / "resource_packs/Caves"));
    EXPECT_TRUE(fs::exists(tmp.Path() / "xdg/Trash/info/Caves.trashinfo"));

    // A folder outside the kinds, or one that is not there, is refused and nothing moves.
    for (const char* folder : {"../com.mojang", "resource_packs/Caves", "Broken"}) {
        // The three names fail in different ways: the first leads back to the games folder itself,
        // the second was trashed above, and the third exists but is given without its
        // behavior_packs folder.
        Bridge::CallStatic(desktop::kInstalledContentClassName, "Remove", {std::string(folder)});
        // The folder is part of the prefix so that each round waits for its own answer and is not
        // satisfied by the failure line of the round before.
        lines = recorder->WaitFor(std::string("onRemoveFailed ") + folder);
        EXPECT_TRUE(lines.back().starts_with(std::string("onRemoveFailed ") + folder +
                                             " nothing is installed as"))
            << lines.back();
    }
    EXPECT_TRUE(fs::exists(games / "behavior_packs/Broken/manifest.json"));
}

}  // namespace
