// Web requests against a loopback server, advanced by the frame loop.
#include "engine/web_request.h"

#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "http_test_server.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Result = WebRequest::Result;

class WebTest : public EngineTest {
protected:
    WebTest() { engine_.StartScene(); }
    // A derived destructor body runs before its members and base are destroyed, so the scene's
    // objects go while server_ and engine_ still exist.
    ~WebTest() override { DestroyAll(); }

    // Frames until the request is done; waits on the sockets (bounded) between frames, since
    // the transfer itself runs in real time.
    bool RunUntilDone(const WebRequest& r, int maxFrames = 400) {
        // A request that is already done runs no frame. The frame limit turns a transfer that
        // hangs into a failed check instead of a test that never ends.
        for (int i = 0; i < maxFrames && !r.IsDone(); ++i) {
            WebRequest::WaitForActivity(25);
            engine_.Frame();
        }
        return r.IsDone();
    }
    std::shared_ptr<WebRequest> Fetch(const std::string& url, WebRequest::Options options = {}) {
        auto r = WebRequest::Get(url, std::move(options));
        r->Send();
        // A request that did not finish fails the test here but is still returned, so the caller's
        // own checks run and show its state.
        EXPECT_TRUE(RunUntilDone(*r)) << url;
        return r;
    }

    HttpTestServer server_;
};

TEST_F(WebTest, SuccessfulGetHasItsBodyCodeAndFullProgress) {
    server_.SetRoute("/pack.json", {200, "{\"mods\": []}"});
    auto r = WebRequest::Get(server_.Url("/pack.json"));
    EXPECT_FALSE(r->IsDone());
    EXPECT_EQ(r->GetResult(), Result::InProgress);
    r->Send();
    EXPECT_FALSE(r->IsDone());  // nothing completes inside Send
    ASSERT_TRUE(RunUntilDone(*r));
    EXPECT_EQ(r->GetResult(), Result::Success);
    EXPECT_EQ(r->ResponseCode(), 200);
    EXPECT_EQ(r->Body(), "{\"mods\": []}");
    EXPECT_EQ(r->Error(), "");
    EXPECT_FLOAT_EQ(r->DownloadProgress(), 1);
    // r is still held here, so a finished request leaves the in-flight count by itself and not
    // through its destruction.
    EXPECT_EQ(WebRequest::InFlight(), 0u);
}

TEST_F(WebTest, ProgressIsTheShareReceivedWhileTheTransferRuns) {
    // The server stops after 1000 of 4000 bytes, which holds progress at 1000 / 4000 = 0.25 until
    // Release. The exact comparison below depends on that pause.
    server_.SetRoute("/big", {.body = std::string(4000, 'x'), .holdAfter = 1000});
    auto r = WebRequest::Get(server_.Url("/big"));
    r->Send();
    for (int i = 0; i < 400 && r->DownloadProgress() < 0.25f; ++i) {
        WebRequest::WaitForActivity(25);
        engine_.Frame();
    }
    EXPECT_FLOAT_EQ(r->DownloadProgress(), 0.25f);
    EXPECT_FALSE(r->IsDone());
    server_.Release();
    ASSERT_TRUE(RunUntilDone(*r));
    EXPECT_EQ(r->GetResult(), Result::Success);
    EXPECT_EQ(r->Body().size(), 4000u);
}

