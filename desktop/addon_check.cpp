/*
 * Tries out an add-on file without installing it and turns the outcome into one line per pack or a
 * single error text. CheckAddon calls Check, where CollectPacks fills the readers, cursors and
 * sources, CheckPackSet judges the set, and a deep check then inflates the file entries of each
 * reader. The pack lines are written last. Failures travel up as exceptions and become text in
 * CheckAddon.
 */
#include "desktop/addon_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "desktop/pack_manifest.h"
#include "desktop/pack_sources.h"
#include "desktop/safe_path.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// A nested archive lives in memory while it is read: a file that vanishes with its descriptor.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("maroway-check", MFD_CLOEXEC)) {
        if (fd_ < 0)
            throw ImportError(std::string("Cannot check a nested archive: ") +
                              std::strerror(errno));
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    // A second descriptor to write through; this one keeps the file until the check ends.
    ScratchFile ForWriting() const {
        const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            throw ImportError(std::string("Cannot check a nested archive: ") +
                              std::strerror(errno));
        // The path names fd_ and not the duplicate, so it still opens after the writer has closed
        // its own descriptor.
        return {fd, "/proc/self/fd/" + std::to_string(fd_)};
    }

private:
    int fd_;
};

// The CRC and the real sizes are known only once the data has been inflated.
void ReadEverything(const ZipReader& reader) {
    ZipReader::Cursor cursor(reader);
    for (const auto& e : reader.Entries())
        if (!e.isDirectory) cursor.Read(e, [](const char*, std::size_t) {});
}

void Check(const fs::path& file, const ZipLimits& limits, bool deep, AddonCheck& out) {
    // Locals are destroyed in reverse order: sources and cursors go before the readers they came
    // from, and the memory files go last, after the readers opened on them.
    std::vector<std::unique_ptr<MemoryFile>> files;
    std::vector<std::unique_ptr<ZipReader>> readers;
    std::map<const ZipReader*, std::unique_ptr<ZipReader::Cursor>> cursors;
    std::vector<std::unique_ptr<PackSource>> sources;
    CollectHooks hooks;
    hooks.note = [](std::string) {};
    hooks.scratchFile = [&files] {
        files.push_back(std::make_unique<MemoryFile>());
        return files.back()->ForWriting();
    };
    const std::string name = ShownName(file.filename().string());
    CollectPacks(file, name, limits, ArchiveSet{readers, cursors, sources}, hooks,
                 file.filename().string());
    // Runs before the deep pass, so a set that is refused here costs no inflating.
    CheckPackSet(sources, name, limits);
    if (deep) {
        for (const auto& reader : readers) ReadEverything(*reader);
    }
    for (const auto& s : sources) {
        // Worlds are listed by worldName and without a version; the other kinds take both from
        // their manifest.
        if (s->kind == PackKind::World) {
            out.packs.push_back(std::string(PackLabel(PackKind::World)) + " " +
                                Quote(s->worldName));
            continue;
        }
        std::string line = std::string(PackLabel(s->kind)) + " " + Quote(s->manifest.name);
        if (!s->manifest.version.text.empty()) line += " " + Printable(s->manifest.version.text);
        out.packs.push_back(std::move(line));
    }
}

}  // namespace

AddonCheck CheckAddon(const fs::path& file, const ZipLimits& limits, bool deep) {
    AddonCheck result;
    try {
        Check(file, limits, deep, result);
    } catch (const ImportError& e) {
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must stay ahead of the general one
        // to be reached.
        result.error = "The check ran out of memory.";
    } catch (const std::exception& e) {
        result.error = std::string("The check failed: ") + e.what() + ".";
    }
    result.error = Printable(result.error);
    // Check may throw after it has added some lines, so a failed result drops them and never
    // carries a partial list.
    if (!result.error.empty()) result.packs.clear();
    return result;
}

}  // namespace desktop
