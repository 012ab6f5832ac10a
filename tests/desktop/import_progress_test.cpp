// The importer's progress as the command line and the app see it: bytes of the total, rising,
// ending at 100 %, and the terminal bar drawn only where asked for and cleared before the result.
#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <sstream>

#include "desktop/addon_importer.h"
#include "desktop/import_command.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;

// A pack of many incompressible files, so that the unpacking takes many reports.
fs::path LargePack(const fs::path& dir, std::uint64_t& bytes) {
    std::vector<ZipItem> items{{"manifest.json", Manifest("Big", "12345678-0000-4000-8000-00000000000b", "[1, 0, 0]")}};
    std::mt19937 random(7);
    for (int i = 0; i < 64; ++i) {
        std::string data(256 * 1024, '\0');
        for (auto& c : data) c = static_cast<char>(random());
        items.push_back({"textures/t" + std::to_string(i) + ".png", data});
    }
    bytes = 0;
    for (const auto& item : items) bytes += item.data.size();
    const fs::path pack = dir / "Big.mcpack";
    WriteZip(pack, items);
    return pack;
}

TEST(ImportProgress, RisesToTheTotalAndEndsAtOneHundredPercent) {
    TempDir tmp;
    fs::create_directories(tmp.Path() / "games");
    std::uint64_t bytes = 0;
    const fs::path pack = LargePack(tmp.Path(), bytes);
    desktop::ImportOptions options;
    options.gamesDir = tmp.Path() / "games";
    options.threads = 4;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    std::mutex mutex;
    int concurrent = 0, most = 0;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        {
            std::lock_guard lock(mutex);
            most = std::max(most, ++concurrent);
            reports.emplace_back(done, total);
        }
        std::lock_guard lock(mutex);
        --concurrent;
    };
    const auto result = desktop::AddonImporter().Import(pack, "Big", options);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), std::make_pair(std::uint64_t{0}, bytes));
    EXPECT_EQ(reports.back(), std::make_pair(bytes, bytes));
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].first, reports[i - 1].first);
        EXPECT_EQ(reports[i].second, bytes);
    }
    EXPECT_EQ(most, 1);
}

TEST(ImportProgress, TheTerminalBarIsDrawnOnlyWhenAskedAndClearedBeforeTheResult) {
    TempDir tmp;
    fs::create_directories(tmp.Path() / "games");
    std::uint64_t bytes = 0;
    const fs::path pack = LargePack(tmp.Path(), bytes);

    std::ostringstream out, err;
    desktop::ImportProgressBar bar;
    bar.enabled = true;
    bar.after = std::chrono::milliseconds(0);
    ASSERT_EQ(desktop::RunImportCommand(pack, "Big", tmp.Path() / "games", out, err, bar), 0) << err.str();
    const std::string drawn = err.str();
    EXPECT_TRUE(drawn.starts_with("\r[")) << drawn;
    EXPECT_NE(drawn.find("100 %"), std::string::npos) << drawn;
    EXPECT_TRUE(drawn.ends_with("\r\033[K")) << drawn;
    EXPECT_NE(out.str().find("resource pack \"Big\" 1.0.0"), std::string::npos) << out.str();

    // Not a terminal: the plain lines only.
    std::ostringstream out2, err2;
    ASSERT_EQ(desktop::RunImportCommand(pack, "Big", tmp.Path() / "games", out2, err2), 0) << err2.str();
    EXPECT_EQ(err2.str(), "");

    EXPECT_EQ(desktop::ProgressBarLine(0, 200, 10), "[..........]    0 %  0.0 MB of 0.0 MB");
    EXPECT_EQ(desktop::ProgressBarLine(5000000, 10000000, 10), "[#####.....]   50 %  5.0 MB of 10.0 MB");
    EXPECT_EQ(desktop::ProgressBarLine(7, 0, 4), "[####]  100 %  0.0 MB of 0.0 MB");
}

}  // namespace
