// A child copying a packaged add-on through the installer bridge is killed at random moments.
// Each kill must leave under the add-on's name nothing or the old copy, or the complete new
// copy, never part of a file; and a later copy must succeed over whatever was left, and clear the
// half copy the killed one left beside it.
#include <gtest/gtest.h>

#include "app/install/minecraft_plugin.h"
#include "tests/app/install/install_fixture.h"
#include "tests/hardening/kill_child.h"

namespace {

using namespace hardening;

constexpr const char* AppId = "com.maroway.test";
constexpr const char* ModName = "castle.mcpack";

std::string Bytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Copies the packaged add-on `copies` times in a fresh engine, as repeated installs do; 0 when
// every copy reached the content opener and the last one holds `expected`.
int Copier(const fs::path& root, int copies, const std::string* expected,
           const std::function<void()>& ready) {
    testing_support::FakeNativeSide native;
    engine::EngineOptions options;
    options.paths = {root / "data", root / "assets", AppId};
    engine::Engine engine(std::move(options));
    engine.StartScene();
    auto* bridge = MinecraftPlugin::Instance();
    if (!bridge) return 2;
    ready();
    for (int i = 0; i < copies; ++i) bridge->AddModFromApp(ModName);
    if (native.Count("OpenContent") != static_cast<std::size_t>(copies)) return 3;
    if (expected && ReadAll(root / "data/addons" / ModName) != *expected) return 4;
    return 0;
}

TEST(AddonCopyCrashTest, KilledWhileCopyingLeavesNothingTheOldCopyOrTheNewOne) {
    ScratchDir tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const fs::path root = tmp.Path();
    const fs::path addons = root / "data/addons";
    const fs::path target = addons / ModName;
    const std::string fresh = Bytes(std::size_t{6} << 20, 1);
    const std::string old = Bytes(std::size_t{2} << 20, 2);
    WriteAll(root / "assets/addons" / ModName, fresh);
    fs::create_directories(addons);
    // A copy under way in another running instance (this test process, as the children see it).
    const std::string live = ".addon-copy-" + std::to_string(::getpid()) + "-live";
    WriteAll(addons / live, "in progress");

    std::mt19937 rng(20240612);
    std::uniform_int_distribution<long> delay(0, 40000);
    constexpr int Runs = 40;
    int sawNothing = 0, sawOld = 0, sawNew = 0;
    for (int run = 0; run < Runs; ++run) {
        // Even runs start with no copy, odd ones with an older add-on under the same name.
        const bool oldBefore = run % 2 == 1;
        std::error_code ec;
        fs::remove(target, ec);
        if (oldBefore) WriteAll(target, old);

        const auto end = RunChild(
            [&](const std::function<void()>& ready) { return Copier(root, 20, nullptr, ready); },
            delay(rng));
        ASSERT_TRUE(end.ready) << "run " << run << ": the copier did not start (exit "
                               << end.exitCode << ")";
        if (!end.killed) {
            ASSERT_EQ(end.exitCode, 0) << "run " << run << ": a copy failed";
        }

        if (!fs::exists(target)) {
            EXPECT_FALSE(oldBefore)
                << "run " << run << ": the old copy was removed before the new one was in";
            ++sawNothing;
        } else {
            const std::string now = ReadAll(target);
            const bool isNew = now == fresh;
            const bool isOld = oldBefore && now == old;
            ASSERT_TRUE(isNew || isOld) << "run " << run << ": a half copy of " << now.size()
                                        << " bytes is under the add-on's name";
            sawNew += isNew;
            sawOld += isOld;
        }

        // A later install copies over whatever the kill left.
        const auto again = RunChild(
            [&](const std::function<void()>& ready) { return Copier(root, 1, &fresh, ready); }, -1);
        EXPECT_EQ(again.exitCode, 0) << "run " << run << ": the copy after the kill failed";
        EXPECT_EQ(ReadAll(target), fresh);

        // The half copy a kill left is cleared by that later copy; another instance's stays.
        for (const auto& e : fs::directory_iterator(addons)) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == ModName || name == live) << "run " << run << " left " << name;
        }
        EXPECT_TRUE(fs::exists(addons / live))
            << "run " << run << ": a live instance's copy was removed";
    }
    RecordProperty("nothing", sawNothing);
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
}

}  // namespace
