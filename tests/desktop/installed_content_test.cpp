// Reading what is installed in a games folder: every kind, broken packs, names as the game shows
// them, sizes as du counts them, and how a catalogue pack stands against what is there.
#include "desktop/installed_content.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using desktop::InstallState;
using desktop::PackKind;
using desktop_test::TempDir;

// Makes the missing parent folders, so a test can name a deep path at once. Binary mode keeps the
// bytes as given, and an existing file is replaced.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The version is pasted in as raw JSON, so the caller gives either an array such as [1, 2, 0] or a
// string with its own quotes. The name is not escaped. The module's uuid is the same in every
// pack; only the one in the header tells packs apart.
std::string Manifest(const std::string& name, const std::string& uuid, const std::string& version,
                     const std::string& module = "resources") {
    return R"({"format_version": 2, "header": {"name": ")" + name + R"(", "uuid": ")" + uuid +
           R"(", "version": )" + version + R"(}, "modules": [{"type": ")" + module +
           R"(", "uuid": "00000000-0000-0000-0000-00000000ffff", "version": [1, 0, 0]}]})";
}

// The bytes du counts for a folder, from du itself.
std::uint64_t Du(const fs::path& dir) {
    // With -B1 the answer is the disk space taken up, in single bytes: on blocks of 4096 bytes a
    // file of 20000 bytes counts as 20480. The path is put in single quotes, so it must not
    // contain one itself.
    const std::string command = "du -s -B1 '" + dir.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    unsigned long long bytes = 0;
    if (pipe) {
        // A du that cannot be run or prints no number gives 0, which then shows up as a mismatch
        // with the listed size.
        if (std::fscanf(pipe, "%llu", &bytes) != 1) bytes = 0;
        ::pclose(pipe);
    }
    return bytes;
}

class InstalledContentTest : public ::testing::Test {
protected:
    // Builds one games folder with sound and broken examples of the kinds. The tests below name
    // these packs and rely on their order, so a pack added here also needs a row in the expected
    // list.
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        const fs::path rp = games / "resource_packs", bp = games / "behavior_packs";
        // The name is a key that the texts files resolve, and the uuid is in upper case although
        // the listing is expected to give it in lower case.
        Write(rp / "Caves/manifest.json",
              Manifest("pack.name", "AAAAAAAA-0000-0000-0000-000000000001", "[1, 2, 0]"));
        // The value has two formatting codes and a comment after it; once they and the spaces are
        // gone, "Crystal Caves" is left. The literal is split after \xA7 because the digit 6 would
        // otherwise be read as part of the hex escape.
        Write(rp / "Caves/texts/en_US.lang",
              "## names\npack.name=\xC2\xA7"
              "6Crystal \xC2\xA7lCaves  ## shown\n");
        Write(rp / "Caves/texts/pt_BR.lang", "pack.name=Cavernas\n");
        Write(rp / "Caves/pack_icon.png", "png");
        // Large enough to take several disk blocks, so that counting it twice or not at all
        // clearly changes the size of the pack.
        Write(rp / "Caves/textures/blocks/stone.png", std::string(20000, 's'));
        Write(rp / "NoManifest/textures/a.png", "a");
        Write(rp / "NotJson/manifest.json", "{ this is not json");
        Write(rp / ".Caves.swap-1/manifest.json", "{}");  // the importer's swap folder
        // A plain file among the pack folders; the expected list has no entry for it.
        Write(rp / "stray.zip", "zip");
        Write(bp / "Mobs/manifest.json",
              Manifest("More Mobs", "00000000-0000-0000-0000-000000000002", "\"2.0.0-beta.1\"",
                       "data"));
        // The header does have a name, "x", but the entry is expected under its folder's name, as
        // for the other broken packs.
        Write(
            bp / "NoUuid/manifest.json",
            R"({"format_version": 2, "header": {"name": "x", "version": [1,0,0]}, "modules": []})");
        Write(games / "skin_packs/Skins/manifest.json",
              Manifest("Skins", "00000000-0000-0000-0000-000000000003", "[1, 0, 0]", "skin_pack"));
        Write(games / "world_templates/Castle/manifest.json",
              Manifest("Castle", "00000000-0000-0000-0000-000000000004", "[3, 1, 4]",
                       "world_template"));
        Write(games / "world_templates/Castle/world_icon.png", "png");  // the game's PNG form
        // The formatting code and the line end must both go, leaving "My World". The literal is
        // split because the letter a is a hex digit too.
        Write(games / "minecraftWorlds/abc=/levelname.txt",
              "\xC2\xA7"
              "aMy World\n");
        // The name comes from levelname.txt, so this file needs only to exist for the world to be
        // listed without a problem.
        Write(games / "minecraftWorlds/abc=/level.dat", std::string(100, '\0'));
        Write(games / "minecraftWorlds/abc=/world_icon.jpeg", "jpg");
        Write(games / "minecraftWorlds/empty/db/CURRENT", "x");
        // There is no levelname.txt here, so the name has to be read from the data in level.dat
        // itself.
        Write(games / "minecraftWorlds/nameless/level.dat",
              desktop_test::LevelDat("\xC2\xA7"
                                     "bFrom Level Dat"));
    }

    TempDir tmp;
    fs::path games;
};

