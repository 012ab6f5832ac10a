/*
 * Keeps one window per data folder for a user: the first start takes a file lock and listens on a
 * Unix socket beside it, and a later start sends its file paths there and waits for a one-byte
 * answer. The lock alone decides who is first; the kernel drops it when its holder ends, so a
 * leftover socket file blocks nobody. ClaimInstance does either part, and the server it returns
 * must then be polled for waiting clients to be served. A message has no total length in it: the
 * sender marks its end by closing its sending side.
 */
#include "frontend/sdl/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/log.h"

namespace frontend {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'M', 'W', 'Y', '1'};
constexpr std::uint32_t kMaxPaths = 10000;
constexpr std::uint32_t kMaxPathBytes = 4096;  // PATH_MAX
// 8 MiB, less than kMaxPaths paths of kMaxPathBytes each (about 40 MB), so a list can keep both of
// those limits and still be refused for its total size.
constexpr std::size_t kMaxMessage = 8 << 20;
constexpr int kPeerTimeoutMs = 1000;

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool GetU32(const std::string& in, std::size_t& at, std::uint32_t& v) {
    // at must not be past the end, or this unsigned subtraction would wrap; a successful read
    // keeps it so. On failure at stays where it was.
    if (in.size() - at < 4) return false;
    v = 0;
    // Without the step through unsigned char, a byte of 0x80 or more could be sign-extended and
    // set the bits above it.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += 4;
    return true;
}

bool Acceptable(const std::string& path) {
    // A relative path would be resolved against the receiving window's working folder, not the
    // sender's, and a zero byte would cut the name short in C calls.
    return !path.empty() && path.size() <= kMaxPathBytes && path.front() == '/' &&
           path.find('\0') == std::string::npos;
}

// The socket and lock names: one pair per data folder, whatever way it was spelt.
std::string Key(const fs::path& dataFolder) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::absolute(dataFolder, ec), ec);
    if (ec) canonical = dataFolder;
    canonical = canonical.lexically_normal();
    // A trailing slash leaves an empty last part: "/a/b/" becomes "/a/b", so both spellings get
    // one key. The root has no relative part and stays as it is.
    if (!canonical.has_filename() && canonical.has_relative_path())
        canonical = canonical.parent_path();
    // 64-bit FNV-1a, written out because separate processes must get the same name, which
    // std::hash does not promise. Its 16 hex digits and the terminator fill hex exactly.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : canonical.string()) h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return std::string("maroway-") + hex;
}

// Empty when the folder is this user's and no one else's, else why not.
std::string PrivateFolder(const fs::path& dir) {
    struct stat st {};
    if (dir.empty()) return "XDG_RUNTIME_DIR is not set";
    // lstat does not follow a link, so a link to a folder is refused too.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return dir.string() + " (XDG_RUNTIME_DIR) is not a folder";
    // Any permission bit for group or others fails: 0700 passes, 0750 does not.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return dir.string() + " (XDG_RUNTIME_DIR) is not private to this user";
    return {};
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return; otherwise SIGPIPE would by default end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until the peer's end of sending, within the time and size limits.
bool ReadAll(int fd, std::string& out, int timeoutMs, std::size_t limit) {
    // One deadline for the whole message, so a peer that sends a byte now and then cannot stretch
    // it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
        // The socket itself may be a blocking one, so MSG_DONTWAIT keeps recv from waiting past
        // the deadline. After a poll that timed out it gives EAGAIN, and the next round ends at
        // the check of the time left.
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // The peer closed its sending side; this is the only way to succeed.
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > limit) return false;
    }
}

bool Address(const fs::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero, which the cleared structure already holds.
    if (path.string().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.string().size());
    return true;
}

// The running window's answer to these files; false when it could not be reached.
bool HandOver(const fs::path& socket, const std::vector<std::string>& files, std::string& error) {
    sockaddr_un address;
    if (!Address(socket, address)) return error = socket.string() + " is too long a name", false;
    // The window may have taken the lock a moment ago and not be listening yet.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return error = std::string("no socket: ") + std::strerror(errno), false;
        // Only a failed connect is tried again, 100 times at 20 ms or about two seconds. Once
        // connected the result is final, so the same files are not sent twice.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            std::string answer;
            // The shutdown is what ends ReadAll in Serve; without it the window would wait out its
            // time limit and refuse the list. The answer can still come back, since only the
            // sending side is closed.
            const bool sent = WriteAll(fd, EncodeHandOver(files)) && ::shutdown(fd, SHUT_WR) == 0 &&
                              ReadAll(fd, answer, 10 * kPeerTimeoutMs, 16);
            ::close(fd);
            if (sent && answer == "y") return true;
            error =
                sent ? "the running window refused the files" : "the running window did not answer";
            return false;
        }
        // Taken before close, which may change errno.
        error = std::strerror(errno);
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = "the running window does not listen on " + socket.string() + " (" + error + ")";
    return false;
}

}  // namespace

// {"/a"} becomes 14 bytes: the magic, the count 1, the length 2 and the two characters. Limits are
// not checked here; the receiver refuses the whole list for one bad path.
std::string EncodeHandOver(const std::vector<std::string>& paths) {
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, static_cast<std::uint32_t>(paths.size()));
    for (const auto& p : paths) {
        PutU32(out, static_cast<std::uint32_t>(p.size()));
        out += p;
    }
    return out;
}

