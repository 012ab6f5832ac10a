// Add-ons as their makers' tools write them: each archive installs byte for byte into the folder
// the game reads it from, whichever tool wrote it and however its packs are laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "desktop/addon_importer.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using desktop::PackKind;
using namespace desktop_test;

// The header uuids the packs below are built with: Rp() takes kRp unless told otherwise, Bp() and
// the behaviour half of Addon() take kBp. Packs meant to be installed side by side need different
// uuids.
constexpr const char* kRp = "11111111-2222-3333-4444-555555555555";
constexpr const char* kBp = "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee";

// The generator is seeded from the argument, so the same size and seed give the same bytes on each
// call. The tables rely on this: a tree is built once for the archive and again for the expected
// files, and the two must be equal. Random bytes also leave a compressor next to nothing to
// squeeze.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

// An add-on as makers ship it: a wrapper folder with a behaviour and a resource pack, and a
// read-me beside it.
Tree Addon() {
    // The module type "data" makes this manifest a behaviour pack's; the resource pack below keeps
    // Manifest's default, "resources". The tree also holds a file name with a space and binary
    // data, which have to survive each tool.
    return {{"Golems/BP/manifest.json", Manifest("Golem Behaviour", kBp, "[1, 0, 0]", "data")},
            {"Golems/BP/entities/golem.json", "{\"minecraft:entity\": {}}\n"},
            {"Golems/RP/manifest.json", Manifest("Golem Looks", kRp, "[1, 0, 0]")},
            {"Golems/RP/textures/entity/golem.png", Noise(20000, 1)},
            {"Golems/RP/sounds/golem step.ogg", Noise(3000, 2)},
            {"README.txt", "Drag into Minecraft.\r\n"}};
}

// Gives each test its own empty games folder inside a temporary one. Archives are written beside
// the games folder, not in it, so what a test finds there was put there by the import.
class Importing : public ::testing::Test {
protected:
    void SetUp() override {
        games = tmp.Path() / "com.mojang";
        fs::create_directories(games);
        options.gamesDir = games;
    }
    // Writes the bytes to disk under `fileName` and imports that file with a new importer. The
    // name is part of the test: its extension can decide what the content is taken for, and the
    // notes and errors quote it.
    desktop::ImportResult Import(const std::string& fileName, const std::string& bytes,
                                 const std::string& save = "") {
        const fs::path file = tmp.Path() / fileName;
        WriteFile(file, bytes);
        return desktop::AddonImporter().Import(file, save, options);
    }
    // Returns the first pack of that kind, or null when there is none. The pointer leads into
    // `r.packs`, so the result must outlive it and must not be a temporary.
    const desktop::InstalledPack* Pack(const desktop::ImportResult& r, PackKind kind) {
        for (const auto& p : r.packs) {
            if (p.kind == kind) return &p;
        }
        return nullptr;
    }
    // Joins the notes into one text, each ended by a line break, so that a test can search for a
    // phrase without knowing which note holds it or in what order they came.
    static std::string Notes(const desktop::ImportResult& r) {
        std::string all;
        for (const auto& n : r.notes) all += n + "\n";
        return all;
    }

    // Owns what the test puts on disk: the archives and the games folder go when the fixture is
    // destroyed.
    TempDir tmp;
    fs::path games;
    desktop::ImportOptions options;
};

// Runs each test below once per entry of kWriters, with the same tree packed by a different tool
// each time.
class WrittenBy : public Importing, public ::testing::WithParamInterface<WriterCase> {};

