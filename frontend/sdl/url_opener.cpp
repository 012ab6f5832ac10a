/*
 * Checks an address, hands it to a child process and keeps the process id until that child has
 * ended. Open reaps finished children before it starts another, and the destructor reaps once more
 * without waiting for those still running.
 */
#include "frontend/sdl/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace frontend {

std::string CheckAddress(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool web = lower.starts_with("https://") || lower.starts_with("http://");
    if (!web) return "only http and https addresses are opened";
    const std::size_t host = url.find("://") + 3;
    if (host >= url.size() || url[host] == '/') return "the address has no host";
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "the address holds a space or control character";
    return {};
}

UrlOpener::~UrlOpener() { Reap(); }

std::string UrlOpener::Open(const std::string& url) {
    if (std::string why = CheckAddress(url); !why.empty()) return why;
    Reap();
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number instead of setting errno.
    if (rc != 0) return std::string("xdg-open could not be started: ") + std::strerror(rc);
    children_.push_back(pid);
    return {};
}

void UrlOpener::Reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        // A result of 0 means still running and keeps the entry; ECHILD means there is no such
        // child left to wait for.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace frontend