// All or nothing: one bad entry discards the list. A count of zero gives an empty list, not
// nullopt, so a start without files is still a valid hand-over.
std::optional<std::vector<std::string>> DecodeHandOver(const std::string& bytes) {
    if (bytes.size() < sizeof kMagic || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    std::size_t at = sizeof kMagic;
    std::uint32_t count = 0;
    if (!GetU32(bytes, at, count) || count > kMaxPaths) return std::nullopt;
    std::vector<std::string> paths;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        // Compared as a subtraction, with at never past the end, so a huge length cannot overflow
        // the sum.
        if (!GetU32(bytes, at, length) || length > kMaxPathBytes || bytes.size() - at < length)
            return std::nullopt;
        paths.push_back(bytes.substr(at, length));
        at += length;
        if (!Acceptable(paths.back())) return std::nullopt;
    }
    // Bytes left over after the last path also make the message invalid.
    if (at != bytes.size()) return std::nullopt;
    return paths;
}

InstanceServer::~InstanceServer() {
    // A server that did not get the lock must arrive here with listen_ below zero, or it would
    // remove the running window's socket. Closing lock_ releases the lock; the lock file itself
    // stays.
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(socket_.c_str());  // before the lock goes: the next window binds afresh
    }
    if (lock_ >= 0) ::close(lock_);
}

std::optional<std::vector<std::string>> InstanceServer::Serve(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel supplies the peer's user id, so it does not depend on anything the client sends.
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::geteuid()) {
        engine::LogWarning("Refused a hand-over of files from user id " + std::to_string(peer.uid) +
                           ": only this user's own starts are taken");
        return std::nullopt;
    }
    std::string bytes;
    std::optional<std::vector<std::string>> paths;
    // Poll's caller waits meanwhile, up to kPeerTimeoutMs for a client that stays silent.
    if (ReadAll(client, bytes, kPeerTimeoutMs, kMaxMessage)) paths = DecodeHandOver(bytes);
    if (!paths)
        engine::LogWarning("Refused a hand-over of files that was not a whole list of paths");
    // A refusal is answered too, so that HandOver can tell it from silence. The result is ignored:
    // the paths are kept even if the sender has gone.
    WriteAll(client, paths ? "y" : "n");
    return paths;
}

// Gives one list per accepted hand-over, so files from separate starts stay apart.
std::vector<std::vector<std::string>> InstanceServer::Poll() {
    std::vector<std::vector<std::string>> got;
    for (;;) {
        // listen_ is non-blocking, which is what ends this loop once no client waits.
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) break;  // none waiting (EAGAIN), or gone: the next poll tries again
        if (auto paths = Serve(client)) got.push_back(std::move(*paths));
        ::close(client);
    }
    return got;
}

InstanceClaim ClaimInstance(const fs::path& dataFolder, const std::vector<std::string>& files,
                            const fs::path& runtimeDir) {
    InstanceClaim claim;
    // The failing returns from here on leave outcome at its default and say why in message.
    if (std::string why = PrivateFolder(runtimeDir); !why.empty()) {
        claim.message = why + ": a second start opens a second window";
        return claim;
    }
    const std::string key = Key(dataFolder);
    const fs::path lockPath = runtimeDir / (key + ".lock"), socket = runtimeDir / (key + ".sock");
    std::unique_ptr<InstanceServer> server(new InstanceServer());
    server->socket_ = socket;
    // O_CLOEXEC matters for the lock: a child program that inherited the descriptor would keep it
    // held after the window ended. O_NOFOLLOW refuses a link in the lock file's place.
    server->lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (server->lock_ < 0) {
        claim.message = "cannot open " + lockPath.string() + ": " + std::strerror(errno);
        return claim;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting for the other window to end.
    if (::flock(server->lock_, LOCK_EX | LOCK_NB) != 0) {
        std::string error;
        if (HandOver(socket, files, error)) {
            claim.outcome = InstanceClaim::Outcome::HandedOver;
            return claim;
        }
        claim.message = "the files could not be handed to the running window: " + error;
        return claim;
    }
    // The lock is held from here on, so no running window owns the socket file and it may be
    // removed and bound anew.
    sockaddr_un address;
    if (!Address(socket, address)) {
        claim.message = socket.string() + " is too long a name for a socket";
        return claim;
    }
    ::unlink(socket.c_str());  // left by a window that ended without removing it
    server->listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The mask belongs to the whole process, so it is put back right after bind, before anything
    // can return.
    const mode_t mask = ::umask(0177);  // born 0600: no moment where another user may connect
    const bool bound =
        server->listen_ >= 0 &&
        ::bind(server->listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(mask);
    // Until listen succeeds a connect is refused, which the retries in HandOver bridge.
    if (!bound || ::chmod(socket.c_str(), 0600) != 0 || ::listen(server->listen_, 16) != 0) {
        claim.message = "cannot listen on " + socket.string() + ": " + std::strerror(errno);
        if (server->listen_ >= 0) ::close(server->listen_);
        // Keeps the destructor from closing the descriptor a second time; it still releases the
        // lock, so a later start can claim it.
        server->listen_ = -1;
        return claim;
    }
    claim.outcome = InstanceClaim::Outcome::First;
    // The lock lasts as long as this object, so the caller must keep it for as long as the window
    // is to receive files.
    claim.server = std::move(server);
    return claim;
}

}  // namespace frontend
