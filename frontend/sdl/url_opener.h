// Opens an address with the system's handler (xdg-open), started directly with posix_spawnp: no
// shell ever reads the address. Only http and https addresses are opened.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace frontend {

// Empty when the address may be handed to the system, else why not.
std::string CheckAddress(const std::string& url);

// An address whose handler ended in failure (xdg-open exits 3 when no application handles it).
struct FailedOpen {
    std::string url;
    std::string why;
};

class UrlOpener {
public:
    ~UrlOpener();
    // Starts the handler; returns an error text, empty on success.
    std::string Open(const std::string& url);
    // Collects handlers that have finished (no zombies are left behind); returns those that
    // failed. With wait, first waits for every handler to end.
    std::vector<FailedOpen> Reap(bool wait = false);

private:
    struct Child {
        pid_t pid;
        std::string url;
    };
    std::vector<Child> children_;
};

}  // namespace frontend
