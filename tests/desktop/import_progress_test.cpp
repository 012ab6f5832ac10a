// The importer's progress as the command line and the app see it: bytes of the total, rising,
// ending at 100 %, and the terminal bar drawn only where asked for and cleared before the result.
#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <sstream>

#include "desktop/addon_import_class.h"
#include "desktop/addon_importer.h"
#include "desktop/import_command.h"
#include "desktop/native_classes.h"
#include "platform/native/bridge.h"
#include "tests/desktop/archive_fixture.h"

#include <condition_variable>

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;

// A pack of many incompressible files, so that the unpacking takes many reports.
fs::path LargePack(const fs::path& dir, std::uint64_t& bytes) {
    std::vector<ZipItem> items{
        {"manifest.json", Manifest("Big", "12345678-0000-4000-8000-00000000000b", "[1, 0, 0]")}};
    // The fixed seed gives the same pack on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 64; ++i) {
        std::string data(256 * 1024, '\0');
        // Random bytes barely compress, so the 64 files of 256 KiB keep the archive near 16 MiB.
        for (auto& c : data) c = static_cast<char>(random());
        items.push_back({"textures/t" + std::to_string(i) + ".png", data});
    }
    // The uncompressed sizes of all entries, the manifest included. The tests compare this sum
    // exactly with the total that the importer reports.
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
            // The mutex is taken twice, once to count the call in and once to count it out, and is
            // free in between. A second report that overlaps this one can then enter and raise
            // `most` to 2. One lock over the whole callback would itself keep the calls apart and
            // hide the overlap.
            std::lock_guard lock(mutex);
            most = std::max(most, ++concurrent);
            reports.emplace_back(done, total);
        }
        std::lock_guard lock(mutex);
        --concurrent;
    };
    const auto result = desktop::AddonImporter().Import(pack, "Big", options);
    ASSERT_TRUE(result.ok) << result.error;
    // Ends the test before front() and back() are read from an empty vector, and makes the first
    // and last reports two separate calls.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), std::make_pair(std::uint64_t{0}, bytes));
    EXPECT_EQ(reports.back(), std::make_pair(bytes, bytes));
    // Equal neighbours pass, so a report may repeat a byte count but never go back. The total has
    // to be the same in every report.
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
    // No waiting time, so the checks on the drawn bar do not hang on how long the import takes.
    bar.after = std::chrono::milliseconds(0);
    ASSERT_EQ(desktop::RunImportCommand(pack, "Big", tmp.Path() / "games", out, err, bar), 0)
        << err.str();
    const std::string drawn = err.str();
    // The stream keeps what the terminal would have overwritten, so 100 % can still be found after
    // the bar is cleared. The carriage return and ESC[K at the very end erase the line, and
    // nothing may follow them on this stream.
    EXPECT_TRUE(drawn.starts_with("\r[")) << drawn;
    EXPECT_NE(drawn.find("100 %"), std::string::npos) << drawn;
    EXPECT_TRUE(drawn.ends_with("\r\033[K")) << drawn;
    EXPECT_NE(out.str().find("resource pack \"Big\" 1.0.0"), std::string::npos) << out.str();

    // Not a terminal: the plain lines only.
    std::ostringstream out2, err2;
    ASSERT_EQ(desktop::RunImportCommand(pack, "Big", tmp.Path() / "games", out2, err2), 0)
        << err2.str();
    EXPECT_EQ(err2.str(), "");

    // A megabyte is 1,000,000 bytes here, so 200 bytes round to 0.0 MB while 5000000 of 10000000
    // fill 5 of 10 cells.
    EXPECT_EQ(desktop::ProgressBarLine(0, 200, 10), "[..........]    0 %  0.0 MB of 0.0 MB");
    EXPECT_EQ(desktop::ProgressBarLine(5000000, 10000000, 10),
              "[#####.....]   50 %  5.0 MB of 10.0 MB");
    // A total of zero counts as complete: a full bar, with no division by zero.
    EXPECT_EQ(desktop::ProgressBarLine(7, 0, 4), "[####]  100 %  0.0 MB of 0.0 MB");
}

