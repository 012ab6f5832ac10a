// Makes a games folder of many packs, or reads one the way the My add-ons page and `maroway list`
// do. Driven by bench/installed_bench.sh, which times it against du -s of the same folder.
//
//   installed_bench generate DIR PACKS FILES   -> a games folder of PACKS packs, FILES files in all
//   installed_bench list DIR                   -> entries=<n> bytes=<sum of sizes on disk>
//   installed_bench add-worlds DIR WORLDS      -> WORLDS more worlds, each with packs of DIR on
//   installed_bench worlds DIR                 -> worlds=<n> on=<packs on, summed over worlds>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/installed_content.h"
#include "desktop/world_packs.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Packs of every kind, each with a manifest, a language file and its files in folders of 20, of
// a few sizes (text-sized to texture-sized) so that the walk meets files of many block counts.
int Generate(const fs::path& games, long packs, long files) {
    const long perPack = std::max(4L, files / std::max(1L, packs));
    for (long p = 0; p < packs; ++p) {
        const desktop::PackKind kind = p % 10 < 4     ? desktop::PackKind::Resource
                                       : p % 10 < 8   ? desktop::PackKind::Behavior
                                       : p % 20 == 8  ? desktop::PackKind::Skin
                                       : p % 20 == 18 ? desktop::PackKind::WorldTemplate
                                       : p % 10 == 9  ? desktop::PackKind::World
                                                      : desktop::PackKind::Skin;
        char uuid[64];
        std::snprintf(uuid, sizeof uuid, "%08lx-0000-4000-8000-%012lx", p, p);
        const fs::path pack = games / desktop::PackFolder(kind) / ("Pack " + std::to_string(p));
        fs::create_directories(pack / "texts");
        long made = 0;
        if (kind == desktop::PackKind::World) {
            Write(pack / "levelname.txt", "World " + std::to_string(p));
            Write(pack / "level.dat", std::string(2000, 'w'));
            made += 2;
        } else {
            Write(
                pack / "manifest.json",
                R"({"format_version": 2, "header": {"name": "pack.name", "uuid": ")" +
                    std::string(uuid) + R"(", "version": [1, 0, )" + std::to_string(p) +
                    R"(]}, "modules": [{"type": "resources", "uuid": "00000000-0000-4000-8000-000000000000", "version": [1, 0, 0]}]})");
            Write(pack / "texts/en_US.lang",
                  "pack.name=\xC2\xA7"
                  "6Pack " +
                      std::to_string(p) + "\npack.description=A pack\n");
            made += 2;
        }
        for (long f = made; f < perPack; ++f) {
            const fs::path dir = pack / "textures" / std::to_string(f / 20);
            if (f % 20 == 0 || f == made) fs::create_directories(dir);
            static const std::size_t kSizes[] = {120, 900, 5000, 17000};
            Write(dir / (std::to_string(f) + ".png"),
                  std::string(kSizes[static_cast<std::size_t>(f) % 4], 'x'));
        }
    }
    return 0;
}

// Worlds as the game leaves them: a name, a level.dat, a picture, a database of a few dozen files,
// and lists of ten behaviour and ten resource packs of the folder (the uuids Generate gives).
int AddWorlds(const fs::path& games, long worlds) {
    for (long w = 0; w < worlds; ++w) {
        const fs::path world = games / "minecraftWorlds" / ("bench" + std::to_string(w) + "=");
        fs::create_directories(world / "db");
        Write(world / "levelname.txt", "Bench World " + std::to_string(w));
        Write(world / "level.dat", std::string(2000, 'l'));
        Write(world / "world_icon.jpeg", std::string(9000, 'j'));
        for (int f = 0; f < 40; ++f)
            Write(world / "db" / (std::to_string(f) + ".ldb"), std::string(20000, 'd'));
        Write(world / "db/LOCK", "");
        std::string behavior = "[", resource = "[";
        for (long i = 0; i < 10; ++i) {
            char uuid[64];
            // Generate makes p % 10 < 4 resource and p % 10 < 8 behaviour packs.
            const long k = w * 10 + i, p = ((k / 8) * 10 + k % 8) % 500;
            std::snprintf(uuid, sizeof uuid, "%08lx-0000-4000-8000-%012lx", p, p);
            std::string& list = p % 10 < 4 ? resource : behavior;
            list += std::string(list.size() > 1 ? "," : "") + R"({"pack_id": ")" + uuid +
                    R"(", "version": [1, 0, 0]})";
        }
        Write(world / desktop::kWorldBehaviorPacks, behavior + "]");
        Write(world / desktop::kWorldResourcePacks, resource + "]");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 5)
        return Generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
    if (mode == "list" && argc == 3) {
        std::size_t entries = 0;
        unsigned long long bytes = 0;
        desktop::ListInstalled(argv[2], {}, [&](desktop::InstalledEntry e) {
            ++entries;
            bytes += e.sizeOnDisk;
        });
        std::printf("entries=%zu bytes=%llu\n", entries, bytes);
        return 0;
    }
    if (mode == "add-worlds" && argc == 4) return AddWorlds(argv[2], std::atol(argv[3]));
    if (mode == "worlds" && argc == 3) {
        // What `maroway worlds` reads: the packs' names and uuids, and every world's lists.
        desktop::ListOptions light;
        light.sizes = false;
        const auto use = desktop::ReadPackUse(argv[2], desktop::ListInstalled(argv[2], light));
        std::size_t on = 0;
        for (const auto& w : use.worlds) on += w.behaviorPacks.size() + w.resourcePacks.size();
        std::printf("worlds=%zu on=%zu\n", use.worlds.size(), on);
        return 0;
    }
    std::fprintf(
        stderr,
        "usage: %s generate DIR PACKS FILES | list DIR | add-worlds DIR WORLDS | worlds DIR\n",
        argv[0]);
    return 2;
}
