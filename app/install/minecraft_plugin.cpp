#include "app/install/minecraft_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/install/android_content_opener_wrapper.h"
#include "app/install/install_failure.h"
#include "app/install/mc_plugin_callback.h"
#include "app/install/packaged_addon_check.h"
#include "engine/engine.h"
#include "engine/paths.h"
#include "platform/di/scene_context.h"
#include "platform/native/addon_files.h"

namespace fs = std::filesystem;

bool MinecraftPlugin::isDestroying = false;
engine::Ref<MinecraftPlugin> MinecraftPlugin::instance;
engine::WebRequest::Options MinecraftPlugin::downloadOptions;
std::string MinecraftPlugin::lastInstallWarnings;
const engine::FreshStart MinecraftPlugin::freshStart("MinecraftPlugin", [](engine::Engine&) {
    isDestroying = false;
    instance = nullptr;
    downloadOptions = {};
    lastInstallWarnings.clear();
});

namespace {

// A caller's file name must stay inside the add-on folder: exactly one path component.
bool IsFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

// What went wrong with a copy: a text for the log and the cause for the user, by which side failed.
struct CopyError {
    std::string text;
    InstallFailure cause = InstallFailure::Unknown;
    bool Failed() const { return !text.empty(); }
};

CopyError SourceError(std::string text, int err) {
    return {std::move(text), CopyFailureCause(err, true)};
}
CopyError TargetError(std::string text, int err) {
    return {std::move(text), CopyFailureCause(err, false)};
}

// Copies the whole of `in` to `out`. In-kernel first (no user memory touched, and the file
// system may share extents); a plain chunked copy where the kernel declines.
CopyError CopyAll(int in, int out) {
    static constexpr std::size_t KernelChunk = std::size_t{32} << 20;
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, KernelChunk, 0);
            if (n > 0) continue;
            if (n == 0) return {};
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EPERM || errno == ETXTBSY) {
                kernelCopy = false;  // nothing was written by the failed call; go on by hand
                continue;
            }
            // One call reads and writes; only a full disk is told apart.
            const int err = errno;
            return {"read or write failed: " + ErrnoText(err),
                    CopyFailureCause(err, err != ENOSPC && err != EDQUOT)};
        }
        static constexpr std::size_t Chunk = std::size_t{1} << 20;
        std::vector<char> buffer(Chunk);
        for (;;) {
            ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                return SourceError("read failed: " + ErrnoText(err), err);
            }
            if (n == 0) return {};
            for (ssize_t done = 0; done < n;) {
                ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0) {
                    if (errno == EINTR) continue;
                    const int err = errno;
                    return TargetError("write failed: " + ErrnoText(err), err);
                }
                done += w;
            }
        }
    }
}

// Temporaries carry the id of the process writing them: a half copy left by a process that died
// mid-copy can then be told from one that another running instance is still writing.
constexpr std::string_view TempPrefix = ".addon-copy-";

// Removes the half copies that processes killed mid-copy left in the folder. Those of this process
// go too: its copies run one at a time on the main thread, so none of them is under way here.
void RemoveDeadCopies(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(TempPrefix)) continue;
        const char* first = name.data() + TempPrefix.size();
        const char* last = name.data() + name.size();
        pid_t pid = 0;
        const auto [ptr, err] = std::from_chars(first, last, pid);
        if (err != std::errc() || ptr == last || *ptr != '-' || pid <= 0) continue;
        if (pid != ::getpid() && engine::ProcessExists(pid)) continue;
        std::error_code removeError;
        fs::remove(it->path(), removeError);
    }
}

