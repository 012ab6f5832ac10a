/*
 * Carries the cause of a failed install through a plain text message and picks translation keys
 * for it. One table serves both directions: NoSpace with "disk full" becomes "[no-space] disk
 * full" and parses back to the same pair. A cause outside the table travels untagged.
 */
#include "app/install/install_failure.h"

#include <cerrno>

namespace {

struct Tag {
    InstallFailure cause;
    std::string_view tag;
};

// The tags are the native side's half of the contract too (desktop/native_classes.h).
constexpr Tag kTags[] = {
    {InstallFailure::AddonUnreadable, "addon-unreadable"},
    {InstallFailure::NoSpace, "no-space"},
    {InstallFailure::NoPermission, "no-permission"},
    {InstallFailure::Refused, "refused"},
    {InstallFailure::GamesFolderMissing, "games-folder-missing"},
};

}  // namespace

std::string TagInstallError(InstallFailure cause, std::string_view reason) {
    for (const auto& t : kTags)
        if (t.cause == cause) return "[" + std::string(t.tag) + "] " + std::string(reason);
    return std::string(reason);
}

InstallError ParseInstallError(std::string_view message) {
    if (message.starts_with('[')) {
        const auto close = message.find(']');
        if (close != std::string_view::npos) {
            const std::string_view tag = message.substr(1, close - 1);
            std::string_view rest = message.substr(close + 1);
            // Removes just the one space that TagInstallError adds; further leading spaces belong
            // to the reason.
            if (rest.starts_with(' ')) rest.remove_prefix(1);
            for (const auto& t : kTags)
                if (t.tag == tag) return {t.cause, std::string(rest)};
        }
    }
    // An unknown tag also ends here with its brackets kept: "[x] failed" stays whole as the
    // reason.
    return {InstallFailure::Unknown, std::string(message)};
}

const char* InstallFailureKey(InstallFailure cause) {
    switch (cause) {
        case InstallFailure::AddonUnreadable: return "install_failed_addon";
        case InstallFailure::NoSpace: return "install_failed_space";
        case InstallFailure::NoPermission: return "install_failed_permission";
        case InstallFailure::Refused: return "install_failed_refused";
        case InstallFailure::GamesFolderMissing: return "install_failed_no_game_folder";
        case InstallFailure::Unknown: break;
    }
    return "install_result_failed";
}

const char* InstallFailureMessageKey(InstallFailure cause) {
    switch (cause) {
        case InstallFailure::AddonUnreadable: return "install_failed_addon";
        case InstallFailure::NoSpace: return "install_failed_space";
        // Refused, NoPermission and GamesFolderMissing share the general text with Unknown here,
        // unlike in InstallFailureKey.
        default: break;
    }
    return "msg_install_failed";
}

InstallFailure CopyFailureCause(int err, bool readingSource) {
    // A full disk or used-up quota wins even when readingSource is true; only other errors depend
    // on the side that failed.
    if (err == ENOSPC || err == EDQUOT) return InstallFailure::NoSpace;
    return readingSource ? InstallFailure::AddonUnreadable : InstallFailure::Unknown;
}
