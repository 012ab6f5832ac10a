// One window per user and data folder: a later start hands its files over whole (any byte a
// file name may hold), only to the same user, and the window queues them as dropped files.
#include "frontend/sdl/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using frontend::InstanceClaim;

namespace {

// Names that a careless format would break: a space, a newline that rules out line-separated
// paths, bytes outside ASCII, and a file name that looks like an option. Each is absolute, because
// the decoder refuses relative paths.
const std::vector<std::string> kOddNames{"/home/u/a b.mcpack", "/home/u/two\nlines.mcaddon",
                                         "/home/u/\xD0\xBC\xD0\xBE\xD0\xB4.mcworld",
                                         "/home/u/--help.mctemplate"};

TEST(HandOverCodecTest, PathsTravelWholeAndAnythingElseIsRefused) {
    EXPECT_EQ(frontend::DecodeHandOver(frontend::EncodeHandOver(kOddNames)), kOddNames);
    // An empty list is a valid message and decodes to an empty list, which is different from a
    // refusal.
    EXPECT_EQ(frontend::DecodeHandOver(frontend::EncodeHandOver({})), std::vector<std::string>{});

    // A valid message that the first three rows damage in one way each. The bad paths go through
    // EncodeHandOver, which encodes them as given: the checks belong to the decoder, which cannot
    // rely on the sender. The long path is "/" plus 4096 letters, 4097 bytes and so one over the
    // limit.
    const std::string good = frontend::EncodeHandOver({"/a.mcpack"});
    struct Case {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"cut short", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"another magic", "XXXX" + good.substr(4)},
        {"a relative path", frontend::EncodeHandOver({"a.mcpack"})},
        {"an empty path", frontend::EncodeHandOver({""})},
        {"a NUL inside", frontend::EncodeHandOver({std::string("/a\0b", 4)})},
        {"a path over 4096 bytes", frontend::EncodeHandOver({"/" + std::string(4096, 'a')})},
        {"a count beyond what follows", std::string("MWY1\xff\xff\xff\x7f", 8)},
        {"nothing", ""},
    };
    for (const Case& c : refused) EXPECT_FALSE(frontend::DecodeHandOver(c.bytes)) << c.name;
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. The permissions are set explicitly because the
        // umask may leave access for others, and ClaimInstance would then answer Alone.
        runtime_ = fs::temp_directory_path() / ("maroway-run-" + std::to_string(getpid()));
        fs::remove_all(runtime_);
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(runtime_); }

    // The server's hand-overs until one arrives or `done` is ready (at most 20 s).
    template <class Future>
    std::vector<std::vector<std::string>> PollUntil(frontend::InstanceServer& server,
                                                    Future& done) {
        // The caller's other work has to run on a thread of its own, started with
        // std::launch::async: a deferred future never becomes ready. The deadline keeps a lost
        // hand-over from spinning here for ever.
        std::vector<std::vector<std::string>> got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (got.empty() && std::chrono::steady_clock::now() < until &&
               done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            for (auto& list : server.Poll()) got.push_back(std::move(list));
            std::this_thread::yield();
        }
        return got;
    }

    fs::path runtime_;
    // The tests do not create this folder; its path serves as the key that tells one window from
    // another.
    const fs::path data_ = "/home/u/.local/share/maroway";
};

TEST_F(InstanceTest, SecondStartHandsItsFilesToTheFirstAndAnotherFolderRunsItsOwn) {
    InstanceClaim first = frontend::ClaimInstance(data_, {}, runtime_);
    ASSERT_EQ(first.outcome, InstanceClaim::Outcome::First) << first.message;
    struct stat st {};
    ASSERT_EQ(::stat(first.server->SocketPath().c_str(), &st), 0);
    // The mask drops the file type bits, leaving owner read and write only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The same folder spelt another way is the same window.
    auto second = std::async(std::launch::async, [&] {
        return frontend::ClaimInstance(data_ / "." / "", kOddNames, runtime_).outcome;
    });
    const auto got = PollUntil(*first.server, second);
    EXPECT_EQ(second.get(), InstanceClaim::Outcome::HandedOver);
    // The four names must arrive as one hand-over, in order, not as one for each file.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], kOddNames);

    // Claimed while the first window is still alive, so it is the data folder and not the runtime
    // folder that separates instances.
    InstanceClaim other = frontend::ClaimInstance("/elsewhere", {}, runtime_);
    EXPECT_EQ(other.outcome, InstanceClaim::Outcome::First) << other.message;

    // Once the first window is gone, the next start is the first again.
    first.server.reset();
    EXPECT_EQ(frontend::ClaimInstance(data_, {}, runtime_).outcome, InstanceClaim::Outcome::First);
}

TEST_F(InstanceTest, WithoutAPrivateRuntimeFolderEachStartRunsAlone) {
    // Adds read and enter rights for group and others, which makes the folder unfit. The loop
    // tries that folder, an empty path and a missing one: each must let the program run alone,
    // with a message naming the variable, instead of stopping it.
    fs::permissions(runtime_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    for (const fs::path& dir : {runtime_, fs::path(), runtime_ / "missing"}) {
        InstanceClaim c = frontend::ClaimInstance(data_, {}, dir);
        EXPECT_EQ(c.outcome, InstanceClaim::Outcome::Alone) << dir;
        EXPECT_NE(c.message.find("XDG_RUNTIME_DIR"), std::string::npos) << c.message;
    }
}

// The socket's mode keeps other users out; past it (here opened on purpose), the window still
// takes nothing from a peer of another user id.
TEST_F(InstanceTest, PeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    InstanceClaim first = frontend::ClaimInstance(data_, {}, runtime_);
    ASSERT_EQ(first.outcome, InstanceClaim::Outcome::First) << first.message;
    // Both the folder and the socket are opened up, or the child would fail at connect and the
    // check of the peer's user id would not be reached.
    fs::permissions(runtime_, fs::perms::all);
    fs::permissions(first.server->SocketPath(), fs::perms::all);
    const std::string path = first.server->SocketPath().string();
    const std::string m = frontend::EncodeHandOver({"/tmp/x.mcpack"});  // no allocation after fork
    const pid_t child = fork();
    if (child == 0) {
        // Each exit code names its step, so a child that never got as far as sending is not taken
        // for a refusal.
        if (::setuid(65534) != 0) _exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed first, so the path copied without its terminator still ends in a NUL.
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, path.c_str(), path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(4);
        (void)!::write(fd, m.data(), m.size());
        ::shutdown(fd, SHUT_WR);
        // Only the writing side has been shut down, so the server sees the end of the message
        // while its answer can still be read. Just a 'y' means the files were taken and gives exit
        // code 1; another byte or a closed connection counts as refused.
        char answer = 0;
        _exit(::read(fd, &answer, 1) == 1 && answer == 'y' ? 1 : 0);
    }
    // Turns the child's exit into a future, so PollUntil can serve the socket and stop as soon as
    // the child is done.
    auto exited = std::async(std::launch::async, [child] {
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    });
    const auto got = PollUntil(*first.server, exited);
    const int status = exited.get();
    // The exit code means something only for a child that exited by itself, so one killed by a
    // signal fails here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: taken; 3: setuid failed; 4: could not connect";
    EXPECT_TRUE(got.empty());
}

}  // namespace
