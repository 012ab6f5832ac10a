/*
 * Walks an add-on archive, finds the packs in it and records a PackSource for each. Open reads an
 * archive and hands it to Describe, which strips a wrapper folder and then treats the content
 * either as one pack (AddSource) or as a collection. A collection is worked through item by item,
 * and an archive found in it is unpacked to a scratch file and goes back through Open, one nesting
 * level deeper. Sources borrow their entries from the readers, so they are usable only as long as
 * those live. CheckPackSet judges a finished list of sources as a whole: repeated uuids, number of
 * worlds and total size.
 */
#include "desktop/pack_sources.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "desktop/safe_path.h"
#include "platform/native/addon_files.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// Limits on what is read into memory: 1 MiB for a manifest or a level.dat, 4 MiB for a language
// file. A language file or level.dat above its limit is passed over when a name is looked up, and
// the next way of naming the pack is tried.
constexpr std::uint64_t kMaxManifestBytes = 1 << 20;
constexpr std::uint64_t kMaxLangBytes = 4 << 20;
constexpr std::uint64_t kMaxLevelDatBytes = 1 << 20;
constexpr std::size_t kNamesInANote = 5;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for the bytes of a non-ASCII name.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsJunk(std::string_view name) {
    return name == "__MACOSX" || name == ".DS_Store" || name == "Thumbs.db" ||
           name == "desktop.ini";
}

bool IsArchiveName(std::string_view name) {
    // A plain .zip counts as well as the add-on extensions. An archive beside a lone folder keeps
    // that folder from being taken for a wrapper.
    return native::IsAddonFileName(name) || native::LowerExtension(name) == ".zip";
}

// The items directly under one folder of an archive, each with every entry below it.
struct Item {
    // Set as soon as one entry shows the item to be a folder, and not reset afterwards. If the
    // same name also occurs as a file, the folder wins, because FileIn and CollectItem look at
    // this flag first.
    bool folder = false;
    const ZipEntry* file = nullptr;  // the entry when the item is a file
    std::vector<const ZipEntry*> entries;
};
using Level = std::map<std::string_view, Item>;

// One pass: every entry goes to the item named by its component at `depth`.
Level Group(const std::vector<const ZipEntry*>& entries, std::size_t depth) {
    Level level;
    for (const ZipEntry* e : entries) {
        // An entry that ends above this depth has no component to be grouped by, such as the
        // wrapper folder's own entry once depth is 1.
        if (e->components.size() <= depth) continue;
        Item& item = level[e->components[depth]];
        // For "a/b/c.txt", depth 0 gives folder "a", depth 1 folder "b" and depth 2 file "c.txt".
        // An explicit directory entry makes a folder even with nothing below it.
        if (e->components.size() > depth + 1 || e->isDirectory) {
            item.folder = true;
        } else {
            item.file = e;
        }
        item.entries.push_back(e);
    }
    return level;
}

// Null when the name is absent or is a folder. The match is exact and case-sensitive, so
// "Manifest.json" does not count as "manifest.json".
const ZipEntry* FileIn(const Level& level, std::string_view name) {
    const auto it = level.find(name);
    return it == level.end() || it->second.folder ? nullptr : it->second.file;
}

// Either file will do. AddSource relies on this: a level without a manifest.json that got there
// must have a level.dat, and so is a world.
bool IsPackRoot(const Level& level) {
    return FileIn(level, "manifest.json") || FileIn(level, "level.dat");
}

// `resource pack "Name"`: a pack as a message names it.
std::string Shown(const PackSource& s) {
    // A world's name is in worldName, since AddSource parses no manifest for it.
    return std::string(PackLabel(s.kind)) + " " +
           Quote(s.kind == PackKind::World ? s.worldName : s.manifest.name);
}

