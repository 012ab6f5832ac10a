// Why an install failed, told so that the user can act on it. The native side names the cause at
// the head of its "onError" message, "[no-space] Could not write ...": the tag picks the text the
// result page shows, the rest is the importer's own reason. A message without a known tag (another
// plugin's) is Unknown and keeps its whole text as the reason.
#pragma once

#include <string>
#include <string_view>

enum class InstallFailure {
    Unknown,
    AddonUnreadable,     // the packaged add-on is missing or cannot be read
    NoSpace,             // the disk (of the games folder or of the app's data) is full
    NoPermission,        // the games folder may not be written
    Refused,             // the importer refused the archive; the reason says why
    GamesFolderMissing,  // the game's data folder does not exist; the reason: where it was looked
};

struct InstallError {
    InstallFailure cause = InstallFailure::Unknown;
    std::string reason;
};

// "[tag] reason"; Unknown gives the reason alone.
std::string TagInstallError(InstallFailure cause, std::string_view reason);
InstallError ParseInstallError(std::string_view message);

// The translation key of the result page's text for a failure, and of the message popup's when an
// automatic install cannot even hand the file on. Texts of Refused, Unknown and GamesFolderMissing
// carry "{0}", which is replaced by the reason.
const char* InstallFailureKey(InstallFailure cause);
const char* InstallFailureMessageKey(InstallFailure cause);

// The cause of a failed file operation on the app's own copy by errno: full disk or not.
InstallFailure CopyFailureCause(int err, bool readingSource);
