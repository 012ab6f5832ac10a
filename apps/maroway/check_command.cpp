// The checks, in the order a pack maker fixes things: pack.json and the files it names, the string
// table (every key in every locale, every key the screens ask for), every picture and sound the
// scene uses or the pack carries, then every add-on through the importer's reading checks.
#include "apps/maroway/check_command.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "desktop/addon_check.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/widgets.h"
#include "scene/pack.h"
#include "scene/scene_builder.h"

namespace fs = std::filesystem;

namespace {

struct Problem {
    std::string file;
    std::string message;
};

std::string ReadHead(const fs::path& path, std::size_t size, bool& readable) {
    std::ifstream in(path, std::ios::binary);
    std::string data(size, '\0');
    in.read(data.data(), static_cast<std::streamsize>(size));
    readable = static_cast<bool>(in) || in.eof();
    data.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return data;
}

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) |
           (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}

// What is wrong with a picture, empty when it reads as a PNG with a size.
std::string PictureProblem(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "the picture does not exist";
    bool readable = false;
    const std::string head = ReadHead(path, 33, readable);
    if (!readable) return "the picture cannot be read";
    if (head.size() < 33 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        head.compare(12, 4, "IHDR") != 0)
        return "not a PNG picture (pictures must be PNG files)";
    if (BigEndian(head, 16) == 0 || BigEndian(head, 20) == 0) return "the PNG picture has no size";
    return {};
}

std::string SoundProblem(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "the sound does not exist";
    bool readable = false;
    const std::string head = ReadHead(path, 12, readable);
    if (!readable) return "the sound cannot be read";
    if (head.size() < 12 || head.compare(0, 4, "RIFF") != 0 || head.compare(8, 4, "WAVE") != 0)
        return "not a WAV sound (sounds must be WAV files)";
    return {};
}

// Builds the scene once, with nothing registered on the native side and a throw-away data folder,
// for what only the screens know: the keys they ask for and the pictures they show.
void CheckScene(const scene::Pack& pack, std::vector<Problem>& problems,
                std::set<fs::path>& pictures) {
    char pattern[] = "/tmp/maroway-check-XXXXXX";
    if (!::mkdtemp(pattern)) {
        problems.push_back(
            {pack.folder.string(), "cannot make a scratch folder to build the screens in"});
        return;
    }
    const fs::path scratch = pattern;
    {
        engine::EngineOptions options;
        options.simulated = true;
        options.paths = {scratch, pack.folder, pack.applicationIdentifier};
        engine::Engine engine(std::move(options));
        try {
            scene::BuildScene(engine, pack);
        } catch (const std::exception& e) {
            problems.push_back({(pack.folder / "Translations.csv").string(), e.what()});
        }
        std::vector<const engine::SceneObject*> todo(engine.GetScene().Roots().begin(),
                                                     engine.GetScene().Roots().end());
        while (!todo.empty()) {
            const engine::SceneObject* object = todo.back();
            todo.pop_back();
            for (auto* image : object->GetComponents<engine::Image>())
                if (!image->sprite.path.empty()) pictures.insert(pack.folder / image->sprite.path);
            todo.insert(todo.end(), object->Children().begin(), object->Children().end());
        }
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

void CheckMedia(const scene::Pack& pack, std::set<fs::path> pictures,
                std::vector<Problem>& problems) {
    std::set<fs::path> sounds;
    // The files pack.json names: the pack's reading has said already when one is missing.
    std::set<fs::path> named;
    if (!pack.clickSound.empty()) named.insert(*sounds.insert(pack.folder / pack.clickSound).first);
    for (const auto& mod : pack.mods)
        for (const auto* picture : {&mod.icon, &mod.picture})
            if (!picture->empty()) named.insert(*pictures.insert(pack.folder / *picture).first);
    // Everything the pack carries in its picture and sound folders, used or not.
    for (const auto& [folder, into, ext] :
         {std::tuple{"images", &pictures, ".png"}, std::tuple{"sounds", &sounds, ".wav"}}) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(pack.folder / folder, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ext) into->insert(it->path());
    }
    std::error_code ec;
    for (const auto& p : pictures)
        if (std::string why = PictureProblem(p);
            !why.empty() && !(named.count(p) && !fs::exists(p, ec)))
            problems.push_back({p.string(), why});
    for (const auto& s : sounds)
        if (std::string why = SoundProblem(s);
            !why.empty() && !(named.count(s) && !fs::exists(s, ec)))
            problems.push_back({s.string(), why});
}

}  // namespace

int RunCheckCommand(const fs::path& packFolder, std::ostream& out) {
    std::vector<Problem> problems;
    scene::PackResult loaded = scene::LoadPack(packFolder);
    for (const auto& p : loaded.problems) {
        // ToString starts with the file already.
        const std::string text = p.ToString();
        problems.push_back({"", text});
    }
    const scene::Pack& pack = loaded.pack;
    // The screens are built only from a pack the app would run; the rest is checked in any case,
    // so that one pass shows every problem it can.
    std::set<fs::path> pictures;
    if (loaded.Ok()) CheckScene(pack, problems, pictures);
    CheckMedia(pack, std::move(pictures), problems);
    std::size_t addons = 0;
    std::error_code ec;
    for (const auto& mod : pack.mods) {
        const fs::path file = pack.addonsFolder / mod.fileName;
        if (pack.addonsFolder.empty() || !fs::is_regular_file(file, ec))
            continue;  // pack.json's problem
        const desktop::AddonCheck check = desktop::CheckAddon(file);
        ++addons;
        if (check.Ok()) continue;
        // A pack run from its sources: the maker edits the source folder, not the built archive.
        const fs::path source = pack.folder / "addons-src" / mod.fileName;
        const bool built =
            pack.addonsFolder != pack.folder / "addons" && fs::is_directory(source, ec);
        problems.push_back({built ? source.string() + "/" : file.string(), check.error});
    }
    for (const auto& p : problems)
        out << (p.file.empty() ? "" : p.file + ": ") << p.message << "\n";
    if (!problems.empty()) {
        out << packFolder.string() << ": " << problems.size()
            << (problems.size() == 1 ? " problem" : " problems")
            << (loaded.Ok() ? ""
                            : " (the pack would be refused at start; fix these, then check again)")
            << "\n";
        return 1;
    }
    out << packFolder.string() << ": no problems (" << pack.mods.size() << " mods, " << addons
        << " add-ons checked)\n";
    return 0;
}