// "a", "a and b", "a, b and c".
std::string JoinAll(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

// `"a/", "b/", "c/", "d/", "e/" and 3 more`: the names a note lists, at most five.
std::string NameList(const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < names.size() && i < kNamesInANote; ++i)
        shown.push_back(Quote(ShownName(names[i])));
    // With 8 names, five are quoted and "3 more" becomes the sixth part, which JoinAll puts after
    // "and". With exactly five names nothing is added.
    if (names.size() > kNamesInANote)
        shown.push_back(std::to_string(names.size() - kNamesInANote) + " more");
    return JoinAll(shown);
}

// State of one import, shared by the recursion through nested archives: the readers and cursors
// opened so far, the sources found, and the running totals that the limits are measured against.
class Collector {
public:
    Collector(const ZipLimits& limits, ArchiveSet set, const CollectHooks& hooks)
        : limits_(limits), set_(set), hooks_(hooks) {}

    // `fileName` is the archive's own name, whose extension says what the user takes it for.
    void Open(const fs::path& file, const std::string& displayName, std::string_view fileName,
              int nesting) {
        // Nested archives share the outer one's limits: what each adds is taken from what is left.
        ZipLimits left = limits_;
        // std::min keeps the unsigned subtraction from wrapping: with a limit of 100 and 30 used,
        // 70 are left; with 120 used, 0 are left rather than a huge number.
        left.maxTotalBytes = limits_.maxTotalBytes - std::min(bytes_, limits_.maxTotalBytes);
        left.maxEntries = limits_.maxEntries - std::min(entries_, limits_.maxEntries);
        // Readers are held by pointer, so the reference taken next stays valid when nested
        // archives add more readers to the vector during the calls below.
        set_.readers.push_back(std::make_unique<ZipReader>(file, displayName, left));
        const ZipReader& reader = *set_.readers.back();
        bytes_ += reader.TotalSize();
        entries_ += reader.Entries().size();
        if (const std::size_t n = reader.ConvertedNames(); n > 0) {
            hooks_.note("read the names of " + std::to_string(n) +
                        (n == 1 ? " entry" : " entries") + " of " + Quote(reader.DisplayName()) +
                        " with backslashes as folder separators, as Windows writes them");
        }
        if (reader.PrefixBytes() > 0) {
            hooks_.note("read " + Quote(reader.DisplayName()) + " past the " +
                        std::to_string(reader.PrefixBytes()) +
                        " bytes in front of its archive (a self-extracting program or padding)");
        }
        // The extension is taken from fileName because a nested archive's display name ends in
        // other text: "W.mcworld (inside A.mcaddon)" would yield ".mcaddon)".
        Describe(reader, nesting, reader.DisplayName(),
                 Lower(fs::path(fileName).extension().string()) == ".mcworld");
    }

private:
    // One cursor per reader, made at the first read and reused for later ones, keyed by the
    // reader's address.
    ZipReader::Cursor& CursorFor(const ZipReader& reader) {
        auto& cursor = set_.cursors[&reader];
        if (!cursor) cursor = std::make_unique<ZipReader::Cursor>(reader);
        return *cursor;
    }

