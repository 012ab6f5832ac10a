/*
 * Turns the text of a pack's manifest into a checked PackManifest, and pulls single values out of
 * neighbouring formats: the uuid of a manifest, a key of a language text, the world name in a
 * level.dat. ParseManifest reads the JSON through ParseLenient, then checks one field after
 * another; the first that does not hold ends the parse with an ImportError built by Fail. The
 * other readers report trouble by their result instead, an empty string or no value. Nothing is
 * shared between calls, so they may come in any order.
 */
#include "desktop/pack_manifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "desktop/safe_path.h"
#include "desktop/zip_reader.h"

namespace desktop {

namespace {

using nlohmann::json;

// `where` is the subject of the sentence and `what` its predicate, so callers pass texts such as
// "has no header". Since this does not return, callers use a value right after its check without
// an else branch.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ImportError(where + " " + what +
                      ". The pack is malformed; ask its author for a fixed "
                      "version.");
}

// Changes only single bytes. The parameter is an unsigned char because tolower is undefined for a
// negative char, which a byte of a UTF-8 sequence can be.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A value from the archive as a message shows it: a scalar as written, cut short; a container by
// its kind, since printing one walks it recursively and a deeply nested one would exhaust the stack.
std::string Shown(const json& value) {
    if (value.is_structured()) return value.is_array() ? "(a list)" : "(an object)";
    // The replace handler matters: with the default one, dump throws on a string that is not valid
    // UTF-8, and the message would be lost to another exception.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > 40) {
        // 37 bytes and the three dots make 40. If byte 37 continues a character, the cut moves
        // back to that character's first byte, which is then left out whole.
        std::size_t cut = 37;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;  // whole characters
        text = text.substr(0, cut) + "...";
    }
    return text;
}

// Takes the whole text as one decimal number: "0" and "10" pass, while "", "01", "+1", "1x" and a
// value too large for the type do not. For "1x" `out` has already been written, so it counts only
// when the result is true.
bool ParseNumber(std::string_view text, unsigned long long& out) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits "1.2.3-beta+5" into the numbers 1, 2, 3 and the prerelease "beta". On false `v` may be
// partly filled and must be dropped, as ParseVersion does by failing.
bool ParseVersionString(const std::string& text, PackVersion& v) {
    std::string_view core = text;
    // The part after "+" goes first, so that a dash inside it, as in "1.2.3+a-b", is not taken for
    // the start of a prerelease.
    if (const auto plus = core.find('+'); plus != std::string_view::npos)
        core = core.substr(0, plus);
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        v.prerelease = std::string(core.substr(dash + 1));
        if (v.prerelease.empty()) return false;
        core = core.substr(0, dash);
    }
    for (int i = 0; i < 3; ++i) {
        const auto dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return false;
        if (!ParseNumber(core.substr(0, dot), v.numbers[static_cast<std::size_t>(i)])) return false;
        core = i < 2 ? core.substr(dot + 1) : std::string_view{};
    }
    // Keeps the text as written, with the "+" part that is left out of the other fields.
    v.text = text;
    return true;
}

// Accepts the array form and the string form. An array gets a text built from its numbers, so [1,
// 2, 3] gives "1.2.3", the same as the string would.
PackVersion ParseVersion(const json& value, const std::string& where) {
    PackVersion v;
    if (value.is_array()) {
        if (value.size() != 3) Fail(where, "has a header version that is not three numbers");
        for (std::size_t i = 0; i < 3; ++i) {
            // The JSON library types a number by how it is written, so -1 and 1.0 are refused here
            // just as the string "1" is.
            if (!value[i].is_number_unsigned()) {
                Fail(where, "has a header version that is not three whole numbers");
            }
            v.numbers[i] = value[i].get<unsigned long long>();
        }
        v.text = std::to_string(v.numbers[0]) + "." + std::to_string(v.numbers[1]) + "." +
                 std::to_string(v.numbers[2]);
        return v;
    }
    if (value.is_string() && ParseVersionString(value.get<std::string>(), v)) return v;
    Fail(where,
         "has a header version that is neither [major, minor, patch] nor a version "
         "string such as \"1.2.3\"");
}

