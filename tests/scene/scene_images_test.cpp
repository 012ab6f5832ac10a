// Interface images the screens show, checked against the pack at scene build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log.h"
#include "scene/scene_builder.h"
#include "tests/scene/pack_fixture.h"

namespace scene {
namespace {

using namespace scene::test_support;

// Builds the scene twice from one copied pack, first complete and then without the back icon, and
// reads the engine log to see what was reported. The complete round must come first because the
// removal is permanent for that copy. A missing image does not stop loading or building; it only
// shows in the log.
TEST(SceneImagesTest, TheDemoPackHasEveryImageAndAMissingOneIsNamedWithItsFile) {
    ScratchFolder folder("scene-images");
    fs::path packFolder = CopyBuiltPack(folder.Path());
    for (bool lacking : {false, true}) {
        SCOPED_TRACE(lacking ? "without images/ui/back.png" : "the demo pack");
        if (lacking) fs::remove(packFolder / "images/ui/back.png");
        PackResult r = LoadPack(packFolder);
        ASSERT_TRUE(r.Ok()) << r.Report();
        engine::EngineOptions o;
        o.simulated = true;
        o.paths.persistentDataFolder = folder.Path() / (lacking ? "data2" : "data1");
        o.paths.assetsFolder = r.pack.folder;
        engine::Engine engine(o);
        // The capture has to exist before BuildScene, whose messages it collects.
        engine::LogCapture log(engine.GetLog());
        BuildScene(engine, r.pack, {"en", ""});
        if (!lacking) {
            EXPECT_FALSE(log.Contains("Scene: image"))
                << "an image the screens show is not in the demo pack";
        } else {
            EXPECT_TRUE(log.Contains((r.pack.folder / "images/ui/back.png").string()));
            EXPECT_TRUE(log.Contains("InstallScreen/body/header/backButton/Icon"));
        }
    }
}

}  // namespace
}  // namespace scene
