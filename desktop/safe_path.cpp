#include "desktop/safe_path.h"

#include <algorithm>

namespace desktop {

namespace {

bool IsDriveLetter(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Longest prefix of `text` of at most `limit` bytes that does not cut a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string SplitEntryName(std::string_view rawName, std::vector<std::string>& components) {
    components.clear();
    if (rawName.empty()) return "has an empty name";
    for (char c : rawName) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) return "has a NUL byte in its name";
        if (u < 0x20 || u == 0x7F) return "has a control character in its name";
        if (c == '\\') return "uses backslashes in its name";
    }
    if (rawName.front() == '/') return "has an absolute path";
    if (IsDriveLetter(rawName)) return "starts with a drive letter";
    std::string_view rest = rawName;
    if (rest.back() == '/') rest.remove_suffix(1);
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty()) return "has an empty path component";
        if (part == "..") return "points outside the archive with \"..\"";
        if (part != ".") components.emplace_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (components.empty()) return "names no file";
    return {};
}

std::string SafeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        // "§" (C2 A7) starts a two-character formatting code in pack names.
        if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA7) {
            i += 1;
            if (i + 1 < text.size()) ++i;
            continue;
        }
        if (u < 0x20 || u == 0x7F) continue;
        switch (text[i]) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>':
            case '|':
                out += '_';
                break;
            default:
                out += text[i];
        }
    }
    // Leading dots would hide the folder (and "." / ".." are not names); trailing dots and
    // spaces confuse other systems that share the folder.
    const auto first = out.find_first_not_of(". ");
    if (first == std::string::npos) return {};
    out.erase(0, first);
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return std::string(Utf8Prefix(out, 100));
}

bool IsWithin(const std::filesystem::path& base, const std::filesystem::path& path) {
    const auto b = base.lexically_normal();
    const auto p = path.lexically_normal();
    auto bi = b.begin();
    auto pi = p.begin();
    for (; bi != b.end(); ++bi, ++pi) {
        if (bi->empty() && std::next(bi) == b.end()) break;  // trailing separator of base
        if (pi == p.end() || *bi != *pi) return false;
    }
    return true;
}

}  // namespace desktop
