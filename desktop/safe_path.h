// Names that come from outside (archive entries, save names) turned into paths that stay where
// they are put, and into text that is safe to print. Archive names are checked, never repaired: a
// name that could point elsewhere rejects the whole archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// The longest path and path component a Linux file system takes (PATH_MAX counts the final NUL).
inline constexpr std::size_t kMaxPathBytes = 4095;
inline constexpr std::size_t kMaxNameBytes = 255;
// The deepest entry accepted. Removing a folder tree holds one descriptor per level, so a pack
// much deeper than this could never be replaced or removed; real packs use about a dozen levels.
inline constexpr std::size_t kMaxPathDepth = 128;

// An entry's validated path components, kept as one '/'-joined string and the end of each
// component, so a deep name costs a few bytes per level rather than a string each.
class EntryPath {
public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1] + 1u;
        return std::string_view(joined_).substr(begin, ends_[i] - begin);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    // "a/b/c"; Prefix(k) is the first k components joined the same way.
    const std::string& Joined() const { return joined_; }
    std::string_view Prefix(std::size_t k) const {
        return k == 0 ? std::string_view() : std::string_view(joined_).substr(0, ends_[k - 1]);
    }
    // The components from `first` on, joined: the entry's path below a pack's root.
    std::string_view From(std::size_t first) const {
        if (first == 0) return joined_;
        return first >= size() ? std::string_view()
                               : std::string_view(joined_).substr(ends_[first - 1] + 1u);
    }
    bool operator==(const std::vector<std::string>& parts) const;

    void clear() {
        joined_.clear();
        ends_.clear();
    }
    void push_back(std::string_view part);

private:
    std::string joined_;
    std::vector<std::uint16_t> ends_;  // names are shorter than kMaxPathBytes
};

// Why an archive entry name is refused; the words for each are the zip reader's.
enum class NameFault {
    None,
    Empty,
    PathTooLong,  // `bytes` is the name's length
    Nul,
    ControlCharacter,
    Backslash,
    Absolute,
    DriveLetter,
    EmptyComponent,
    ParentFolder,      // a ".." component
    ComponentTooLong,  // `bytes` is the component's length
    TooDeep,           // more than kMaxPathDepth components
    NoFile,            // nothing left once "." components are dropped
};

struct NameCheck {
    NameFault fault = NameFault::None;
    std::size_t bytes = 0;
    bool Ok() const { return fault == NameFault::None; }
};

// Splits an archive entry name into its path components, or says why it is refused: absolute
// paths, drive letters, "..", backslashes, NUL and other control characters, empty components,
// and names longer or deeper than a file system holds (checked first, before any per-component
// work). "." components are dropped; a trailing '/' marks a folder and is not a component.
NameCheck SplitEntryName(std::string_view rawName, EntryPath& components);

// One safe path component from a free text (a save name, a pack's display name): formatting
// codes, separators, control characters and leading dots removed, length bounded on a UTF-8
// boundary. Empty when nothing usable is left.
std::string SafeComponent(std::string_view text);

// The text without the game's formatting codes ("§a", "§l", ...).
std::string StripFormatting(std::string_view text);

// Text from outside made safe for a terminal or a log: control characters (C0, DEL, C1) and
// bytes that are not UTF-8 are shown escaped ("\n", "\t", "\r", "\x1b"), so a name cannot clear
// the screen or fake a line of output. Idempotent: escaping escaped text changes nothing.
std::string Printable(std::string_view text);

// The longest prefix of `text` of at most `limit` bytes that does not cut a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t limit);

// A name for a message: Printable, and cut on a character boundary past `limit` bytes with "...".
std::string ShownName(std::string_view text, std::size_t limit = 120);

// True when `path` lies inside `base`, compared by whole components after normalisation, so
// "/a/packs-evil" is not inside "/a/packs".
bool IsWithin(const std::filesystem::path& base, const std::filesystem::path& path);

}  // namespace desktop
