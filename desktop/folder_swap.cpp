#include "desktop/folder_swap.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "desktop/zip_reader.h"
#include "engine/log.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNewPrefix = ".maroway-new.";
constexpr std::string_view kOldPrefix = ".maroway-old.";

int Rename2(const fs::path& from, const fs::path& to, unsigned flags) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

bool Unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP; }

// The target name hidden in a leftover's name: ".maroway-old.<token>.<name>".
std::string TargetName(const std::string& leftover, std::string_view prefix) {
    const auto dot = leftover.find('.', prefix.size());
    return dot == std::string::npos ? std::string() : leftover.substr(dot + 1);
}

std::string RenameError(const fs::path& from, const fs::path& to, int err) {
    return "Could not move \"" + from.string() + "\" to \"" + to.string() + "\": " +
           std::strerror(err) + ". Check the folder's permissions.";
}

}  // namespace

std::string FolderSwap::NewToken() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::string token(12, '0');
    for (auto& c : token) c = kDigits[device() % 16];
    return token;
}

fs::path FolderSwap::StagingPath(const fs::path& target, const std::string& token) {
    return target.parent_path() / (std::string(kNewPrefix) + token + "." + target.filename().string());
}

bool FolderSwap::IsLeftoverName(const std::string& name) {
    return name.starts_with(kNewPrefix) || name.starts_with(kOldPrefix);
}

void FolderSwap::Recover(const fs::path& parent) {
    std::error_code ec;
    if (!fs::is_directory(parent, ec)) return;
    std::vector<fs::path> aside, staging;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kOldPrefix)) aside.push_back(entry.path());
        if (name.starts_with(kNewPrefix)) staging.push_back(entry.path());
    }
    // Old folders first: one whose replacement never arrived is the only copy of that pack.
    for (const auto& path : aside) {
        const std::string target = TargetName(path.filename().string(), kOldPrefix);
        if (!target.empty() && !fs::exists(parent / target, ec)) {
            const fs::path to = parent / target;
            if (Rename2(path, to, RENAME_NOREPLACE) == 0 ||
                (Unsupported(errno) && std::rename(path.c_str(), to.c_str()) == 0)) {
                engine::LogWarning("Import: restored the interrupted replacement of " + to.string());
                continue;
            }
            // Never delete the only copy of a pack because it could not be moved back.
            engine::LogError("Import: could not restore " + to.string() + " from " + path.string());
            continue;
        }
        fs::remove_all(path, ec);
    }
    for (const auto& path : staging) {
        fs::remove_all(path, ec);
        if (ec) engine::LogWarning("Import: could not remove the leftover " + path.string() + ": " + ec.message());
    }
}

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
    if (allowExchange && !Unsupported(errno)) throw ImportError(RenameError(staging, target, errno));
    const fs::path aside = target.parent_path() / (std::string(kOldPrefix) + token + "." + target.filename().string());
    if (std::rename(target.c_str(), aside.c_str()) != 0) throw ImportError(RenameError(target, aside, errno));
    if (std::rename(staging.c_str(), target.c_str()) != 0) {
        const int err = errno;
        std::rename(aside.c_str(), target.c_str());
        throw ImportError(RenameError(staging, target, err));
    }
    return aside;
}

void FolderSwap::Undo(const fs::path& staging, const fs::path& target, const fs::path& previous) {
    std::error_code ec;
    if (previous.empty()) {
        fs::remove_all(target, ec);
    } else if (previous == staging) {
        Rename2(staging, target, RENAME_EXCHANGE);
    } else {
        std::rename(target.c_str(), staging.c_str());
        std::rename(previous.c_str(), target.c_str());
    }
}

}  // namespace desktop
