/*
 * Checks an address, starts xdg-open on it as a child process and returns at once. A failed start
 * is reported by Open itself, a handler that fails afterwards only by a later Reap, so Reap has to
 * be called regularly. Each pid stays listed with its address until then.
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
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (rc != 0) return std::string("xdg-open could not be started: ") + std::strerror(rc);
    children_.push_back({pid, url});
    return {};
}

std::vector<FailedOpen> UrlOpener::Reap(bool wait) {
    std::vector<FailedOpen> failed;
    std::erase_if(children_, [&failed, wait](const Child& child) {
        int status = 0;
        pid_t r = 0;
        do {
            // With WNOHANG a handler still running gives 0 and stays listed for the next call.
            r = waitpid(child.pid, &status, wait ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == child.pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            failed.push_back(
                {child.url, "xdg-open exited with " + std::to_string(WEXITSTATUS(status))});
        else if (r == child.pid && WIFSIGNALED(status))
            failed.push_back({child.url, "xdg-open was ended by a signal"});
        // ECHILD means there is no such child left to collect, so the entry goes without a report.
        return r == child.pid || (r < 0 && errno == ECHILD);
    });
    return failed;
}

}  // namespace frontend
