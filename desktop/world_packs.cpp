#include "desktop/world_packs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "desktop/addon_importer.h"
#include "desktop/disk_advice.h"
#include "desktop/zip_reader.h"

namespace desktop {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::size_t kMaxListBytes = 16 << 20;
// A list is three levels deep (list, entry, version) and an unknown key may add a few; writing
// one nested far deeper would take the stack the text's depth in calls.
constexpr int kMaxListDepth = 64;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A whole small file, or nothing when it does not exist; throws a message when it cannot be read.
std::optional<std::string> ReadWhole(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > kMaxListBytes) {
        ::close(fd);
        throw std::runtime_error("is not a plain file of a pack list's size");
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return text;
}

// One pack list as it stands on disk.
struct ListFile {
    fs::path path;
    std::optional<std::string> text;  // nothing: there is no such file yet
    json list = json::array();
    bool changed = false;
};

// A list that cannot be used, with the file it is.
struct ListError : std::runtime_error {
    ListError(const fs::path& file, const std::string& why)
        : std::runtime_error(file.string() + " " + why), path(file) {}
    fs::path path;
};

// Reads and parses a list; throws a ListError when it cannot be used.
ListFile LoadList(const fs::path& path) {
    ListFile file;
    file.path = path;
    try {
        file.text = ReadWhole(path);
    } catch (const std::runtime_error& e) {
        throw ListError(path, e.what());
    }
    if (!file.text) return file;
    // The game writes these files itself; an empty one is an empty list to it.
    if (file.text->find_first_not_of(" \t\r\n") == std::string::npos) return file;
    struct TooDeep {};
    const auto shallow = [](int depth, json::parse_event_t, const json&) {
        if (depth > kMaxListDepth) throw TooDeep{};
        return true;
    };
    try {
        file.list = json::parse(*file.text, shallow, true, true);
    } catch (const TooDeep&) {
        throw ListError(path, "is nested deeper than any pack list (more than " +
                                  std::to_string(kMaxListDepth) + " levels)");
    } catch (const json::parse_error& e) {
        throw ListError(path,
                        "is not JSON the game can read (at byte " + std::to_string(e.byte) + ")");
    } catch (const json::out_of_range&) {
        // A number no double holds (1e400) ends the parse with this one instead.
        throw ListError(path, "is not JSON the game can read (a number too large)");
    }
    if (!file.list.is_array()) throw ListError(path, "is not a list of packs");
    return file;
}

bool SamePack(const json& entry, std::string_view uuid) {
    if (!entry.is_object()) return false;
    const auto id = entry.find("pack_id");
    return id != entry.end() && id->is_string() && Lower(id->get<std::string>()) == uuid;
}

std::vector<std::string> PackIds(const json& list) {
    std::vector<std::string> ids;
    for (const auto& entry : list)
        if (entry.is_object() && entry.contains("pack_id") && entry["pack_id"].is_string())
            ids.push_back(Lower(entry["pack_id"].get<std::string>()));
    return ids;
}

json VersionArray(const PackVersion& version) {
    return json::array({version.numbers[0], version.numbers[1], version.numbers[2]});
}

// On: an entry on top, or the version of the entries already there brought to the installed one.
bool SwitchOnIn(ListFile& file, const InstalledEntry& pack) {
    const json version = VersionArray(pack.version);
    bool found = false, changed = false;
    for (auto& entry : file.list) {
        if (!SamePack(entry, pack.uuid)) continue;
        found = true;
        if (!pack.version.text.empty() && entry.value("version", json()) != version) {
            entry["version"] = version;
            changed = true;
        }
    }
    if (!found) {
        file.list.insert(file.list.begin(), json{{"pack_id", pack.uuid}, {"version", version}});
        changed = true;
    }
    file.changed = file.changed || changed;
    return changed;
}

bool SwitchOffIn(ListFile& file, std::string_view uuid) {
    auto& array = file.list.get_ref<json::array_t&>();
    const auto end = std::remove_if(array.begin(), array.end(),
                                    [&](const json& entry) { return SamePack(entry, uuid); });
    if (end == array.end()) return false;
    array.erase(end, array.end());
    file.changed = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

using WriteHook = std::function<void(const fs::path&, std::string_view)>;

// Replaces `path` by `text` whole; throws the message of a failure, `path` then unchanged.
void ReplaceFile(const fs::path& path, std::string_view text, const WriteHook& hook = {}) {
    const fs::path temp = path.parent_path() / ("." + path.filename().string() + ".maroway-new");
    // A temporary file left by a write that was cut short is ours to replace.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw std::runtime_error(WriteError(temp, errno));
    const std::size_t half = text.size() / 2;
    bool ok = WriteAll(fd, text.substr(0, half));
    if (ok && hook) hook(path, "half");
    ok = ok && WriteAll(fd, text.substr(half)) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int why = ok ? errno : err;
        ::unlink(temp.c_str());
        throw std::runtime_error(WriteError(path, why));
    }
    SyncFolder(path.parent_path());
    if (hook) hook(path, "renamed");
}

// Writes a changed list, its old text kept once beside it as NAME.bak.
void WriteList(const ListFile& file, const WriteHook& hook) {
    std::error_code ec;
    fs::create_directories(file.path.parent_path(), ec);
    if (file.text) ReplaceFile(file.path.string() + ".bak", *file.text);
    ReplaceFile(file.path, file.list.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
                hook);
}

void Restore(const fs::path& path, const std::optional<std::string>& text) {
    try {
        if (text)
            ReplaceFile(path, *text);
        else
            ::unlink(path.c_str());
    } catch (const std::runtime_error&) {
        // The .bak beside it still holds the old list.
    }
}

// Writes every changed list; on a failure puts back the ones already written and says why.
void CommitLists(const std::vector<ListFile>& files, const WriteHook& hook, SwitchResult& result) {
    for (const auto& file : files) {
        if (!file.changed) continue;
        try {
            WriteList(file, hook);
        } catch (const std::runtime_error& e) {
            for (const auto& [path, text] : result.previous) Restore(path, text);
            result.previous.clear();
            result.error = std::string(e.what()) + " Nothing was changed.";
            return;
        }
        result.previous.emplace_back(file.path, file.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Choosing what to switch

fs::path WorldList(const fs::path& games, const std::string& world, PackKind kind) {
    return games / PackFolder(PackKind::World) / world /
           (kind == PackKind::Behavior ? kWorldBehaviorPacks : kWorldResourcePacks);
}

const InstalledEntry* InstalledPack(const std::vector<InstalledEntry>& installed,
                                    std::string_view uuid) {
    for (const auto& e : installed)
        if (e.uuid == uuid && !e.Broken() &&
            (e.kind == PackKind::Resource || e.kind == PackKind::Behavior))
            return &e;
    return nullptr;
}

// The pack and, in turn, every installed pack it depends on (each once, so cycles end); the
// dependencies not installed go to `missing`.
std::vector<InstalledEntry> WithDependencies(const std::vector<InstalledEntry>& installed,
                                             const InstalledEntry& pack,
                                             std::vector<std::string>& missing) {
    std::vector<InstalledEntry> packs{pack};
    std::set<std::string> seen{pack.uuid};
    for (std::size_t i = 0; i < packs.size(); ++i) {
        for (const auto& uuid : ReadPackNeeds(packs[i].path).packs) {
            if (!seen.insert(uuid).second) continue;
            if (const InstalledEntry* dep = InstalledPack(installed, uuid))
                packs.push_back(*dep);
            else
                missing.push_back(uuid);
        }
    }
    return packs;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What is installed once the games folder is settled, read under the lock `held`: the version
// switched on is then the one the game will load, and no later import finishes an old swap
// over the folder of a pack just switched.
std::vector<InstalledEntry> SettledPacks(const fs::path& games, const ImportLock& held,
                                         LeftoverReport& leftovers) {
    try {
        leftovers = AddonImporter::RecoverLeftovers(games, held);
    } catch (const std::exception& e) {
        leftovers.warnings.push_back(e.what());
    }
    ListOptions light;
    light.sizes = false;  // names and uuids are enough; no walk of every pack's files
    return ListInstalled(games, light);
}

// The pack the caller found, as it stands now; nothing when its folder no longer holds it. A pack
// already gone is still switched off by its uuid.
std::optional<InstalledEntry> Refreshed(const std::vector<InstalledEntry>& installed,
                                        const InstalledEntry& asked, const SwitchRequest& request) {
    for (const auto& e : installed)
        if (!asked.path.empty() && e.path == asked.path && e.uuid == asked.uuid) return e;
    if (!request.on && !asked.uuid.empty()) return asked;
    return std::nullopt;
}

// Why a request cannot be carried out as asked, or empty.
std::string RequestProblem(const fs::path& games, const InstalledEntry& pack,
                           const SwitchRequest& request) {
    if (pack.kind != PackKind::Resource && pack.kind != PackKind::Behavior)
        return std::string("a ") + PackLabel(pack.kind) +
               " is not switched on in a world: only resource and behaviour packs are";
    if (pack.uuid.empty()) return Quoted(pack.name) + " has no readable manifest.json to name it";
    if (request.on && pack.Broken())
        return Quoted(pack.name) + " is broken (" + pack.problem + "): install it again first";
    if (request.global) {
        if (pack.kind != PackKind::Resource)
            return "only a resource pack can be on for every world; switch " + Quoted(pack.name) +
                   (request.on ? " on" : " off") + " in a world instead";
        return {};
    }
    const std::string& w = request.world;
    std::error_code ec;
    if (w.empty() || w == "." || w == ".." || w.find('/') != std::string::npos ||
        !fs::is_directory(games / PackFolder(PackKind::World) / w, ec))
        return "there is no world " + Quoted(w) + " in " +
               (games / PackFolder(PackKind::World)).string();
    return {};
}

// The name a message gives a world: its levelname.txt's, else its folder's.
std::string ShownName(const fs::path& world) {
    try {
        if (const auto text = ReadWhole(world / "levelname.txt")) {
            const std::string name =
                StripFormattingCodes(text->substr(0, text->find_first_of("\r\n")));
            if (!name.empty()) return name;
        }
    } catch (const std::runtime_error&) {
    }
    return world.filename().string();
}

// Loads the lists a request touches and applies it; false with `result.error` when a list
// cannot be used.
bool PlanSwitch(const fs::path& games, const std::vector<InstalledEntry>& packs,
                const SwitchRequest& request, std::vector<ListFile>& files, SwitchResult& result) {
    // Only the lists of the packs' kinds are read: a behaviour list the game cannot read does not
    // stop a resource pack. A pack no longer installed has no kind to tell.
    const auto load = [&](PackKind kind) {
        const fs::path path = WorldList(games, request.world, kind);
        const bool needed = std::any_of(packs.begin(), packs.end(), [&](const auto& pack) {
            return pack.kind == kind || pack.path.empty();
        });
        return needed ? LoadList(path) : ListFile{path};
    };
    try {
        if (request.global) {
            files.push_back(LoadList(games / kGlobalResourcePacks));
        } else {
            files.push_back(load(PackKind::Behavior));
            files.push_back(load(PackKind::Resource));
        }
    } catch (const ListError& e) {
        std::error_code ec;
        const bool bak = fs::is_regular_file(e.path.string() + ".bak", ec);
        result.error = std::string(e.what()) + "; it was left as it is" +
                       (bak ? " (" + e.path.filename().string() +
                                  ".bak beside it holds the list before the last switch)"
                            : std::string()) +
                       ". Mend it, then try again.";
        return false;
    }
    // On goes from the last dependency to the pack itself, so that the pack ends up on top.
    for (std::size_t i = packs.size(); i-- > 0;) {
        const InstalledEntry& pack = packs[i];
        bool changed = false;
        if (!request.on) {
            for (auto& file : files) changed = SwitchOffIn(file, pack.uuid) || changed;
        } else if (request.global) {
            changed = pack.kind == PackKind::Resource && SwitchOnIn(files.front(), pack);
        } else {
            changed =
                SwitchOnIn(pack.kind == PackKind::Behavior ? files.front() : files.back(), pack);
        }
        if (changed) result.switched.insert(result.switched.begin(), pack);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::vector<const WorldPacks*> PackUse::WorldsWith(std::string_view uuid) const {
    const std::string wanted = Lower(uuid);
    std::vector<const WorldPacks*> found;
    for (const auto& world : worlds) {
        const auto has = [&](const std::vector<std::string>& ids) {
            return std::find(ids.begin(), ids.end(), wanted) != ids.end();
        };
        if (has(world.behaviorPacks) || has(world.resourcePacks)) found.push_back(&world);
    }
    return found;
}

bool PackUse::Global(std::string_view uuid) const {
    const std::string wanted = Lower(uuid);
    return std::find(globalResourcePacks.begin(), globalResourcePacks.end(), wanted) !=
           globalResourcePacks.end();
}

PackUse ReadPackUse(const fs::path& games, const std::vector<InstalledEntry>& installed) {
    PackUse use;
    for (const auto& entry : installed) {
        if (entry.kind != PackKind::World) continue;
        WorldPacks world{entry.folder, entry.path, entry.name, {}, {}, {}, {}};
        // A light listing finds no icons: the picture is looked for by name.
        std::error_code ec;
        if (fs::is_regular_file(entry.path / "world_icon.jpeg", ec))
            world.icon = entry.path / "world_icon.jpeg";
        // Each list on its own: the one that can be read still says what is on.
        const auto read = [&](const char* name, std::vector<std::string>& ids) {
            try {
                ids = PackIds(LoadList(entry.path / name).list);
            } catch (const std::runtime_error& e) {
                world.problem += (world.problem.empty() ? "" : "; ") + std::string(e.what());
            }
        };
        read(kWorldBehaviorPacks, world.behaviorPacks);
        read(kWorldResourcePacks, world.resourcePacks);
        use.worlds.push_back(std::move(world));
    }
    try {
        use.globalResourcePacks = PackIds(LoadList(games / kGlobalResourcePacks).list);
    } catch (const std::runtime_error& e) {
        use.globalProblem = e.what();
    }
    return use;
}

PackNeeds ParsePackNeeds(std::string_view manifestJson) {
    PackNeeds needs;
    // Read as the game reads it, as the importer did: a raw line break in a text is no fault.
    const json manifest =
        json::parse(EscapeRawControlsInStrings(manifestJson), nullptr, false, true);
    if (!manifest.is_object() || !manifest.contains("dependencies") ||
        !manifest["dependencies"].is_array())
        return needs;
    for (const auto& dep : manifest["dependencies"]) {
        if (!dep.is_object()) continue;
        if (dep.contains("uuid") && dep["uuid"].is_string()) {
            needs.packs.push_back(Lower(dep["uuid"].get<std::string>()));
        } else if (dep.contains("module_name") && dep.contains("version") &&
                   dep["version"].is_string()) {
            // "1.9.0-beta": a module of a beta version runs only with the world's experiments on.
            if (Lower(dep["version"].get<std::string>()).find("beta") != std::string::npos)
                needs.betaScripts = true;
        }
    }
    return needs;
}

PackNeeds ReadPackNeeds(const fs::path& packFolder) {
    try {
        const auto text = ReadWhole(packFolder / "manifest.json");
        return text ? ParsePackNeeds(*text) : PackNeeds{};
    } catch (const std::runtime_error&) {
        return {};
    }
}

std::string OpenWorldError(const fs::path& world) {
    return "the world " + Quoted(ShownName(world)) +
           " is open in the game: close the world in the game first, then try again. Nothing "
           "was changed.";
}

bool WorldOpenInGame(const fs::path& world) {
    const fs::path lock = world / "db" / "LOCK";
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    // F_GETLK reports a lock of another process only; our own never counts.
    bool held = ::fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
    if (!held) {
        // A shared flock is refused only while someone holds it exclusively, and is let go at once.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            held = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

SwitchResult SwitchPack(const fs::path& games, const InstalledEntry& asked,
                        const SwitchRequest& request, const SwitchOptions& options) {
    SwitchResult result;
    try {
        ImportLock lock(games, options.lockCall);
        const auto installed = SettledPacks(games, lock, result.leftovers);
        const auto pack = Refreshed(installed, asked, request);
        if (!pack) {
            result.error = Quoted(asked.name) + " is no longer installed in " +
                           asked.path.parent_path().string() +
                           " (an import changed it meanwhile): look at what is there, then try "
                           "again.";
            return result;
        }
        if (const std::string problem = RequestProblem(games, *pack, request); !problem.empty()) {
            result.error = problem + ".";
            return result;
        }
        const auto packs = request.on ? WithDependencies(installed, *pack, result.missing)
                                      : std::vector<InstalledEntry>{*pack};
        const fs::path world = games / PackFolder(PackKind::World) / request.world;
        if (!request.global && WorldOpenInGame(world)) {
            result.error = OpenWorldError(world);
            return result;
        }
        std::vector<ListFile> files;
        if (PlanSwitch(games, packs, request, files, result))
            CommitLists(files, options.onWrite, result);
    } catch (const ImportError& e) {
        result.error = e.what();
    }
    if (!result.Ok()) result.switched.clear();
    return result;
}

SwitchResult SwitchOffEverywhere(const fs::path& games, std::string_view uuidIn,
                                 const ImportLock& /*held*/, const SwitchOptions& options) {
    SwitchResult result;
    const std::string uuid = Lower(uuidIn);
    if (uuid.empty()) return result;
    std::vector<fs::path> lists{games / kGlobalResourcePacks};
    std::error_code ec;
    const fs::path worlds = games / PackFolder(PackKind::World);
    for (fs::directory_iterator it(worlds, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with('.')) continue;
        lists.push_back(it->path() / kWorldBehaviorPacks);
        lists.push_back(it->path() / kWorldResourcePacks);
    }
    std::vector<ListFile> files;
    for (const auto& path : lists) {
        try {
            ListFile file = LoadList(path);
            if (!SwitchOffIn(file, uuid)) continue;
            if (path.parent_path().parent_path() == worlds && WorldOpenInGame(path.parent_path())) {
                result.error = OpenWorldError(path.parent_path());
                return result;
            }
            files.push_back(std::move(file));
        } catch (const std::runtime_error&) {
            // Left alone: a list the game cannot read points at nothing.
        }
    }
    CommitLists(files, options.onWrite, result);
    return result;
}

void RestoreLists(const SwitchResult& result, const ImportLock& /*held*/) {
    for (const auto& [path, text] : result.previous) Restore(path, text);
}

}  // namespace desktop