// The tree goes through the tool and the importer, then the installed folders are compared with
// the part of the tree they came from. "Golems/BP/entities/golem.json" must end up as
// "behavior_packs/Golem Behaviour/entities/golem.json": the folder is named by the manifest, not
// by "Golems" or "BP".
TEST_P(WrittenBy, AddonInstallsByteForByteWithTheReadMeLeftOut) {
    const Tree tree = Addon();
    const auto result = Import("golems.mcaddon", ArchiveOf(GetParam().writer, tree));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.packs.size(), 2u);
    const auto* bp = Pack(result, PackKind::Behavior);
    const auto* rp = Pack(result, PackKind::Resource);
    // Pack() gives null for a kind that was not installed, and the lines below dereference both
    // pointers, so the test has to stop here in that case.
    ASSERT_TRUE(bp && rp);
    EXPECT_EQ(bp->folder, games / "behavior_packs/Golem Behaviour");
    EXPECT_EQ(rp->folder, games / "resource_packs/Golem Looks");
    // Both sides are maps from path to content, so a missing file, an extra one or a single
    // changed byte fails the comparison. Empty folders do not show, as FilesUnder leaves folders
    // out.
    EXPECT_EQ(FilesUnder(bp->folder), Subtree(tree, "Golems/BP/"));
    EXPECT_EQ(FilesUnder(rp->folder), Subtree(tree, "Golems/RP/"));
    EXPECT_NE(Notes(result).find("ignored \"README.txt\" beside the packs of \"golems.mcaddon\""),
              std::string::npos)
        << Notes(result);
    // Nothing else reached the games folder: no __MACOSX, no read-me, no scratch.
    std::set<std::string> top;
    // Directory iteration has no fixed order; collecting the names in a set makes the comparison
    // independent of it.
    for (const auto& e : fs::directory_iterator(games)) top.insert(e.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{"behavior_packs", "resource_packs"}));
}

TEST_P(WrittenBy, WorldInstallsByteForByteNamedByItsLevelDat) {
    const Tree world = {{"level.dat", LevelDat("Sky Island")},
                        {"db/CURRENT", "MANIFEST-000001\n"},
                        {"db/000003.ldb", Noise(9000, 3)},
                        {"world_icon.jpeg", Noise(500, 4)}};
    const auto result = Import("sky.mcworld", ArchiveOf(GetParam().writer, world));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.packs.size(), 1u);
    EXPECT_EQ(result.packs[0].kind, PackKind::World);
    EXPECT_EQ(result.packs[0].name, "Sky Island");
    // Checks just the parent: the test leaves the name of the world's own folder open, and uses
    // whichever folder the result reports to compare the files.
    EXPECT_EQ(result.packs[0].folder.parent_path(), games / "minecraftWorlds");
    EXPECT_EQ(FilesUnder(result.packs[0].folder), world);
}

// The label becomes the last part of the test's name, so it must be unique and made of characters
// GoogleTest accepts there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, WrittenBy, ::testing::ValuesIn(kWriters),
                         [](const auto& tc) { return std::string(tc.param.label); });

// ---- layouts and names -------------------------------------------------------------------------

struct Expected {
    std::string folder;  // relative to the games folder
    // The name the import reports, which can differ from the folder's: the row with a tab in its
    // manifest name expects "Two\tTabs", written with a backslash and a t, but the folder
    // "TwoTabs".
    std::string name;
    Tree files;
};

// One row of the table: an archive to import under a file name, and what must come of it.
struct LayoutCase {
    const char* label;
    std::string fileName;
    // A function rather than the bytes, because the table is built during static initialisation,
    // before main. The tools thus run inside the test that needs them, where an exception from
    // ArchiveOf fails that one test.
    std::function<std::string()> archive;
    std::vector<Expected> installs;
    // Left empty, the notes are not checked at all; it does not mean that the import must give
    // none.
    std::string note;  // a note the import must give, if any
};

// A resource pack with `extra` added to it. The manifest and the icon are assigned last, so they
// replace entries of those names in `extra`. Equal arguments give equal trees, which lets a row
// call this both for the archive and for the expected files.
Tree Rp(const std::string& header, Tree extra = {}, const std::string& uuid = kRp) {
    extra["manifest.json"] = Manifest(header, uuid, "[1, 0, 0]");
    extra["pack_icon.png"] = Noise(700, 5);
    return extra;
}
Tree Bp() {
    return {{"manifest.json", Manifest("Golem Behaviour", kBp, "[1, 0, 0]", "data")},
            {"a.json", "{}"}};
}
// The prefix is put in front as it is, so it has to bring its own slash: "BP/" and "a.json" give
// "BP/a.json".
Tree Under(const std::string& prefix, const Tree& tree) {
    Tree out;
    for (const auto& [path, data] : tree) out[prefix + path] = data;
    return out;
}