TEST_F(InstalledContentTest, ListsEveryKindInOrderWithBrokenPacksSaidSo) {
    struct Expected {
        PackKind kind;
        const char* folder;
        const char* name;
        const char* version;
        const char* uuid;
        const char* problem;  // a part of it
        const char* icon;
    };
    // The order is part of the test: resource packs, behaviour packs, skins, templates and worlds,
    // and by folder name within each kind.
    const Expected expected[] = {
        {PackKind::Resource, "Caves", "Crystal Caves", "1.2.0",
         "aaaaaaaa-0000-0000-0000-000000000001", "", "pack_icon.png"},
        {PackKind::Resource, "NoManifest", "NoManifest", "", "", "no manifest.json", ""},
        {PackKind::Resource, "NotJson", "NotJson", "", "", "is not valid JSON", ""},
        {PackKind::Behavior, "Mobs", "More Mobs", "2.0.0-beta.1",
         "00000000-0000-0000-0000-000000000002", "", ""},
        {PackKind::Behavior, "NoUuid", "NoUuid", "", "", "uuid", ""},
        {PackKind::Skin, "Skins", "Skins", "1.0.0", "00000000-0000-0000-0000-000000000003", "", ""},
        {PackKind::WorldTemplate, "Castle", "Castle", "3.1.4",
         "00000000-0000-0000-0000-000000000004", "", "world_icon.png"},
        {PackKind::World, "abc=", "My World", "", "", "", "world_icon.jpeg"},
        {PackKind::World, "empty", "empty", "", "", "no level.dat", ""},
        {PackKind::World, "nameless", "From Level Dat", "", "", "", ""},
    };
    const auto entries = desktop::ListInstalled(games);
    // An assertion and not an expectation, because the loop uses the same index for both lists.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const auto& x = expected[i];
        SCOPED_TRACE(e.path.string());
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_EQ(e.folder, x.folder);
        // The path is put together again from the kind and the folder, which ties PackFolder to
        // the place where the entry was really found.
        EXPECT_EQ(e.path, games / desktop::PackFolder(x.kind) / x.folder);
        EXPECT_EQ(e.name, x.name);
        EXPECT_EQ(e.version.text, x.version);
        EXPECT_EQ(e.uuid, x.uuid);
        if (*x.problem)
            EXPECT_NE(e.problem.find(x.problem), std::string::npos) << e.problem;
        else
            EXPECT_EQ(e.problem, "");
        // An entry without an icon has an empty path, whose file name is an empty string as well,
        // so no separate case is needed.
        EXPECT_EQ(e.icon.filename().string(), x.icon);
        // Checked for the broken entries too: a pack that cannot be read still has its size
        // counted.
        EXPECT_EQ(e.sizeOnDisk, Du(e.path));
    }
}

TEST_F(InstalledContentTest, SizeIsWhatDuCountsWithLinksAndHardLinksOnce) {
    const fs::path pack = games / "resource_packs/Caves";
    // Both names share one inode, so the 20000 bytes count once, as du counts them within one run.
    fs::create_hard_link(pack / "textures/blocks/stone.png", pack / "textures/stone_again.png");
    fs::create_symlink("/nonexistent/target", pack / "dangling");
    // The link leads to the games folder, which holds this very pack. A walk that followed it
    // would count the other packs and come back to itself; instead the link counts only as a link.
    fs::create_directory_symlink(games, pack / "loop");  // never followed
    const auto entries = desktop::ListInstalled(games);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].folder, "Caves");
    EXPECT_EQ(entries[0].sizeOnDisk, Du(pack));
    // Equality alone could hold for two wrong small numbers, so this also asks for at least the
    // content of the one large file.
    EXPECT_GT(entries[0].sizeOnDisk, 20000u);
}

