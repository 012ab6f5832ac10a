// The sound switch and click, and the connectivity probe.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "app/core/internet_helper.h"
#include "tests/app/ui/framework/test_app.h"

namespace maroway_test {
namespace {

using Maroway::SoundsManager;

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.Start();
        app.TakeSounds();
    }
    TestApp app;
};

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
    EXPECT_EQ(app.Prefs().GetInt("sound", -1), 0);
}

TEST_F(SoundTest, SettingTheSameValueStillWritesTheKey) {
    SoundsManager::SetIsSoundOn(true);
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
    TestApp second(folder.Path());
    EXPECT_FALSE(SoundsManager::IsSoundOn()) << "class-wide state starts afresh";
    EXPECT_EQ(second.Prefs().GetInt("sound", -1), 0);
    second.Start();
    EXPECT_FALSE(SoundsManager::IsSoundOn());
    second.TakeSounds();
    second.soundsManager->PlayClick();
    EXPECT_EQ(second.TakeSounds(), 0);
}

// One HTTP answer on a loopback port, from a thread of its own.
class OneShotServer {
public:
    OneShotServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd_, 1);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            const int client = accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            char buffer[2048];
            (void)!read(client, buffer, sizeof buffer);
            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            (void)!write(client, reply, sizeof reply - 1);
            close(client);
        });
    }
    ~OneShotServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override { app.Start(); }
    // Runs the probe to its answer (bounded by simulated frames).
    std::optional<bool> Probe() {
        std::optional<bool> answer;
        InternetHelper::Instance().CheckInternetConnection([&](bool connected) { answer = connected; });
        EXPECT_FALSE(answer.has_value()) << "nothing runs inside the call";
        // The transfer runs on the network, not on the simulated clock: poll, bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            app.Frame();
            if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

TEST_F(ProbeTest, AnswersTrueWhenTheReadSucceeds) {
    OneShotServer server;
    InternetHelper::SetProbeAddress(server.Url());
    EXPECT_EQ(Probe(), std::optional<bool>(true));
    EXPECT_FALSE(app.appCore->IsInternetConnected()) << "the answer feeds nothing";
}

TEST_F(ProbeTest, AnswersFalseWhenNothingListens) {
    int port = 0;
    {
        OneShotServer closed;  // take a free port, then let it go
        port = std::stoi(closed.Url().substr(17));
    }
    InternetHelper::SetProbeAddress("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(Probe(), std::optional<bool>(false));
}

TEST_F(ProbeTest, RefusesAnAddressThatIsNotHttp) {
    InternetHelper::SetProbeAddress("file:///etc/passwd");
    EXPECT_EQ(Probe(), std::optional<bool>(false));
    EXPECT_TRUE(app.Log().Contains("Connectivity probe address is not an http or https address"));
}

TEST(ProbeRestart, AddressReturnsToTheDefault) {
    {
        TestApp first;
        InternetHelper::SetProbeAddress("http://127.0.0.1:1/");
    }
    TestApp second;
    EXPECT_EQ(InternetHelper::ProbeAddress(), InternetHelper::DefaultProbeAddress);
}

}  // namespace
}  // namespace maroway_test