// Copies source to target atomically: a temporary file beside the target, renamed over it once
// complete, so a crash of the app leaves the old target or the new one, never a half copy.
// Not flushed to the disk: the copy is a cache of the packaged add-on, made afresh before every
// hand-over, so a power cut can cost nothing the next install does not redo.
CopyError AtomicCopy(const std::string& source, const std::string& folder,
                     const std::string& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return {"cannot open it: " + ErrnoText(errno), InstallFailure::AddonUnreadable};
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return {"cannot read it: " + ErrnoText(errno), InstallFailure::AddonUnreadable};
    if (!S_ISREG(st.st_mode)) return {"it is not a regular file", InstallFailure::AddonUnreadable};

    RemoveDeadCopies(folder);
    std::string temp = folder;
    temp += TempPrefix;
    temp += std::to_string(::getpid());
    temp += "-XXXXXX";
    Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.fd < 0) {
        const int err = errno;
        return TargetError("cannot create a temporary file in " + folder + ": " + ErrnoText(err),
                           err);
    }
    auto fail = [&](CopyError why) {
        ::close(out.Release());
        ::unlink(temp.c_str());
        return why;
    };
    if (CopyError err = CopyAll(in.fd, out.fd); err.Failed()) return fail(std::move(err));
    struct stat written {};
    if (::fstat(out.fd, &written) != 0 || written.st_size != st.st_size)
        return fail({"the copy is incomplete (the file changed while it was read?)",
                     InstallFailure::AddonUnreadable});
    if (::fchmod(out.fd, 0644) != 0) {
        const int err = errno;
        return fail(TargetError("cannot set permissions: " + ErrnoText(err), err));
    }
    if (::close(out.Release()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return TargetError("cannot close the copy: " + ErrnoText(err), err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return TargetError("cannot move the copy into place: " + ErrnoText(err), err);
    }
    return {};
}

}  // namespace

MinecraftPlugin* MinecraftPlugin::Instance() {
    // A live bridge implies a live host object: the component goes with it.
    if (auto* bridge = instance.Get()) return bridge;
    if (isDestroying) return instance.Get();
    auto& host = engine::Engine::Current().GetScene().CreateObject(HostObjectName);
    auto& bridge = host.AddComponent<MinecraftPlugin>();  // the creation hook runs in here
    instance = &bridge;
    return &bridge;
}

void MinecraftPlugin::OnCreate() {
    const auto& paths = GetEngine().GetPaths();
    persistPath = paths.persistentDataFolder.string();
    addonsPath = persistPath + "/addons/";
    auto activity = native::Bridge::CurrentActivity();
    minecraftPlugin = native::Bridge::New(PluginClassName);
    CallPlugin("Init", {activity});
    CheckPackagedAddons();
}

// A pack maker learns at start which add-on would be refused, not when a user installs it. Only
// where the native side offers the check; it reads, never writes. The reads run on a worker so the
// first frames do not wait for them; the installer's copies only read the packaged files too.
void MinecraftPlugin::CheckPackagedAddons() {
    if (!PackagedAddonCheck::TakeAhead()) StartCheck(GetEngine(), PackagedAddonsFolder(), false);
    if (PackagedAddonCheck::Current())
        StartRoutine(PackagedAddonCheck::JoinCurrentAfter(CheckDeadlineSeconds));
}

void MinecraftPlugin::StartPackagedAddonCheck(engine::Engine& engine, const std::string& folder) {
    StartCheck(engine, PackagedAddonsFolderOf(engine, folder), true);
}

void MinecraftPlugin::StartCheck(engine::Engine& engine, const std::string& folder, bool ahead) {
    auto check = native::Bridge::StaticMethod(AddonCheckClassName, "Check");
    if (!check) return;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (native::IsAddonFileName(it->path().string()) && it->is_regular_file(ec))
            files.push_back(it->path().string());
    }
    if (files.empty()) return;
    std::sort(files.begin(), files.end());
    PackagedAddonCheck::Start(
        engine, std::move(files),
        [check](const std::string& path) {
            const native::Value verdict = check({path});
            const auto* error = std::get_if<std::string>(&verdict);
            return error ? *error : std::string();
        },
        ahead);
}

void MinecraftPlugin::OnDestroy() { isDestroying = true; }