TEST_F(InstalledContentTest, NameComesFromThePreferredLanguageThenEnglish) {
    desktop::ListOptions options;
    options.languages = {"pt_BR"};
    EXPECT_EQ(desktop::ListInstalled(games, options)[0].name, "Cavernas");
    // Neither name leads to a texts file in the pack, the second being a path and not a language,
    // so the name falls back to en_US.lang.
    options.languages = {"ru_RU", "../../etc/passwd"};
    EXPECT_EQ(desktop::ListInstalled(games, options)[0].name, "Crystal Caves");
}

TEST_F(InstalledContentTest, EntriesArriveOneByOneAndTheWalkStopsWhenCancelled) {
    std::atomic<bool> cancel{false};
    desktop::ListOptions options;
    options.cancel = &cancel;
    std::vector<std::string> seen;
    desktop::ListInstalled(games, options, [&](desktop::InstalledEntry e) {
        seen.push_back(e.folder);
        // Set from inside the callback, so the flag must be read again between two entries. Of the
        // ten entries in the fixture only the first arrives.
        cancel = true;
    });
    EXPECT_EQ(seen, std::vector<std::string>{"Caves"});
}

TEST_F(InstalledContentTest, MissingOrUnreadableGamesFolderListsNothing) {
    EXPECT_TRUE(desktop::ListInstalled(tmp.Path() / "nowhere").empty());
    // Here the path exists but is a file, so it cannot be walked as a folder. The result is an
    // empty list and not an exception.
    Write(tmp.Path() / "file", "x");
    EXPECT_TRUE(desktop::ListInstalled(tmp.Path() / "file").empty());
}

TEST_F(InstalledContentTest, FindsAnEntryByUuidOrFolder) {
    // A second folder called Caves, of another kind. From here on the bare name fits two packs,
    // while the name with its kind folder still fits one.
    Write(games / "behavior_packs/Caves/manifest.json",
          Manifest("B", "00000000-0000-0000-0000-000000000009", "[1, 0, 0]", "data"));
    const auto entries = desktop::ListInstalled(games);
    bool ambiguous = false;
    // Asked for in upper case while the entry holds the uuid in lower case, so the comparison must
    // not depend on case.
    EXPECT_EQ(desktop::FindInstalled(entries, "AAAAAAAA-0000-0000-0000-000000000001")->folder,
              "Caves");
    EXPECT_EQ(desktop::FindInstalled(entries, "Mobs")->kind, PackKind::Behavior);
    EXPECT_EQ(desktop::FindInstalled(entries, "behavior_packs/Caves")->uuid,
              "00000000-0000-0000-0000-000000000009");
    // An ambiguous name gives no entry at all, not the first match; the flag is what tells it from
    // a name that fits nothing.
    EXPECT_FALSE(desktop::FindInstalled(entries, "Caves", &ambiguous));
    EXPECT_TRUE(ambiguous);
    // The flag is still true from the call above, so this shows that each call sets it anew
    // instead of only ever raising it.
    EXPECT_FALSE(desktop::FindInstalled(entries, "Nothing", &ambiguous));
    EXPECT_FALSE(ambiguous);
    EXPECT_FALSE(desktop::FindInstalled(entries, ""));
}

