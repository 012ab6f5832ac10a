// One window per user and data folder. The first window holds a lock and listens on a unix socket
// in $XDG_RUNTIME_DIR, both named after the data folder; a later start finds the lock held, hands
// its files to that window over the socket and ends, and the window brings itself to the front
// and imports them as dropped files.
//
// The hand-over is a list, never joined text: "MWY1", a 32-bit count, then each path as a 32-bit
// length and its bytes (little-endian); the window answers one byte, 'y' taken or 'n' refused.
// The socket is the user's alone (mode 0600, in a folder that must be private), and the window
// takes nothing from a peer of another user id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

struct InstanceClaim;

class InstanceServer {
public:
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Hand-overs that arrived since the last call, each a list of paths; never blocks for long (a
    // peer that connected but sends too slowly is dropped after a second).
    std::vector<std::vector<std::string>> Poll();
    const std::filesystem::path& SocketPath() const { return socket_; }

private:
    friend InstanceClaim ClaimInstance(const std::filesystem::path&,
                                       const std::vector<std::string>&,
                                       const std::filesystem::path&);
    InstanceServer() = default;
    std::optional<std::vector<std::string>> Serve(int client);
    int lock_ = -1, listen_ = -1;
    std::filesystem::path socket_;
};

struct InstanceClaim {
    enum class Outcome {
        First,       // this process runs the window; server listens
        HandedOver,  // another window took the files: end now
        Alone,       // no hand-over is possible here (message says why): run a window anyway
    };
    Outcome outcome = Outcome::Alone;
    std::unique_ptr<InstanceServer> server;
    std::string message;
};

// Claims the window for this data folder in runtimeDir (normally $XDG_RUNTIME_DIR), or hands
// files (absolute paths) to the window that has it.
InstanceClaim ClaimInstance(const std::filesystem::path& dataFolder,
                            const std::vector<std::string>& files,
                            const std::filesystem::path& runtimeDir);

// The hand-over's bytes for these paths, and back; nothing when the bytes are not one whole,
// well-formed message (a path empty, relative, or holding a NUL; more than the limits allow).
std::string EncodeHandOver(const std::vector<std::string>& paths);
std::optional<std::vector<std::string>> DecodeHandOver(const std::string& bytes);

}  // namespace frontend
