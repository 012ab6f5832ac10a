// Moving a file or folder to the desktop's trash as the freedesktop.org Trash specification says:
// the item goes to files/NAME by one rename and info/NAME.trashinfo records its original path
// (percent-encoded) and the deletion date, so a file manager can put it back. A NAME too long for
// NAME.trashinfo is cut on a character boundary; Path= keeps it whole.
//
// The trash is the one on the item's mount: the home trash ($XDG_DATA_HOME/Trash) when it is on
// the same device and mount (a bind mount of the same file system is a mount of its own, which
// rename() does not cross), else $topdir/.Trash/$uid (when $topdir/.Trash is a sticky folder, not
// a link) or $topdir/.Trash-$uid, $topdir being the mount point. Nothing is ever copied: a trash on
// another device is a failure, not a copy-and-delete.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace desktop {

struct TrashOptions {
    // The home trash; empty means $XDG_DATA_HOME/Trash.
    std::filesystem::path homeTrash;
    // The deletion date; 0 means now.
    std::time_t now = 0;
    // Called after each step that changes the disk (test hook for crash tests).
    std::function<void(std::string_view step)> checkpoint;
};

struct TrashResult {
    std::string error;              // empty on success: "cannot move ... to the trash: why"
    std::filesystem::path trash;    // the trash folder used (holding files/ and info/)
    std::filesystem::path trashed;  // where the item is now
    std::filesystem::path info;     // its .trashinfo

    bool Ok() const { return error.empty(); }
};

// Moves `item` (not what a link points to) into the trash of its file system. On failure nothing
// has changed: no item moved, no .trashinfo left behind.
TrashResult MoveToTrash(const std::filesystem::path& item, const TrashOptions& options = {});

// A path as the Path key writes it: every byte but unreserved characters and '/' as %XX.
std::string EncodeTrashPath(std::string_view path);

}  // namespace desktop