// What the import class tells its listener, one line a report.
class Recorder : public native::Proxy {
public:
    Recorder() : Proxy(desktop::kAddonImportListener) {}
    void Invoke(const std::string& method, const native::Args& args) override {
        std::string line = method;
        for (const auto& a : args) {
            if (const auto* s = std::get_if<std::string>(&a)) line += " " + *s;
            if (const auto* n = std::get_if<long long>(&a)) line += " " + std::to_string(*n);
            if (const auto* b = std::get_if<bool>(&a)) line += *b ? " ok" : " refused";
        }
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    std::vector<std::string> WaitForFinished(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            std::size_t n = 0;
            for (const auto& l : lines_) n += l.starts_with("onFinished");
            return n >= count;
        });
        return lines_;
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// A games folder and a large pack, the native classes registered on that folder and the import
// class telling a recorder; unregistered when the road goes.
struct ImportClassRoad {
    ImportClassRoad() {
        fs::create_directories(games);
        desktop::DesktopSettings settings;
        settings.headless = true;
        settings.gamesDir = games;
        desktop::RegisterNativeClasses(settings);
        native::Bridge::CallStatic(desktop::kAddonImportClassName, "SetListener",
                                   {std::shared_ptr<native::Proxy>(recorder)});
    }
    ~ImportClassRoad() { desktop::UnregisterNativeClasses(); }
    void Import(const fs::path& file) {
        native::Bridge::CallStatic(desktop::kAddonImportClassName, "Import", {file.string()});
    }

    TempDir tmp;
    const fs::path games = tmp.Path() / "games";
    std::uint64_t bytes = 0;
    const fs::path pack = LargePack(tmp.Path(), bytes);
    const std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST(ImportProgress, FilesQueueOneAfterAnotherWithProgressAndALinePerPack) {
    ImportClassRoad road;
    const fs::path& pack = road.pack;
    const std::string bytes = std::to_string(road.bytes);
    const fs::path bad = road.tmp.Path() / "bad.mcpack";
    WriteFile(bad, "not a zip");
    road.Import(pack);
    road.Import(bad);
    const auto lines = road.recorder->WaitForFinished(2);

    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "onStarted " + pack.string());
    EXPECT_EQ(lines[1], "onProgress " + pack.string() + " 0 " + bytes);
    std::size_t finished = 0;
    while (finished < lines.size() && !lines[finished].starts_with("onFinished")) ++finished;
    ASSERT_LT(finished, lines.size());
    EXPECT_EQ(lines[finished - 2], "onProgress " + pack.string() + " " + bytes + " " + bytes);
    // Each pack's outcome for the panel to word in its language: new (not replaced), no earlier version.
    EXPECT_EQ(lines[finished - 1], "onPack " + pack.string() + " resource Big 1.0.0 refused ");
    EXPECT_TRUE(lines[finished].starts_with("onFinished " + pack.string() +
                                            " ok resource pack \"Big\" 1.0.0 -> "))
        << lines[finished];
    EXPECT_TRUE(lines[finished].ends_with("(new)")) << lines[finished];
    ASSERT_EQ(lines.size(), finished + 3);
    EXPECT_EQ(lines[finished + 1], "onStarted " + bad.string());
    EXPECT_TRUE(lines[finished + 2].starts_with("onFinished " + bad.string() + " refused "))
        << lines[finished + 2];
    EXPECT_NE(lines[finished + 2].find("not a zip file"), std::string::npos) << lines[finished + 2];
}

// A stop ends the panel's imports as it ends the plugin's: the one running is cancelled before it
// changes anything, or finishes; each file still queued is told finished, refused with the reason,
// once; and nothing comes after the stop returns.
TEST(ImportProgress, AStopTellsEveryFileStillQueuedItWasRefusedOnce) {
    ImportClassRoad road;
    for (int i = 0; i < 4; ++i) road.Import(road.pack);
    desktop::UnregisterNativeClasses();

    const auto lines = road.recorder->Lines();  // no waiting: the stop has joined the thread
    int finished = 0;
    for (const auto& line : lines) {
        if (!line.starts_with("onFinished")) continue;
        ++finished;
        if (line.starts_with("onFinished " + road.pack.string() + " refused ")) {
            EXPECT_NE(line.find("The app closed before the add-on was installed"),
                      std::string::npos)
                << line;
        }
    }
    EXPECT_EQ(finished, 4);
    for (const auto& e : fs::recursive_directory_iterator(road.games))
        EXPECT_FALSE(e.path().filename().string().starts_with(".maroway")) << e.path();
}

// The files the app was opened with cross the bridge as a list, each path whole, and only once.
TEST(ImportProgress, OpenedFilesAreTakenOnceAsWholePaths) {
    desktop::DesktopSettings settings;
    settings.headless = true;
    settings.openedFiles = {"/downloads/a\nb.mcpack", "/downloads/c.mcpack"};
    desktop::RegisterNativeClasses(settings);
    const auto first =
        native::Bridge::CallStatic(desktop::kAddonImportClassName, "TakeOpenedFiles");
    const auto again =
        native::Bridge::CallStatic(desktop::kAddonImportClassName, "TakeOpenedFiles");
    desktop::UnregisterNativeClasses();
    EXPECT_EQ(first, native::Value(settings.openedFiles));
    EXPECT_EQ(again, native::Value(native::StringList{}));
}

}  // namespace