// One pack may list several modules, so the flags are gathered first and ranked afterwards. The
// order of the modules has no influence, and a malformed one fails the pack even when an earlier
// one has settled the kind.
PackKind KindOf(const json& modules, const std::string& where) {
    if (!modules.is_array() || modules.empty()) Fail(where, "lists no modules");
    bool behavior = false, skin = false, world = false;
    for (const auto& m : modules) {
        if (!m.is_object() || !m.contains("type") || !m["type"].is_string()) {
            Fail(where, "has a module without a type");
        }
        const std::string type = Lower(m["type"].get<std::string>());
        if (type == "data" || type == "script" || type == "javascript" || type == "client_data") {
            behavior = true;
        } else if (type == "skin_pack") {
            skin = true;
        } else if (type == "world_template") {
            world = true;
        }
        // "resources" and types this installer does not know load as resource packs, as in the game.
    }
    // The most specific kind wins: "resources" with "data" gives a behaviour pack, and
    // "world_template" beside either gives a world template.
    if (world) return PackKind::WorldTemplate;
    if (skin) return PackKind::Skin;
    if (behavior) return PackKind::Behavior;
    return PackKind::Resource;
}

// JSON as the game reads it: raw control characters (line breaks, tabs) inside strings are
// escaped before parsing. Each escape adds bytes; `added` keeps, in order, the output position
// after each escape and the bytes added so far, so a parser's position maps back to the file.
struct LenientJson {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> added;

    std::size_t Original(std::size_t pos) const {
        // Finds the last escape that ends at or before `pos`; SIZE_MAX makes an entry at exactly
        // `pos` count as before it. For a quote, a, a raw line break and b, the escape ends at
        // output position 4 with one byte added, so b at 4 maps back to 3.
        const auto it = std::upper_bound(added.begin(), added.end(), std::make_pair(pos, SIZE_MAX));
        return it == added.begin() ? pos : pos - std::min(pos, std::prev(it)->second);
    }
};

// Copies the text while tracking whether it is inside a string or a comment. Comments have to be
// followed because a quote in one would otherwise seem to open a string, and the line breaks after
// it would be escaped. They are copied along, for the parser to ignore.
LenientJson EscapeRawControls(std::string_view in) {
    static constexpr char kHex[] = "0123456789abcdef";
    LenientJson out;
    out.text.reserve(in.size());
    enum { Code, String, LineComment, BlockComment } state = Code;
    std::size_t total = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        const char next = i + 1 < in.size() ? in[i + 1] : '\0';
        switch (state) {
            case Code:
                if (c == '"')
                    state = String;
                else if (c == '/' && next == '/')
                    state = LineComment;
                else if (c == '/' && next == '*') {
                    state = BlockComment;
                    out.text += c;
                    ++i;  // so that "/*/" does not end the comment
                    out.text += next;
                    continue;
                }
                break;
            case String:
                // A backslash and the byte after it pass together, so an escaped quote does not
                // end the string and an escaped backslash does not hide the quote that follows.
                if (c == '\\' && i + 1 < in.size()) {
                    out.text += c;
                    out.text += next;
                    ++i;
                    continue;
                }
                if (c == '"') state = Code;
                // Compared as unsigned, or bytes of UTF-8 characters would be negative where char
                // is signed and be escaped too.
                if (static_cast<unsigned char>(c) < 0x20) {
                    const std::string escaped =
                        c == '\n'   ? "\\n"
                        : c == '\t' ? "\\t"
                        : c == '\r' ? "\\r"
                                    : std::string("\\u00") + kHex[(c >> 4) & 0xF] + kHex[c & 0xF];
                    out.text += escaped;
                    // The escape replaces one byte, hence the minus one: a tab adds 1, and byte
                    // 0x01, written as a six-character escape, adds 5.
                    total += escaped.size() - 1;
                    // Recorded after the escape is appended, which keeps the positions rising as
                    // the binary search in Original needs.
                    out.added.emplace_back(out.text.size(), total);
                    continue;
                }
                break;
            case LineComment:
                if (c == '\n') state = Code;
                break;
            case BlockComment:
                if (c == '*' && next == '/') {
                    state = Code;
                    out.text += c;
                    out.text += next;
                    ++i;
                    continue;
                }
                break;
        }
        out.text += c;
    }
    return out;
}

