// Archives found by fuzzing the importer that once took it down, kept as they were found.
#include <gtest/gtest.h>

#include "desktop/addon_importer.h"
#include "desktop/pack_manifest.h"
#include "tests/desktop/archive_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_test;

// A manifest just under the importer's 1 MiB cap whose format_version nests half a million lists:
// describing the bad value in the message once printed it recursively and overflowed the stack.
std::string DeeplyNestedFormatVersion() {
    constexpr std::size_t depth = 500000;
    return R"({"format_version": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

TEST(ManifestRegression, DeeplyNestedValueIsRejectedWithAShortMessage) {
    try {
        desktop::ParseManifest(DeeplyNestedFormatVersion(), "Deep.mcpack: manifest.json");
        FAIL() << "accepted";
    } catch (const desktop::ImportError& e) {
        const std::string message = e.what();
        EXPECT_NE(
            message.find(
                "Deep.mcpack: manifest.json has format_version (a list); only 1, 2 and 3 exist"),
            std::string::npos)
            << message.substr(0, 200);
        EXPECT_LT(message.size(), 300u);
    }
}

TEST(ManifestRegression, LongScalarIsCutShortOnACharacterBoundary) {
    const std::string manifest =
        R"({"format_version": ")" + std::string(36, 'x') + "é" + std::string(100, 'y') + R"("})";
    try {
        desktop::ParseManifest(manifest, "m.json");
        FAIL() << "accepted";
    } catch (const desktop::ImportError& e) {
        EXPECT_NE(std::string(e.what()).find("has format_version \"" + std::string(36, 'x') +
                                             "...; only"),
                  std::string::npos)
            << e.what();
    }
}

// A number past every numeric type made the parser throw an error of another kind than a syntax
// error, which escaped the manifest reader.
TEST(ManifestRegression, NumberTooLargeIsRefusedAsNotJson) {
    try {
        desktop::ParseManifest(
            "33E333333\xd3"
            "33333333333333333333333\xca"
            "eallllllldlr}",
            "Huge.mcpack: manifest.json");
        FAIL() << "accepted";
    } catch (const desktop::ImportError& e) {
        EXPECT_NE(std::string(e.what()).find("Huge.mcpack: manifest.json is not valid JSON ("),
                  std::string::npos)
            << e.what();
    }
    try {
        desktop::ParseManifest(
            R"({"format_version": 2, "header": {"name": "P", "size": 1e999999}})",
            "Big.mcpack: manifest.json");
        FAIL() << "accepted";
    } catch (const desktop::ImportError& e) {
        EXPECT_NE(std::string(e.what()).find("is not valid JSON ("), std::string::npos) << e.what();
    }
}

TEST(ManifestRegression, ImporterRefusesTheDeepManifestAndChangesNothing) {
    TempDir tmp;
    const fs::path games = tmp.Path() / "com.mojang";
    fs::create_directories(games);
    const fs::path archive = tmp.Path() / "Deep.mcpack";
    WriteZip(archive, {{"manifest.json", DeeplyNestedFormatVersion()}, {"pack_icon.png", "png"}});
    const auto before = Snapshot(tmp.Path());

    desktop::ImportOptions options;
    options.gamesDir = games;
    const desktop::ImportResult result = desktop::AddonImporter().Import(archive, "Deep", options);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("only 1, 2 and 3 exist"), std::string::npos)
        << result.error.substr(0, 200);
    EXPECT_EQ(Snapshot(tmp.Path()), before);
}

}  // namespace
