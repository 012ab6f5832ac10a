// Serialises the imports into one games folder, across threads and processes: an exclusive flock
// on the folder itself where it can be opened, and on a lock file in it, since a folder that can
// be written but not read (mode 0300) cannot be opened to lock it. Every import takes each of the
// two that it can, in that order, and needs at least one; any two imports that can both reach
// the folder then share one of them. The holder removes the file before it lets go, so nothing
// stays behind; whoever then wins the lock on the removed file sees that its path is gone and
// takes the lock again on a fresh one.
#pragma once

#include <filesystem>
#include <functional>

namespace desktop {

class ImportLock {
public:
    static constexpr const char* kFileName = ".maroway-lock";

    // How the lock is taken: flock(fd, LOCK_EX) unless a test puts a failure in its place.
    // Returns 0, or -1 with errno set.
    using LockCall = std::function<int(int fd)>;

    // Blocks until the lock is held; `onWait` is called first when another holds it (not with a
    // test's lockCall, which decides itself). Throws ImportError saying what to do when no lock
    // can be had (the file cannot be made or opened, or the file system refuses locks): an import
    // without the lock would run over another one.
    explicit ImportLock(const std::filesystem::path& gamesDir, const LockCall& lockCall = {},
                        const std::function<void()>& onWait = {});
    ~ImportLock();
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;

private:
    void LockFile(const std::filesystem::path& gamesDir, const LockCall& lockCall);
    int Lock(const LockCall& lockCall, int fd);

    std::filesystem::path path_;
    std::function<void()> onWait_;  // until the first wait
    int folderFd_ = -1;
    int fileFd_ = -1;
};

}  // namespace desktop
