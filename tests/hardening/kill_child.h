// A child process that signals when its work begins and is killed with SIGKILL some microseconds
// later, with the delay drawn from a seeded generator: every run tries the same spread of delays.
// Only the outcome the child leaves on disk is checked, never how long anything took.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace hardening {

namespace fs = std::filesystem;

// How a child ended.
struct ChildEnd {
    bool killed = false;  // by our SIGKILL, before it finished
    int exitCode = -1;    // when it exited on its own
    bool ready = false;   // it reached its work before it ended
};

// Runs `body` in a forked child. The body calls ready() once set up; from then on the child may be
// killed. The child exits with the body's return value. killAfterMicros < 0: no kill, wait for the
// end. The parent should hold no threads of its own while it forks (the child would miss them).
inline ChildEnd RunChild(const std::function<int(const std::function<void()>& ready)>& body,
                         long killAfterMicros) {
    int fds[2];
    ChildEnd end;
    if (::pipe(fds) != 0) return end;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return end;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const int code = body([fd = fds[1]] {
            const char byte = 1;
            (void)!::write(fd, &byte, 1);
        });
        ::_exit(code);  // no exit handlers: they belong to the parent's test run
    }
    ::close(fds[1]);
    char byte = 0;
    ssize_t n;
    do {
        n = ::read(fds[0], &byte, 1);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    end.ready = n == 1;
    if (end.ready && killAfterMicros >= 0) {
        if (killAfterMicros > 0) ::usleep(static_cast<useconds_t>(killAfterMicros));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    return end;
}

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// A fresh folder under the system temp folder, removed by the destructor.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "maroway-kill-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace hardening
