/*
 * Offers the games folder's contents to the app as a class of static methods that return at once
 * and answer later through a listener. Each method reads its arguments and the games folder on the
 * calling thread, copies them into a job and queues it. One Worker thread runs the jobs in order,
 * calling the installed-content and world-pack functions and reporting with content.Tell. As jobs
 * never overlap, a List queued after a Remove shows its result. The worker's cancel flag is shared
 * by all jobs, though only those that pass it on or look at it end early.
 */
#include "desktop/installed_content_class.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "desktop/installed_content.h"
#include "desktop/worker_class.h"
#include "desktop/world_packs.h"
#include "engine/background_work.h"
#include "engine/log.h"
#include "platform/native/bridge.h"
#include "platform/native/report.h"

namespace desktop {

namespace fs = std::filesystem;
using native::Args;
using native::Bridge;
using native::NativeError;
using native::Value;
namespace ic = native::installed_content;

namespace {

// One request after another on a thread of its own. A new list cancels one still being read.
class Worker {
public:
    // The thread starts in the initializer list and uses the mutex, queue and flags at once.
    // thread_ must therefore stay the last member, so that the others are built before it.
    Worker() : thread_([this] { Run(); }) {}
    ~Worker() { Stop(); }

    void Submit(std::function<void(const std::atomic<bool>&)> job, bool isList) {
        std::lock_guard lock(mutex_);
        // Reaches the job running now, whatever its kind. If none is running this does no harm,
        // because Run sets the flag anew for each job it takes.
        if (isList) cancel_ = true;
        jobs_.push_back({std::move(job), isList});
        wake_.notify_one();
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            cancel_ = true;
            // Queued jobs are dropped without a report, and their background holds go with them.
            // The running job is not dropped: the join below waits until it returns.
            jobs_.clear();
            wake_.notify_one();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Job {
        std::function<void(const std::atomic<bool>&)> run;
        bool isList = false;
    };

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // The condition is checked before sleeping, so a job queued before the thread got
                // here is not missed. stopping_ is looked at first on waking, and nothing more is
                // run once it is set.
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                // Only a list queued after this one cancels it.
                bool listQueued = false;
                for (const auto& j : jobs_) listQueued = listQueued || j.isList;
                // Say list A runs and B is queued: the flag is set and A ends early. B is then
                // taken with no list behind it, so the flag is cleared and B runs in full. Were a
                // list C waiting too, the flag would stay set and B would end early as well. All
                // this happens under the mutex, so a Submit in between cannot have its cancel
                // overwritten.
                cancel_ = listQueued;
            }
            try {
                // Runs with the mutex released, so Submit and Stop can get in and set the flag
                // while the job works.
                job.run(cancel_);
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the whole program. It is
                // logged instead, and the next job gets its turn; the listener hears nothing of
                // it.
                engine::LogError(std::string("Installed content: ") + e.what());
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

// The games folder's work, one request after another, told to the listener set last.
WorkerClass<Worker> content([] { return std::make_unique<Worker>(); });

void Submit(std::function<void(const std::atomic<bool>&)> job, bool isList) {
    // The job is moved out of the parameter, so this lambda can be run only once. The hold lives
    // inside the queued function and is let go when that is destroyed, at the end of its turn in
    // Run or when Stop clears the queue.
    content.Submit([&](Worker& worker) {
        // Held until the job has run and made its reports.
        worker.Submit([job = std::move(job), hold = engine::BackgroundWork::Begin()](
                          const std::atomic<bool>& cancel) { job(cancel); },
                      isList);
    });
}

std::vector<std::string> SplitLanguages(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    // Empty parts are skipped: "de_DE,,fr_FR" gives two languages. An empty text gives none, and
    // names are then looked up in en_US alone.
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

Value List(const Args& args) {
    ListOptions options;
    options.languages = SplitLanguages(Bridge::StringArg(args, 0, "List"));
    // Taken now and copied into the job, which may run much later on the other thread.
    const fs::path games = content.GamesDir();
    Submit(
        [options, games](const std::atomic<bool>& cancel) mutable {
            // The flag exists only once the worker runs the job, so the pointer is set here, on
            // the job's own copy of the options; that is why the lambda is mutable. It also ends
            // the wait for the import lock.
            options.cancel = &cancel;
            long long count = 0;
            ListSettled(games, options, [&](InstalledEntry e) {
                ++count;
                // Told as each pack is read, so the listener can show the first ones while later
                // packs are still being measured.
                content.Tell(ic::Entry{.kind = KindKey(e.kind),
                                       .folder = std::string(PackFolder(e.kind)) + "/" + e.folder,
                                       .name = e.name,
                                       .version = e.version.text,
                                       .uuid = e.uuid,
                                       .size = static_cast<long long>(e.sizeOnDisk),
                                       .icon = e.icon.string(),
                                       .problem = e.problem});
            });
            // A cancelled list is followed by the one that cancelled it: only that one ends.
            if (!cancel) content.Tell(ic::Listed{count});
        },
        true);
    return {};
}

Value Remove(const Args& args) {
    const std::string folder = Bridge::StringArg(args, 0, "Remove");
    const fs::path games = content.GamesDir();
    Submit(
        [folder, games](const std::atomic<bool>&) {
            // Only a folder as the list names it ("resource_packs/Caves"), looked up under the lock.
            using Status = RemoveOutcome::Status;
            // RemoveInstalled would also take a uuid or a bare folder name, which might mean a
            // pack other than the one shown. Without a '/' it is not called, and the default
            // outcome, NotFound, leads to the last branch.
            const RemoveOutcome outcome = folder.find('/') == std::string::npos
                                              ? RemoveOutcome{}
                                              : RemoveInstalled(games, folder);
            if (outcome.status == Status::Removed) {
                // Status Removed comes only with exactly one match, so front() is there to be
                // read.
                engine::LogInfo("Removed to the trash: " + outcome.matches.front().path.string() +
                                " -> " + outcome.trash.trashed.string());
                content.Tell(ic::Removed{folder, outcome.trash.trashed.string()});
            } else if (outcome.status == Status::Failed) {
                engine::LogWarning("Remove failed: " + outcome.trash.error);
                content.Tell(ic::RemoveFailed{folder, outcome.trash.error});
            } else {
                content.Tell(ic::RemoveFailed{folder, "nothing is installed as " + folder});
            }
        },
        false);
    return {};
}

// How an add-on archive of the catalogue stands against what is installed.
Value State(const Args& args) {
    const std::string archive = Bridge::StringArg(args, 0, "State");
    const fs::path games = content.GamesDir();
    Submit(
        [archive, games](const std::atomic<bool>&) {
            ListOptions options;
            options.sizes = false;
            std::vector<InstalledEntry> installed;
            ListSettled(games, options,
                        [&](InstalledEntry e) { installed.push_back(std::move(e)); });
            // Compared after ListSettled has returned and let go of the import lock, so reading
            // the archive holds up no import.
            const InstallState state = ArchiveState(installed, archive);
            // The archive path is sent back as it came, so the listener can tell which request is
            // answered. The empty string stands for not installed, which includes an archive no
            // pack could be read from.
            content.Tell(ic::State{archive, state == InstallState::Update      ? "update"
                                            : state == InstallState::Installed ? "installed"
                                                                               : ""});
        },
        false);
    return {};
}

ListOptions Light() {
    ListOptions light;
    light.sizes = false;  // names and uuids are enough; no walk of every pack's files
    return light;
}

// Which worlds use which packs; with a pack's folder, what that pack needs first.
Value Use(const Args& args) {
    // The folder may be left out: the worlds are then reported without a PackNeeds before them.
    const std::string folder = args.empty() ? std::string() : Bridge::StringArg(args, 0, "Use");
    const fs::path games = content.GamesDir();
    Submit(
        [folder, games](const std::atomic<bool>& cancel) {
            // Settled first, as the page's list is; the wait for the lock ends with the app, the
            // walk itself is never cut short (the worlds' rows need every pack).
            const auto entries = [&] {
                // Lives only inside this lambda, so the lock is held while the packs are listed
                // and released before the worlds are read. If the lock cannot be had, the listing
                // goes ahead all the same.
                const SettledGames settled(games, true, &cancel);
                return ListInstalled(games, Light());
            }();
            // No PackNeeds is sent when the folder fits no entry or several; the worlds and
            // UseRead still follow.
            if (const auto pack = folder.empty() ? std::nullopt : FindInstalled(entries, folder))
                content.Tell(
                    ic::PackNeeds{.folder = folder,
                                  .uuid = pack->uuid,
                                  .kind = KindKey(pack->kind),
                                  .needsExperiments = ReadPackNeeds(pack->path).betaScripts,
                                  .name = pack->name});
            const PackUse use = ReadPackUse(games, entries);
            for (const auto& w : use.worlds) {
                // Both kinds go into one list, behaviour packs first, so the listener need not
                // know a pack's kind to find it there.
                std::vector<std::string> on = w.behaviorPacks;
                on.insert(on.end(), w.resourcePacks.begin(), w.resourcePacks.end());
                content.Tell(ic::World{.folder = w.folder,
                                       .name = w.name,
                                       .icon = w.icon.string(),
                                       .packs = on,
                                       .problem = w.problem});
            }
            // Sent after every World, with their number, so the listener knows the set is
            // complete; with no worlds it comes alone, with 0.
            content.Tell(ic::UseRead{.global = use.globalResourcePacks,
                                     .worlds = static_cast<long long>(use.worlds.size())});
        },
        false);
    return {};
}

// Switches a pack (by its folder) on or off in a world (by its folder), or for every world when
// the world is empty.
Value Switch(const Args& args) {
    const std::string folder = Bridge::StringArg(args, 0, "Switch");
    const std::string world = Bridge::StringArg(args, 1, "Switch");
    const bool on = Bridge::BoolArg(args, 2, "Switch");
    const fs::path games = content.GamesDir();
    Submit(
        [folder, world, on, games](const std::atomic<bool>&) {
            const auto entries = ListInstalled(games, Light());
            // As for Remove, a name without '/' is turned down, since FindInstalled would also
            // accept a uuid or a bare folder. A name that fits several entries gives no pack
            // either, so nothing is switched on a guess.
            const auto pack = folder.find('/') == std::string::npos
                                  ? std::nullopt
                                  : FindInstalled(entries, folder);
            SwitchResult result;
            if (!pack) {
                // A pack that was not found takes the same way out as a switch that failed, so the
                // listener gets one kind of failure with its reason.
                result.error = "nothing is installed as " + folder;
            } else {
                // The middle value asks for every world and is true exactly when no world was
                // named.
                SwitchRequest request{on, world.empty(), world};
                result = SwitchPack(games, *pack, request);
            }
            if (!result.Ok()) {
                engine::LogWarning("Switch failed: " + result.error);
                content.Tell(ic::SwitchFailed{folder, world, result.error});
                return;
            }
            engine::LogInfo("Switched " + std::string(on ? "on" : "off") + ": " + folder + " " +
                            (world.empty() ? std::string("for every world") : "in " + world));
            content.Tell(ic::Switched{.folder = folder,
                                      .world = world,
                                      .on = on,
                                      .switched = static_cast<long long>(result.switched.size()),
                                      .missing = result.missing});
        },
        false);
    return {};
}

}  // namespace

// These strings are what the listener receives as a pack's kind, so changing one changes what the
// app's side must compare with. The switch has no default, which lets compilers warn about a kind
// added later; the last return serves values outside the enum.
const char* KindKey(PackKind kind) {
    switch (kind) {
        case PackKind::Resource: return "resource";
        case PackKind::Behavior: return "behavior";
        case PackKind::Skin: return "skin";
        case PackKind::WorldTemplate: return "world_template";
        case PackKind::World: return "world";
    }
    return "resource";
}

void RegisterInstalledContentClass(const DesktopSettings& settings) {
    // Must come first: the settling at the end asks content for the games folder.
    content.Begin(settings);
    native::ClassDefinition methods;
    methods.staticMethods["SetListener"] =
        content.ProxySetter("SetListener", "listener", kInstalledContentListener);
    methods.staticMethods["List"] = List;
    methods.staticMethods["Remove"] = Remove;
    methods.staticMethods["State"] = State;
    methods.staticMethods["Use"] = Use;
    methods.staticMethods["Switch"] = Switch;
    content.Register(kInstalledContentClassName, std::move(methods));
    // What an interrupted import left is settled at start, before the page or the catalogue
    // reads. A lock held by another is not waited for: its holder has settled first.
    const SettledGames settled(content.GamesDir(), false);
}

void UnregisterInstalledContentClass() { content.Unregister(); }

}  // namespace desktop