// A parse error at `pos` of the text as written, as "line L, column C: reason".
[[noreturn]] void FailAt(std::string_view text, std::size_t pos, const std::string& where,
                         const std::string& reason) {
    pos = std::min(pos, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < pos; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;  // columns count characters, not bytes
        }
    }
    Fail(where, "is not valid JSON (line " + std::to_string(line) + ", column " +
                    std::to_string(column) + ": " + ShownName(reason, 160) + ")");
}

json ParseLenient(std::string_view text, const std::string& where) {
    // Most manifests are plain JSON: parsed as they are, they need no escaped copy. Text that
    // parses as it is has no raw control character inside a string, so its copy would be equal.
    // The parser takes a NUL byte for the end of the text, so text with one is never plain.
    if (text.find('\0') == std::string_view::npos) {
        try {
            // Comments are allowed and exceptions are off, so a failure comes back as a discarded
            // value and the second pass gets its turn.
            json plain = json::parse(text, nullptr, false, true);
            if (!plain.is_discarded()) return plain;
        } catch (const json::exception&) {
            // told below, with the position in the text as written
        }
    }
    const LenientJson lenient = EscapeRawControls(text);
    // Inside strings NUL is escaped; anywhere else nothing but white space may follow the value.
    const std::size_t nul = lenient.text.find('\0');
    try {
        // Without a NUL `nul` is npos and the whole text is parsed. With one, only the part before
        // it is, so an error there is reported ahead of the NUL itself.
        json doc = json::parse(std::string_view(lenient.text).substr(0, nul), nullptr, true, true);
        if (nul != std::string::npos)
            FailAt(text, lenient.Original(nul), where, "a NUL byte follows the value");
        return doc;
    } catch (const json::parse_error& e) {
        // The parser's text names a line and column of the escaped copy, which can differ from the
        // file's. Everything up to the colon after "column" is dropped, and FailAt adds the
        // position in the original text.
        std::string reason = e.what();
        if (const auto colon = reason.find(": ", reason.find("column"));
            colon != std::string::npos) {
            reason = reason.substr(colon + 2);
        }
        // The parser counts bytes from 1, with 0 for no position. The step to a zero-based
        // position comes before the mapping, because Original works on offsets.
        FailAt(text, lenient.Original(e.byte > 0 ? e.byte - 1 : 0), where, reason);
    } catch (const json::exception& e) {
        // A number too large for any type, and the like: the parser says no more than that.
        std::string reason = e.what();
        // Drops the library's bracketed exception name from the front of its text.
        if (const auto bracket = reason.find("] "); bracket != std::string::npos)
            reason = reason.substr(bracket + 2);
        Fail(where, "is not valid JSON (" + ShownName(reason, 160) + ")");
    }
}

}  // namespace

// The folder inside the games folder is chosen by kind alone. The return after the switch serves
// only a value outside the enumerators.
const char* PackFolder(PackKind kind) {
    switch (kind) {
        case PackKind::Resource: return "resource_packs";
        case PackKind::Behavior: return "behavior_packs";
        case PackKind::Skin: return "skin_packs";
        case PackKind::WorldTemplate: return "world_templates";
        case PackKind::World: return "minecraftWorlds";
    }
    return "resource_packs";
}