    // Decides at which depth the pack or packs begin. `all` and `level` are kept in step: both
    // describe the whole archive at depth 0, or only the wrapper's content at depth 1.
    void Describe(const ZipReader& reader, int nesting, const std::string& origin, bool world) {
        std::vector<const ZipEntry*> all;
        all.reserve(reader.Entries().size());
        for (const auto& e : reader.Entries()) {
            // Dropped here and not just skipped in the loop below, so that it does not end up
            // among the entries of a pack lying at the archive's root.
            if (e.components.front() != "__MACOSX") all.push_back(&e);
        }
        std::size_t depth = 0;
        Level level = Group(all, 0);
        if (!IsPackRoot(level)) {
            // A wrapper folder holding the pack (or the packs), maybe with a read-me or a picture
            // beside it: those are not part of any pack.
            const Item* wrapper = nullptr;
            std::string wrapperName;
            std::size_t folders = 0;
            std::vector<std::string> loose;
            bool archives = false;
            for (const auto& [name, item] : level) {
                if (IsJunk(name)) continue;
                if (item.folder) {
                    ++folders;
                    wrapper = &item;
                    wrapperName = std::string(name);
                } else if (IsArchiveName(name)) {
                    archives = true;
                } else {
                    loose.emplace_back(name);
                }
            }
            // Just one wrapper is stripped. "a/b/manifest.json" still works, because "b" is then a
            // pack folder of the collection; in "a/b/c/manifest.json", "b" has no manifest
            // directly inside and is ignored. With two folders, or an archive beside the folder,
            // nothing is stripped and each is an item of its own.
            if (folders == 1 && !archives) {
                hooks_.note("stripped the wrapper folder " + Quote(ShownName(wrapperName) + "/") +
                            " of " + Quote(origin));
                if (!loose.empty()) {
                    hooks_.note(
                        "ignored " + NameList(loose) + " beside the packs of " + Quote(origin) +
                        (loose.size() == 1 ? ": it is not a pack" : ": they are not packs"));
                }
                // A copy, because `wrapper` points into `level`, which the assignment below
                // replaces.
                std::vector<const ZipEntry*> inner = wrapper->entries;
                depth = 1;
                level = Group(inner, depth);
                all = std::move(inner);
            }
        }
        if (IsPackRoot(level)) {
            AddSource(reader, all, depth, level, origin, world);
        } else {
            Collection(reader, level, depth, origin, nesting);
        }
    }

    // Every pack of a collection is read even after one fails, so that the refusal can say which
    // were fine; the import stays all or nothing.
    void Collection(const ZipReader& reader, const Level& level, std::size_t depth,
                    const std::string& origin, int nesting) {
        // Sources are only ever appended, so those from this index on came from this collection,
        // including its nested archives.
        const std::size_t before = set_.sources.size();
        Ignored ignored;
        std::optional<ImportError> failed;
        for (const auto& [name, item] : level) {
            if (IsJunk(name)) continue;
            // Only an ImportError is held back until the other items are read; any other exception
            // ends the import at once.
            try {
                CollectItem(reader, name, item, depth, origin, nesting, ignored);
            } catch (const ImportError& e) {
                // The first failure is the one reported. Items come in the map's name order, so
                // the same archive gives the same message however its entries are ordered.
                if (!failed) failed = e;
            }
        }
        if (failed) {
            // A nested collection passes its error up unchanged, and the outermost one adds the
            // list of packs that were fine. That list also covers packs found in the nested
            // archive before or after its failure, as they are already in the sources. With none
            // found there is nothing to add.
            if (nesting > 0 || set_.sources.size() == before) throw *failed;
            std::vector<std::string> fine;
            for (std::size_t i = before; i < set_.sources.size(); ++i)
                fine.push_back(Shown(*set_.sources[i]));
            throw ImportError(std::string(failed->what()) + " Nothing was installed, though " +
                              (fine.size() == 1 ? "the other pack of " : "the other packs of ") +
                              Quote(origin) + " (" + JoinAll(fine) +
                              (fine.size() == 1 ? ") is fine." : ") are fine."));
        }
        // No item failed, yet none was a pack: for example only folders without a manifest.json,
        // which CollectItem merely ignores.
        if (set_.sources.size() == before) {
            if (nesting > 0) {
                throw ImportError(
                    Quote(origin) +
                    " has no manifest.json at its root (nor level.dat, for a world) "
                    "and no packs inside it, so it is not a pack. Ask its author for a fixed version.");
            }
            throw ImportError(
                Quote(origin) +
                " contains no packs: expected a manifest.json at its "
                "root, or .mcpack and .mcworld files or pack folders inside it. Check "
                "that this is a Minecraft add-on.");
        }
        if (!ignored.folders.empty()) {
            hooks_.note("ignored " + NameList(ignored.folders) + " of " + Quote(origin) +
                        (ignored.folders.size() == 1 ? ": it has" : ": they have") +
                        " no manifest.json");
        }
        if (!ignored.files.empty()) {
            hooks_.note(
                "ignored " + NameList(ignored.files) + " beside the packs of " + Quote(origin) +
                (ignored.files.size() == 1 ? ": it is not a pack" : ": they are not packs"));
        }
    }