// The \t, \n and \r here are C++ escapes, so the JSON strings hold real control characters, which
// strict JSON forbids. The same tree is the expected result, so the import has to accept the
// manifest yet install it unrepaired.
const Tree kMultiLine = {
    {"manifest.json",
     "{\"format_version\": 2, \"header\": {\"name\": \"Two\tTabs\", \"description\": \"line one\nline two\r\n\","
     " \"uuid\": \"11111111-2222-3333-4444-555555555555\", \"version\": [1, 0, 0]},"
     " \"modules\": [{\"type\": \"resources\", \"uuid\": \"00000000-0000-0000-0000-000000000001\","
     " \"version\": [1, 0, 0]}], \"subpacks\": [{\"folder_name\": \"lo\", \"name\": \"Low\nres\"}]}"},
    {"subpacks/lo/x.png", "lo"}};
// The header name is a key to look up in the texts. The en_US line must come out as "Sunny
// Blocks", without the byte order mark, the section sign and its colour digit, the trailing
// comment and the carriage return, and must win over the German one. The literals are split after
// \xA7 and \xB6 because a hex escape would swallow the "6" or the "c" that follows.
const Tree kKeyEnUs = Rp("pack.name", {{"texts/en_US.lang",
                                        "\xEF\xBB\xBF## names\r\npack.name=\xC2\xA7"
                                        "6Sunny Blocks\t## the title\r\n"
                                        "pack.description=Bright\r\n"},
                                       {"texts/de_DE.lang",
                                        "pack.name=Sonnige Bl\xC3\xB6"
                                        "cke\n"}});
// No en_US file here, so the name has to come from the one language there is. Its first line sets
// another key, and the line wanted has spaces around the equals sign.
const Tree kKeyOther =
    Rp("pack.name", {{"texts/pt_BR.lang", "pack.description=x\npack.name = Blocos Solares\n"}});

