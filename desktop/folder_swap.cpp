/*
 * Replaces folders by renaming, and settles whatever an interrupted replacement left behind. Swap
 * makes the change, preferring one atomic exchange and otherwise moving the old folder aside
 * first. Names beside the target carry a token and the target's name, so later calls can tell from
 * the disk alone which step was reached. Finish, Revert and OldCopies also compare folder
 * identities, because after an exchange the staging name holds the old folder. Recover works
 * without identities, leaves tokens still in use alone, and shares RemoveOldCopy for deletion.
 */
#include "desktop/folder_swap.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "desktop/disk_advice.h"
#include "desktop/zip_reader.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNewPrefix = ".maroway-new.";
constexpr std::string_view kOldPrefix = ".maroway-old.";

// Returns 0, or -1 with errno set. Callers read errno to tell a missing feature from a real
// failure.
int Rename2(const fs::path& from, const fs::path& to, unsigned flags) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

// These codes mean that the kernel or the file system does not offer the rename flag, so a plain
// rename is worth trying.
bool Unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP; }

// The target name hidden in a leftover's name: ".maroway-old.<token>.<name>".
std::string TargetName(const std::string& leftover, std::string_view prefix) {
    // A token holds hex digits and no dot, so the first dot after the prefix ends it. The target
    // may have dots of its own: ".maroway-old.0123456789ab.My.Pack" gives "My.Pack".
    const auto dot = leftover.find('.', prefix.size());
    return dot == std::string::npos ? std::string() : leftover.substr(dot + 1);
}

// The token in a leftover's name: ".maroway-old.<token>.<name>".
std::string TokenOf(const std::string& leftover, std::string_view prefix) {
    const auto dot = leftover.find('.', prefix.size());
    return dot == std::string::npos ? std::string()
                                    : leftover.substr(prefix.size(), dot - prefix.size());
}

std::string RenameError(const fs::path& from, const fs::path& to, int err) {
    return "Could not move \"" + from.string() + "\" to \"" + to.string() +
           "\": " + std::strerror(err) + ". " + DiskAdvice(err);
}

// lstat does not follow links, so a symbolic link that points nowhere still counts as taking the
// name.
bool Exists(const fs::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The fallback checks and renames in two steps, so it depends on no one else creating the target
// in between. The check is needed because a plain rename would replace an empty folder without an
// error.
bool MoveNoReplace(const fs::path& from, const fs::path& to) {
    if (Rename2(from, to, RENAME_NOREPLACE) == 0) return true;
    return Unsupported(errno) && !Exists(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

// Twelve hex digits give 48 random bits. The digits must stay free of dots, or TargetName and
// TokenOf would split leftover names in the wrong place.
std::string FolderSwap::NewToken() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::string token(12, '0');
    for (auto& c : token) c = kDigits[device() % 16];
    return token;
}

// For target /g/Foo and token ab12 this is /g/.maroway-new.ab12.Foo. The target must not end in a
// slash, since its filename would then be empty.
fs::path FolderSwap::StagingPath(const fs::path& target, const std::string& token) {
    return target.parent_path() /
           (std::string(kNewPrefix) + token + "." + target.filename().string());
}

fs::path FolderSwap::AsidePath(const fs::path& target, const std::string& token) {
    return target.parent_path() /
           (std::string(kOldPrefix) + token + "." + target.filename().string());
}

// On failure id keeps its earlier value, so it may be compared only after a true result.
bool FolderSwap::IdOf(const fs::path& path, FolderId& id) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

bool FolderSwap::IsLeftoverName(const std::string& name) {
    return name.starts_with(kNewPrefix) || name.starts_with(kOldPrefix);
}

void FolderSwap::Recover(const fs::path& parent, const std::set<std::string>& keep,
                         LeftoverReport& report) {
    std::error_code ec;
    if (!fs::is_directory(parent, ec)) return;
    // Names are gathered before anything is moved, since changing a folder while iterating over it
    // may or may not show the changes. It also means that a copy renamed by RemoveOldCopy is not
    // tried twice in one pass.
    std::vector<fs::path> aside, staging;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kOldPrefix) && !keep.count(TokenOf(name, kOldPrefix)))
            aside.push_back(entry.path());
        if (name.starts_with(kNewPrefix) && !keep.count(TokenOf(name, kNewPrefix)))
            staging.push_back(entry.path());
    }
    std::string warning;
    // Old folders first: one whose replacement never arrived is the only copy of that pack.
    for (const auto& path : aside) {
        const std::string target = TargetName(path.filename().string(), kOldPrefix);
        // A failed check also counts as missing here. That leads to a restore attempt which cannot
        // overwrite anything, whereas the opposite reading would delete the old folder.
        if (!target.empty() && !fs::exists(parent / target, ec)) {
            const fs::path to = parent / target;
            if (MoveNoReplace(path, to)) {
                report.notes.push_back("restored " + to.string() +
                                       ", whose replacement was interrupted");
                continue;
            }
            // Never delete the only copy of a pack because it could not be moved back.
            const int err = errno;
            report.warnings.push_back("could not restore \"" + to.string() + "\" from \"" +
                                      path.string() + "\": " + std::strerror(err) + ". " +
                                      DiskAdvice(err));
            continue;
        }
        if (!RemoveOldCopy(path, warning)) report.warnings.push_back(warning);
    }
    for (const auto& path : staging) {
        if (!RemoveOldCopy(path, warning)) report.warnings.push_back(warning);
    }
}

