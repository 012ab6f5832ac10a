// Reading a pack: the demo pack passes; a broken pack is refused with every problem at once, each
// naming its file and field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "scene/addon_builder.h"
#include "scene/pack.h"
#include "tests/scene/pack_fixture.h"
#include "tests/test_names.h"

namespace scene {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using namespace scene::test_support;

// Checks the pack in the form whose archives are already made, so LoadPack gets no build folder
// and addonsFolder must be the pack's own addons/.
TEST(DemoPack, TheBuiltPackLoadsWithEveryModAndEveryKey) {
    PackResult r = LoadPack(MAROWAY_DEMO_PACK_BUILT);
    ASSERT_TRUE(r.Ok()) << r.Report();
    const Pack& p = r.pack;
    EXPECT_EQ(p.applicationIdentifier, "com.maroway.demo");
    // An ASSERT, because the next line indexes mods[3], which would be out of range on a shorter
    // list.
    ASSERT_EQ(p.mods.size(), 5u);
    EXPECT_EQ(p.mods[3].fileName, "GardenGolem.mcaddon");
    EXPECT_EQ(p.addonsFolder, fs::path(MAROWAY_DEMO_PACK_BUILT) / "addons");
    EXPECT_THAT(p.translations.locales, testing::UnorderedElementsAre("ru", "en", "pt"));
    EXPECT_EQ(p.translations.Text("versions_4", "pt", "en"),
              "Versões do Minecraft suportadas: 1.20.10 e posteriores");
}

TEST(DemoPack, TheSourcePackBuildsItsAddOnsIntoTheBuildFolder) {
    ScratchFolder tmp("pack");
    // The second argument moves the archives out of the source tree: they must appear in addons/
    // under the scratch folder, which is removed when the test ends.
    PackResult r = LoadPack(MAROWAY_DEMO_PACK_SOURCE, {tmp.Path()});
    ASSERT_TRUE(r.Ok()) << r.Report();
    EXPECT_EQ(r.pack.addonsFolder, tmp.Path() / "addons");
    for (const auto& m : r.pack.mods)
        EXPECT_TRUE(fs::is_regular_file(tmp.Path() / "addons" / m.fileName)) << m.fileName;
    // Built twice, the archives are byte for byte the same (nothing from the disk's clock or order).
    std::string first = ReadText(tmp.Path() / "addons" / "GardenGolem.mcaddon");
    // The second build goes to a folder of its own, so the two outputs are compared as separate
    // files. An empty result from BuildAddons counts as success here.
    ASSERT_TRUE(BuildAddons(fs::path(MAROWAY_DEMO_PACK_SOURCE) / "addons-src", tmp.Path() / "again")
                    .empty());
    EXPECT_EQ(ReadText(tmp.Path() / "again" / "GardenGolem.mcaddon"), first);
    // Without this check the loop below would pass on an empty folder without looking at one file.
    EXPECT_TRUE(fs::is_empty(tmp.Path() / "again") == false);
    for (const auto& e : fs::directory_iterator(tmp.Path() / "again"))
        EXPECT_NE(e.path().extension(), ".partial") << e.path();
}

// One way of breaking a copy of the built pack, and what the report must say.
struct Breakage {
    // Becomes the last part of the test's name through the generator at the end of the table, so
    // it must be unique there and hold only letters, digits and underscores.
    const char* name;
    // Gets the root of the copied pack, not the scratch folder around it, so paths start at
    // pack.json, addons/ or images/.
    std::function<void(const fs::path& pack)> breakIt;
    std::vector<std::string> says;  // each must appear in the report
};

class BrokenPack : public testing::TestWithParam<Breakage> {};

TEST_P(BrokenPack, IsRefusedNamingFileAndField) {
    // The folder's name includes the running test's full name, so each row of the table breaks a
    // copy of its own and rows can run in parallel.
    ScratchFolder tmp("broken");
    fs::path pack = CopyBuiltPack(tmp.Path());
    GetParam().breakIt(pack);
    // The build folder lies beside the pack inside the scratch folder, so whatever is written
    // there goes away with it.
    PackResult r = LoadPack(pack, {tmp.Path() / "build"});
    ASSERT_FALSE(r.Ok());
    std::string report = r.Report();
    // Each text is looked for on its own: their order is not checked, and further problems in the
    // report do not fail the case.
    for (const auto& s : GetParam().says) EXPECT_THAT(report, HasSubstr(s)) << report;
}

// Edit's ASSERT returns only from Edit itself. When a text to replace has gone from the demo pack,
// the failure is recorded, but the row still goes on to load the pack. Changing the demo pack's
// wording therefore means changing these rows too.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenPack,
    testing::Values(
        Breakage{"BadJson",
                 [](const fs::path& p) {
                     Edit(p / "pack.json", "\"title\": \"Maroway Demo Pack\",", "\"title\": ,");
                 },
                 {"pack.json:3:", "not valid JSON"}},
        Breakage{"MissingKeys",
                 [](const fs::path& p) {
                     // The whole member goes, with its trailing comma, so the file stays valid
                     // JSON and the reader gets as far as the field checks. The place counts from
                     // zero: /mods/1 is the second mod.
                     Edit(p / "pack.json", "\"fileName\": \"AutumnLeaves.mcpack\",", "");
                     Edit(p / "pack.json",
                          "\"store\": \"https://store.example.com/developer?id=Maroway\",", "");
                 },
                 {"pack.json: /mods/1/fileName: missing", "pack.json: /urls/store: missing"}},
        Breakage{"MissingModFile",
                 [](const fs::path& p) { fs::remove(p / "addons" / "GardenGolem.mcaddon"); },
                 {"pack.json: /mods/3/fileName: 'GardenGolem.mcaddon' is not in"}},
        Breakage{"MissingImage",
                 [](const fs::path& p) { fs::remove(p / "images/mods/sky_island_icon.png"); },
                 {"/mods/4/icon: 'images/mods/sky_island_icon.png' does not exist"}},
        Breakage{"TranslationMissingInALocale",
                 [](const fs::path& p) { Edit(p / "Translations.csv", "Folhas de Outono", ""); },
                 {"Translations.csv:", "mod_autumn_leaves_title: has no text in pt"}},
        Breakage{
            "TranslationKeyMissing",
            [](const fs::path& p) {
                // Edit replaces a fixed text, while this removes a whole row whatever its
                // translations say.
                std::string csv = ReadText(p / "Translations.csv");
                auto at = csv.find("versions_5,");
                // Erases from the key through the line's newline, so no blank row stays behind:
                // with the key at 100 and the newline at 140, 41 characters go. If the key is not
                // found, erase throws std::out_of_range and the case fails instead of testing an
                // unbroken file.
                csv.erase(at, csv.find('\n', at) + 1 - at);
                WriteText(p / "Translations.csv", csv);
            },
            {"Translations.csv: versions_5: missing key (needed by the install page of mod 4)"}},
        Breakage{"RaggedCsvRow",
                 [](const fs::path& p) {
                     // The inserted "extra," brings one more comma, so the row splits into 5
                     // fields against the header's 4.
                     Edit(p / "Translations.csv", "Crystal Caves,", "Crystal Caves,extra,");
                 },
                 {"Translations.csv:4: ragged row \"mod_crystal_caves_title\": 5 fields, the "
                  "header has 4"}},
        // Every problem of every file in one report.
        Breakage{
            "SeveralFilesAtOnce",
            [](const fs::path& p) {
                // The four breakages touch three kinds of thing: fields of pack.json, an archive
                // on disk and a translation. A reader that stopped at the first bad file would
                // miss some of the expected texts.
                Edit(p / "pack.json", "\"saveName\": \"CrystalCaves\",",
                     "\"saveName\": \"../CrystalCaves\",");
                Edit(p / "pack.json", "\"probe\": \"https://www.example.com/\"",
                     "\"probe\": \"file:///etc/passwd\"");
                fs::remove(p / "addons" / "SkyIsland.mctemplate");
                // Only the text goes and its commas stay, so the row keeps its field count and is
                // told as a missing text, not as a ragged row.
                Edit(p / "Translations.csv", "Carregando", "");
            },
            {"/mods/0/saveName: '../CrystalCaves' must be one folder name",
             "/urls/probe: 'file:///etc/passwd' uses 'file'; only http and https",
             "/mods/4/fileName: 'SkyIsland.mctemplate' is not in", "loading: has no text in pt"}},
        Breakage{"NoPackFile",
                 [](const fs::path& p) { fs::remove(p / "pack.json"); },
                 {"pack.json: cannot be read"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A plain TEST can share the name BrokenPack with the fixture, since the table's cases are
// registered under Table/BrokenPack.
TEST(BrokenPack, AMissingFolderIsNamed) {
    PackResult r = LoadPack("/nonexistent/maroway-pack");
    ASSERT_FALSE(r.Ok());
    EXPECT_THAT(r.Report(), HasSubstr("/nonexistent/maroway-pack: no such pack folder"));
}

struct JsonCase {
    const char* name;
    const char* json;
    const char* says;
};

class PackJsonFields : public testing::TestWithParam<JsonCase> {};

// Values that would reach a path, a folder name or an opened address are refused.
TEST_P(PackJsonFields, UnsafeOrMistypedValuesAreRefused) {
    // The texts are mostly fragments of a pack, so the report may hold other problems as well;
    // only the expected one is asked for.
    PackResult r = ParsePackJson(GetParam().json);
    EXPECT_THAT(r.Report(), HasSubstr(GetParam().says));
}

// One mod with its names, keys and pictures filled in, for tests that need whole entries and vary
// only how they are combined.
constexpr const char* kMod =
    R"({"saveName":"A","fileName":"A.mcpack","titleKey":"t","descriptionKey":"d","icon":"i.png","picture":"p.png"})";

// The store address contains )" within its text, which would end a plain raw string early; the
// delimiter j in R"j(...)j" prevents that.
INSTANTIATE_TEST_SUITE_P(
    Table, PackJsonFields,
    testing::Values(
        JsonCase{"NotAnObject", "[]", "the file must hold one JSON object"},
        JsonCase{"IdentifierNotAReverseDomain", R"({"applicationIdentifier":"../x"})",
                 "/applicationIdentifier: '../x' must be a reverse domain name"},
        JsonCase{"FileNameWithAFolder", R"({"mods":[{"saveName":"A","fileName":"sub/A.mcpack"}]})",
                 "/mods/0/fileName: 'sub/A.mcpack' must be a file name"},
        JsonCase{"FileNameWithTheWrongEnding", R"({"mods":[{"saveName":"A","fileName":"A.zip"}]})",
                 "/mods/0/fileName: 'A.zip' must end in .mcpack"},
        JsonCase{"IconAbsolutePath", R"({"mods":[{"icon":"/etc/passwd"}]})",
                 "/mods/0/icon: '/etc/passwd' must be a path inside the pack"},
        JsonCase{"PictureOutsideThePack", R"({"mods":[{"picture":"../../x.png"}]})",
                 "/mods/0/picture: '../../x.png' must be a path inside"},
        JsonCase{"HiddenSaveName", R"({"mods":[{"saveName":".hidden"}]})",
                 "/mods/0/saveName: '.hidden' must be one folder name"},
        JsonCase{"SaveNameNotAText", R"({"mods":[{"saveName":7}]})",
                 "/mods/0/saveName: must be a text, not number"},
        JsonCase{"EmptyCatalogue", R"({"mods":[]})", "/mods: the catalogue is empty"},
        JsonCase{"UnknownField", R"({"mods":[{"titel":"x"}]})",
                 "/mods/0/titel: unknown field (a typo?)"},
        JsonCase{"StoreNotAnAddress", R"j({"urls":{"store":"javascript:alert(1)"}})j",
                 "/urls/store: 'javascript:alert(1)' is not an address"},
        JsonCase{"StoreWithoutHost", R"({"urls":{"store":"https:///nohost"}})",
                 "/urls/store: 'https:///nohost' has no host"},
        JsonCase{"NegativePopupDelay", R"({"ads":{"popupDelay":-1}})",
                 "/ads/popupDelay: must be a number of seconds from 0 to 60"},
        JsonCase{"TestModeNotTrueOrFalse", R"({"ads":{"secondary":{"testMode":"yes"}}})",
                 "/ads/secondary/testMode: must be true or false"}),
    test_names::ByName{});

// Refused JSON is told at the place the parser stopped, with what it found there.
TEST(PackJsonFields, InvalidJsonIsToldWhereAndWhatStoppedIt) {
    // Places are line:column, both counted from 1. In {"title": ,} the comma is the 11th
    // character, hence 1:11. A text that ends early is told one past its last character, and a
    // number that overflows at its first digit.
    const struct {
        std::string json;
        const char* says;
    } cases[] = {
        {"{\"title\": ,}", "pack.json:1:11: not valid JSON: unexpected ','"},
        {"{\"title\": \"a\" \"mods\": []}", "pack.json:1:20: not valid JSON: unexpected '\"'"},
        {"{\n\"title\": \"a\"", "pack.json:2:13: not valid JSON: the text ends early"},
        {"{\"title\": \"a\tb\"}", "pack.json:1:13: not valid JSON: a control character"},
        {"{\"title\": \"\xff\"}", "pack.json:1:12: not valid JSON: not valid UTF-8"},
        {"{\"title\": \u00e9}", "pack.json:1:11: not valid JSON: unexpected '\u00e9'"},
        {"{\"title\": 1e999}", "pack.json:1:11: not valid JSON: number overflow parsing '1e999'"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(ParsePackJson(c.json).Report(), HasSubstr(c.says)) << c.json;
}

// As the importer does, the catalogue takes an add-on's extension in any case.
TEST(PackJsonFields, AddonExtensionsInUpperCaseAreTaken) {
    // Only a problem with fileName is ruled out: the entry has no keys or pictures, so the report
    // as a whole need not be empty.
    for (const char* name : {"A.MCPACK", "A.McAddon", "A.MCWORLD", "A.mcTemplate"}) {
        std::string json =
            std::string(R"({"mods":[{"saveName":"A","fileName":")") + name + R"("}]})";
        EXPECT_THAT(ParsePackJson(json).Report(), Not(HasSubstr("/mods/0/fileName"))) << name;
    }
}

TEST(PackJsonFields, TwoModsSharingASaveNameAreRefused) {
    // The same entry twice clashes in both names. The problem is told at the later mod, index 1,
    // and both clashes must be in one report.
    std::string json = std::string(R"({"mods":[)") + kMod + "," + kMod + "]}";
    EXPECT_THAT(ParsePackJson(json).Report(),
                AllOf(HasSubstr("/mods/1/saveName: 'A' is used by an earlier mod too"),
                      HasSubstr("/mods/1/fileName: 'A.mcpack' is used by an earlier mod too")));
}

}  // namespace
}  // namespace scene
