#include "desktop/zip_reader_internal.h"

namespace desktop::zip_internal {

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

std::string NameAdvice(const std::string& why) {
    if (why.starts_with("has an absolute path") || why.starts_with("starts with a drive letter") ||
        why.starts_with("points outside")) {
        return " An archive with such names could write outside the game's folder, so it is not installed;"
               " ask its author for one made with an ordinary zip tool.";
    }
    if (why.starts_with("uses backslashes")) {
        return " It was made by a tool that writes Windows paths; make the archive again with 7-Zip, Info-ZIP or"
               " the system's own zip tool, or ask its author to.";
    }
    if (why.find("longer than a file system") != std::string::npos ||
        why.find("folders deep") != std::string::npos) {
        return " Ask its author to shorten its folder and file names.";
    }
    return kFixedVersion;
}

}  // namespace desktop::zip_internal
