/*
 * Turns an errno from a failed write, rename or lock into a sentence the user can act on, and
 * builds the full error texts around it. DiskAdvice is a plain mapping, except that running out of
 * memory leads to MemoryAdvice, which reads the process limits at that moment and chooses its
 * wording by them. WriteError adds the path and the system's reason, while CaseClashError carries
 * its own advice. Nothing is cached between calls.
 */
#include "desktop/disk_advice.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

namespace desktop {

namespace {

// Shifting by 20 divides by 1048576 and rounds down: 536870912 bytes read as 512 MiB, 1500000 as 1
// MiB.
std::string Mib(unsigned long long bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The lowest memory cap on this process: address space, data segment, or the cgroup's memory.max.
unsigned long long MemoryCap() {
    // The largest value stands for "no cap found". MemoryAdvice compares against the same value,
    // so the two must change together.
    unsigned long long cap = std::numeric_limits<unsigned long long>::max();
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        // The soft limit is the one the kernel enforces, so the hard limit is not looked at.
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            cap = std::min<unsigned long long>(cap, limit.rlim_cur);
        }
    }
    // cgroup v2: "0::/user.slice/..." in /proc/self/cgroup names the group's folder.
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        // Lines for cgroup v1 hierarchies start with another number and are skipped. For
        // "0::/user.slice/a", substr(3) leaves "/user.slice/a", and the file read is
        // /sys/fs/cgroup/user.slice/a/memory.max.
        if (!line.starts_with("0::")) continue;
        std::ifstream max("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
        std::string text;
        // A file that cannot be opened yields no text, and "max" means unlimited; both leave the
        // cap alone.
        if (max >> text && text != "max") {
            try {
                // stoull throws when the text is no number or does not fit. Advice is still wanted
                // then, so the cap found so far is kept.
                cap = std::min(cap, std::stoull(text));
            } catch (const std::exception&) {
            }
        }
    }
    return cap;
}

// Under a memory limit, raising it is what helps; closing other programs does not.
std::string MemoryAdvice() {
    const unsigned long long cap = MemoryCap();
    if (cap != std::numeric_limits<unsigned long long>::max()) {
        return "This process may use at most " + Mib(cap) +
               " (a memory limit set with ulimit or by the session): raise the limit, then try again.";
    }
    return "Close other programs, then try again.";
}

}  // namespace

// Takes the errno as a value, so the caller must save it before another call can change it. An
// unlisted code, EEXIST for example, gets the general sentence at the end.
std::string DiskAdvice(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return "Free some disk space, then try again.";
        case EACCES:
        case EPERM:
            return "Check the folder's permissions (and that no file in it is read-only or marked "
                   "immutable), then try again.";
        case EROFS:
            return "The folder is on a read-only file system: make it writable or choose another games "
                   "folder.";
        case ENAMETOOLONG:
            return "A name is too long for this file system: install the add-on under a shorter save "
                   "name, or into a games folder with a shorter path.";
        case EMFILE:
        case ENFILE:
            return "Too many files are open: close some programs or raise the open-file limit "
                   "(ulimit -n), then try again.";
        case EFBIG:
            return "A file of the add-on is larger than this system lets the importer write (the "
                   "file-size limit, ulimit -f, or the file system's own): raise the limit, then try again.";
        case EIO:
            return "The disk reported an error: check the disk and its connection, then try again.";
        // The one case whose text depends on the running process: with a cap set it names the
        // limit, otherwise it suggests closing programs.
        case ENOMEM: return "There is not enough memory. " + MemoryAdvice();
        case ELOOP:
        case ENOTDIR:
            return "A symbolic link or a file stands where a folder should be: check the games folder.";
        case EBUSY:
        case ETXTBSY: return "Another program is using the folder: close it, then try again.";
        case ENOENT: return "A folder disappeared while the add-on was being installed: try again.";
        case ENOLCK:
            return "The folder's file system does not offer file locks (a network file system without "
                   "its lock service?): install into a games folder on a local disk, or start the "
                   "file system's lock service.";
        default: return "Check the games folder, then try again.";
    }
}

// For ENOSPC the text ends "No space left on device. Free some disk space, then try again."
std::string WriteError(const std::filesystem::path& path, int err) {
    return "Could not write \"" + path.string() + "\": " + std::strerror(err) + ". " +
           DiskAdvice(err);
}

// Does not go through DiskAdvice: the codes seen here, such as EEXIST or ENOTDIR, would bring
// advice about the games folder although the cause lies in the add-on's names.
std::string CaseClashError(const std::filesystem::path& path, int err) {
    return "Could not write \"" + path.string() + "\": " + std::strerror(err) +
           ". The add-on holds two names that differ only in letter case, and the games folder's file "
           "system does not tell them apart. Ask the add-on's author for a fixed version.";
}

std::string OutOfMemoryError() { return "The import ran out of memory. " + MemoryAdvice(); }

}  // namespace desktop
