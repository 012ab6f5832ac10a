// After a crash a new process may be given the crashed one's id (a sandbox hands out the same
// few), and the partial download the crash left then carries the very name the new process picks.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/web_request.h"
#include "tests/engine/http_test_server.h"
#include "tests/hardening/kill_child.h"

namespace {

using namespace hardening;

TEST(DownloadLeftoverTest, PartialDownloadsLeftByADeadProcessWithTheSameIdDoNotBlockADownload) {
    ScratchDir tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const fs::path target = tmp.Path() / "castle.mcpack";
    constexpr int Left = 16;
    for (int n = 0; n < Left; ++n) {
        WriteAll(tmp.Path() / (".castle.mcpack.part-" + std::to_string(::getpid()) + "-" +
                               std::to_string(n)),
                 "PK half");
    }
    engine::testing::HttpTestServer server;
    server.SetRoute("/castle", {200, "PK whole archive"});
    engine::EngineOptions options;
    options.paths = {tmp.Path() / "data", tmp.Path() / "assets", "com.maroway.test"};
    engine::Engine engine(std::move(options));
    engine.StartScene();
    for (int i = 0; i < Left; ++i) {
        engine::WebRequest::Options download;
        download.downloadTo = target;
        auto request = engine::WebRequest::Get(server.Url("/castle"), download);
        request->Send();
        for (int frame = 0; frame < 400 && !request->IsDone(); ++frame) {
            engine::WebRequest::WaitForActivity(25);
            engine.Frame();
        }
        ASSERT_TRUE(request->IsDone());
        ASSERT_EQ(request->GetResult(), engine::WebRequest::Result::Success)
            << "download " << i << ": " << request->Error();
        EXPECT_EQ(ReadAll(target), "PK whole archive");
    }
}

}  // namespace
