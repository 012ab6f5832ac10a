/*
 * Builds the English messages a user reads when an add-on archive is refused, plus a short form
 * for byte counts. The functions keep no state and check nothing themselves: the caller has
 * already found the fault and passes in the name to show or the check's result. The archive-level
 * texts are whole sentences, while NameText returns only a predicate for the caller to put a
 * subject before.
 */
#include "desktop/zip_reader_internal.h"

namespace desktop::zip_internal {

// Tests the largest unit first, and the shift drops the remainder, so sizes round down: 1,572,864
// bytes (1.5 MiB) gives "1 MiB", and 1023 stays "1023 bytes".
std::string SizeText(std::uint64_t bytes) {
    if (bytes >= (1ull << 30)) return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (1ull << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1ull << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string NotZipText(const std::string& shown) {
    return "\"" + shown +
           "\" is not an add-on archive (it is not a zip file). Use a .mcpack, .mcaddon, .mcworld or "
           ".mctemplate file as downloaded.";
}

std::string TruncatedText(const std::string& shown) {
    return "\"" + shown +
           "\" is incomplete: its end is missing, so the download or copy was probably cut short. "
           "Download the file again.";
}

std::string DamagedDirectoryText(const std::string& shown) {
    return "\"" + shown + "\" has a damaged table of contents." + kDownloadAgain;
}

std::string NameText(const NameCheck& check) {
    // These endings supply the closing punctuation, so the case texts below must stop without a
    // period.
    const std::string escapes =
        ". An archive with such names could write outside the game's folder, so it is not "
        "installed; ask its author for one made with an ordinary zip tool.";
    const std::string shorten = ". Ask its author to shorten its folder and file names.";
    const std::string fixed = "." + kFixedVersion;
    switch (check.fault) {
        case NameFault::None: break;
        case NameFault::Empty: return "has an empty name" + fixed;
        case NameFault::PathTooLong:
            // check.bytes is read only for the two length faults, so it must hold the measured
            // length there.
            return "has a path of " + std::to_string(check.bytes) +
                   " bytes, longer than a file system can hold (" + std::to_string(kMaxPathBytes) +
                   ")" + shorten;
        case NameFault::Nul: return "has a NUL byte in its name" + escapes;
        case NameFault::ControlCharacter: return "has a control character in its name" + fixed;
        case NameFault::Backslash:
            return "uses backslashes in its name. It was made by a tool that writes Windows paths; "
                   "make the archive again with 7-Zip, Info-ZIP or the system's own zip tool, or "
                   "ask its author to.";
        case NameFault::Absolute: return "has an absolute path" + escapes;
        case NameFault::DriveLetter: return "starts with a drive letter" + escapes;
        case NameFault::EmptyComponent: return "has an empty path component" + fixed;
        case NameFault::ParentFolder: return "points outside the archive with \"..\"" + escapes;
        case NameFault::ComponentTooLong:
            return "has a file or folder name of " + std::to_string(check.bytes) +
                   " bytes, longer than a file system can hold (" + std::to_string(kMaxNameBytes) +
                   ")" + shorten;
        case NameFault::TooDeep:
            // "More than" means a depth equal to kMaxPathDepth is still described as allowed.
            return "lies more than " + std::to_string(kMaxPathDepth) +
                   " folders deep, deeper than a pack can be" + shorten;
        case NameFault::NoFile: return "names no file" + fixed;
    }
    // Reached for None, or for a value outside the enumerators, so the caller still gets a usable
    // predicate.
    return "is refused" + fixed;
}

}  // namespace desktop::zip_internal