const char* PackLabel(PackKind kind) {
    switch (kind) {
        case PackKind::Resource: return "resource pack";
        case PackKind::Behavior: return "behaviour pack";
        case PackKind::Skin: return "skin pack";
        case PackKind::WorldTemplate: return "world template";
        case PackKind::World: return "world";
    }
    return "pack";
}

// Negative, zero or positive, as this version is older, equal or newer. The numbers decide first;
// with equal numbers a release is newer than its prerelease, so 1.2.0 comes after 1.2.0-beta. The
// text is not compared: 1.2.0+1 and 1.2.0+2 are equal.
int PackVersion::Compare(const PackVersion& other) const {
    for (std::size_t i = 0; i < 3; ++i) {
        if (numbers[i] != other.numbers[i]) return numbers[i] < other.numbers[i] ? -1 : 1;
    }
    if (prerelease == other.prerelease) return 0;
    if (prerelease.empty()) return 1;
    if (other.prerelease.empty()) return -1;
    return prerelease < other.prerelease ? -1 : 1;
}

// Checks the form only, 36 characters with dashes between the groups and digits in either case;
// version and variant bits are not looked at.
bool IsPackUuid(std::string_view text) {
    static constexpr std::size_t kGroups[] = {8, 4, 4, 4, 12};
    std::size_t pos = 0;
    for (std::size_t g = 0; g < 5; ++g) {
        if (g > 0) {
            if (pos >= text.size() || text[pos] != '-') return false;
            ++pos;
        }
        for (std::size_t i = 0; i < kGroups[g]; ++i, ++pos) {
            if (pos >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[pos])))
                return false;
        }
    }
    // Anything after the last group is refused.
    return pos == text.size();
}

PackManifest ParseManifest(std::string_view text, const std::string& where) {
    const json doc = ParseLenient(text, where);
    if (!doc.is_object()) Fail(where, "is not a JSON object");
    PackManifest m;
    const auto fv = doc.find("format_version");
    if (fv == doc.end()) Fail(where, "has no format_version");
    if (fv->is_number_unsigned()) {
        // Capped before the cast to int: 4294967298 would otherwise typically wrap to 2 and pass
        // the range check below.
        m.formatVersion =
            static_cast<int>(std::min<unsigned long long>(fv->get<unsigned long long>(), 1000));
    } else if (fv->is_string()) {
        // A string counts when it is a plain whole number, such as "2". For "2.0", or for a value
        // of another type, formatVersion keeps its default, and the range check judges that.
        unsigned long long n = 0;
        if (ParseNumber(fv->get<std::string>(), n))
            m.formatVersion = static_cast<int>(std::min(n, 1000ull));
    }
    if (m.formatVersion < 1 || m.formatVersion > 3) {
        Fail(where, "has format_version " + Shown(*fv) + "; only 1, 2 and 3 exist");
    }
    const auto header = doc.find("header");
    if (header == doc.end() || !header->is_object()) Fail(where, "has no header");
    const auto name = header->find("name");
    if (name == header->end() || !name->is_string() || name->get<std::string>().empty()) {
        Fail(where, "has no header name");
    }
    m.name = name->get<std::string>();
    const auto uuid = header->find("uuid");
    if (uuid == header->end() || !uuid->is_string() || !IsPackUuid(uuid->get<std::string>())) {
        Fail(where, "has no valid header uuid (expected the form 8-4-4-4-12 hexadecimal digits)");
    }
    // Lower case, as ReadInstalledUuid also returns it, so uuids from the two can be compared as
    // plain strings.
    m.uuid = Lower(uuid->get<std::string>());
    const auto version = header->find("version");
    if (version == header->end()) Fail(where, "has no header version");
    m.version = ParseVersion(*version, where);
    const auto modules = doc.find("modules");
    if (modules == doc.end()) Fail(where, "lists no modules");
    m.kind = KindOf(*modules, where);
    return m;
}

