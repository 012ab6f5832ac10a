/*
 * Turns names from outside into checked path components, single folder names and printable text,
 * without touching the disk. Archive names go through SplitEntryName, which fills an EntryPath and
 * stops at the first fault; free text goes through SafeComponent, which alters what it cannot
 * keep, or through Printable, which escapes it. Utf8Length and Utf8Prefix serve the text
 * functions, so that a multi-byte character is skipped, kept or cut as a whole. No state is shared
 * between calls.
 */
#include "desktop/safe_path.h"

#include <algorithm>

namespace desktop {

namespace {

bool IsDriveLetter(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    // Read as unsigned because plain char may be signed, and a byte of 0x80 or more would then
    // compare as negative.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = b(i);
    if (lead < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    // C0 and C1 are no valid leads: they could only spell code points below U+0080, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) lo = 0xA0;  // overlong
        if (lead == 0xED) hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        // F0 8F BF BF would spell U+FFFF, which fits in three bytes, so the second byte starts at
        // 90.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        return 0;
    }
    // The size test comes first: it keeps the reads of the later bytes inside the text.
    if (i + n > text.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    }
    return n;
}

}  // namespace

// Moves the cut back while the first dropped byte is a continuation byte. "aé" is 61 C3 A9: with
// limit 2, byte 2 is A9, so the cut moves to 1 and "a" is left. If only continuation bytes precede
// the cut, the result is empty.
std::string_view Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool EntryPath::operator==(const std::vector<std::string>& parts) const {
    if (parts.size() != size()) return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if ((*this)[i] != parts[i]) return false;
    }
    return true;
}

void EntryPath::push_back(std::string_view part) {
    if (!ends_.empty()) joined_ += '/';
    joined_ += part;
    // The end excludes the '/' that follows: "a" then "bc" gives "a/bc" with ends 1 and 4, and
    // operator[] skips the separator by adding 1.
    ends_.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(joined_.size(), 0xFFFF)));
}

NameCheck SplitEntryName(std::string_view rawName, EntryPath& components) {
    // Cleared even when the name is refused; after a later fault it holds the components before
    // that fault, so use it only when the result is Ok().
    components.clear();
    if (rawName.empty()) return {NameFault::Empty};
    // Length first: nothing below walks more than a file system's longest path.
    if (rawName.size() > kMaxPathBytes) return {NameFault::PathTooLong, rawName.size()};
    for (char c : rawName) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) return {NameFault::Nul};
        if (u < 0x20 || u == 0x7F) return {NameFault::ControlCharacter};
        if (c == '\\') return {NameFault::Backslash};
    }
    if (rawName.front() == '/') return {NameFault::Absolute};
    if (IsDriveLetter(rawName)) return {NameFault::DriveLetter};
    std::string_view rest = rawName;
    // Only one '/' is taken off, so "a//" still fails as EmptyComponent. A lone "/" was refused
    // above, so rest is not empty here.
    if (rest.back() == '/') rest.remove_suffix(1);
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty()) return {NameFault::EmptyComponent};
        if (part == "..") return {NameFault::ParentFolder};
        if (part.size() > kMaxNameBytes) return {NameFault::ComponentTooLong, part.size()};
        if (part != ".") {
            // Tested after "." is dropped, so "a/./b" counts as two levels.
            if (components.size() == kMaxPathDepth) return {NameFault::TooDeep};
            components.push_back(part);
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (components.empty()) return {NameFault::NoFile};
    return {};
}

std::string StripFormatting(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "§" (C2 A7) starts a two-character formatting code.
        if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xA7) {
            i += 1;
            // Skips the character after the sign whole, or one byte if it is malformed; the loop's
            // own increment then steps past it. "§ab" gives "b", and a sign at the very end is
            // just dropped.
            if (i + 1 < text.size()) i += Utf8Length(text, i + 1) > 1 ? Utf8Length(text, i + 1) : 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string SafeComponent(std::string_view text) {
    const std::string plain = StripFormatting(text);
    std::string out;
    out.reserve(plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const char c = plain[i];
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) continue;
        // The mask accepts 80 to 9F as second byte, so C2 A0 and above are kept.
        if (u == 0xC2 && i + 1 < plain.size() &&
            (static_cast<unsigned char>(plain[i + 1]) & 0xE0) == 0x80) {
            ++i;  // a C1 control character
            continue;
        }
        // Replaced rather than dropped, so "a/b" becomes "a_b" and its parts stay apart.
        switch (c) {
            case '/':
            case '\\':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|': out += '_'; break;
            default: out += c;
        }
    }
    // Leading dots would hide the folder (and "." / ".." are not names); trailing dots and
    // spaces confuse other systems that share the folder.
    const auto first = out.find_first_not_of(". ");
    // Text of only dots and spaces ends here as an empty string, which callers must handle.
    // "../x", by now ".._x", goes on to become "_x".
    if (first == std::string::npos) return {};
    out.erase(0, first);
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    return std::string(Utf8Prefix(out, 100));
}

// Backslashes pass unchanged, which is what makes a second pass harmless; an escape in the output
// may therefore also have been literal text in the input.
std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto hex = [&](unsigned value, int digits) {
        for (int d = digits - 1; d >= 0; --d) out += kHex[(value >> (4 * d)) & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        const std::size_t n = Utf8Length(text, i);
        // Only the one bad byte is escaped and scanning resumes at the next, so a valid character
        // after a broken sequence is still shown.
        if (n == 0) {
            out += "\\x";
            hex(u, 2);
            ++i;
        } else if (n == 1 && (u < 0x20 || u == 0x7F)) {
            if (u == '\n')
                out += "\\n";
            else if (u == '\t')
                out += "\\t";
            else if (u == '\r')
                out += "\\r";
            else {
                out += "\\x";
                hex(u, 2);
            }
            ++i;
        } else if (n == 2 && u == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // C1 controls (U+0080 to U+009F): some terminals obey them as escape sequences.
            out += "\\u00";
            hex(static_cast<unsigned char>(text[i + 1]), 2);
            i += 2;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string ShownName(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return Printable(text);
    // Cut before escaping, so no escape is split; the limit counts input bytes and the result can
    // be longer.
    return Printable(Utf8Prefix(text, limit)) + "...";
}

// Purely lexical: links are not resolved, and a path equal to base counts as inside. "/g/../x"
// normalises to "/x" and so is not within "/g".
bool IsWithin(const std::filesystem::path& base, const std::filesystem::path& path) {
    const auto b = base.lexically_normal();
    const auto p = path.lexically_normal();
    auto bi = b.begin();
    auto pi = p.begin();
    for (; bi != b.end(); ++bi, ++pi) {
        // "/a/b/" iterates as "/", "a", "b" and an empty last element, which would match no
        // component of "/a/b/c".
        if (bi->empty() && std::next(bi) == b.end()) break;  // trailing separator of base
        if (pi == p.end() || *bi != *pi) return false;
    }
    return true;
}

}  // namespace desktop
