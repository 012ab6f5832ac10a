// Replacing a folder so that a crash at any moment leaves either the old folder or the new one.
// The new content is built in a staging folder beside the target (same file system, so renames
// are atomic), flushed, then swapped in. Leftovers of an interrupted swap carry the target's
// name and are settled by Recover() before the next change to the same parent.
//
//   .maroway-new.<token>.<name>   staging: incomplete, or the old folder after an exchange
//   .maroway-old.<token>.<name>   the old folder set aside (when exchange is unsupported)
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace desktop {

// What a settling pass did, for the user: notes for what it finished, warnings for what it could
// not do (an old copy that cannot be removed is named every time, with where it is).
struct LeftoverReport {
    std::vector<std::string> notes;
    std::vector<std::string> warnings;
};

class FolderSwap {
public:
    // A folder's identity, which renames keep: tells after a kill which name holds the new folder.
    struct FolderId {
        std::uint64_t dev = 0;
        std::uint64_t ino = 0;
        bool operator==(const FolderId&) const = default;
    };
    static bool IdOf(const std::filesystem::path& path, FolderId& id);  // false when missing

    static std::string NewToken();
    static std::filesystem::path StagingPath(const std::filesystem::path& target,
                                             const std::string& token);

    static std::filesystem::path AsidePath(const std::filesystem::path& target,
                                           const std::string& token);

    // Settles leftovers in `parent`: an old folder set aside goes back when its target is missing
    // (the new one never arrived) and is removed otherwise; staging folders are removed. Leftovers
    // whose token is in `keep` belong to a set of swaps still written down in a journal and are
    // left alone.
    static void Recover(const std::filesystem::path& parent, const std::set<std::string>& keep,
                        LeftoverReport& report);

    // Settling one swap of a journal after a kill, whichever step it had reached. `staged` is the
    // staging folder's identity. Finish puts it in place of the target (false when it is gone, so
    // the swap cannot be finished); Revert puts the old folder back, or none when there was none,
    // and removes the staged one. Both may be repeated.
    static bool Finish(const std::filesystem::path& target, const std::string& token,
                       FolderId staged);
    static bool Revert(const std::filesystem::path& target, const std::string& token,
                       FolderId staged);

    // After a finished swap: the names that may still hold the old folder (to be removed).
    static std::vector<std::filesystem::path> OldCopies(const std::filesystem::path& target,
                                                        const std::string& token, FolderId staged);

    // Removes an old copy; on failure says so, with where it is and what to do.
    static bool RemoveOldCopy(const std::filesystem::path& path, std::string& warning);

    // Puts `staging` in place of `target`. Returns the path now holding the previous folder
    // (to be removed once the parent is flushed), or an empty path when there was none. Throws
    // ImportError when the renames fail; the target is then as it was.
    static std::filesystem::path Swap(const std::filesystem::path& staging,
                                      const std::filesystem::path& target, const std::string& token,
                                      bool allowExchange);

    static bool IsLeftoverName(const std::string& name);
};

}  // namespace desktop