// A name a user gives: a path first, a uuid next, a bare folder last; several packs are ambiguous
// (a uuid in two folders too), and a folder that is not UTF-8 is found as `list` prints it.
TEST_F(InstalledContentTest, ANameMatchesOnePackOrIsAmbiguous) {
    // Ends in a letter so that a case below can ask for it with a capital A and must still find
    // both copies.
    const std::string twice = "00000000-0000-0000-0000-00000000000a";
    Write(games / "resource_packs/Copy One/manifest.json", Manifest("A", twice, "[1, 0, 0]"));
    Write(games / "resource_packs/Copy Two/manifest.json", Manifest("A", twice, "[2, 0, 0]"));
    Write(games / "behavior_packs/Caves/manifest.json",
          Manifest("B", "00000000-0000-0000-0000-000000000009", "[1, 0, 0]", "data"));
    // The byte E9 is not valid UTF-8 on its own, and the name also ends in a line break. The cases
    // find the folder by its raw bytes and by the escaped form, where the two become \xe9 and \n.
    Write(games / "behavior_packs/caf\xE9\n/manifest.json",
          Manifest("C", "00000000-0000-0000-0000-00000000000c", "[1, 0, 0]", "data"));
    const auto entries = desktop::ListInstalled(games);
    const struct {
        const char* name;
        // The order counts as well: matches come in the order of the listing, resource packs
        // before behaviour packs.
        std::vector<std::string> folders;  // kind folder / folder of each match
    } cases[] = {
        {"AAAAAAAA-0000-0000-0000-000000000001", {"resource_packs/Caves"}},
        {"Mobs", {"behavior_packs/Mobs"}},
        {"behavior_packs/Caves", {"behavior_packs/Caves"}},
        {"behavior_packs/Caves/", {"behavior_packs/Caves"}},
        {"Mobs//", {"behavior_packs/Mobs"}},
        {"/", {}},
        {"Caves", {"resource_packs/Caves", "behavior_packs/Caves"}},
        {"00000000-0000-0000-0000-00000000000A",
         {"resource_packs/Copy One", "resource_packs/Copy Two"}},
        {"behavior_packs/caf\\xe9\\n", {"behavior_packs/caf\xE9\n"}},
        {"caf\xE9\n", {"behavior_packs/caf\xE9\n"}},
        {"Nothing", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found;
        for (const auto& e : desktop::MatchInstalled(entries, c.name))
            found.push_back(std::string(desktop::PackFolder(e.kind)) + "/" + e.folder);
        EXPECT_EQ(found, c.folders);
        bool ambiguous = false;
        // FindInstalled must agree with MatchInstalled: an entry for exactly one match, the flag
        // for two or more, and neither for none.
        EXPECT_EQ(desktop::FindInstalled(entries, c.name, &ambiguous).has_value(),
                  c.folders.size() == 1);
        EXPECT_EQ(ambiguous, c.folders.size() > 1);
    }
}

// A removal names the pack as a user does, and is refused without a trace when the name is
// ambiguous; what it moves is the one folder it names.
TEST_F(InstalledContentTest, RemovingByNameMovesOnlyThatPackOrRefusesAnAmbiguousOne) {
    using Status = desktop::RemoveOutcome::Status;
    const std::string twice = "00000000-0000-0000-0000-00000000000a";
    Write(games / "resource_packs/One/manifest.json", Manifest("A", twice, "[1, 0, 0]"));
    Write(games / "resource_packs/Two/manifest.json", Manifest("A", twice, "[2, 0, 0]"));
    desktop::TrashOptions trash;
    // Keeps the removals inside the temporary folder instead of the trash of the user who runs the
    // tests.
    trash.homeTrash = tmp.Path() / "Trash";
    // Taken before the two refused removals and compared after them, so a refusal that moved or
    // changed a pack would show.
    const auto before = desktop_test::Snapshot(games);
    const auto ambiguous = desktop::RemoveInstalled(games, twice, trash);
    EXPECT_EQ(ambiguous.status, Status::Ambiguous);
    EXPECT_EQ(ambiguous.matches.size(), 2u);
    EXPECT_EQ(desktop::RemoveInstalled(games, "Nothing", trash).status, Status::NotFound);
    EXPECT_EQ(desktop_test::Snapshot(games), before);
    // A refusal must not even prepare the trash; its files folder is still absent.
    EXPECT_FALSE(fs::exists(trash.homeTrash / "files"));

    const auto removed = desktop::RemoveInstalled(games, "resource_packs/Two", trash);
    ASSERT_EQ(removed.status, Status::Removed) << removed.trash.error;
    // Both copies have the same name and uuid, so the version is what shows that the entry for Two
    // was the one matched.
    EXPECT_EQ(removed.matches.front().version.text, "2.0.0");
    EXPECT_EQ(removed.trash.trashed, trash.homeTrash / "files/Two");
    EXPECT_FALSE(fs::exists(games / "resource_packs/Two"));
    EXPECT_TRUE(fs::exists(games / "resource_packs/One"));
}

// A listing waits for an import holding the games folder, but not once it is cancelled: a page
// that went away or an app closing does not wait for another process's import to end.
TEST_F(InstalledContentTest, ACancelledListingDoesNotWaitForTheLock) {
    // Held until the end of the test, so a listing that waited for the lock in spite of the cancel
    // would never return.
    const desktop::ImportLock held(games);
    // Already set before the call: the listing has to look at it when it finds the lock taken, not
    // only between entries.
    std::atomic<bool> cancel{true};
    desktop::ListOptions options;
    options.cancel = &cancel;
    int delivered = 0;
    const auto report =
        desktop::ListSettled(games, options, [&](desktop::InstalledEntry) { ++delivered; });
    EXPECT_EQ(delivered, 0);
    // Giving up is reported as a warning, so the caller can tell this empty result from a games
    // folder with nothing in it.
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("was not settled"), std::string::npos) << report.warnings[0];
}

