// The maroway binary in a child process: what it finds in its data folder at start (a corrupt
// preference file, a FIFO for the preference file or the log), and SIGTERM or SIGINT while it
// runs. Every wait is bounded: a child that hangs is killed and the test fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/hardening/kill_child.h"

extern char** environ;

namespace {

using namespace hardening;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

constexpr auto kLimit = std::chrono::seconds(60);  // far beyond any healthy run

// The app with its standard output and error read through pipes.
class App {
public:
    App(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            std::string exe = MAROWAY_EXE;
            argv.push_back(exe.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execve(exe.c_str(), argv.data(), environ);
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        fds_[0] = out[0];
        fds_[1] = err[0];
    }
    ~App() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    bool Started() const { return pid_ > 0 && fds_[0] >= 0; }

    // Reads until text shows on either stream, the streams close, or the limit passes.
    bool WaitFor(const std::string& text) {
        const auto deadline = Clock::now() + kLimit;
        while (Output().find(text) == std::string::npos) {
            if (!ReadSome(deadline)) return Output().find(text) != std::string::npos;
        }
        return true;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    // The exit code once both streams closed and the process ended; -1 (after a kill) when it
    // does not end within the limit, -2 when a signal ended it.
    int Exit() {
        const auto deadline = Clock::now() + kLimit;
        while (ReadSome(deadline)) {
        }
        if (fds_[0] >= 0 || fds_[1] >= 0) return -1;  // still running at the limit; killed by ~App
        int status = 0;
        // The streams closed: the process is ending or has ended; wait for it, bounded as well.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) return -1;
            ::poll(nullptr, 0, 10);
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    std::string Output() const { return out_ + err_; }
    const std::string& Out() const { return out_; }
    const std::string& Err() const { return err_; }

private:
    // One poll and the reads it allows; false once both streams closed or the deadline passed.
    bool ReadSome(Clock::time_point deadline) {
        pollfd p[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
        if (fds_[0] < 0 && fds_[1] < 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (::poll(p, 2, static_cast<int>(std::min<long long>(left, 1000))) < 0 && errno != EINTR)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (fds_[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds_[i], buf, sizeof buf);
            if (n > 0)
                (i == 0 ? out_ : err_).append(buf, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR) {
                ::close(fds_[i]);
                fds_[i] = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};
    bool ended_ = false;
    std::string out_, err_;
};

enum class Mode { Headless, WindowScript, Window };

struct Workplace {
    ScratchDir dir;
    fs::path Data() const { return dir.Path() / "data"; }
    fs::path Script(const std::string& text) const {
        const fs::path file = dir.Path() / "run.mwscript";
        WriteAll(file, text);
        return file;
    }
    std::vector<std::string> Args(Mode mode, const std::string& script) const {
        std::vector<std::string> args = {"--data-dir",  Data().string(),
                                         "--games-dir", (Data() / "com.mojang").string(),
                                         "--ads",       "nofill,nofill"};
        if (mode == Mode::Headless) args.push_back("--headless");
        if (mode != Mode::Window) {
            args.push_back("--script");
            args.push_back(Script(script).string());
        }
        return args;
    }
    std::map<std::string, std::string> Env(Mode mode) const {
        std::map<std::string, std::string> env = {
            {"LANG", "en_US.UTF-8"},
            {"LC_ALL", "en_US.UTF-8"},
            {"XDG_DATA_HOME", (dir.Path() / "xdg").string()},
            {"XDG_CACHE_HOME", (dir.Path() / "cache").string()},
            {"SDL_VIDEODRIVER", "offscreen"},
            {"SDL_AUDIODRIVER", "dummy"}};
        // Under the address sanitizer, the window's system libraries (loaded and unloaded by SDL)
        // leave allocations the leak checker cannot name; they are not the app's.
        if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && mode != Mode::Headless)
            env["ASAN_OPTIONS"] = std::string(asan) + ":detect_leaks=0";
        return env;
    }
};

bool WindowBuilt() {
#ifdef MAROWAY_TEST_WINDOW
    return true;
#else
    return false;
#endif
}

// ---- what the app finds at start ------------------------------------------------------------------

struct StartCase {
    const char* name;
    Mode mode;
    const char* fifo;       // made a FIFO in the data folder, or null
    const char* prefsText;  // written as prefs.json, or null
    const char* reported;   // the log line the script expects
};

class AppStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(AppStartTest, APreferenceFileOrLogItCannotUseIsReportedToTheScriptAndNeverHoldsTheStart) {
    const StartCase& c = GetParam();
    if (c.mode != Mode::Headless && !WindowBuilt()) GTEST_SKIP() << "the window is not built";
    Workplace run;
    ASSERT_FALSE(run.dir.Path().empty());
    fs::create_directories(run.Data() / "com.mojang");
    if (c.fifo) {
        ASSERT_EQ(::mkfifo((run.Data() / c.fifo).c_str(), 0644), 0);
    }
    if (c.prefsText) WriteAll(run.Data() / "prefs.json", c.prefsText);
    App app(run.Args(c.mode, "expect log \"" + std::string(c.reported) + "\"\nwait 1\n"),
            run.Env(c.mode));
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(app.Exit(), 0) << app.Output();
    EXPECT_THAT(app.Out(), HasSubstr("] error: ")) << "the report is in the transcript";
    EXPECT_THAT(app.Out(), HasSubstr(c.reported));
    EXPECT_THAT(app.Out(), HasSubstr("1 expectations held"));
    if (c.mode == Mode::WindowScript && std::strcmp(c.fifo ? c.fifo : "", "log.txt") != 0) {
        EXPECT_THAT(ReadAll(run.Data() / "log.txt"), HasSubstr(c.reported))
            << "and in the file log";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppStartTest,
    ::testing::Values(StartCase{"CorruptPreferencesHeadless", Mode::Headless, nullptr,
                                "{\"sound\": 0,", "is unreadable (it is not valid JSON)"},
                      StartCase{"PreferencesAFifoHeadless", Mode::Headless, "prefs.json", nullptr,
                                "is unreadable (it is a FIFO"},
                      StartCase{"CorruptPreferencesWindow", Mode::WindowScript, nullptr, "[]",
                                "is unreadable (it is not a JSON object)"},
                      StartCase{"PreferencesAFifoWindow", Mode::WindowScript, "prefs.json", nullptr,
                                "is unreadable (it is a FIFO"},
                      StartCase{"LogAFifoWindow", Mode::WindowScript, "log.txt", nullptr,
                                "log.txt cannot be opened: it is a FIFO"}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

// ---- SIGTERM and SIGINT ----------------------------------------------------------------------------

struct StopCase {
    const char* name;
    Mode mode;
    int signal;
    bool fifos;  // the log and the preference file are FIFOs
};

class AppStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(AppStopTest, SigtermAndSigintCloseTheAppAndKeepItsPreferences) {
    const StopCase& c = GetParam();
    if (c.mode != Mode::Headless && !WindowBuilt()) GTEST_SKIP() << "the window is not built";
    const std::string name = c.signal == SIGTERM ? "SIGTERM" : "SIGINT";
    // Accepting consent writes preferences; the run then waits for a page that never comes.
    const std::string script =
        "wait 1\nclick ConsentScreen/acceptButton\nwait 8\nexpect active MainMenu\nwait until active Nowhere\n";
    Workplace run;
    ASSERT_FALSE(run.dir.Path().empty());
    fs::create_directories(run.Data() / "com.mojang");
    if (c.fifos) {
        ASSERT_EQ(::mkfifo((run.Data() / "log.txt").c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo((run.Data() / "prefs.json").c_str(), 0644), 0);
    } else {
        WriteAll(run.Data() / "prefs.json", "{\"lastModName\": \"kept.mcpack\", \"sound\": 0}");
    }
    App app(run.Args(c.mode, script), run.Env(c.mode));
    ASSERT_TRUE(app.Started());
    // Running: the script is at its endless wait, or the window's console shows the consent page.
    ASSERT_TRUE(app.WaitFor(c.mode == Mode::Window ? "Page -> ConsentScreen"
                                                   : "> wait until active Nowhere"))
        << app.Output();
    app.Signal(c.signal);
    EXPECT_EQ(app.Exit(), 128 + c.signal) << app.Output();
    EXPECT_THAT(app.Output(), HasSubstr("Stopped by " + name + ": closing the app"));
    const auto prefs = nlohmann::json::parse(ReadAll(run.Data() / "prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object()) << ReadAll(run.Data() / "prefs.json");
    if (!c.fifos) {
        EXPECT_EQ(prefs.value("lastModName", ""), "kept.mcpack");
        EXPECT_EQ(prefs.value("sound", -1), 0);
    }
    if (c.mode != Mode::Window) {
        EXPECT_TRUE(prefs.contains("IsAdmobNpa")) << "the consent given in the run";
    }
    if (c.mode != Mode::Headless && !c.fifos) {
        EXPECT_THAT(ReadAll(run.Data() / "log.txt"), HasSubstr("Stopped by " + name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, AppStopTest,
    ::testing::Values(StopCase{"SigtermHeadless", Mode::Headless, SIGTERM, false},
                      StopCase{"SigintHeadless", Mode::Headless, SIGINT, false},
                      StopCase{"SigtermWindowUnderAScript", Mode::WindowScript, SIGTERM, false},
                      StopCase{"SigtermWindow", Mode::Window, SIGTERM, false},
                      StopCase{"SigintWindow", Mode::Window, SIGINT, false},
                      StopCase{"SigtermWindowWithFifos", Mode::Window, SIGTERM, true}),
    [](const ::testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

}  // namespace