std::string EscapeRawControlsInStrings(std::string_view text) {
    return EscapeRawControls(text).text;
}

// Asks for nothing but the uuid, so a manifest that ParseManifest refuses for its version or
// modules can still be identified. An empty result means that no valid uuid was found.
std::string ReadInstalledUuid(std::string_view text) {
    const LenientJson lenient = EscapeRawControls(text);
    const json doc = json::parse(lenient.text, nullptr, false, true);
    // Also catches text that failed to parse, since a discarded value is not an object.
    if (!doc.is_object()) return {};
    const auto header = doc.find("header");
    if (header == doc.end() || !header->is_object()) return {};
    const auto uuid = header->find("uuid");
    if (uuid == header->end() || !uuid->is_string() || !IsPackUuid(uuid->get<std::string>()))
        return {};
    return Lower(uuid->get<std::string>());
}

// The first line with the key wins. For the key pack.name, the line "pack.name = My Pack  ## note"
// gives "My Pack". A key with nothing after "=" gives an empty string, which differs from nullopt
// for a key that is absent.
std::optional<std::string> LangValue(std::string_view text, std::string_view key) {
    // A byte order mark would otherwise become part of the first key and keep it from matching.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    constexpr std::string_view kSpace = " \t";
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The line is taken off before any check can continue, so the loop moves on for skipped
        // lines as well; a last line without a line break uses up the rest.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t start = line.find_first_not_of(kSpace);
        if (start == std::string_view::npos || line.substr(start).starts_with("##")) continue;
        line.remove_prefix(start);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = line.substr(0, eq);
        // For a name of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so the
        // whole name is removed.
        name.remove_suffix(name.size() - (name.find_last_not_of(kSpace) + 1));
        if (name != key) continue;
        std::string_view value = line.substr(eq + 1);
        // For a value of blanks only the search gives npos, which min turns into the full length.
        value.remove_prefix(std::min(value.size(), value.find_first_not_of(kSpace)));
        // "##" after a space or tab starts a comment.
        for (std::size_t hash = value.find("##"); hash != std::string_view::npos;
             hash = value.find("##", hash + 1)) {
            if (hash > 0 && (value[hash - 1] == ' ' || value[hash - 1] == '\t')) {
                value = value.substr(0, hash);
                break;
            }
        }
        const std::size_t last = value.find_last_not_of(kSpace);
        return std::string(last == std::string_view::npos ? std::string_view()
                                                          : value.substr(0, last + 1));
    }
    return std::nullopt;
}

namespace {

// A bounded reader of little-endian NBT: every length is checked against what is left.
class NbtReader {
public:
    // Keeps a view, not a copy: the data must outlive the reader and the views it hands out.
    explicit NbtReader(std::string_view data) : data_(data) {}