native::Value MinecraftPlugin::CallPlugin(const char* method, const native::Args& args) {
    // As with a null handle across a language boundary: every call fails the same way.
    if (!minecraftPlugin)
        throw native::NativeError(std::string(PluginClassName) + "." + method +
                                  ": the plugin object was not created");
    return native::Bridge::CallStatic(minecraftPlugin->ClassName(), method, args);
}

void MinecraftPlugin::SetCallbacks(std::function<void()> OnSuccess,
                                   std::function<void(std::string)> OnError,
                                   std::function<void()> OnWaiting) {
    auto callback = std::make_shared<McPluginCallback>();
    callback->OnOperationWaiting = std::move(OnWaiting);
    callback->OnOperationSuccess = std::move(OnSuccess);
    callback->OnOperationError = std::move(OnError);
    callback->OnOperationWarnings = [](std::string warnings) {
        lastInstallWarnings = std::move(warnings);
    };
    CallPlugin("SetCallbacks", {std::shared_ptr<native::Proxy>(callback)});
    callbacks = std::move(callback);
}

bool MinecraftPlugin::CheckMcpeInstalled() {
    return native::Bridge::ToBool(CallPlugin("IsMcpeInstalled"),
                                  std::string(PluginClassName) + ".IsMcpeInstalled");
}

bool MinecraftPlugin::CheckAppInstalled(const std::string& packageName) {
    return native::Bridge::ToBool(CallPlugin("IsAppInstalled", {packageName}),
                                  std::string(PluginClassName) + ".IsAppInstalled");
}

void MinecraftPlugin::OpenApp(const std::string& packageName) {
    CallPlugin("OpenAppByName", {packageName});
}

void MinecraftPlugin::AddModFromApp(const std::string& modName) {
    if (!IsFileName(modName)) {
        engine::LogError("MinecraftPlugin: the add-on name is not a file name: " + Quoted(modName));
        return;
    }
    // A failed copy is logged there; handing on a stale or empty file would install the wrong thing.
    if (!MoveToPersistFolderInternal(modName)) return;
    AndroidContentOpenerWrapper::OpenContent(addonsPath + modName);
}

void MinecraftPlugin::AddModFromAppManually(const std::string& modName,
                                            const std::string& saveFileName) {
    if (!IsFileName(modName)) {
        ReportError("The add-on name " + Quoted(modName) +
                    " is not a file name; check the mod's catalogue entry.");
        return;
    }
    if (!MoveToPersistFolderInternal(modName)) {
        ReportError(TagInstallError(
                        lastCopyFailure,
                        "The add-on " + Quoted(modName) +
                            " could not be copied from the app's files: " + lastCopyError + "."),
                    true);
        return;
    }
    CallAddModNative(modName, saveFileName);
}

void MinecraftPlugin::CallAddModNative(const std::string& modName,
                                       const std::string& saveFileName) {
    lastInstallWarnings.clear();
    CallPlugin("ApplyMod", {addonsPath + modName, saveFileName,
                            GetEngine().GetPaths().applicationIdentifier + ".provider"});
}

bool MinecraftPlugin::MoveToPersistFolderInternal(const std::string& modName) {
    // The copy is renamed over an existing one, which so is replaced only by a complete copy.
    return MoveModToPersistFolder(modName);
}

std::string MinecraftPlugin::PackagedAddonsFolder() const {
    const auto* bound = di::SceneContext::FindService<Settings>(GetEngine());
    return PackagedAddonsFolderOf(GetEngine(), bound ? bound->packagedAddonsFolder : "");
}

std::string MinecraftPlugin::PackagedAddonsFolderOf(const engine::Engine& engine,
                                                    const std::string& setting) {
    if (setting.empty()) return engine.GetPaths().assetsFolder.string() + "/addons/";
    return setting.ends_with('/') ? setting : setting + '/';
}