// A path that is already gone counts as removed, so repeating the call does no harm. The warning
// is set on failure alone and names the folder as it is called after the rename.
bool FolderSwap::RemoveOldCopy(const fs::path& oldCopy, std::string& warning) {
    std::error_code ec;
    fs::path path = oldCopy;
    const std::string name = path.filename().string();
    if (name.starts_with(kOldPrefix)) {
        // Under a staging name first: a copy that stays must never be "restored" later, when the
        // pack that replaced it has been removed.
        const fs::path renamed =
            path.parent_path() / (std::string(kNewPrefix) + name.substr(kOldPrefix.size()));
        // If this rename fails, removal goes on under the old name.
        if (MoveNoReplace(path, renamed)) path = renamed;
    }
    // The manifest next: a copy that cannot be removed whole then no longer passes for a second
    // pack with the installed one's uuid.
    fs::remove(path / "manifest.json", ec);
    fs::remove_all(path, ec);
    if (!ec) return true;
    warning = "could not remove \"" + path.string() + "\", left over from replacing a pack (" +
              ec.message() +
              "); it is kept there and removing it is tried again at every import. " +
              DiskAdvice(ec.value());
    return false;
}

// Three states are possible: the target already is the staged folder, the target is missing
// because the kill came between two renames, or the old folder is still in place and a full swap
// is needed. The old copy is not removed here; OldCopies finds it afterwards.
bool FolderSwap::Finish(const fs::path& target, const std::string& token, FolderId staged) {
    FolderId id;
    if (IdOf(target, id) && id == staged) return true;
    const fs::path staging = StagingPath(target, token);
    if (!IdOf(staging, id) || !(id == staged)) return false;
    if (!Exists(target)) return MoveNoReplace(staging, target);
    try {
        Swap(staging, target, token, true);
        return true;
    } catch (const ImportError&) {
        return false;
    }
}

// Works backwards from what the disk shows: first the new folder leaves the target name, then an
// aside copy returns, and last the staged folder is deleted. Deletion comes after the old folder
// is back, so a failure on the way loses neither.
bool FolderSwap::Revert(const fs::path& target, const std::string& token, FolderId staged) {
    const fs::path staging = StagingPath(target, token);
    const fs::path aside = AsidePath(target, token);
    FolderId id;
    if (IdOf(target, id) && id == staged) {
        if (Exists(staging)) {
            // After an exchange the staging name holds the old folder: exchange back.
            if (Rename2(staging, target, RENAME_EXCHANGE) != 0) return false;
        } else if (!MoveNoReplace(target, staging)) {
            return false;
        }
    }
    // Covers the two-rename route, where the old folder waits under the aside name. When there was
    // no old folder, nothing is there and the target stays missing.
    if (!Exists(target) && Exists(aside) && !MoveNoReplace(aside, target)) return false;
    if (IdOf(staging, id) && id == staged) {
        std::error_code ec;
        fs::remove_all(staging, ec);
        if (ec) return false;
    }
    return true;
}

std::vector<fs::path> FolderSwap::OldCopies(const fs::path& target, const std::string& token,
                                            FolderId staged) {
    std::vector<fs::path> copies;
    FolderId id;
    const fs::path staging = StagingPath(target, token);
    // The staging name counts only when another folder sits there, namely the old one after an
    // exchange.
    if (IdOf(staging, id) && !(id == staged)) copies.push_back(staging);
    if (Exists(AsidePath(target, token))) copies.push_back(AsidePath(target, token));
    return copies;
}

// A missing target needs one rename and gives back an empty path. Otherwise the result is the
// staging path after an exchange or the aside path after two renames, and the caller has to remove
// what it holds.
fs::path FolderSwap::Swap(const fs::path& staging, const fs::path& target, const std::string& token,
                          bool allowExchange) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec))) {
        if (Rename2(staging, target, RENAME_NOREPLACE) == 0) return {};
        const int err = errno;
        if (!Unsupported(err)) throw ImportError(RenameError(staging, target, err));
        // No RENAME_NOREPLACE here; the import lock keeps other importers out.
        if (std::rename(staging.c_str(), target.c_str()) != 0) {
            throw ImportError(RenameError(staging, target, errno));
        }
        return {};
    }
    // One atomic exchange when the file system offers it: the staging name then holds the old folder.
    if (allowExchange && Rename2(staging, target, RENAME_EXCHANGE) == 0) return staging;
    // An error other than a missing feature would not be cured by two renames, so it is thrown
    // while both folders are still where they were.
    if (allowExchange && !Unsupported(errno))
        throw ImportError(RenameError(staging, target, errno));
    // Between the next two renames the target name is empty. A kill there is what Recover, Finish
    // and Revert repair by way of the aside name.
    const fs::path aside = AsidePath(target, token);
    if (std::rename(target.c_str(), aside.c_str()) != 0)
        throw ImportError(RenameError(target, aside, errno));
    if (std::rename(staging.c_str(), target.c_str()) != 0) {
        // Saved first, because the rename that puts the old folder back may overwrite errno and
        // the message would give the wrong reason.
        const int err = errno;
        std::rename(aside.c_str(), target.c_str());
        throw ImportError(RenameError(staging, target, err));
    }
    return aside;
}

}  // namespace desktop