    bool Take(std::size_t n, std::string_view* out = nullptr) {
        // pos_ stays within the data, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n. On failure the position does not move.
        if (n > data_.size() - pos_) return false;
        if (out) *out = data_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool U8(unsigned& v) {
        std::string_view b;
        if (!Take(1, &b)) return false;
        v = static_cast<unsigned char>(b[0]);
        return true;
    }
    bool U16(std::size_t& v) {
        std::string_view b;
        if (!Take(2, &b)) return false;
        v = static_cast<unsigned char>(b[0]) |
            static_cast<std::size_t>(static_cast<unsigned char>(b[1])) << 8;
        return true;
    }
    bool I32(std::int64_t& v) {
        std::string_view b;
        if (!Take(4, &b)) return false;
        std::uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = u << 8 | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        // Put together unsigned and then read as signed, so four 0xFF bytes give -1, which the
        // callers' checks for a negative length refuse.
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool String(std::string_view& out) {
        std::size_t n = 0;
        return U16(n) && Take(n, &out);
    }
    std::size_t Left() const { return data_.size() - pos_; }

    // Skips one payload of `type`; nesting is bounded as the format itself bounds it.
    bool Skip(unsigned type, int depth) {
        // Lists and compounds call this again for their contents, so without a limit a small,
        // deeply nested file could exhaust the stack.
        if (depth > 512) return false;
        std::int64_t n = 0;
        // The numbers are NBT's tag types: 1 to 6 have a fixed size, 7, 11 and 12 are arrays with
        // a count in front, 8 is a string, 9 a list and 10 a compound.
        switch (type) {
            case 1: return Take(1);
            case 2: return Take(2);
            case 3:
            case 5: return Take(4);
            case 4:
            case 6: return Take(8);
            case 7: return I32(n) && n >= 0 && Take(static_cast<std::size_t>(n));
            case 8: {
                std::string_view s;
                return String(s);
            }
            case 11:
                // Compared by division so that the product cannot overflow: with 10 bytes left, at
                // most 2 elements of 4 bytes fit.
                return I32(n) && n >= 0 && static_cast<std::uint64_t>(n) <= Left() / 4 &&
                       Take(static_cast<std::size_t>(n) * 4);
            case 12:
                return I32(n) && n >= 0 && static_cast<std::uint64_t>(n) <= Left() / 8 &&
                       Take(static_cast<std::size_t>(n) * 8);
            case 9: {
                unsigned inner = 0;
                if (!U8(inner) || !I32(n) || n < 0) return false;
                // An empty list is accepted whatever its element type, including 0, which is
                // refused once there are elements.
                if (n == 0) return true;
                // Every element takes at least one byte, so a count beyond what is left is a lie.
                if (inner == 0 || static_cast<std::uint64_t>(n) > Left()) return false;
                for (std::int64_t i = 0; i < n; ++i) {
                    if (!Skip(inner, depth + 1)) return false;
                }
                return true;
            }
            case 10:
                // Entries of type, name and payload run until a type of 0. Each round uses at
                // least one byte, so a compound without its end mark stops when the data runs out.
                while (true) {
                    unsigned tag = 0;
                    std::string_view name;
                    if (!U8(tag)) return false;
                    if (tag == 0) return true;
                    if (!String(name) || !Skip(tag, depth + 1)) return false;
                }
            // The size of an unknown type cannot be told, so nothing after it could be read
            // either.
            default: return false;
        }
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

}  // namespace

// Looks for the name among the direct children of the root compound; a LevelName deeper down is
// skipped with its parent. Damaged data, a missing name and an empty name all give an empty
// string.
std::string LevelNameFromLevelDat(std::string_view levelDat) {
    // The header: the storage version, then the length of the NBT that follows.
    NbtReader header(levelDat);
    std::int64_t version = 0, length = 0;
    // The two reads come first: once both succeed there are at least 8 bytes, so the subtraction
    // cannot wrap.
    if (!header.I32(version) || !header.I32(length) || length < 0 ||
        static_cast<std::uint64_t>(length) > levelDat.size() - 8) {
        return {};
    }
    // Limited to the stated length, so bytes after it are not read as tags.
    NbtReader nbt(levelDat.substr(8, static_cast<std::size_t>(length)));
    unsigned type = 0;
    std::string_view rootName;
    if (!nbt.U8(type) || type != 10 || !nbt.String(rootName)) return {};
    while (true) {
        unsigned tag = 0;
        std::string_view name;
        if (!nbt.U8(tag) || tag == 0 || !nbt.String(name)) return {};
        // The type is checked along with the name; a LevelName that is not a string is skipped
        // like any other entry.
        if (tag == 8 && name == "LevelName") {
            std::string_view value;
            return nbt.String(value) ? std::string(value) : std::string();
        }
        // The payload has to be passed over even though it is unwanted, because the next entry
        // starts right behind it. Depth 1 counts the root compound.
        if (!nbt.Skip(tag, 1)) return {};
    }
}

}  // namespace desktop