bool MinecraftPlugin::MoveModToPersistFolder(const std::string& modName) {
    const std::string source = PackagedAddonsFolder() + modName;
    const std::string target = addonsPath + modName;
    lastCopyFailure = InstallFailure::Unknown;
    lastCopyError = "the app's add-on folder " + addonsPath + " cannot be created";
    if (!CheckDirectory()) return false;
    if (CopyError err = AtomicCopy(source, addonsPath, target); err.Failed()) {
        engine::LogError("MinecraftPlugin: cannot copy the packaged add-on " + source + " to " +
                         target + ": " + err.text);
        lastCopyFailure = err.cause;
        lastCopyError = err.text;
        return false;
    }
    lastCopyError.clear();
    return true;
}

bool MinecraftPlugin::CheckDirectory() {
    std::error_code ec;
    if (fs::is_directory(addonsPath, ec)) return true;
    fs::create_directories(addonsPath, ec);
    if (ec && !fs::is_directory(addonsPath)) {
        engine::LogError("MinecraftPlugin: cannot create the add-on folder " + addonsPath + ": " +
                         ec.message());
        return false;
    }
    return true;
}

void MinecraftPlugin::ReportError(const std::string& message, bool logged) {
    if (!logged) engine::LogError("MinecraftPlugin: " + message);
    // Reaches the registered handler in a later frame, as the plugin's own reports do.
    if (callbacks) callbacks->onError(message);
}

void MinecraftPlugin::AddModFromNetwork(const std::string& url, const std::string& modName) {
    if (!IsFileName(modName)) {
        engine::LogError("MinecraftPlugin: the add-on name is not a file name: " + Quoted(modName));
        return;
    }
    if (!CheckDirectory()) return;
    std::error_code ec;
    if (fs::exists(addonsPath + modName, ec)) {
        CallAddModNative(modName, "");
        return;
    }
    DownloadMod(url, modName, [this, modName](bool success) {
        OnDownloadCompleted.Invoke(success);
        if (!success) return;
        GetEngine().Prefs().SetString(LastModNameKey, modName);
        CallAddModNative(modName, "");
    });
}

void MinecraftPlugin::DownloadMod(const std::string& url, const std::string& modName,
                                  std::function<void(bool)> onComplete) {
    StartRoutine(FileDownloader(url, addonsPath + modName, std::move(onComplete)));
}

engine::Routine MinecraftPlugin::FileDownloader(std::string url, std::string path,
                                                std::function<void(bool)> onComplete) {
    if (!engine::IsHttpUrl(url)) {
        engine::LogError("MinecraftPlugin: not an http or https address: " + Quoted(url));
        onComplete(false);
        co_return;
    }
    auto options = downloadOptions;
    // The engine writes through a temporary file and renames it into place only when the whole
    // body has arrived with status 200, so a failed download leaves nothing behind. A 204 or 206
    // and a transfer cut for being too slow are protocol and connection errors.
    options.downloadTo = path;
    // Released with the routine's frame, also when the host object goes first.
    auto request = engine::WebRequest::Get(url, options);
    request->Send();
    while (!request->IsDone()) {
        OnDownloadProgress.Invoke(request->DownloadProgress());
        co_await engine::WaitForSeconds{0.1f};
    }
    switch (request->GetResult()) {
        case engine::WebRequest::Result::ConnectionError:
        case engine::WebRequest::Result::ProtocolError:
            engine::LogInfo(request->Error());
            onComplete(false);
            co_return;
        case engine::WebRequest::Result::Success:
            if (request->ResponseCode() == 200) break;
            // Only a whole file is an add-on, whatever the request counted as a success.
            engine::LogError("MinecraftPlugin: the download of " + url + " answered HTTP " +
                             std::to_string(request->ResponseCode()) + ", not a whole file");
            onComplete(false);
            co_return;
        default:
            // A body cut short or over the size cap is no add-on.
            engine::LogError("MinecraftPlugin: the download of " + url +
                             " failed: " + request->Error());
            onComplete(false);
            co_return;
    }
    std::error_code ec;
    if (!CheckDirectory() || !fs::is_regular_file(path, ec)) {
        engine::LogError("MinecraftPlugin: the download of " + url + " left no file at " + path);
        onComplete(false);
        co_return;
    }
    onComplete(true);
}
