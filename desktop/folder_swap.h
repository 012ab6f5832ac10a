// Replacing a folder so that a crash at any moment leaves either the old folder or the new one.
// The new content is built in a staging folder beside the target (same file system, so renames
// are atomic), flushed, then swapped in. Leftovers of an interrupted swap carry the target's
// name and are settled by Recover() before the next change to the same parent.
//
//   .maroway-new.<token>.<name>   staging: incomplete, or the old folder after an exchange
//   .maroway-old.<token>.<name>   the old folder set aside (when exchange is unsupported)
#pragma once

#include <filesystem>
#include <string>

namespace desktop {

class FolderSwap {
public:
    static std::string NewToken();
    static std::filesystem::path StagingPath(const std::filesystem::path& target, const std::string& token);

    // Settles leftovers in `parent`: an old folder set aside goes back when its target is missing
    // (the new one never arrived) and is removed otherwise; staging folders are removed.
    static void Recover(const std::filesystem::path& parent);

    // Puts `staging` in place of `target`. Returns the path now holding the previous folder
    // (to be removed once the parent is flushed), or an empty path when there was none. Throws
    // ImportError when the renames fail; the target is then as it was.
    static std::filesystem::path Swap(const std::filesystem::path& staging, const std::filesystem::path& target,
                                      const std::string& token, bool allowExchange);

    // Reverses a Swap whose result was `previous` (best effort; used when a later pack fails).
    static void Undo(const std::filesystem::path& staging, const std::filesystem::path& target,
                     const std::filesystem::path& previous);

    static bool IsLeftoverName(const std::string& name);
};

}  // namespace desktop