// A manifest.json that is a named pipe or a device is not opened, only said to be unreadable:
// opening a device node can act on the device.
TEST_F(InstalledContentTest, AManifestThatIsNotAFileIsNeverOpened) {
    const fs::path pack = games / "resource_packs/Pipe";
    fs::create_directories(pack);
    // Opening a pipe for reading blocks until someone opens the other end, so a listing that
    // opened this one could also hang here.
    ASSERT_EQ(::mkfifo((pack / "manifest.json").c_str(), 0600), 0);
    // Non-blocking, so that the read below returns at once when nothing was opened instead of
    // waiting for an event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A watch on the folder also reports opens of the files in it, by name. It has to be in place
    // before the listings run.
    ASSERT_GE(::inotify_add_watch(watch, pack.c_str(), IN_OPEN), 0);
    // The listing is run with and without sizes, since counting a pack's files must leave the pipe
    // closed as well.
    for (const bool sizes : {true, false}) {
        desktop::ListOptions options;
        options.sizes = sizes;
        for (const auto& e : desktop::ListInstalled(games, options))
            if (e.folder == "Pipe") {
                EXPECT_EQ(e.problem, "manifest.json cannot be read");
            }
    }
    // The records are read in place through a cast pointer, so the buffer needs the alignment of
    // the event type.
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    // With no events the read gives -1, and the loop does not run.
    for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        // Listing the folder opens the folder itself, which gives events without a name. Their
        // length is 0, and the name must not be looked at then.
        EXPECT_FALSE(event->len > 0 && std::string(event->name) == "manifest.json")
            << "the pipe was opened";
        // Records vary in size: the fixed part is followed by len bytes of name, padding included.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    ::close(watch);
}

TEST_F(InstalledContentTest, AnArchiveStandsAgainstWhatIsInstalledByEveryPackItCarries) {
    using desktop_test::ZipItem;
    const std::string caves = "aaaaaaaa-0000-0000-0000-000000000001",
                      mobs = "00000000-0000-0000-0000-000000000002";
    // Writes the archive and returns its path, so each row of the table below makes its own file
    // while the table is built.
    const auto zip = [&](const std::string& name, std::vector<ZipItem> items) {
        const fs::path path = tmp.Path() / name;
        desktop_test::WriteZip(path, items);
        return path;
    };
    // One pack that is not installed makes the whole archive NotInstalled, even beside one that
    // is. If all are there, a single newer one makes it an Update; an equal or older version
    // counts as Installed. In both.mcaddon the first pack is equal at 1.2.0 and 2.0.0 is above
    // 2.0.0-beta.1, which gives Update. An archive that cannot be read is NotInstalled.
    struct Case {
        fs::path archive;
        InstallState state;
    } cases[] = {
        {zip("same.mcpack", {{"manifest.json", Manifest("C", caves, "[1, 2, 0]")}}),
         InstallState::Installed},
        {zip("newer.mcpack", {{"manifest.json", Manifest("C", caves, "[1, 3, 0]")}}),
         InstallState::Update},
        {zip("older.mcpack", {{"manifest.json", Manifest("C", caves, "[1, 1, 0]")}}),
         InstallState::Installed},
        // Both packs of an add-on, in folders: the release is newer than the installed beta.
        {zip("both.mcaddon", {{"RP/manifest.json", Manifest("C", caves, "[1, 2, 0]")},
                              {"BP/manifest.json", Manifest("M", mobs, "\"2.0.0\"", "data")}}),
         InstallState::Update},
        {zip("half.mcaddon",
             {{"RP/manifest.json", Manifest("C", caves, "[1, 2, 0]")},
              {"BP/manifest.json",
               Manifest("N", "00000000-0000-0000-0000-000000000099", "[1, 0, 0]", "data")}}),
         InstallState::NotInstalled},
        {zip("broken.mcpack", {{"manifest.json", "{ nope"}}), InstallState::NotInstalled},
        {tmp.Path() / "missing.mcpack", InstallState::NotInstalled},
    };
    Write(tmp.Path() / "not_a_zip.mcpack", "text");
    const auto installed = desktop::ListInstalled(games);
    for (const auto& c : cases)
        EXPECT_EQ(desktop::ArchiveState(installed, c.archive), c.state) << c.archive;
    EXPECT_EQ(desktop::ArchiveState(installed, tmp.Path() / "not_a_zip.mcpack"),
              InstallState::NotInstalled);

    // The light listing the marks use finds the same packs by the same names.
    desktop::ListOptions light;
    // Leaves out the sizes, which need a walk through every file of a pack. Names, uuids, versions
    // and the broken state must not depend on that walk.
    light.sizes = false;
    const auto quick = desktop::ListInstalled(games, light);
    ASSERT_EQ(quick.size(), installed.size());
    for (std::size_t i = 0; i < quick.size(); ++i) {
        EXPECT_EQ(quick[i].name, installed[i].name);
        EXPECT_EQ(quick[i].uuid, installed[i].uuid);
        EXPECT_EQ(quick[i].version.text, installed[i].version.text);
        EXPECT_EQ(quick[i].Broken(), installed[i].Broken())
            << quick[i].folder << ": " << quick[i].problem;
    }
}

