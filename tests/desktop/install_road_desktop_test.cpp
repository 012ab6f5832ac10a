// The desktop's half of the install road: which app opens an add-on file (read from fake XDG
// folders of desktop entries and mimeapps.list files), what the content opener does then, the
// cause at the head of a failed import's message, and the check of an add-on that writes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "desktop/addon_check.h"
#include "desktop/desktop_apps.h"
#include "desktop/native_classes.h"
#include "engine/engine.h"
#include "platform/native/bridge.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;
using desktop::DesktopApps;
using native::Bridge;

// Points every XDG variable at folders of the test, and puts them back.
class XdgFolders {
public:
    // Saves all the variables first and only then sets them, so what the destructor puts back is
    // the state from before the test. The folders themselves are not made here: a case with no
    // entries and no lists runs against paths that do not exist.
    explicit XdgFolders(const fs::path& root) : root_(root) {
        for (const char* name : kNames) {
            const char* value = getenv(name);
            // The value is copied into a string because the pointer from getenv may not survive
            // the setenv calls below. An empty optional records a variable that was not set, which
            // is different from one set to an empty text.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (root / "home/share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "usr/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "home/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "etc/xdg").c_str(), 1);
        // Without this the desktop session that runs the tests could bring its own prefixed list
        // into the lookup. A case that needs a desktop sets the variable itself.
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    ~XdgFolders() {
        // The names point at the string literals of kNames, so they are still valid here. A
        // variable that was unset before is unset again rather than left empty.
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // A desktop entry in the system's applications folder (or the user's).
    void Entry(const std::string& id, const std::string& body, bool user = false) const {
        // The two folders must stay in step with XDG_DATA_HOME and XDG_DATA_DIRS in the
        // constructor. The group header is written here, so a body holds only the keys that follow
        // it.
        WriteFile(root_ / (user ? "home/share" : "usr/share") / "applications" / id,
                  "[Desktop Entry]\n" + body);
    }
    // The path is relative to the test's root. A list is in reach of the lookup only under
    // home/config or etc/xdg, the two folders that the config variables name.
    void List(const std::string& where, const std::string& body) const {
        WriteFile(root_ / where, body);
    }

private:
    // Every variable the tests change must be listed here, even one that only a single case sets,
    // because the destructor restores just these.
    static constexpr const char* kNames[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                             "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};
    fs::path root_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

constexpr const char* kType = "application/x-mcpack";

// An entry that claims the add-on type by its own MimeType line. The extra keys go at the end,
// still inside the same group, so a case can add a line such as Hidden=true without repeating the
// rest.
std::string Launcher(const std::string& name, const std::string& more = "") {
    return "Name=" + name + "\nExec=/opt/" + name +
           "/bin/launcher %f\nMimeType=application/x-mcpack;\n" + more;
}

TEST(AddonHandler, FollowsTheMimeApplicationsRules) {
    struct Case {
        const char* what;
        // Runs once the XDG variables point at the case's own folders, so it may write files and
        // change the environment as well.
        std::function<void(const XdgFolders&)> setUp;
        const char* expected;  // the handler's name; "" for none
    };
    const std::vector<Case> cases = {
        {"no app at all", [](const XdgFolders&) {}, ""},
        {"an entry listing the type",
         [](const XdgFolders& x) { x.Entry("game.desktop", Launcher("Game")); }, "Game"},
        {"an entry for other types only",
         [](const XdgFolders& x) {
             x.Entry("viewer.desktop", "Name=Viewer\nExec=viewer\nMimeType=image/png;\n");
         },
         ""},
        {"the user's default beats the scan",
         [](const XdgFolders& x) {
             x.Entry("a.desktop", Launcher("A"));
             x.Entry("b.desktop", Launcher("B"));
             // b.desktop comes after a.desktop by name and both claim the type, so B can win only
             // through the list and not by the order of a scan.
             x.List("home/config/mimeapps.list",
                    "[Default Applications]\napplication/x-mcpack=b.desktop;\n");
         },
         "B"},
        {"a default that is not installed falls to the next",
         [](const XdgFolders& x) {
             x.Entry("b.desktop", Launcher("B"));
             // No entry file is written for gone.desktop. The value is a list, and the lookup has
             // to go on to its second id instead of giving up at the first.
             x.List("home/config/mimeapps.list",
                    "[Default Applications]\napplication/x-mcpack=gone.desktop;b.desktop\n");
         },
         "B"},
        {"the user's removal hides the system's association",
         [](const XdgFolders& x) {
             x.Entry("a.desktop", Launcher("A"));
             // The entry still claims the type in its own MimeType line, so the result is empty
             // only if the removal is applied to the scan of the entries too.
             x.List("home/config/mimeapps.list",
                    "[Removed Associations]\napplication/x-mcpack=a.desktop;\n");
         },
         ""},
        {"an added association counts",
         [](const XdgFolders& x) {
             // This entry has no MimeType line, so the association in the system's list is the
             // only thing that ties it to the type.
             x.Entry("c.desktop", "Name=C\nExec=c\n");
             x.List("etc/xdg/mimeapps.list",
                    "[Added Associations]\napplication/x-mcpack=c.desktop;\n");
         },
         "C"},
        {"an entry whose id a launcher would take as an option does not count",
         [](const XdgFolders& x) {
             // The id starts with a dash. The entry both claims the type and is named as the
             // default, so neither way may let it through.
             x.Entry("-second.desktop", Launcher("Dash"));
             x.List("home/config/mimeapps.list",
                    "[Default Applications]\napplication/x-mcpack=-second.desktop\n");
         },
         ""},
        {"a hidden entry does not count",
         [](const XdgFolders& x) { x.Entry("a.desktop", Launcher("A", "Hidden=true\n")); }, ""},
        {"an entry whose TryExec is missing does not count",
         [](const XdgFolders& x) {
             x.Entry("a.desktop", Launcher("A", "TryExec=/nonexistent/launcher\n"));
         },
         ""},
        {"the user's entry hides the system's of the same id",
         [](const XdgFolders& x) {
             x.Entry("a.desktop", Launcher("System A"));
             // The user's file does not claim the type. If the system's file of the same id were
             // still read, the answer would be "System A" instead of none.
             x.Entry("a.desktop", "Name=User A\nExec=a\n", true);
         },
         ""},
        {"the current desktop's own list comes first",
         [](const XdgFolders& x) {
             x.Entry("a.desktop", Launcher("A"));
             x.Entry("b.desktop", Launcher("B"));
             x.List("home/config/mimeapps.list",
                    "[Default Applications]\napplication/x-mcpack=a.desktop\n");
             // The file's prefix is the desktop's name in lower case: KDE gives kde-mimeapps.list.
             // Both lists lie in the same folder and name different defaults, so the result shows
             // which one was read first.
             x.List("home/config/kde-mimeapps.list",
                    "[Default Applications]\napplication/x-mcpack=b.desktop\n");
             // This stays set only for the current case, since the destructor of XdgFolders puts
             // it back before the next case starts.
             setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
         },
         "B"},
    };
    for (const auto& c : cases) {
        // Each case gets a new root, so entries from one case cannot answer for another. The
        // environment is restored before the folder goes, as locals are destroyed in reverse
        // order.
        TempDir tmp;
        XdgFolders xdg(tmp.Path());
        c.setUp(xdg);
        const auto handler = DesktopApps::DefaultHandler(kType);
        EXPECT_EQ(handler ? handler->name : "", c.expected) << c.what;
    }
}

TEST(AddonHandler, TypesAndThisAppAreKnown) {
    // The extension is matched without regard to case, and a path with folders is accepted. An
    // unknown extension gives an empty string rather than an error.
    EXPECT_EQ(DesktopApps::AddonMimeType("a/Pack.MCPACK"), "application/x-mcpack");
    EXPECT_EQ(DesktopApps::AddonMimeType("w.mcworld"), "application/x-mcworld");
    EXPECT_EQ(DesktopApps::AddonMimeType("readme.txt"), "");
    DesktopApps::Handler handler;
    handler.program = "maroway";
    EXPECT_TRUE(DesktopApps::IsThisApp(handler)) << "another build of this app";
    // The link resolves to the full path of the running test program, so this covers recognition
    // by the process's own file, where the check above covers a bare program name.
    handler.program = fs::read_symlink("/proc/self/exe").string();
    EXPECT_TRUE(DesktopApps::IsThisApp(handler)) << "this very program";
    handler.program = "/opt/launcher/bin/mcpelauncher-client";
    EXPECT_FALSE(DesktopApps::IsThisApp(handler));
}

class ContentOpenerTest : public ::testing::Test {
protected:
    // The native classes are registered before the engine starts, and the engine gets a data
    // folder inside the temporary one, so its files go away with the test.
    void SetUp() override {
        settings.headless = true;
        settings.gamesDir = tmp.Path() / "com.mojang";
        desktop::RegisterNativeClasses(settings);
        file = tmp.Path() / "mod.mcpack";
        WriteFile(file, "x");
        engine::EngineOptions options;
        options.paths.persistentDataFolder = tmp.Path() / "data";
        eng.emplace(options);
        // Each observation of the kind "open-content" is kept, which lets a test count the
        // openings and read what was opened with what. The callback holds this fixture's address,
        // so the engine must end before the fixture does.
        eng->AddObserver([this](const engine::Observation& o) {
            if (o.kind == "open-content") opened.push_back(o.detail);
        });
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the engine ends while the classes are still registered.
        eng.reset();
        desktop::UnregisterNativeClasses();
    }
    // Goes through the bridge by class and method name, with the current activity and the file's
    // path as arguments. The result must hold a string; an empty one means that no other app was
    // found.
    std::string Call(const char* method) {
        return std::get<std::string>(Bridge::CallStatic(
            settings.contentOpenerClassName, method, {Bridge::CurrentActivity(), file.string()}));
    }

    TempDir tmp;
    // Must be declared after tmp, whose path it is built from. It is then also destroyed first.
    XdgFolders xdg{tmp.Path()};
    desktop::DesktopSettings settings;
    fs::path file;
    std::optional<engine::Engine> eng;
    std::vector<std::string> opened;
};

TEST_F(ContentOpenerTest, HandsTheFileToAnotherAppAndNamesIt) {
    xdg.Entry("io.example.Launcher.desktop", Launcher("Game Launcher"));
    EXPECT_EQ(Call("FindHandler"), "Game Launcher");
    EXPECT_TRUE(opened.empty()) << "finding opens nothing";
    EXPECT_EQ(Call("OpenContent"), "Game Launcher");
    ASSERT_EQ(opened.size(), 1u);
    // The detail holds the file's path and the id of the desktop entry, while the calls return the
    // entry's Name.
    EXPECT_EQ(opened[0], file.string() + " with io.example.Launcher.desktop");
}

TEST_F(ContentOpenerTest, OpensNothingWhenOnlyThisAppOrNoneTakesTheType) {
    EXPECT_EQ(Call("FindHandler"), "");
    EXPECT_EQ(Call("OpenContent"), "");
    // The entry claims the type, so it would be found like any other; the answer stays empty
    // because its program is this app, and handing the file over would only lead back here.
    xdg.Entry(
        "maroway-import.desktop",
        "Name=Maroway add-on importer\nExec=/usr/bin/maroway import %f\nMimeType=application/x-mcpack;\n");
    EXPECT_EQ(Call("FindHandler"), "");
    EXPECT_EQ(Call("OpenContent"), "");
    // Quoted, with a space in its folder: still this app.
    xdg.Entry(
        "maroway-import.desktop",
        "Name=Maroway add-on importer\nExec=\"/opt/my apps/maroway\" import %f\nMimeType=application/x-mcpack;\n");
    EXPECT_EQ(Call("FindHandler"), "");
    EXPECT_TRUE(opened.empty());
}

TEST(ImportFailureTag, NamesTheCauseTheUserCanActOn) {
    TempDir tmp;
    const fs::path games = tmp.Path() / "com.mojang";
    fs::create_directories(games);
    WriteFile(tmp.Path() / "a-file", "x");
    // Fills in the error text alone, since the text and the games folder are what these cases
    // vary.
    auto failed = [](const std::string& error) {
        desktop::ImportResult r;
        r.error = error;
        return r;
    };
    // The start of a write error. Each case appends the system's own text for an error number, so
    // the expected wording follows the C library and is not spelled out here.
    const std::string write = "Could not write \"" + games.string() + "/resource_packs/x\": ";
    struct Case {
        std::string error;
        // Part of the case because the tag depends on the state of the folder as well as on the
        // text: the first case names a path that was never created.
        fs::path games;
        const char* tag;
    };
    const std::vector<Case> cases = {
        {"Minecraft's data folder was not found.", tmp.Path() / "missing", "games-folder-missing"},
        {write + std::strerror(ENOSPC) + ".", games, "no-space"},
        {write + std::strerror(EDQUOT) + ".", games, "no-space"},
        {write + std::strerror(EACCES) + ".", games, "no-permission"},
        {write + std::strerror(EROFS) + ".", games, "no-permission"},
        {"Cannot install resource pack \"A\" version 1.0.0: the newer version 2.0.0 is already installed.",
         games, "refused"},
        {"\"x.mcpack\" has no manifest.json at its root.", games, "refused"},
        // A games folder that is a file exists: it is not "not found".
        {"Could not open the games folder.", tmp.Path() / "a-file", "refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::ImportFailureTag(failed(c.error), c.games), c.tag) << c.error;
}

// The check reads what the importer reads and writes nothing, nested archives included.
TEST(AddonCheck, TakesWhatTheImporterTakesAndRefusesTheRestWritingNothing) {
    TempDir tmp;
    const std::string uuidA = "11111111-2222-3333-4444-555555555555";
    const std::string uuidB = "21111111-2222-3333-4444-555555555555";
    const std::string inner = ZipBytes({{"manifest.json", Manifest("Inner", uuidB, "[1,0,0]")}});
    // The stored checksum 0x1234 does not belong to the bytes "data", while the manifest beside it
    // is sound. Only a check that reads a.txt can notice.
    std::string corrupt =
        RawZip({{"manifest.json", Manifest("A", uuidA, "[1,0,0]")}, {"a.txt", "data", 0, 0x1234}});
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        // An empty mention is found in any text, so the crc case tests only that the check fails
        // and leaves the wording open.
        std::string mention;  // part of the packs found, or of the error
    };
    const std::vector<Case> cases = {
        {"plain.mcpack", ZipBytes({{"manifest.json", Manifest("Plain", uuidA, "[1,2,3]")}}), true,
         "resource pack \"Plain\" 1.2.3"},
        {"wrapped.MCPACK", ZipBytes({{"Plain/manifest.json", Manifest("Plain", uuidA, "[1,0,0]")}}),
         true, "Plain"},
        {"two.mcaddon",
         ZipBytes({{"bp/manifest.json", Manifest("B", uuidA, "[1,0,0]", "data")},
                   {"rp/manifest.json", Manifest("R", uuidB, "[1,0,0]")},
                   {"README.txt", "hello"}}),
         true, "behaviour pack \"B\""},
        {"nested.mcaddon", ZipBytes({{"inner.mcpack", inner}}), true, "Inner"},
        {"world.mcworld", ZipBytes({{"level.dat", "x"}, {"levelname.txt", "W"}}), true, "world"},
        {"bad-json.mcpack", ZipBytes({{"manifest.json", "{ \"format_version\": 2, "}}), false,
         "manifest.json"},
        {"empty.mcaddon", ZipBytes({{"README.txt", "hello"}}), false, "contains no packs"},
        {"same-uuid.mcaddon",
         ZipBytes({{"a/manifest.json", Manifest("A", uuidA, "[1,0,0]")},
                   {"b/manifest.json", Manifest("B", uuidA, "[1,0,0]")}}),
         false, uuidA},
        {"not-a-zip.mcpack", "just text", false, "not-a-zip.mcpack"},
        {"crc.mcpack", corrupt, false, ""},
    };
    const fs::path folder = tmp.Path() / "addons";
    // All the files are written before the snapshot is taken, so any difference at the end comes
    // from the checks. The snapshot covers the whole temporary folder, which would also show
    // something unpacked beside the add-ons.
    for (const auto& c : cases) WriteFile(folder / c.name, c.bytes);
    const auto before = Snapshot(tmp.Path());
    for (const auto& c : cases) {
        const auto check = desktop::CheckAddon(folder / c.name);
        EXPECT_EQ(check.Ok(), c.ok) << c.name << ": " << check.error;
        // The error and the packs found are joined into one text, so the same search serves the
        // cases that pass and those that fail.
        std::string said = check.error;
        for (const auto& p : check.packs) said += p + "\n";
        EXPECT_NE(said.find(c.mention), std::string::npos) << c.name << ": " << said;
    }
    // Only reading the data finds a CRC that lies; the quick check of the app's start does not.
    EXPECT_TRUE(desktop::CheckAddon(folder / "crc.mcpack", {}, false).Ok());
    EXPECT_EQ(Snapshot(tmp.Path()), before);
}

}  // namespace
