// The sound switch and click, and the connectivity probe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "app/core/internet_helper.h"
#include "engine/web_request.h"
#include "platform/di/scene_context.h"
#include "tests/app/ui/framework/test_app.h"
#include "tests/engine/http_test_server.h"

namespace maroway_test {
namespace {

using engine::testing::HttpTestServer;
using Maroway::SoundsManager;

// The probe's setting as the composition root bound it.
std::string& BoundProbeAddress(TestApp& app) {
    // The returned reference points into the settings object bound in the app's own container, so
    // a test changes the address used by the next probe by plain assignment.
    auto* settings = di::SceneContext::FindService<InternetHelper::Settings>(app.Engine());
    EXPECT_NE(settings, nullptr) << "the composition root binds the probe's setting";
    // Gives the reference something to bind to when the lookup finds nothing: EXPECT_NE records
    // the failure without stopping the function, so null must not be dereferenced below.
    static std::string none;
    return settings ? settings->probeAddress : none;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.Start();
        // Discards what start-up may have played, so that the counts read later cover the test's
        // own clicks.
        app.TakeSounds();
    }
    TestApp app;
};

// No frame runs between the two clicks, so a count of 2 shows that the second neither replaces the
// first nor is merged with it.
TEST_F(SoundTest, TwoClicksInOneFramePlayTwoOverlappingSounds) {
    SoundsManager::SetIsSoundOn(true);
    app.soundsManager->PlayClick();
    app.soundsManager->PlayClick();
    EXPECT_EQ(app.TakeSounds(), 2);
}

TEST_F(SoundTest, SwitchedOffPlaysNothingAndStoresZero) {
    SoundsManager::SetIsSoundOn(false);
    app.soundsManager->PlayClick();
    EXPECT_EQ(app.TakeSounds(), 0);
    // The default of -1 tells a key that was not written from a stored 0.
    EXPECT_EQ(app.Prefs().GetInt("sound", -1), 0);
}

TEST_F(SoundTest, SettingTheSameValueStillWritesTheKey) {
    SoundsManager::SetIsSoundOn(true);
    // The switch in memory is already on here. A setter that returned early on an equal value
    // would leave the key missing, and the read below would give -1.
    app.Prefs().DeleteKey("sound");
    SoundsManager::SetIsSoundOn(true);
    EXPECT_EQ(app.Prefs().GetInt("sound", -1), 1);
}

TEST(SoundRestart, OffSurvivesARestartAndTheSwitchStartsAfresh) {
    TempFolder folder;
    {
        TestApp first(folder.Path());
        first.Start();
        SoundsManager::SetIsSoundOn(false);
    }
    // The first app is destroyed before this one is built over the same folder, so the stored
    // preferences are what carries the choice across.
    TestApp second(folder.Path());
    EXPECT_FALSE(SoundsManager::IsSoundOn()) << "class-wide state starts afresh";
    EXPECT_EQ(second.Prefs().GetInt("sound", -1), 0);
    second.Start();
    EXPECT_FALSE(SoundsManager::IsSoundOn());
    second.TakeSounds();
    second.soundsManager->PlayClick();
    EXPECT_EQ(second.TakeSounds(), 0);
}

// Restoring the stored switch at start leaves the preference file alone: every write replaces
// the file (a new inode) and flushes it, which start-up has no need of.
TEST(SoundRestart, RestoringTheStoredSwitchDoesNotRewriteThePreferences) {
    TempFolder folder;
    {
        TestApp first(folder.Path());
        first.Start();
        SoundsManager::SetIsSoundOn(true);
    }
    struct stat before {};
    // Taken after the first app has gone, so a write made while it closed is already included.
    ASSERT_EQ(::stat((folder.Path() / "prefs.json").c_str(), &before), 0);
    TestApp second(folder.Path());
    second.Start();
    // Shows that the stored value was in fact read back; otherwise an unchanged file could also
    // mean a start that ignored it.
    EXPECT_TRUE(SoundsManager::IsSoundOn());
    struct stat after {};
    ASSERT_EQ(::stat((folder.Path() / "prefs.json").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the preferences were written again at start";
}

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override { app.Start(); }
    // Runs the probe to its answer. The transfer runs on real sockets: each frame waits for
    // network activity (bounded), never for a fixed time.
    std::optional<bool> Probe() {
        // Stays empty until the callback runs, so a probe that gives no answer within the frame
        // limit compares unequal to both true and false.
        std::optional<bool> answer;
        InternetHelper::Instance().CheckInternetConnection(
            [&](bool connected) { answer = connected; });
        EXPECT_FALSE(answer.has_value()) << "nothing runs inside the call";
        for (int frame = 0; frame < 400 && !answer; ++frame) {
            engine::WebRequest::WaitForActivity(25);
            app.Frame();
        }
        return answer;
    }
    TestApp app;
};

TEST_F(ProbeTest, InstanceIsOneObjectNamedAfterIt) {
    InternetHelper& a = InternetHelper::Instance();
    InternetHelper& b = InternetHelper::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.Object().Name(), "InternetHelper");
    EXPECT_TRUE(a.Object().IsKeptAcrossScenes());
}

// A reply alone does not count as connected: the 500 case reaches a server and still answers
// false, just as a refused connection does.
TEST_F(ProbeTest, AnswersTrueOnlyWhenTheReadSucceeds) {
    HttpTestServer server;
    server.SetRoute("/ok", {200, "ok"});
    server.SetRoute("/broken", {500, "down"});
    struct Case {
        const char* name;
        std::string address;
        bool connected;
    };
    const std::vector<Case> cases = {
        {"read succeeds", server.Url("/ok"), true},
        {"protocol error", server.Url("/broken"), false},
        {"nothing listens", HttpTestServer::UnreachableUrl(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The address is changed in the running app between probes, so the helper has to read the
        // setting at each check rather than keep the one it started with.
        BoundProbeAddress(app) = c.address;
        EXPECT_EQ(Probe(), std::optional<bool>(c.connected));
    }
    EXPECT_FALSE(app.appCore->IsInternetConnected()) << "the answer feeds nothing";
}

TEST_F(ProbeTest, RefusesAnAddressThatIsNotHttp) {
    BoundProbeAddress(app) = "file:///etc/passwd";
    // A refusal takes the same path as a normal answer: it comes through the callback in a later
    // frame, which Probe checks as well.
    EXPECT_EQ(Probe(), std::optional<bool>(false));
    EXPECT_TRUE(app.Log().Contains("Connectivity probe address is not an http or https address"));
}

TEST(ProbeRestart, AddressReturnsToTheDefault) {
    {
        TestApp first;
        first.Start();
        BoundProbeAddress(first) = "http://127.0.0.1:1/";
        // The static accessor reads the same bound setting, so it sees the assignment made just
        // above.
        EXPECT_EQ(InternetHelper::ProbeAddress(), "http://127.0.0.1:1/");
    }
    // Constructed but not started: the default must be back as soon as the new app exists.
    TestApp second;
    EXPECT_EQ(InternetHelper::ProbeAddress(), InternetHelper::DefaultProbeAddress);
}

}  // namespace
}  // namespace maroway_test