TEST_F(WebTest, EachFailureHasItsResultKindAndAClearError) {
    server_.SetRoute("/missing", {404, "no such page"});
    server_.SetRoute("/broken", {500, "oops"});
    server_.SetRoute("/huge", {200, std::string(5000, 'x')});
    // The announced 1000 bytes equal the limit set below without exceeding it, so the size check
    // lets this through and the early end of the body is what fails.
    server_.SetRoute("/short", {.body = "only a bit", .declaredLength = 1000});
    server_.SetRoute("/ok", {200, "fine"});
    server_.SetRoute("/hop1", {302, "", "Location: /hop2\r\n"});
    server_.SetRoute("/hop2", {302, "", "Location: /ok\r\n"});
    server_.SetRoute("/loop", {302, "", "Location: /loop\r\n"});
    // The address first requested is plain http, so these two routes check that the limit on
    // schemes also holds for the target of a redirect.
    server_.SetRoute("/to-ftp", {302, "", "Location: ftp://127.0.0.1/file\r\n"});
    server_.SetRoute("/to-file", {302, "", "Location: file:///etc/passwd\r\n"});
    struct Case {
        std::string path;
        Result result;
        std::string error;      // a part of it
        std::string body = {};  // checked on success
    };
    const std::vector<Case> cases = {
        {"/missing", Result::ProtocolError, "HTTP 404"},
        {"/broken", Result::ProtocolError, "HTTP 500"},
        {"/huge", Result::DataProcessingError, "larger than 1000 bytes"},
        {"/short", Result::ConnectionError, ""},
        {"/hop1", Result::Success, "", "fine"},
        {"/loop", Result::ConnectionError, "redirect"},
        {"/to-ftp", Result::ConnectionError, ""},
        {"/to-file", Result::ConnectionError, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        WebRequest::Options options;
        options.maxBytes = 1000;
        // /hop1 needs two redirects to reach /ok and stays within three; /loop points at itself
        // and runs into the limit.
        options.maxRedirects = 3;
        auto r = Fetch(server_.Url(c.path), options);
        EXPECT_EQ(r->GetResult(), c.result);
        // An empty expected text matches any error. For those rows the check that the error is not
        // empty is the one that counts.
        EXPECT_THAT(r->Error(), HasSubstr(c.error));
        if (c.result == Result::Success)
            EXPECT_EQ(r->Body(), c.body);
        else
            EXPECT_FALSE(r->Error().empty());
    }
    auto unreachable = Fetch(HttpTestServer::UnreachableUrl());
    EXPECT_EQ(unreachable->GetResult(), Result::ConnectionError);
    EXPECT_FALSE(unreachable->Error().empty());
}

TEST_F(WebTest, BodyWithoutALengthIsStillCutAtTheBound) {
    // No length announced, the body runs until the connection closes: the count of what arrives
    // is what bounds it.
    server_.SetRoute("/chunky", {.body = std::string(5000, 'x'), .declaredLength = -2});
    WebRequest::Options options;
    options.maxBytes = 1000;
    auto r = Fetch(server_.Url("/chunky"), options);
    EXPECT_EQ(r->GetResult(), Result::DataProcessingError);
    // 5000 bytes are sent, so this also fails if the excess is kept in memory and merely reported.
    EXPECT_LE(r->Body().size(), 1000u);
}

TEST_F(WebTest, OnlyHttpAndHttpsAddressesAreFetched) {
    for (const std::string url :
         {"ftp://127.0.0.1/file", "file:///etc/passwd", "http://", "http://:80/x",
          "javascript:alert(1)", "http://example.org/a b", "/relative/path", ""}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(IsHttpUrl(url));
        auto r = WebRequest::Get(url);
        // Unlike a request with a valid address, which does not complete inside Send, a refused
        // one is done when Send returns and needs no frame.
        r->Send();
        EXPECT_TRUE(r->IsDone());  // refused at once, nothing sent
        EXPECT_EQ(r->GetResult(), Result::ConnectionError);
        EXPECT_THAT(r->Error(), HasSubstr("only http and https"));
    }
    // The scheme is matched without regard to case, and a user name, port, query or fragment does
    // not rule an address out. These are only parsed, not fetched.
    for (const std::string url :
         {"http://127.0.0.1/", "HTTPS://Example.org/x?y#z", "http://user@host:8080"})
        EXPECT_TRUE(IsHttpUrl(url)) << url;
    EXPECT_EQ(server_.Requests(), 0);
}

TEST_F(WebTest, DownloadToAFileAppearsOnlyWhenCompleteAndSuccessful) {
    TempFolder temp;
    const fs::path target = temp.path() / "addon.mcpack";
    server_.SetRoute("/addon", {200, "PK archive bytes"});
    server_.SetRoute("/short", {.body = "PK", .declaredLength = 100});
    struct Case {
        const char* path;
        Result result;
    };
    // The failures come first, while the folder is still empty, so a file left by either would
    // show in its own listing. /missing has no route here and relies on the server answering an
    // unknown path with an error status.
    for (const Case c :
         {Case{"/missing", Result::ProtocolError}, Case{"/short", Result::ConnectionError},
          Case{"/addon", Result::Success}}) {
        SCOPED_TRACE(c.path);
        WebRequest::Options options;
        options.downloadTo = target;
        auto r = Fetch(server_.Url(c.path), options);
        EXPECT_EQ(r->GetResult(), c.result);
        // With downloadTo set, the bytes go to the file, and the body in memory stays empty even
        // on success.
        EXPECT_EQ(r->Body(), "");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(temp.path()))
            names.push_back(e.path().filename().string());
        if (c.result == Result::Success) {
            EXPECT_THAT(names, ::testing::ElementsAre("addon.mcpack"));
            std::ifstream in(target);
            std::stringstream s;
            s << in.rdbuf();
            EXPECT_EQ(s.str(), "PK archive bytes");
        } else {
            EXPECT_THAT(names, ::testing::IsEmpty());  // no partial file, no temporary
        }
    }
}

