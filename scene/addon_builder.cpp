/*
 * Turns source folders into zip archives with libzip. BuildAddons goes through the subfolders of a
 * source folder, checks each name and passes the good ones to BuildOne, gathering problems as it
 * goes; BuildAddon handles a single folder and returns a text. BuildOne lists the entries, queues
 * them in a temporary archive beside the target, closes it, which is when the data gets written,
 * and renames it into place.
 */
#include "scene/addon_builder.h"

#include <algorithm>

#include <zip.h>

#include "platform/native/addon_files.h"

namespace scene {

namespace fs = std::filesystem;

namespace {

// The text belongs to the archive, so it is copied here; callers must take it before zip_discard
// frees the handle.
std::string ZipError(zip_t* archive) {
    const char* text = zip_strerror(archive);
    return text ? text : "unknown zip error";
}

// Files and folders under root in a stable order (names in an archive never depend on the disk).
std::vector<fs::path> Entries(const fs::path& root, std::error_code& ec) {
    std::vector<fs::path> out;
    // A listing error ends the loop with ec set and the list cut short, so the caller tests ec
    // before using the result.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) continue;  // an archive carries its own files only
        out.push_back(fs::relative(it->path(), root, ec));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string BuildOne(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    auto entries = Entries(source, ec);
    if (ec) return "cannot list the folder: " + ec.message();
    // Same folder as the target, so the rename stays within one file system and replaces an older
    // archive in one step.
    fs::path temp = target;
    temp += ".partial";
    int error = 0;
    zip_t* archive = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        // Without an archive handle there is nothing to ask for a message, so the bare code is
        // turned into text through a temporary zip_error_t.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        std::string text = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return "cannot create " + temp.string() + ": " + text;
    }
    for (const auto& rel : entries) {
        const fs::path full = source / rel;
        std::string name = rel.generic_string();
        zip_int64_t index;
        if (fs::is_directory(full, ec)) {
            index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // 0 and -1 mean the whole file. The contents are read at zip_close, so the source
            // files must stay in place until then.
            zip_source_t* src = zip_source_file(archive, full.c_str(), 0, -1);
            if (!src) {
                std::string text = ZipError(archive);
                zip_discard(archive);
                fs::remove(temp, ec);
                return "cannot read " + full.string() + ": " + text;
            }
            index = zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // The archive takes ownership of the source only when the add succeeds.
            if (index < 0) zip_source_free(src);
        }
        if (index < 0) {
            std::string text = ZipError(archive);
            zip_discard(archive);
            fs::remove(temp, ec);
            return "cannot add " + name + ": " + text;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 315532800,
                           0);  // 1980-01-01: reproducible
    }
    // A failed close leaves the handle open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        std::string text = ZipError(archive);
        zip_discard(archive);
        fs::remove(temp, ec);
        return "cannot write " + temp.string() + ": " + text;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return "cannot move the archive into place: " + ec.message();
    }
    return {};
}

}  // namespace

std::string BuildAddon(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return "no such source folder: " + source.string();
    if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
    if (ec) return "cannot create " + target.parent_path().string() + ": " + ec.message();
    return BuildOne(source, target);
}

std::vector<PackProblem> BuildAddons(const fs::path& sourceFolder, const fs::path& outFolder) {
    std::vector<PackProblem> problems;
    std::error_code ec;
    fs::create_directories(outFolder, ec);
    if (ec) {
        problems.push_back(
            {outFolder.string(), "", "cannot create the add-on build folder: " + ec.message()});
        return problems;
    }
    std::vector<fs::path> sources;
    for (fs::directory_iterator it(sourceFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) sources.push_back(it->path());
    if (ec) problems.push_back({sourceFolder.string(), "", "cannot list: " + ec.message()});
    std::sort(sources.begin(), sources.end());
    for (const auto& s : sources) {
        std::string name = s.filename().string();
        // The folder name becomes the archive name: "castle.mcpack" is built, while "castle" is
        // reported and the loop goes on with the others.
        if (!native::IsAddonFileName(name)) {
            problems.push_back({s.string(), "",
                                "a source folder is named after its archive, ending in " +
                                    std::string(native::kAddonExtensionsText)});
            continue;
        }
        std::string error = BuildOne(s, outFolder / name);
        if (!error.empty()) problems.push_back({s.string(), "", error});
    }
    return problems;
}

}  // namespace scene
