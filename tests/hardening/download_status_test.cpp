// The bridge's download road against servers that answer without a whole file or too slowly: no
// add-on is written or applied, the failure is logged, and the preference of the last download
// stays as it was.
#include <gtest/gtest.h>

#include "app/install/minecraft_plugin.h"
#include "tests/app/install/install_fixture.h"
#include "tests/engine/http_test_server.h"

namespace {

using engine::testing::HttpTestServer;
namespace fs = std::filesystem;

class DownloadStatusTest : public testing_support::InstallTest {
protected:
    // Frames until pred holds, waiting on the sockets (bounded) between them: the transfer runs
    // in real time.
    bool RunUntilNetwork(const std::function<bool()>& pred) {
        for (int i = 0; i < 400 && !pred(); ++i) {
            engine::WebRequest::WaitForActivity(25);
            engine->RunFor(0.1);
        }
        return pred();
    }
};

TEST_F(DownloadStatusTest, NoWholeFileOrATrickleIsNoAddOn) {
    struct Case {
        const char* name;
        HttpTestServer::Route route;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no content", {.status = 204, .body = ""}, "HTTP 204: not a complete download"},
        {"a part",
         {.status = 206, .body = "PK part", .headers = "Content-Range: bytes 0-6/900\r\n"},
         "HTTP 206: not a complete download"},
        {"an empty 200", {.status = 200, .body = ""}, "HTTP 200 with an empty body"},
        {"two bytes a second",
         {.body = std::string(200, 'x'), .trickleBytes = 1, .trickleMs = 500},
         "the transfer was cut: slower than 64 bytes a second for 1 s"},
    };
    MinecraftPlugin::downloadOptions.minBytesPerSecond = 64;
    MinecraftPlugin::downloadOptions.stallTimeoutSeconds = 1;
    MinecraftPlugin* bridge = MinecraftPlugin::Instance();
    std::vector<bool> completed;
    bridge->OnDownloadCompleted.AddListener([&](bool ok) { completed.push_back(ok); }).Detach();
    engine->Prefs().SetString("lastModName", "older.mcpack");
    HttpTestServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        completed.clear();
        capture->Clear();
        server.SetRoute("/net.mcpack", c.route);
        bridge->AddModFromNetwork(server.Url("/net.mcpack"), "net.mcpack");
        ASSERT_TRUE(RunUntilNetwork([&] { return !completed.empty(); }));
        EXPECT_EQ(completed, std::vector<bool>{false});
        EXPECT_TRUE(LogHas(engine::LogLevel::Info, c.logged));
        EXPECT_TRUE(fs::is_empty(data / "addons")) << "no add-on, no temporary";
        EXPECT_EQ(Native().Count("ApplyMod"), 0u);
        EXPECT_EQ(engine->Prefs().GetString("lastModName"), "older.mcpack");
    }
}

}  // namespace