TEST_F(WebTest, OnlyA200WithABodyIsACompleteDownload) {
    TempFolder temp;
    const fs::path target = temp.path() / "addon.mcpack";
    struct Case {
        const char* name;
        HttpTestServer::Route route;
        const char* error;
    };
    // All four statuses are in the 2xx range, so a check for success alone would accept them and
    // leave an incomplete file. In the 206 case "PK part" is 7 bytes, matching the range 0-6 out
    // of 900.
    const std::vector<Case> cases = {
        {"no content", {.status = 204, .body = ""}, "HTTP 204: not a complete download"},
        {"a part of the file",
         {.status = 206, .body = "PK part", .headers = "Content-Range: bytes 0-6/900\r\n"},
         "HTTP 206: not a complete download"},
        {"another 2xx",
         {.status = 203, .body = "PK from a proxy"},
         "HTTP 203: not a complete download"},
        {"an empty 200", {.status = 200, .body = ""}, "HTTP 200 with an empty body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.SetRoute("/addon", c.route);
        WebRequest::Options options;
        options.downloadTo = target;
        auto r = Fetch(server_.Url("/addon"), options);
        EXPECT_EQ(r->GetResult(), Result::ProtocolError);
        EXPECT_THAT(r->Error(), HasSubstr(c.error));
        EXPECT_TRUE(fs::is_empty(temp.path())) << "no file, no temporary";
    }
    // Held in memory, a 204 is still a plain success: only a file download needs the whole body.
    server_.SetRoute("/ping", {.status = 204, .body = ""});
    EXPECT_EQ(Fetch(server_.Url("/ping"))->GetResult(), Result::Success);
}

TEST_F(WebTest, ATransferBelowTheMinimumSpeedIsCutAndReported) {
    TempFolder temp;
    // Twenty bytes a second against a floor of a thousand, judged over one second.
    server_.SetRoute("/slow", {.body = std::string(400, 'x'), .trickleBytes = 2, .trickleMs = 100});
    WebRequest::Options options;
    options.minBytesPerSecond = 1000;
    options.stallTimeoutSeconds = 1;
    options.downloadTo = temp.path() / "addon.mcpack";
    auto r = Fetch(server_.Url("/slow"), options);
    EXPECT_EQ(r->GetResult(), Result::ConnectionError);
    EXPECT_THAT(r->Error(),
                HasSubstr("the transfer was cut: slower than 1000 bytes a second for 1 s"));
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(WebTest, HeadAsksForNoBody) {
    server_.SetRoute("/addon", {200, "a body that a HEAD does not get"});
    auto r = WebRequest::Head(server_.Url("/addon"));
    // The route does have a body, so the empty result comes from the request method and not from
    // the server having nothing to send.
    r->Send();
    ASSERT_TRUE(RunUntilDone(*r));
    EXPECT_EQ(r->GetResult(), Result::Success);
    EXPECT_EQ(r->Body(), "");
}

TEST_F(WebTest, AbortEndsTheTransferAtOnce) {
    // The server holds the reply after 10 bytes, so the request cannot finish by itself before
    // Abort is called.
    server_.SetRoute("/slow", {.body = std::string(1000, 'x'), .holdAfter = 10});
    auto r = WebRequest::Get(server_.Url("/slow"));
    r->Send();
    engine_.RunFrames(3);
    r->Abort();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->GetResult(), Result::ConnectionError);
    EXPECT_EQ(r->Error(), "Request aborted");
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    server_.Release();
}

TEST_F(WebTest, AbandonedRoutineReleasesItsRequest) {
    server_.SetRoute("/slow", {.body = std::string(1000, 'x'), .holdAfter = 10});
    // url is taken by value because the routine outlives the call that starts it. finished is a
    // reference, so the caller's variable has to outlive the routine.
    auto download = [](std::string url, bool& finished) -> Routine {
        // The routine's frame holds this shared pointer, and nothing else in the test does.
        // Destroying the frame therefore releases the request without a call to Abort.
        auto request = WebRequest::Get(std::move(url));
        request->Send();
        while (!request->IsDone()) co_await NextFrame{};
        finished = true;
    };
    bool finished = false;
    auto& screen = Make("Screen");
    Record(screen, "screen").StartRoutine(download(server_.Url("/slow"), finished));
    // Waits until the server has seen the request, so that the screen is hidden during a real
    // transfer and not before it began.
    for (int i = 0; i < 400 && server_.Requests() == 0; ++i) {
        WebRequest::WaitForActivity(25);
        engine_.Frame();
    }
    EXPECT_EQ(WebRequest::InFlight(), 1u);
    screen.SetActive(false);  // stops the routine: its frame, and the request in it, go
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    EXPECT_FALSE(finished);
}

}  // namespace
}  // namespace engine::testing
