// The demo pack's five add-ons, as built at build time: each archive is a valid Bedrock pack of
// its kind, and the importer accepts it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/scene/pack_fixture.h"
#ifdef MAROWAY_TEST_IMPORTER
#include "desktop/addon_importer.h"
#endif

namespace scene {
namespace {

using nlohmann::json;
using namespace scene::test_support;

// Every file of a zip archive by name.
std::map<std::string, std::string> ReadArchive(const fs::path& file) {
    std::map<std::string, std::string> out;
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!z) {
        // Records a failure without stopping and returns an empty map, so the caller's own checks
        // for a file then fail too.
        ADD_FAILURE() << file << " is not a zip archive (libzip error " << error << ")";
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string name = st.name;
        // Folder entries have no content and are left out, so a lookup by name finds files alone.
        if (name.ends_with("/")) continue;
        // The stat size is the uncompressed length. Comparing it with the result of the read
        // catches a short read as well as the -1 that signals an error.
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(f, data.data(), st.size), static_cast<zip_int64_t>(st.size)) << name;
        zip_fclose(f);
        out[name] = std::move(data);
    }
    zip_close(z);
    return out;
}

// What one archive must contain and where it must end up. The archive tests and the importer test
// share this table.
struct Expected {
    const char* file;
    // Folder inside the archive ("" for the root) -> module type of its manifest.
    std::map<std::string, std::string> packs;
    // One folder even for an archive with two packs: the importer test asks that at least one of
    // its packs lands there.
    const char* installsInto;  // folder under com.mojang
};

// Built on the first call and then shared. Folder keys are joined directly to file names, so they
// need their closing slash, as in "GardenGolem_BP/".
const std::vector<Expected>& Addons() {
    static const std::vector<Expected> list = {
        {"CrystalCaves.mcpack", {{"", "resources"}}, "resource_packs"},
        {"AutumnLeaves.mcpack", {{"", "resources"}}, "resource_packs"},
        {"GenerousChickens.mcpack", {{"", "data"}}, "behavior_packs"},
        {"GardenGolem.mcaddon",
         {{"GardenGolem_BP/", "data"}, {"GardenGolem_RP/", "resources"}},
         "behavior_packs"},
        {"SkyIsland.mctemplate", {{"", "world_template"}}, "world_templates"},
    };
    return list;
}

// Checks one manifest the way the game reads it; returns header uuid and module uuid.
std::vector<std::string> CheckManifest(const std::string& where, const std::string& text,
                                       const std::string& type) {
    // With exceptions switched off, a syntax error gives a discarded value, which can be reported
    // with the name of the archive.
    json m = json::parse(text, nullptr, false);
    EXPECT_FALSE(m.is_discarded()) << where << ": not JSON";
    // The expectation above does not stop the function, and a discarded value has no fields to
    // read. The empty result gives the caller no ids to compare.
    if (m.is_discarded()) return {};
    EXPECT_EQ(m.value("format_version", 0), 2) << where;
    const json& h = m["header"];
    EXPECT_TRUE(h["name"].is_string() && !h["name"].get<std::string>().empty()) << where;
    EXPECT_TRUE(h["version"].is_array() && h["version"].size() == 3) << where;
    EXPECT_TRUE(h["min_engine_version"].is_array() && h["min_engine_version"].size() == 3) << where;
    EXPECT_EQ(m["modules"].size(), 1u) << where;
    EXPECT_EQ(m["modules"][0].value("type", ""), type) << where;
    // A missing id becomes an empty text and so fails the length check below.
    std::vector<std::string> uuids = {h.value("uuid", ""), m["modules"][0].value("uuid", "")};
    // A UUID written out is 32 hex digits and 4 hyphens. Only the length is checked, not the
    // characters.
    for (auto& u : uuids) EXPECT_EQ(u.size(), 36u) << where << ": uuid '" << u << "'";
    return uuids;
}

TEST(DemoAddons, EachArchiveHoldsValidManifestsOfItsKindWithUniqueIds) {
    // One set for all archives, so an id shared by two packs, or by the header and module of one
    // pack, fails at the second insert.
    std::set<std::string> uuids;
    for (const auto& a : Addons()) {
        auto files = ReadArchive(fs::path(MAROWAY_DEMO_PACK_BUILT) / "addons" / a.file);
        for (const auto& [folder, type] : a.packs) {
            std::string where = std::string(a.file) + ": " + folder + "manifest.json";
            // Has to stop the test here, because indexing the map with a missing name would add an
            // empty text and hide the real cause.
            ASSERT_TRUE(files.count(folder + "manifest.json")) << where << " missing";
            for (auto& u : CheckManifest(where, files[folder + "manifest.json"], type))
                EXPECT_TRUE(uuids.insert(u).second) << where << ": uuid " << u << " used twice";
            const char* icon = type == "world_template" ? "world_icon.png" : "pack_icon.png";
            EXPECT_TRUE(files.count(folder + icon)) << where << ": no " << icon;
        }
    }
}