TEST(InstallState, CatalogueVersionAgainstTheInstalledOne) {
    // Fills the numbers and the text together, as 1.2.0 or 1.2.0-beta.1, so that a failure prints
    // a version that can be read.
    auto version = [](unsigned long long a, unsigned long long b, unsigned long long c,
                      std::string pre = "") {
        desktop::PackVersion v;
        v.numbers = {a, b, c};
        v.prerelease = pre;
        v.text = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) +
                 (pre.empty() ? "" : "-" + pre);
        return v;
    };
    desktop::InstalledEntry installed;
    installed.uuid = "00000000-0000-0000-0000-000000000001";
    installed.version = version(1, 2, 0);
    // Has a uuid but no usable version, so there is nothing to compare with. The table expects an
    // Update for it, even for version 1.0.0.
    desktop::InstalledEntry broken;
    broken.uuid = "00000000-0000-0000-0000-000000000002";
    broken.problem = "has no header version";
    const std::vector<desktop::InstalledEntry> all{installed, broken};
    const std::string uuid = installed.uuid;
    // Numbers are compared as numbers: 1.10.0 is newer than 1.2.0, though it sorts before it as
    // text. A prerelease is older than its release, so 1.2.0-beta.1 against an installed 1.2.0
    // offers nothing. An empty uuid matches no pack.
    struct Case {
        std::string uuid;
        desktop::PackVersion packaged;
        InstallState state;
    } cases[] = {
        {uuid, version(1, 2, 1), InstallState::Update},
        {uuid, version(1, 10, 0), InstallState::Update},
        {uuid, version(1, 2, 0), InstallState::Installed},
        {uuid, version(1, 2, 0, "beta.1"), InstallState::Installed},
        {uuid, version(1, 1, 9), InstallState::Installed},
        {"00000000-0000-0000-0000-00000000000A", version(1, 0, 0), InstallState::NotInstalled},
        {"00000000-0000-0000-0000-000000000001", version(2, 0, 0), InstallState::Update},
        {broken.uuid, version(1, 0, 0), InstallState::Update},
        {"", version(1, 0, 0), InstallState::NotInstalled},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::StateOf(all, c.uuid, c.packaged), c.state)
            << c.uuid << " " << c.packaged.text;
    // Upper-case uuids from a manifest name the same pack.
    EXPECT_EQ(desktop::StateOf(all, "00000000-0000-0000-0000-00000000000a", version(1, 0, 0)),
              InstallState::NotInstalled);
}

TEST(ShownNames, FormattingCodesAreStripped) {
    // A code is the section sign, the bytes C2 A7, and the whole character after it. With a letter
    // of two bytes both must go, or half a character would stay behind. A sign at the very end has
    // no letter and is dropped, together with the space before it.
    const std::pair<std::string, std::string> codes[] = {
        {"\xC2\xA7"
         "aGreen \xC2\xA7rplain",
         "Green plain"},
        {"\xC2\xA7\xC3\xA9x", "x"},  // a code letter of two bytes
        {"trailing \xC2\xA7", "trailing"},
        {"\xC2\xA7"
         "l\xC2\xA7"
         "o",
         ""},
        {"no codes", "no codes"},
    };
    for (const auto& [in, out] : codes) EXPECT_EQ(desktop::StripFormattingCodes(in), out) << in;
}

}  // namespace