// insert() skips keys that are already there, so for a path in both trees the content from `a`
// stays.
Tree Join(Tree a, const Tree& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Entries written by hand for a tree, each as `item` shapes it, with the name `rename` gives.
std::vector<RawItem> RawItems(const Tree& tree,
                              const std::function<std::string(const std::string&)>& rename,
                              std::uint16_t madeBy = kMadeOnUnix) {
    std::vector<RawItem> items;
    for (const auto& [path, data] : tree) {
        // Sets the name and the data; the other fields keep their defaults, which make an honest
        // stored entry. The entries come out in path order, as the tree is a sorted map.
        RawItem item{rename(path), data};
        item.madeBy = madeBy;
        items.push_back(std::move(item));
    }
    return items;
}
std::string Backslashed(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// A texture named in Cyrillic, as 7-Zip on a Russian Windows stores it: the header name in code
// page 866, the UTF-8 name in a Unicode Path field.
const std::string kCyrillicUtf8 = "textures/\xD0\xBA\xD0\xB0\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8C.png";
// One byte per letter, six in all, where the UTF-8 form above takes twelve. These bytes are not
// valid UTF-8, so the right file name can come just from the extra field.
const std::string kCyrillic866 = "textures/\xAA\xA0\xAC\xA5\xAD\xEC.png";

// A pack with one more entry whose Unicode Path field names it `utf8` (for a header name
// `crcOf`, which is this one's only when they are equal).
std::string UnicodePathPack(const std::string& header, const std::string& crcOf,
                            const std::string& utf8) {
    std::vector<RawItem> items = RawItems(
        Rp("Looks"), [](const std::string& p) { return p; }, kMadeOnNtfs);
    RawItem texture{header, "stone"};
    texture.madeBy = kMadeOnNtfs;
    // The field counts only if its checksum fits the header name. With `crcOf` "renamed.png" and
    // the header "textures/stone.png" it does not, and the entry must keep its header name instead
    // of taking the "../../evil.png" the field offers.
    texture.extra = UnicodePathField(Crc32(crcOf), utf8);
    items.push_back(texture);
    return RawZip(items);
}

// The rows use the trees and names defined above while they are being built, so those must stay
// ahead of this array in the file: globals of one source file are initialised in order of
// definition.
const LayoutCase kLayouts[] = {
    {"McaddonInsideMcaddon",
     "outer.mcaddon",
     [] {
         // The inner add-on is an ordinary file of the outer archive, beside the BP/ folder, and
         // is written by another tool. One import has to yield packs from both levels.
         const std::string inner =
             ArchiveOf(Writer::PythonZipfile, Under("RP/", Rp("Inner Looks")));
         return ArchiveOf(Writer::SevenZip, Join(Under("BP/", Bp()), {{"inner.mcaddon", inner}}));
     },
     {{"behavior_packs/Golem Behaviour", "Golem Behaviour", Bp()},
      {"resource_packs/Inner Looks", "Inner Looks", Rp("Inner Looks")}},
     ""},
    {"PackInsideAddonInsideAddon",
     "outer.mcaddon",
     [] {
         // Three levels deep: the pack lies in middle.mcaddon, which lies in a folder of the outer
         // archive. The expected note is about that folder, "Bundle/".
         const std::string pack = ArchiveOf(Writer::InfoZip, Rp("Deep Looks"));
         const std::string middle = ArchiveOf(Writer::Libzip, {{"looks.mcpack", pack}});
         return ArchiveOf(Writer::Libzip, {{"Bundle/middle.mcaddon", middle}});
     },
     {{"resource_packs/Deep Looks", "Deep Looks", Rp("Deep Looks")}},
     "stripped the wrapper folder \"Bundle/\""},
    {"LooseFilesBesideNestedArchives",
     "bundle.mcaddon",
     [] {
         return ArchiveOf(Writer::InfoZip, {{"bp.mcpack", ArchiveOf(Writer::Libzip, Bp())},
                                            {"README.txt", "read me"},
                                            {"cover.png", Noise(300, 6)}});
     },
     {{"behavior_packs/Golem Behaviour", "Golem Behaviour", Bp()}},
     "ignored \"README.txt\" and \"cover.png\" beside the packs of \"bundle.mcaddon\": they are not packs"},
    {"LooseFileBesideAWrappedPack",
     "looks.mcpack",
     [] {
         // The wrapper is called "Looks v2" but the manifest says "Looks", and the installed
         // folder must follow the manifest.
         return ArchiveOf(Writer::SevenZip,
                          Join(Under("Looks v2/", Rp("Looks")), {{"preview.jpg", "jpg"}}));
     },
     {{"resource_packs/Looks", "Looks", Rp("Looks")}},
     "ignored \"preview.jpg\" beside the packs of \"looks.mcpack\": it is not a pack"},
    {"RawLineBreaksAndTabsInManifestStrings",
     "multi.mcpack",
     [] { return ArchiveOf(Writer::Libzip, kMultiLine); },
     {{"resource_packs/TwoTabs", "Two\\tTabs", kMultiLine}},
     ""},
    {"LanguageKeyNameFromEnUs",
     "sunny.mcpack",
     [] { return ArchiveOf(Writer::Libzip, kKeyEnUs); },
     {{"resource_packs/Sunny Blocks", "Sunny Blocks", kKeyEnUs}},
     ""},
    {"LanguageKeyNameFromAnyLanguage",
     "solar.mcpack",
     [] { return ArchiveOf(Writer::Libzip, kKeyOther); },
     {{"resource_packs/Blocos Solares", "Blocos Solares", kKeyOther}},
     ""},
    // Read as unzip, libzip and 7-Zip read them.
    {"TarDotSlashNames",
     "looks.mcpack",
     [] {
         auto items = RawItems(Rp("Looks"), [](const std::string& p) { return "./" + p; });
         // An archive made from "." starts with an entry for the folder itself. It must neither be
         // installed as a file nor get in the way of finding manifest.json at the top.
         items.insert(items.begin(), RawItem{"./", ""});
         return RawZip(items);
     },
     {{"resource_packs/Looks", "Looks", Rp("Looks")}},
     ""},
    {"WindowsBackslashSeparators",
     "golems.mcaddon",
     [] {
         // Bp() and Rp() have two files each, and each lies in a folder, so four names contain a
         // backslash: the 4 in the expected note.
         return RawZip(RawItems(Join(Under("BP/", Bp()), Under("RP/", Rp("Looks"))), Backslashed,
                                kMadeOnNtfs));
     },
     {{"behavior_packs/Golem Behaviour", "Golem Behaviour", Bp()},
      {"resource_packs/Looks", "Looks", Rp("Looks")}},
     "read the names of 4 entries of \"golems.mcaddon\" with backslashes as folder separators"},
    {"UnicodePathField",
     "looks.mcpack",
     [] { return UnicodePathPack(kCyrillic866, kCyrillic866, kCyrillicUtf8); },
     {{"resource_packs/Looks", "Looks", Join(Rp("Looks"), {{kCyrillicUtf8, "stone"}})}},
     ""},
    {"UnicodePathFieldWithBackslashes",
     "looks.mcpack",
     [] {
         // The checksum is taken over the backslashed header name, the one actually stored, so the
         // field applies. Its own name has a backslash too, which must end up as the folder
         // "textures" and not as part of a file name.
         return UnicodePathPack(Backslashed(kCyrillic866), Backslashed(kCyrillic866),
                                Backslashed(kCyrillicUtf8));
     },
     {{"resource_packs/Looks", "Looks", Join(Rp("Looks"), {{kCyrillicUtf8, "stone"}})}},
     ""},
    {"UnicodePathFieldForAnotherNameIsIgnored",
     "looks.mcpack",
     [] { return UnicodePathPack("textures/stone.png", "renamed.png", "../../evil.png"); },
     {{"resource_packs/Looks", "Looks", Join(Rp("Looks"), {{"textures/stone.png", "stone"}})}},
     ""},
    {"SelfExtractorInFront",
     "looks.mcpack",
     [] {
         RawShape shape;
         // 2 + 5000 = 5002 bytes, the number in the expected note. The offsets in the archive
         // leave them out, so each one points 5002 bytes too low until the reader corrects for it.
         shape.prefix = "MZ" + std::string(5000, '\x90');
         return RawZip(RawItems(Rp("Looks"), [](const std::string& p) { return p; }),
                       RawLayout::Plain, shape);
     },
     {{"resource_packs/Looks", "Looks", Rp("Looks")}},
     "read \"looks.mcpack\" past the 5002 bytes in front of its archive"},
    {"SelfExtractorInFrontOfZip64Records",
     "looks.mcpack",
     [] {
         RawShape shape;
         shape.prefix = std::string(300, 'x');
         // Combines the shifted offsets with zip64 end records, so the reader has to allow for the
         // 300 bytes while going through those records as well.
         shape.diskFieldsInZip64 = true;
         return RawZip(RawItems(Rp("Looks"), [](const std::string& p) { return p; }),
                       RawLayout::Plain, shape);
     },
     {{"resource_packs/Looks", "Looks", Rp("Looks")}},
     "past the 300 bytes in front of its archive"},
    {"WholeArchiveInTheComment",
     "looks.mcpack",
     [] {
         RawShape shape;
         // A zip's end record is searched for from the back of the file, and this comment brings a
         // complete one of its own, nearer to the end than the real one. A reader that took it
         // would install "Impostor" instead of "Looks".
         shape.comment = ArchiveOf(Writer::Libzip, Rp("Impostor", {}, kBp));
         return RawZip(RawItems(Rp("Looks"), [](const std::string& p) { return p; }),
                       RawLayout::Plain, shape);
     },
     {{"resource_packs/Looks", "Looks", Rp("Looks")}},
     ""},
    {"DiskFieldsLeftToZip64",
     "looks.mcpack",
     [] {
         RawShape shape;
         shape.diskFieldsInZip64 = true;
         return RawZip(RawItems(Rp("Looks"), [](const std::string& p) { return p; }),
                       RawLayout::Plain, shape);
     },
     {{"resource_packs/Looks", "Looks", Rp("Looks")}},
     ""},
    {"PackHoldingWholePacks",
     "looks.mcpack",
     [] {
         // The manifest at the top makes the whole archive one pack. The two folders have
         // manifests of their own but must arrive as plain content of "Looks", which is why one
         // install is expected and not three.
         return ArchiveOf(Writer::InfoZip,
                          Join(Rp("Looks"), Join(Under("behavior_pack/", Bp()),
                                                 Under("resource_pack/", Rp("Inner", {}, kBp)))));
     },
     {{"resource_packs/Looks", "Looks",
       Join(Rp("Looks"),
            Join(Under("behavior_pack/", Bp()), Under("resource_pack/", Rp("Inner", {}, kBp))))}},
     "installed \"behavior_pack/\" and \"resource_pack/\" as folders inside the resource pack "
     "\"Looks\" of \"looks.mcpack\", not as packs of their own, though each has a manifest.json"},
    {"LanguageKeyWithoutTextsStaysTheKey",
     "plain.mcpack",
     [] { return ArchiveOf(Writer::Libzip, Rp("pack.name")); },
     {{"resource_packs/pack.name", "pack.name", Rp("pack.name")}},
     ""},
};

class Layouts : public Importing, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, EachPackInstallsByteForByteUnderItsShownName) {
    const LayoutCase& c = GetParam();
    const auto result = Import(c.fileName, c.archive());
    ASSERT_TRUE(result.ok) << result.error;
    // Together with the search for each expected folder below, the equal count rules out a pack
    // that the row does not list.
    ASSERT_EQ(result.packs.size(), c.installs.size());
    for (const Expected& want : c.installs) {
        // Finds the pack by its folder, so a row need not list its packs in the order the import
        // reports them.
        const auto it = std::find_if(result.packs.begin(), result.packs.end(), [&](const auto& p) {
            return p.folder == games / want.folder;
        });
        ASSERT_NE(it, result.packs.end()) << want.folder;
        EXPECT_EQ(it->name, want.name);
        EXPECT_EQ(FilesUnder(it->folder), want.files) << want.folder;
    }
    if (!c.note.empty()) {
        EXPECT_NE(Notes(result).find(c.note), std::string::npos) << Notes(result);
    }
    // Looks for dot names directly in the games folder, such as scratch folders or a lock file
    // that the import should have removed.
    for (const auto& e : fs::directory_iterator(games)) {
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "left behind: " << e.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Layouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& tc) { return std::string(tc.param.label); });

// Three add-ons whose header names are all "pack.name" land in three folders named as the game
// shows them, not in "pack.name", "pack.name (2)" and "pack.name (3)".
TEST_F(Importing, LanguageKeyNamesKeepAddonsApart) {
    const char* names[] = {"Red Ores", "Blue Sky", "Green Leaves"};
    const char* uuids[] = {"00000000-0000-0000-0000-00000000000a",
                           "00000000-0000-0000-0000-00000000000b",
                           "00000000-0000-0000-0000-00000000000c"};
    // The three go into the same games folder one after another, with different uuids so that they
    // count as separate packs and not as versions of one.
    for (int i = 0; i < 3; ++i) {
        const Tree pack =
            Rp("pack.name", {{"texts/en_US.lang", std::string("pack.name=") + names[i] + "\n"}},
               uuids[i]);
        const auto result =
            Import("p" + std::to_string(i) + ".mcpack", ArchiveOf(Writer::Libzip, pack));
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.packs.at(0).folder, games / "resource_packs" / names[i]);
    }
}