    // Names gathered over the whole collection, so that Collection gives one note for the folders
    // and one for the files, and only when the collection was read without a failure.
    struct Ignored {
        std::vector<std::string> folders, files;
    };

    // One item of a collection: a pack folder, a nested archive, or something ignored.
    void CollectItem(const ZipReader& reader, std::string_view name, const Item& item,
                     std::size_t depth, const std::string& origin, int nesting, Ignored& ignored) {
        if (item.folder) {
            const Level inner = Group(item.entries, depth + 1);
            if (IsPackRoot(inner)) {
                // `world` stays false here: a folder has no extension to say that it is a world,
                // so a manifest.json in it decides.
                AddSource(reader, item.entries, depth + 1, inner,
                          origin + ": " + ShownName(name) + "/");
            } else {
                ignored.folders.push_back(std::string(name) + "/");
            }
        } else if (IsArchiveName(name) && item.file) {
            Nested(reader, *item.file, name, ShownName(name) + " (inside " + origin + ")",
                   nesting + 1);
        } else {
            ignored.files.emplace_back(name);
        }
    }

    // Unpacks the entry through the outer reader's cursor into a scratch file, then opens that
    // file by its path like any other archive. `fileName` is passed on separately from `origin`
    // for the sake of its extension.
    void Nested(const ZipReader& outer, const ZipEntry& entry, std::string_view fileName,
                const std::string& origin, int nesting) {
        // The outermost archive has nesting 0 and one directly inside it arrives here as 1, so the
        // deepest level opened is kMaxArchiveNesting - 1. Checked before a scratch file is
        // requested, so a refused archive writes nothing.
        if (nesting >= kMaxArchiveNesting) {
            throw ImportError(
                Quote(origin) + " is an archive inside " + std::to_string(nesting) +
                " others, deeper than an add-on goes. Unpack the outer archives and import "
                "the files inside them one by one.");
        }
        const ScratchFile file = hooks_.scratchFile();
        auto failed = [&](int err) {
            return ImportError("Could not unpack " + Quote(origin) +
                               " to read it: " + std::strerror(err) +
                               ". Free some disk space in the games folder, then try again.");
        };
        try {
            CursorFor(outer).Read(entry, [&](const char* data, std::size_t size) {
                while (size > 0) {
                    // write may take less than it was offered: if it takes 5000 of 8192 bytes, the
                    // loop goes on with the remaining 3192. A call interrupted by a signal is
                    // repeated from the same position.
                    const ssize_t n = write(file.fd, data, size);
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) throw failed(errno);
                    data += n;
                    size -= static_cast<std::size_t>(n);
                }
            });
        } catch (...) {
            // Covers errors from reading the archive as well as from writing, so the descriptor is
            // not leaked whichever side failed.
            close(file.fd);
            throw;
        }
        // Some file systems report a failed write only at close, so its result counts too. Closing
        // comes before Open, which reads the file anew by its path.
        if (close(file.fd) != 0) throw failed(errno);
        Open(file.path, origin, fileName, nesting);
    }

    // Folders at the pack's root with a manifest.json of their own are whole packs inside it (a
    // maker zipped the folder above them); they are installed as the pack's folders, and said so.
    void NoteInnerPacks(const PackSource& source) {
        if (source.kind == PackKind::WorldTemplate) return;  // its packs are the world's own
        std::set<std::string_view> folders;
        for (const ZipEntry* e : source.entries) {
            // Exactly two components below the pack's root: with depth 1,
            // "Wrap/Inner/manifest.json" has 3 and yields "Inner". The pack's own manifest has one
            // fewer, and manifests deeper down are not reported.
            if (!e->isDirectory && e->components.size() == source.depth + 2 &&
                e->components.back() == "manifest.json") {
                folders.insert(e->components[source.depth]);
            }
        }
        if (folders.empty()) return;
        std::vector<std::string> inner;
        for (const std::string_view folder : folders) inner.push_back(std::string(folder) + "/");
        hooks_.note("installed " + NameList(inner) + " as folders inside the " +
                    PackLabel(source.kind) + " " + Quote(source.manifest.name) + " of " +
                    Quote(source.origin) + ", not as packs of their own, though " +
                    (inner.size() == 1 ? "it has" : "each has") +
                    " a manifest.json; import them separately to use them as packs");
    }

    std::string ReadText(const ZipReader& reader, const ZipEntry& entry, std::uint64_t maxBytes) {
        return CursorFor(reader).ReadAll(entry, maxBytes);
    }

    // A header name that is a language key ("pack.name") shows as the game shows it: from the
    // pack's texts/en_US.lang, else from any other language file that has it.
    std::string ResolveName(const ZipReader& reader, const Level& level, std::size_t depth,
                            const std::string& name) {
        // A key ("pack.name") is dotted and has no spaces; other names are shown as written.
        if (name.find('.') == std::string::npos ||
            name.find_first_of(" \t\r\n") != std::string::npos)
            return name;
        const auto texts = level.find("texts");
        if (texts == level.end() || !texts->second.folder) return name;
        std::vector<const ZipEntry*> langs;
        for (const ZipEntry* e : texts->second.entries) {
            // Only files directly in texts/ count: the components above the pack's root, then
            // "texts", then the file name.
            if (!e->isDirectory && e->components.size() == depth + 2 &&
                Lower(e->components.back()).ends_with(".lang") && e->size <= kMaxLangBytes) {
                langs.push_back(e);
            }
        }
        // en_US comes first in whatever case it is written and the rest go by name, so the
        // fallback language does not depend on the order of entries in the archive.
        std::stable_sort(langs.begin(), langs.end(), [](const ZipEntry* a, const ZipEntry* b) {
            const bool aUs = Lower(a->components.back()) == "en_us.lang",
                       bUs = Lower(b->components.back()) == "en_us.lang";
            if (aUs != bUs) return aUs;
            return a->components.back() < b->components.back();
        });
        for (const ZipEntry* lang : langs) {
            // An empty value counts as missing and the next language is tried. When none has a
            // value, the key itself is the name.
            if (const auto value = LangValue(ReadText(reader, *lang, kMaxLangBytes), name);
                value && !value->empty()) {
                return *value;
            }
        }
        return name;
    }

    // A .mcworld (`world`) with a level.dat is a world even with a manifest.json beside it, as a
    // world template's folder exported under the wrong extension has.
    void AddSource(const ZipReader& reader, const std::vector<const ZipEntry*>& under,
                   std::size_t depth, const Level& level, const std::string& origin,
                   bool world = false) {
        auto source = std::make_unique<PackSource>();
        source->reader = &reader;
        source->depth = depth;
        source->origin = origin;
        source->entries.reserve(under.size());
        for (const ZipEntry* e : under) {
            if (e->components.size() <= depth) continue;  // the wrapper folder itself
            source->entries.push_back(e);
            // Measured from the pack's root, so the names of wrapper or collection folders above
            // it do not count.
            source->longestPath = std::max(source->longestPath, e->components.From(depth).size());
        }
        const ZipEntry* manifest = FileIn(level, "manifest.json");
        if (manifest && world && FileIn(level, "level.dat")) {
            hooks_.note("installed " + Quote(origin) +
                        " as a world, as its extension says; its manifest.json would make it a "
                        "world template under the extension .mctemplate");
            // Clearing the pointer sends the pack down the world branch. The manifest is then not
            // parsed, so a fault in it cannot refuse the world, but the file stays among the
            // source's entries.
            manifest = nullptr;
        }
        if (manifest) {
            const std::string where = "The manifest.json of " + Quote(origin);
            source->manifest = ParseManifest(ReadText(reader, *manifest, kMaxManifestBytes), where);
            source->kind = source->manifest.kind;
            // rawName is the resolved name without formatting, and manifest.name becomes its
            // printable form. Both this and the kind must be set before NoteInnerPacks, which uses
            // them in its message.
            source->rawName =
                StripFormatting(ResolveName(reader, level, depth, source->manifest.name));
            source->manifest.name = Printable(source->rawName);
            NoteInnerPacks(*source);
        } else {
            source->kind = PackKind::World;
            if (const ZipEntry* name = FileIn(level, "levelname.txt"); name && name->size <= 4096) {
                const std::string text = ReadText(reader, *name, 4096);
                // First line only: "My World\r\n" gives "My World". Without a line break
                // find_first_of returns npos and substr keeps the whole text. An empty first line
                // leaves the name to level.dat.
                source->rawName = text.substr(0, text.find_first_of("\r\n"));
            }
            if (source->rawName.empty()) {
                if (const ZipEntry* dat = FileIn(level, "level.dat");
                    dat && dat->size <= kMaxLevelDatBytes) {
                    source->rawName =
                        LevelNameFromLevelDat(ReadText(reader, *dat, kMaxLevelDatBytes));
                }
            }
            source->rawName = StripFormatting(source->rawName);
            // Checked after stripping, so a name left with nothing also ends up as "world".
            if (source->rawName.empty()) source->rawName = "world";
            source->worldName = Printable(source->rawName);
        }
        // Added last, so a pack that threw on the way is not listed. Collection depends on this
        // when it names the packs that were fine.
        set_.sources.push_back(std::move(source));
    }

    // Held by reference, as are the hooks, so both must outlive the collector.
    const ZipLimits& limits_;
    ArchiveSet set_;
    const CollectHooks& hooks_;
    // Totals over the readers opened so far, nested ones included. They only grow: an archive's
    // share is not given back once it has been read.
    std::uint64_t bytes_ = 0;
    std::uint64_t entries_ = 0;
};

}  // namespace