TEST(DemoAddons, TheAddOnPairsItsBehaviourPackWithItsResourcePack) {
    auto files = ReadArchive(fs::path(MAROWAY_DEMO_PACK_BUILT) / "addons" / "GardenGolem.mcaddon");
    // These parses throw on bad or empty text, so a missing file ends the test at this point.
    json bp = json::parse(files["GardenGolem_BP/manifest.json"]);
    json rp = json::parse(files["GardenGolem_RP/manifest.json"]);
    ASSERT_TRUE(bp.contains("dependencies")) << "the behaviour pack must name its resource pack";
    // The dependency must name the header id of the resource pack, not the id of its module.
    EXPECT_EQ(bp["dependencies"][0]["uuid"], rp["header"]["uuid"]);
    // The entity the behaviour pack defines has its client side in the resource pack.
    json entity = json::parse(files["GardenGolem_BP/entities/garden_golem.json"]);
    json client = json::parse(files["GardenGolem_RP/entity/garden_golem.entity.json"]);
    // The two sides are joined by this identifier alone, so a change in one file needs the same
    // change in the other.
    EXPECT_EQ(entity["minecraft:entity"]["description"]["identifier"],
              client["minecraft:client_entity"]["description"]["identifier"]);
}

TEST(DemoAddons, TheWorldTemplateCarriesALevelFileTheGameCanRead) {
    auto files = ReadArchive(fs::path(MAROWAY_DEMO_PACK_BUILT) / "addons" / "SkyIsland.mctemplate");
    ASSERT_TRUE(files.count("level.dat"));
    ASSERT_TRUE(files.count("levelname.txt"));
    const std::string& level = files["level.dat"];
    // Guards the reads below: 8 bytes of header and at least 3 of content.
    ASSERT_GE(level.size(), 11u);
    // Little-endian header: storage version, then the length of the NBT that follows.
    auto le32 = [&](std::size_t at) {
        // Where char is signed, a byte of 0x80 or more would turn negative and set the higher
        // bits, hence the step through unsigned char. The bytes 2C 01 00 00 give 300.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(level[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(level[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(level[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(level[at + 3])) << 24;
    };
    EXPECT_GE(le32(0), 8u);
    // The length leaves out the header itself, so a file of 108 bytes must say 100.
    EXPECT_EQ(le32(4), level.size() - 8);
    EXPECT_EQ(level[8], '\x0a') << "the root tag is a compound";
    EXPECT_EQ(level.back(), '\0') << "the compound is closed";
}

#ifdef MAROWAY_TEST_IMPORTER
TEST(DemoAddons, TheImporterInstallsEachIntoItsFolder) {
    // All archives go into one games folder through one importer, so later imports run with the
    // earlier packs already in place.
    ScratchFolder games("games");
    desktop::AddonImporter importer;
    for (const auto& a : Addons()) {
        fs::path file = fs::path(MAROWAY_DEMO_PACK_BUILT) / "addons" / a.file;
        // The file name without its ending, as in GardenGolem for GardenGolem.mcaddon.
        std::string saveName = fs::path(a.file).stem().string();
        desktop::ImportResult r = importer.Import(file, saveName, {games.Path()});
        ASSERT_TRUE(r.ok) << a.file << ": " << r.error;
        // One installed pack for each manifest in the table, so two for the add-on and one for
        // each of the others.
        EXPECT_EQ(r.packs.size(), a.packs.size()) << a.file;
        ASSERT_FALSE(r.packs.empty());
        // Each result holds the pack's own folder, so its parent is the one to compare. The
        // add-on's resource pack has a different parent, which is why one match is enough.
        bool found = false;
        for (const auto& p : r.packs)
            found = found || p.folder.parent_path().filename() == a.installsInto;
        EXPECT_TRUE(found) << a.file << " did not go into " << a.installsInto;
    }
}
#endif

}  // namespace
}  // namespace scene