// A world template's folder exported as .mcworld: the extension says what the user means.
TEST_F(Importing, McworldWithATemplatesManifestIsAWorld) {
    // Holds both a level.dat and a template's manifest, so the content alone fits either kind. The
    // same tree is imported twice below with different extensions to show that the extension
    // decides.
    const Tree world = {
        {"level.dat", LevelDat("Castle")},
        {"manifest.json", Manifest("Castle Template", kRp, "[1, 0, 0]", "world_template")},
        {"db/CURRENT", "MANIFEST-000001\n"}};
    const auto result = Import("castle.mcworld", ArchiveOf(Writer::SevenZip, world));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.packs.size(), 1u);
    EXPECT_EQ(result.packs[0].kind, PackKind::World);
    EXPECT_EQ(result.packs[0].name, "Castle");
    // The manifest is part of the expected files: it does not decide the kind here, but it is
    // still installed with the world.
    EXPECT_EQ(FilesUnder(result.packs[0].folder), world);
    EXPECT_NE(Notes(result).find("its manifest.json would make it a world template"),
              std::string::npos)
        << Notes(result);
    // The same files named .mctemplate are the template.
    const auto asTemplate = Import("castle.mctemplate", ArchiveOf(Writer::SevenZip, world));
    ASSERT_TRUE(asTemplate.ok) << asTemplate.error;
    EXPECT_EQ(asTemplate.packs.at(0).kind, PackKind::WorldTemplate);
}

