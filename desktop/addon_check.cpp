#include "desktop/addon_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "desktop/pack_manifest.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxManifestBytes = 1 << 20;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsJunk(const std::string& name) {
    return name == "__MACOSX" || name == ".DS_Store" || name == "Thumbs.db" || name == "desktop.ini";
}

bool IsArchiveName(const std::string& name) {
    const std::string ext = Lower(fs::path(name).extension().string());
    return ext == ".mcpack" || ext == ".mcworld" || ext == ".mctemplate" || ext == ".mcaddon" || ext == ".zip";
}

// A nested archive lives in memory while it is read: a file that vanishes with its descriptor.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("maroway-check", MFD_CLOEXEC)) {
        if (fd_ < 0) throw ImportError(std::string("Cannot check a nested archive: ") + std::strerror(errno));
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    void Write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw ImportError(std::string("Cannot check a nested archive: ") + std::strerror(errno));
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    fs::path Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

class Checker {
public:
    Checker(const ZipLimits& limits, bool deep, AddonCheck& out) : limits_(limits), deep_(deep), out_(out) {}

    void Run(const fs::path& file) {
        const std::string name = file.filename().string();
        auto reader = std::make_unique<ZipReader>(file, name, limits_);
        Describe(*reader, true, name);
        if (packs_ == 0)
            throw ImportError(Quote(name) + " contains no packs: expected a manifest.json at its root, or "
                              ".mcpack and .mcworld files or pack folders inside it.");
        if (worlds_ > 1)
            throw ImportError(Quote(name) + " carries " + std::to_string(worlds_) +
                              " worlds; an add-on may carry one at most.");
        if (deep_) ReadEverything(*reader);
    }

private:
    using Level = std::map<std::string, bool>;  // item name -> is a folder

    static bool Under(const ZipEntry& e, const std::vector<std::string>& prefix) {
        return e.components.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), e.components.begin());
    }

    static Level Items(const ZipReader& reader, const std::vector<std::string>& prefix) {
        Level level;
        for (const auto& e : reader.Entries()) {
            if (!Under(e, prefix)) continue;
            const std::string& item = e.components[prefix.size()];
            if (IsJunk(item)) continue;
            level[item] = level[item] || e.components.size() > prefix.size() + 1 || e.isDirectory;
        }
        return level;
    }

    static bool HasFile(const Level& level, const char* name) {
        const auto it = level.find(name);
        return it != level.end() && !it->second;
    }

    static const ZipEntry* Find(const ZipReader& reader, const std::vector<std::string>& path) {
        for (const auto& e : reader.Entries())
            if (!e.isDirectory && e.components == path) return &e;
        return nullptr;
    }

    ZipReader::Cursor& CursorFor(const ZipReader& reader) {
        auto& cursor = cursors_[&reader];
        if (!cursor) cursor = std::make_unique<ZipReader::Cursor>(reader);
        return *cursor;
    }

    void Describe(const ZipReader& reader, bool allowCollection, const std::string& origin) {
        std::vector<std::string> prefix;
        Level level = Items(reader, prefix);
        if (!HasFile(level, "manifest.json") && !HasFile(level, "level.dat") && level.size() == 1 &&
            level.begin()->second) {
            prefix.push_back(level.begin()->first);
            level = Items(reader, prefix);
        }
        if (HasFile(level, "manifest.json")) {
            Pack(reader, prefix, origin);
        } else if (HasFile(level, "level.dat")) {
            World(origin);
        } else if (allowCollection) {
            for (const auto& [item, folder] : level) {
                auto path = prefix;
                path.push_back(item);
                if (folder) {
                    const Level inner = Items(reader, path);
                    if (HasFile(inner, "manifest.json")) Pack(reader, path, origin + ": " + item + "/");
                    else if (HasFile(inner, "level.dat")) World(origin + ": " + item + "/");
                } else if (IsArchiveName(item)) {
                    Nested(reader, *Find(reader, path), item + " (inside " + origin + ")");
                }
            }
        } else {
            throw ImportError(Quote(origin) + " has no manifest.json at its root (nor level.dat, for a world), "
                              "so it is not a pack.");
        }
    }

    void Nested(const ZipReader& outer, const ZipEntry& entry, const std::string& origin) {
        auto file = std::make_unique<MemoryFile>();
        CursorFor(outer).Read(entry, [&](const char* data, std::size_t size) { file->Write(data, size); });
        readers_.push_back(std::make_unique<ZipReader>(file->Path(), origin, limits_));
        files_.push_back(std::move(file));
        ZipReader& inner = *readers_.back();
        Describe(inner, false, origin);
        if (deep_) ReadEverything(inner);
    }

    void Pack(const ZipReader& reader, std::vector<std::string> prefix, const std::string& origin) {
        prefix.push_back("manifest.json");
        const ZipEntry* entry = Find(reader, prefix);
        const std::string text = CursorFor(reader).ReadAll(*entry, kMaxManifestBytes);
        const PackManifest manifest = ParseManifest(text, "The manifest.json of " + Quote(origin));
        if (const auto [it, fresh] = uuids_.emplace(manifest.uuid, origin); !fresh)
            throw ImportError("Two packs carry the same uuid " + manifest.uuid + " (" + Quote(it->second) + " and " +
                              Quote(origin) + ").");
        ++packs_;
        std::string line = std::string(PackLabel(manifest.kind)) + " " + Quote(manifest.name);
        if (!manifest.version.text.empty()) line += " " + manifest.version.text;
        out_.packs.push_back(std::move(line));
    }

    void World(const std::string& origin) {
        ++packs_;
        ++worlds_;
        out_.packs.push_back(std::string(PackLabel(PackKind::World)) + " " + Quote(origin));
    }

    // The CRC and the real sizes are known only once the data has been inflated.
    void ReadEverything(const ZipReader& reader) {
        auto& cursor = CursorFor(reader);
        for (const auto& e : reader.Entries())
            if (!e.isDirectory) cursor.Read(e, [](const char*, std::size_t) {});
    }

    const ZipLimits& limits_;
    bool deep_;
    AddonCheck& out_;
    std::vector<std::unique_ptr<MemoryFile>> files_;
    std::vector<std::unique_ptr<ZipReader>> readers_;
    std::map<const ZipReader*, std::unique_ptr<ZipReader::Cursor>> cursors_;
    std::map<std::string, std::string> uuids_;
    int packs_ = 0;
    int worlds_ = 0;
};

}  // namespace

AddonCheck CheckAddon(const fs::path& file, const ZipLimits& limits, bool deep) {
    AddonCheck result;
    try {
        Checker(limits, deep, result).Run(file);
    } catch (const ImportError& e) {
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        result.error = "The check ran out of memory.";
    } catch (const std::exception& e) {
        result.error = std::string("The check failed: ") + e.what() + ".";
    }
    if (!result.error.empty()) result.packs.clear();
    return result;
}

}  // namespace desktop
