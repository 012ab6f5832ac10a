#include "desktop/import_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "desktop/disk_advice.h"
#include "desktop/zip_reader.h"
#include "engine/background_work.h"

namespace desktop {

namespace {

std::string LockError(const std::filesystem::path& gamesDir, const std::string& why, int err) {
    return "The games folder \"" + gamesDir.string() + "\" cannot be locked for the import (" +
           why + ": " + std::strerror(err) +
           "), and another import could run over this one. Nothing was changed. " + DiskAdvice(err);
}

int LockWith(const ImportLock::LockCall& lockCall, int fd) {
    int rc;
    do {
        rc = lockCall ? lockCall(fd) : flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

// Another import holding the lock is waited for outside the app: the simulated clock of a
// headless run goes on meanwhile, as it would for any outside event.
int ImportLock::Lock(const LockCall& lockCall, int fd) {
    if (lockCall) return LockWith(lockCall, fd);
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno != EWOULDBLOCK) return rc;
    engine::BackgroundWork::OutsideWait outside;  // before the word goes out that it waits
    if (auto onWait = std::exchange(onWait_, nullptr)) onWait();
    return LockWith({}, fd);
}

ImportLock::ImportLock(const std::filesystem::path& gamesDir, const LockCall& lockCall,
                       const std::function<void()>& onWait)
    : path_(gamesDir / kFileName), onWait_(onWait) {
    // The folder first, where it can be opened (always in this order, so two imports never wait
    // on each other's second lock). With it held, a lock file that cannot be made (a read-only
    // games folder whose pack folders can be written) is no reason to refuse.
    folderFd_ = open(gamesDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ >= 0 && Lock(lockCall, folderFd_) != 0) {
        const int err = errno;
        close(folderFd_);
        throw ImportError(LockError(gamesDir, "the file system refused the lock", err));
    }
    try {
        LockFile(gamesDir, lockCall);
    } catch (...) {
        if (folderFd_ >= 0) close(folderFd_);
        throw;
    }
}

void ImportLock::LockFile(const std::filesystem::path& gamesDir, const LockCall& lockCall) {
    // Each round either holds the lock on the file that the path names, or found the file
    // replaced by a holder that let go; a bounded number of rounds keeps a pathological
    // churn from spinning for ever.
    for (int round = 0; round < 1000; ++round) {
        int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        int openErr = fd < 0 ? errno : 0;
        if (fd < 0 && (openErr == EACCES || openErr == EROFS)) {
            // A folder we may not add to can still hold the lock file of another user's import;
            // without one, the first refusal is the cause worth telling.
            fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0 && errno != ENOENT) openErr = errno;
            if (fd < 0 && folderFd_ >= 0) return;
        }
        struct stat held {};
        if (fd >= 0 && fstat(fd, &held) != 0) {
            const int err = errno;
            close(fd);
            throw ImportError(LockError(
                gamesDir, "its lock file " + path_.filename().string() + " cannot be read", err));
        }
        if ((fd < 0 && openErr == EISDIR) || (fd >= 0 && !S_ISREG(held.st_mode))) {
            if (fd >= 0) close(fd);
            throw ImportError(
                "The games folder \"" + gamesDir.string() +
                "\" cannot be locked for the import: \"" + path_.string() +
                "\" is not a plain file. Nothing was changed. Remove it, then try again.");
        }
        if (fd < 0) {
            throw ImportError(LockError(
                gamesDir, "its lock file " + path_.filename().string() + " cannot be opened",
                openErr));
        }
        if (Lock(lockCall, fd) != 0) {
            const int err = errno;
            // Where the file system has no locks nobody can hold this one, so the file may go.
            if (err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS) unlink(path_.c_str());
            close(fd);
            throw ImportError(LockError(gamesDir, "the file system refused the lock", err));
        }
        struct stat now {};
        if (stat(path_.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
            now.st_ino == held.st_ino) {
            fileFd_ = fd;
            return;
        }
        close(fd);
    }
    throw ImportError(LockError(gamesDir, "its lock file keeps changing", EAGAIN));
}

ImportLock::~ImportLock() {
    if (fileFd_ >= 0) {
        // Removed while still held: a waiter that wins the lock on this file then finds its path gone.
        unlink(path_.c_str());
        close(fileFd_);
    }
    if (folderFd_ >= 0) close(folderFd_);
}

}  // namespace desktop