// One broken pack refuses the whole .mcaddon, and the refusal names the packs that were fine.
TEST_F(Importing, BrokenPackOfAnAddonIsNamedBesideTheFineOnes) {
    // The third manifest breaks off after its first comma, so it cannot be parsed, while the BP
    // and RP folders are complete packs.
    const Tree addon = Join(Join(Under("BP/", Bp()), Under("RP/", Rp("Looks"))),
                            {{"Broken/manifest.json", "{\"format_version\": 2,"}});
    const auto result = Import("golems.mcaddon", ArchiveOf(Writer::InfoZip, addon));
    ASSERT_FALSE(result.ok);
    EXPECT_NE(
        result.error.find("The manifest.json of \"golems.mcaddon: Broken/\" is not valid JSON"),
        std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("Nothing was installed, though the other packs of "
                                "\"golems.mcaddon\" (behaviour pack \"Golem Behaviour\" and "
                                "resource pack \"Looks\") are fine."),
              std::string::npos)
        << result.error;
    // Not even an empty behavior_packs or resource_packs folder may be left by the refused import.
    EXPECT_TRUE(fs::is_empty(games));
}

// A world without levelname.txt whose level.dat is not what it claims falls back to "world".
TEST_F(Importing, WorldWithAnUnreadableLevelDatIsCalledWorld) {
    // Without its last 8 bytes the NBT breaks off before its closing tag, while the start of the
    // file is still in order.
    std::string truncated = LevelDat("Never Shown");
    truncated.resize(truncated.size() - 8);
    // In NBT a list's name is followed by one byte for the element type and a four-byte count, low
    // byte first. The index below skips the name, the type byte and three count bytes, landing on
    // the highest one. Set to 0x7f, it makes the count at least 0x7F000000, or 2,130,706,432, far
    // more than the file could hold.
    std::string lying = LevelDat("Never Shown");
    // The list before LevelName claims two billion elements.
    lying[lying.find("lastOpenedWithVersion") + std::strlen("lastOpenedWithVersion") + 1 + 3] =
        '\x7f';
    // The third content, "tiny", has 4 bytes and is thus shorter than the 8-byte header itself.
    for (const std::string& dat : {truncated, lying, std::string("tiny")}) {
        const auto result = Import(
            "w.mcworld", ArchiveOf(Writer::Libzip, {{"level.dat", dat}, {"db/CURRENT", "c"}}));
        ASSERT_TRUE(result.ok) << result.error;
        // Checks the reported name, not the folder: the three worlds go into one games folder, and
        // each must still be called "world".
        EXPECT_EQ(result.packs.at(0).name, "world");
    }
}

}  // namespace