void CheckPackSet(const std::vector<std::unique_ptr<PackSource>>& sources,
                  const std::string& displayName, const ZipLimits& limits) {
    std::uint64_t bytes = 0, entries = 0, worlds = 0;
    std::map<std::string, const PackSource*> uuids;
    for (const auto& s : sources) {
        entries += s->entries.size();
        // Only entries belonging to packs are added up here; ignored files and the nested archives
        // themselves are not, unlike in the collector's own totals.
        for (const auto* e : s->entries) bytes += e->size;
        if (s->kind == PackKind::World) {
            ++worlds;
            // Worlds skip the uuid check: their manifest is not parsed, so two of them would share
            // an empty uuid and get the wrong message instead of the one about worlds.
            continue;
        }
        // emplace leaves an existing element alone, so `it` then points to the earlier pack and
        // the message can name both. Uuids are lower case, which makes plain string comparison
        // enough.
        if (const auto [it, fresh] = uuids.emplace(s->manifest.uuid, s.get()); !fresh) {
            throw ImportError(Quote(displayName) + " carries two packs with the same uuid " +
                              s->manifest.uuid + " (" + Quote(it->second->origin) + " and " +
                              Quote(s->origin) + "). Ask its author for a fixed version.");
        }
    }
    if (worlds > 1) {
        throw ImportError(
            Quote(displayName) + " carries " + std::to_string(worlds) +
            " worlds; an add-on may carry one at most. Import the worlds one by one.");
    }
    // Reaching a limit exactly is still allowed. The shift by 20 turns bytes into whole MiB,
    // rounding down: 1,572,864 bytes are shown as 1.
    if (bytes > limits.maxTotalBytes || entries > limits.maxEntries) {
        throw ImportError(Quote(displayName) + " unpacks to more than an add-on may take (" +
                          std::to_string(entries) + " files, " + std::to_string(bytes >> 20) +
                          " MiB). It is not a usable add-on.");
    }
}

void CollectPacks(const fs::path& archive, const std::string& displayName, const ZipLimits& limits,
                  ArchiveSet set, const CollectHooks& hooks, std::string_view fileName) {
    // Without a fileName the display name stands in for it, and its extension then decides whether
    // the archive is taken for a world.
    Collector(limits, set, hooks)
        .Open(archive, displayName, fileName.empty() ? std::string_view(displayName) : fileName, 0);
}

}  // namespace desktop
