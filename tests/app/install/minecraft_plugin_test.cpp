/*
 * Drives the install bridge against the recording native classes of the fixture, from its creation
 * through local copies and downloads to the calls that hand an add-on on. A test places an add-on
 * in the packaged folder or on a loopback HTTP server, starts an install, and compares the
 * recorded calls, the add-on folder, the preferences and the log. Reports to handlers arrive in a
 * later frame, so several tests first check that nothing has come, then run a frame and look
 * again. Checks of packaged add-ons run on a worker thread and are timed by engine time or held
 * with promises.
 */
#include "app/install/minecraft_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <thread>

#include "app/install/mc_plugin_callback.h"
#include "app/install/packaged_addon_check.h"
#include "tests/app/install/install_fixture.h"
#include "tests/engine/http_test_server.h"

namespace {

using engine::testing::HttpTestServer;
using testing_support::InstallTest;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// Quotes a string the way the recorded calls show string arguments; nothing inside it is escaped.
std::string Q(const std::string& s) { return "\"" + s + "\""; }

// Looks at top-level objects alone; a child with the same name is not counted.
int CountRoots(engine::Scene& scene, const std::string& name) {
    int n = 0;
    for (auto* o : scene.Roots()) n += o->Name() == name;
    return n;
}

// Names in the add-on folder, temporaries included.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    // With the error code a missing folder gives an empty list instead of an exception, so
    // "nothing was left" also holds when the folder was not made at all.
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting makes the result comparable with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Instance and lifetime ----------------------------------------------------------------

TEST_F(InstallTest, FirstInstanceMakesOneHostAndInitsOnceLaterReadsCallNothing) {
    MinecraftPlugin* first = MinecraftPlugin::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Object().Name(), "AddonInstaller");
    EXPECT_EQ(first->AddonsPath(), data.string() + "/addons/");
    // The plugin object is constructed first and Init then receives the activity. Comparing the
    // whole list also rules out any further call during creation.
    EXPECT_EQ(Native().calls,
              (std::vector<std::string>{"<init>()", "Init(<android.app.Activity>)"}));

    EXPECT_EQ(MinecraftPlugin::Instance(), first);
    EXPECT_EQ(MinecraftPlugin::Instance(), first);
    EXPECT_EQ(Native().calls.size(), 2u);
    EXPECT_EQ(CountRoots(engine->GetScene(), "AddonInstaller"), 1);
    EXPECT_FALSE(fs::exists(data / "addons")) << "the folder is made on the first copy only";
}

TEST_F(InstallTest, AfterDestructionNoNewHostIsMade) {
    MinecraftPlugin* bridge = MinecraftPlugin::Instance();
    engine->GetScene().Destroy(bridge->Object());
    EXPECT_TRUE(MinecraftPlugin::IsDestroying());

    // Instance makes a host when there is none, but not once the host has been destroyed: it
    // returns null, so code that runs late has to be ready for that.
    EXPECT_EQ(MinecraftPlugin::Instance(), nullptr);
    EXPECT_EQ(CountRoots(engine->GetScene(), "AddonInstaller"), 0);
    EXPECT_EQ(Native().Count("Init"), 1u);
}

TEST_F(InstallTest, ARestartedEngineStartsWithAFreshBridge) {
    engine->GetScene().Destroy(MinecraftPlugin::Instance()->Object());
    RestartEngine();
    // The mark left by the destroyed host is class-wide and has to be cleared with the old engine;
    // otherwise Instance would go on returning null in the new one.
    EXPECT_FALSE(MinecraftPlugin::IsDestroying());
    ASSERT_NE(MinecraftPlugin::Instance(), nullptr);
    // One Init for each engine: the recording side outlives the restart, so the count covers both.
    EXPECT_EQ(Native().Count("Init"), 2u);
}

// ---- Copy from the packaged assets ---------------------------------------------------------

TEST_F(InstallTest, AutomaticInstallReplacesAStaleCopyBeforeOpenContent) {
    Package("castle.mcpack", "fresh add-on");
    WriteFile(data / "addons" / "castle.mcpack", "stale copy from an earlier install");
    std::string seenAtOpen;
    // Reads the file from inside the native call. Reading it after the install returned could not
    // tell a copy finished before the hand-over from one finished after it. The path is argument 1
    // because the activity is argument 0.
    Native().onOpenContent = [&](const native::Args& a) {
        seenAtOpen = ReadFile(native::Bridge::StringArg(a, 1, "OpenContent"));
    };

    MinecraftPlugin::Instance()->AddModFromApp("castle.mcpack");

    EXPECT_EQ(seenAtOpen, "fresh add-on");
    EXPECT_EQ(Native().calls.back(),
              "OpenContent(<android.app.Activity>, " + Q(AddonsDir() + "castle.mcpack") + ")");
    // The exact listing also shows that no temporary file stays beside the finished copy.
    EXPECT_EQ(Listing(data / "addons"), std::vector<std::string>{"castle.mcpack"});
}

TEST_F(InstallTest, ManualInstallMakesTheFolderAndHandsApplyModTheThreeStrings) {
    // The length is given because a plain literal would end at the null: 4 signature bytes, 7 for
    // " binary", the null and 4 for "data" make 16. A copy that treated the content as text would
    // lose the tail.
    Package("castle.mcpack", std::string("PK\x03\x04 binary\0data", 16));
    std::string seenAtApply;
    Native().onApplyMod = [&](const native::Args& a) {
        seenAtApply = ReadFile(native::Bridge::StringArg(a, 0, "ApplyMod"));
    };

    MinecraftPlugin::Instance()->AddModFromAppManually("castle.mcpack", "Castle Save");

    EXPECT_TRUE(fs::is_directory(data / "addons"));
    EXPECT_EQ(seenAtApply, std::string("PK\x03\x04 binary\0data", 16));
    // ApplyMod gets the full path of the copy, the display name, and the application id followed
    // by ".provider".
    EXPECT_EQ(Native().calls.back(), "ApplyMod(" + Q(AddonsDir() + "castle.mcpack") + ", " +
                                         Q("Castle Save") + ", " + Q("com.maroway.test.provider") +
                                         ")");
}

TEST_F(InstallTest, MissingPackagedAddonIsReportedAndNothingIsHandedOn) {
    std::vector<std::string> errors;
    int successes = 0;
    auto* bridge = MinecraftPlugin::Instance();
    bridge->SetCallbacks([&] { ++successes; }, [&](std::string e) { errors.push_back(e); });

    // Both routes fail on the same missing file but report differently: the manual one tells the
    // error handler and the automatic one leaves a log line, which is why one error is expected
    // below and not two.
    bridge->AddModFromAppManually("absent.mcpack", "Absent");
    bridge->AddModFromApp("absent.mcpack");

    EXPECT_EQ(Native().Count("ApplyMod"), 0u);
    EXPECT_EQ(Native().Count("OpenContent"), 0u);
    EXPECT_FALSE(fs::exists(data / "addons" / "absent.mcpack"));
    EXPECT_TRUE(LogHas(engine::LogLevel::Error, "absent.mcpack"));
    EXPECT_TRUE(errors.empty()) << "the report arrives in a later frame, as the plugin's do";

    engine->Frame();
    ASSERT_EQ(errors.size(), 1u) << "only the manual install reports to the handler";
    EXPECT_NE(errors[0].find("absent.mcpack"), std::string::npos);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(Listing(data / "addons"), std::vector<std::string>{}) << "no temporary left behind";
}

// A pack run from its sources has its add-ons built into a folder of its own: the copy comes from
// there, and a missing add-on's report says so by its cause.
TEST_F(InstallTest, CopiesComeFromThePackagedFolderInUseAndAMissingOneIsToldByItsCause) {
    const fs::path built = root / "cache" / "addons";
    WriteFile(built / "castle.mcpack", "built from the sources");
    // The setting is bound before the first Instance call, so the bridge is created with the
    // folder already chosen.
    BindSettings({built.string()});
    std::vector<std::string> errors;
    auto* bridge = MinecraftPlugin::Instance();
    bridge->SetCallbacks([] {}, [&](std::string e) { errors.push_back(e); });

    bridge->AddModFromAppManually("castle.mcpack", "Castle");
    EXPECT_EQ(ReadFile(data / "addons" / "castle.mcpack"), "built from the sources");
    EXPECT_EQ(Native().Count("ApplyMod"), 1u);

    // This add-on exists in the default assets folder. That it is still reported shows that the
    // configured folder replaces the default one rather than being searched before it.
    Package("only-in-assets.mcpack", "not in the folder in use");
    bridge->AddModFromAppManually("only-in-assets.mcpack", "X");
    engine->Frame();
    ASSERT_EQ(errors.size(), 1u);
    // The text starts with a tag naming the cause; finding it at position 0 makes this a prefix
    // test.
    EXPECT_EQ(errors[0].rfind("[addon-unreadable] ", 0), 0u) << errors[0];
    // The cause can also be read as a value, so a caller need not take the text apart.
    EXPECT_EQ(bridge->LastCopyFailure(), InstallFailure::AddonUnreadable);
    EXPECT_EQ(errors[0].find("reinstall"), std::string::npos)
        << "the text on the page gives the advice";
}

// Where the native side can check add-ons, the bridge asks it about each packaged one when made, and
// warns of the ones that would be refused: off the main thread, in the log by a fixed point of
// engine time. A check that fails is an error line and the others are still checked.
TEST_F(InstallTest, TheBridgeWarnsAtStartOfPackagedAddonsTheImporterWouldRefuse) {
    Package("good.mcpack", "fine");
    Package("bad.mcpack", "broken");
    Package("odd.mcpack", "the check itself fails");
    Package("notes.txt", "not an add-on, not checked");
    std::vector<std::string> checked;  // written on the worker, read after it has been joined
    std::thread::id mainThread = std::this_thread::get_id(), checkThread = mainThread;
    native::ClassDefinition check;
    // The contract of a check: an empty string accepts the add-on, any other text is the reason it
    // would be refused, and an exception means that the check itself failed.
    check.staticMethods["Check"] = [&](const native::Args& a) -> native::Value {
        const std::string path = native::Bridge::StringArg(a, 0, "Check");
        checked.push_back(fs::path(path).filename().string());
        checkThread = std::this_thread::get_id();
        if (path.ends_with("odd.mcpack")) throw std::runtime_error("cannot read it");
        return path.ends_with("bad.mcpack") ? std::string("no manifest.json at its root")
                                            : std::string();
    };
    native::Bridge::RegisterClass(MinecraftPlugin::AddonCheckClassName, std::move(check));
    MinecraftPlugin::Instance();
    // Unregistering at once is allowed only because the bridge has already taken what it needs
    // from the class. The worker goes on with that after the name has disappeared from the bridge.
    native::Bridge::UnregisterClass(MinecraftPlugin::AddonCheckClassName);
    // Goes 0.05 s of engine time past the deadline, by which point the findings must be in the
    // log.
    engine->RunFor(MinecraftPlugin::CheckDeadlineSeconds + 0.05);
    // The order is by name, not by creation, and notes.txt is absent. The failing odd.mcpack comes
    // last here, so it is listed after the two that gave an answer.
    EXPECT_EQ(checked, (std::vector<std::string>{"bad.mcpack", "good.mcpack", "odd.mcpack"}));
    EXPECT_NE(checkThread, mainThread);
    EXPECT_TRUE(LogHas(engine::LogLevel::Error, "odd.mcpack could not be checked: cannot read it"));
    EXPECT_TRUE(LogHas(engine::LogLevel::Warning,
                       "bad.mcpack would not install: no manifest.json at its root"));
    EXPECT_FALSE(LogHas(engine::LogLevel::Warning, "good.mcpack would not install"));
}

// The scene starts the check as it is built, before the bridge exists: the bridge takes that one over
// instead of reading the add-ons again, and its warnings still reach the log at the bridge's
// deadline, however early the reads were done.
TEST_F(InstallTest, ACheckStartedAheadIsTakenOverByTheBridgeAndWarnsAtItsDeadline) {
    Package("bad.mcpack", "broken");
    Package("good.mcpack", "fine");
    // Atomic because the checks run on the worker while the test reads the count on the main
    // thread.
    std::atomic<int> calls{0};
    native::ClassDefinition check;
    check.staticMethods["Check"] = [&](const native::Args& a) -> native::Value {
        ++calls;
        return native::Bridge::StringArg(a, 0, "Check").ends_with("bad.mcpack")
                   ? std::string("refused")
                   : std::string();
    };
    native::Bridge::RegisterClass(MinecraftPlugin::AddonCheckClassName, std::move(check));
    MinecraftPlugin::StartPackagedAddonCheck(*engine, "");  // the assets folder's add-ons
    engine->RunFor(0.5);
    // The bridge is made half a second after the check began. The deadline counts from here, so a
    // finished check still holds its warnings back.
    MinecraftPlugin::Instance();
    native::Bridge::UnregisterClass(MinecraftPlugin::AddonCheckClassName);
    // Stops 0.05 s short of the deadline; the further 0.1 s below ends 0.05 s past it. The two
    // looks therefore enclose the moment at which the warning appears.
    engine->RunFor(MinecraftPlugin::CheckDeadlineSeconds - 0.05);
    EXPECT_FALSE(LogHas(engine::LogLevel::Warning, "would not install"))
        << "not before the deadline";
    engine->RunFor(0.1);
    EXPECT_TRUE(LogHas(engine::LogLevel::Warning, "bad.mcpack would not install: refused"));
    // Two add-ons give two calls; a bridge that started a check of its own would bring the count
    // to four.
    EXPECT_EQ(calls, 2) << "each add-on read once";
}

// The app closes while the check is still reading: the engine waits for the add-on being read,
// checks nothing more and logs nothing after it has gone.
TEST_F(InstallTest, AnEarlyCloseStopsTheStartCheckWithoutAReportAfterTheEngine) {
    for (const char* name : {"a.mcpack", "b.mcpack", "c.mcpack"}) Package(name, "x");
    // The first promise tells the test that the worker is inside a check, and the second keeps it
    // there until the test lets go. This fixes the interleaving without sleeping.
    std::promise<void> entered, release;
    std::atomic<int> calls{0};
    native::ClassDefinition check;
    check.staticMethods["Check"] = [&](const native::Args&) -> native::Value {
        // Only the first call signals and waits. A promise can be set once, so a second pass
        // through this block would throw.
        if (calls++ == 0) {
            entered.set_value();
            release.get_future().wait();
        }
        return std::string("refused");
    };
    native::Bridge::RegisterClass(MinecraftPlugin::AddonCheckClassName, std::move(check));
    MinecraftPlugin::Instance();
    native::Bridge::UnregisterClass(MinecraftPlugin::AddonCheckClassName);
    entered.get_future().wait();
    // No frame here: a simulated frame waits for the check, which waits for the release.
    ASSERT_NE(PackagedAddonCheck::Current(), nullptr);
    // Cancel has to come before the release. In the other order the worker could move on to the
    // next add-on before it saw the request, and the count below could exceed one.
    PackagedAddonCheck::Current()->Cancel();  // as the engine's teardown does, before it joins
    release.set_value();
    std::vector<std::string> logged;
    // The fixture's capture is dropped before the engine, so this sink listens through the
    // teardown; it writes to a local list that outlives the engine.
    engine->GetLog().AddSink([&](const engine::LogLine& line) { logged.push_back(line.text); });
    capture.reset();
    engine.reset();
    // Three add-ons are packaged, but only the one already being read is finished.
    EXPECT_EQ(calls, 1) << "nothing is read once the app is closing";
    EXPECT_EQ(PackagedAddonCheck::Current(), nullptr);
    for (const auto& line : logged)
        EXPECT_EQ(line.find("would not install"), std::string::npos) << line;
}

TEST_F(InstallTest, AFailedCopyKeepsThePreviousCopyIntact) {
    // A folder bearing the add-on's name exists as a path but cannot be copied as a file, so the
    // install fails at its source while an earlier copy is in place.
    fs::create_directories(assets / "addons" / "folder.mcpack");  // not a regular file
    WriteFile(data / "addons" / "folder.mcpack", "earlier copy");
    MinecraftPlugin::Instance()->AddModFromApp("folder.mcpack");
    EXPECT_EQ(Native().Count("OpenContent"), 0u);
    // The old copy may be replaced only by a complete new one; removing it before the copy had
    // succeeded would lose it here.
    EXPECT_EQ(ReadFile(data / "addons" / "folder.mcpack"), "earlier copy");
    EXPECT_TRUE(LogHas(engine::LogLevel::Error, "not a regular file"));
}

TEST_F(InstallTest, FileNamesThatAreNotOnePathComponentAreRefused) {
    // Reachable if a name were joined unchecked: assets/x, and data/addons/../x.
    WriteFile(assets / "x", "outside the add-on folder");
    Package("a/b", "nested");
    std::vector<std::string> errors;
    auto* bridge = MinecraftPlugin::Instance();
    bridge->SetCallbacks([] {}, [&](std::string e) { errors.push_back(e); });
    HttpTestServer server;

    // The empty name, the two dot entries, a climb out of the folder, a nested path, and a name
    // with a null inside. The last is built with its length of 3, since the literal alone would
    // give just "x".
    const std::vector<std::string> names{"", ".", "..", "../x", "a/b", std::string("x\0y", 3)};
    for (const auto& name : names) {
        SCOPED_TRACE("name " + Q(name));
        // Cleared for each name, so that a line logged for an earlier one cannot satisfy the
        // check.
        capture->Clear();
        bridge->AddModFromApp(name);
        bridge->AddModFromAppManually(name, "Save");
        bridge->AddModFromNetwork(server.Url("/x"), name);
        EXPECT_TRUE(LogHas(engine::LogLevel::Error, "not a file name"));
    }
    engine->Frame();
    // Of the three routes tried with each name, the manual install alone reports to the handler:
    // six names, six errors.
    EXPECT_EQ(errors.size(), names.size());
    EXPECT_EQ(Native().Count("ApplyMod") + Native().Count("OpenContent"), 0u);
    EXPECT_FALSE(fs::exists(data / "x"));
    // No request reached the server, so the name is refused before a connection is made.
    EXPECT_EQ(server.Requests(), 0);
}

// ---- Plugin calls ---------------------------------------------------------------------------

TEST_F(InstallTest, QueriesReachThePluginByName) {
    auto* bridge = MinecraftPlugin::Instance();
    // The answer is changed between two calls, so the bridge has to ask the plugin each time
    // instead of remembering the first reply.
    Native().mcpeInstalled = false;
    EXPECT_FALSE(bridge->CheckMcpeInstalled());
    Native().mcpeInstalled = true;
    EXPECT_TRUE(bridge->CheckMcpeInstalled());
    EXPECT_TRUE(bridge->CheckAppInstalled("org.example.app"));
    EXPECT_FALSE(bridge->CheckAppInstalled("org.example.other"));
    bridge->OpenApp("org.example.app");
    EXPECT_EQ(Native().calls.back(), "OpenAppByName(\"org.example.app\")");
}

TEST_F(InstallTest, EverySetCallbacksHandsOverANewCallbackObject) {
    auto* bridge = MinecraftPlugin::Instance();
    bridge->SetCallbacks([] {}, [](std::string) {});
    // Holding the first proxy keeps it alive, so the second cannot be placed at the same address
    // and make the comparison below meaningless.
    auto first = Native().callback;
    bridge->SetCallbacks([] {}, [](std::string) {});
    ASSERT_TRUE(first && Native().callback);
    EXPECT_NE(first, Native().callback);
    EXPECT_EQ(Native().callback->InterfaceName(), "com.mcpe.mcplugin.McPluginCallback");
}

TEST_F(InstallTest, ReportsFromAWorkerThreadRunTheirHandlersOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> seen;
    std::vector<std::thread::id> threads;
    auto* bridge = MinecraftPlugin::Instance();
    bridge->SetCallbacks(
        [&] {
            seen.push_back("success");
            threads.push_back(std::this_thread::get_id());
        },
        [&](std::string e) {
            seen.push_back("error: " + e);
            threads.push_back(std::this_thread::get_id());
        },
        [&] {
            seen.push_back("waiting");
            threads.push_back(std::this_thread::get_id());
        });
    Package("castle.mcpack", "add-on");
    std::thread worker;
    Native().onApplyMod = [&](const native::Args&) {
        // Copied into the thread so that it owns a share of the proxy, whatever the main thread
        // does with its own meanwhile.
        auto callback = Native().callback;
        worker = std::thread([callback] {
            callback->Invoke("onWaiting", {});
            callback->Invoke("onError", {std::string("pack is damaged")});
            callback->Invoke("onSuccess", {});
        });
    };

    bridge->AddModFromAppManually("castle.mcpack", "Castle");
    // After the join all three reports have been raised. An empty list now means that they are
    // queued, not that the worker was slow.
    worker.join();
    EXPECT_TRUE(seen.empty()) << "handlers wait for the main thread's next frame";

    engine->Frame();
    // One frame delivers the whole queue, in the order in which the worker raised it.
    EXPECT_EQ(seen, (std::vector<std::string>{"waiting", "error: pack is damaged", "success"}));
    for (auto id : threads) EXPECT_EQ(id, mainThread);
}

TEST_F(InstallTest, AReportWithoutAHandlerIsLoggedAndDropped) {
    // Made directly, with no bridge and no handlers set. The reports must still be accepted, and
    // they show up in the log after the next frame.
    auto callback = std::make_shared<McPluginCallback>();
    callback->Invoke("onSuccess", {});
    callback->Invoke("onError", {std::string("too early")});
    callback->Invoke("onProgress", {});  // not part of the interface: ignored
    engine->Frame();
    EXPECT_TRUE(LogHas(engine::LogLevel::Info, "no handler for onSuccess"));
    EXPECT_TRUE(LogHas(engine::LogLevel::Info, "no handler for onError: too early"));
}

// A component whose per-frame hook uses the bridge, as the install screens do.
struct CheckOnUpdate : engine::Component {
    int runs = 0;
    void OnUpdate() override {
        // Counted before the call that throws, so the number tells how often the hook was entered
        // rather than how often it finished.
        ++runs;
        MinecraftPlugin::Instance()->CheckMcpeInstalled();
    }
};

TEST_F(InstallTest, NativeErrorsReachTheLogThroughTheHookBoundary) {
    // Without the class, the creation hook cannot construct the plugin object. The host itself is
    // still made and returned, which leaves a bridge whose queries fail with a message of their
    // own.
    native::Bridge::UnregisterClass(MinecraftPlugin::PluginClassName);
    auto* bridge = MinecraftPlugin::Instance();  // its creation hook fails at the native call
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(LogHas(engine::LogLevel::Error, "com.mcpe.mcplugin.PluginMinecraft"));

    auto& user = engine->GetScene().CreateObject("Screen").AddComponent<CheckOnUpdate>();
    engine->Frame();
    engine->Frame();
    // Two frames, two runs: an exception from a hook ends that run, yet the component is updated
    // again in the next frame.
    EXPECT_EQ(user.runs, 2) << "the frame goes on after the error";
    EXPECT_TRUE(LogHas(engine::LogLevel::Error,
                       "com.mcpe.mcplugin.PluginMinecraft.IsMcpeInstalled: the plugin object was "
                       "not created"));
}

TEST_F(InstallTest, AnErrorInsideANativeMethodNamesTheCall) {
    auto* bridge = MinecraftPlugin::Instance();
    native::ClassDefinition broken;
    broken.staticMethods["OpenContent"] = [](const native::Args&) -> native::Value {
        throw std::runtime_error("no app can open this file");
    };
    // Registering under the same name puts this definition in place of the fixture's, after the
    // bridge has been created.
    native::Bridge::RegisterClass(AndroidContentOpenerWrapper::contentOpenerClassName,
                                  std::move(broken));
    Package("castle.mcpack", "add-on");
    try {
        // Called straight from the test and not from an engine hook, so nothing between the native
        // call and this block catches the error. It arrives as a NativeError whose text is the
        // class and method followed by the original message.
        bridge->AddModFromApp("castle.mcpack");
        FAIL() << "the native error is not caught by the bridge";
    } catch (const native::NativeError& e) {
        EXPECT_STREQ(e.what(), "com.maroway.ContentOpener.OpenContent: no app can open this file");
    }
}

// ---- Network install ------------------------------------------------------------------------

class NetworkInstallTest : public InstallTest {
protected:
    // Records events and native calls in one ordered list, so a test can compare their sequence.
    // The entries for completion and ApplyMod also note lastModName at that moment, which shows on
    // which side of them the preference was written.
    void SetUp() override {
        InstallTest::SetUp();
        bridge = MinecraftPlugin::Instance();
        bridge->OnDownloadProgress
            .AddListener([this](float p) {
                EXPECT_GE(p, 0.0f);
                EXPECT_LE(p, 1.0f);
                // Neighbouring progress events become one entry, because their number depends on
                // how the transfer happens to be split.
                if (effects.empty() || effects.back() != "progress") effects.push_back("progress");
            })
            .Detach();
        bridge->OnDownloadCompleted
            .AddListener([this](bool ok) {
                effects.push_back(
                    std::string("completed ") + (ok ? "true" : "false") + ", file " +
                    (fs::exists(data / "addons" / "net.mcpack") ? "present" : "absent") +
                    ", lastModName " + engine->Prefs().GetString("lastModName", "-"));
            })
            .Detach();
        Native().onApplyMod = [this](const native::Args& a) {
            effects.push_back("ApplyMod " + native::Bridge::Describe(a) + ", lastModName " +
                              engine->Prefs().GetString("lastModName", "-"));
        };
    }
    // Tells that a completion was recorded, whether with true or with false.
    bool Completed() const {
        for (auto& e : effects)
            if (e.rfind("completed", 0) == 0) return true;
        return false;
    }
    MinecraftPlugin* bridge = nullptr;
    std::vector<std::string> effects;
};

TEST_F(NetworkInstallTest, AnExistingFileIsAppliedAtOnceWithoutDownload) {
    HttpTestServer server;
    WriteFile(data / "addons" / "net.mcpack", "already here");
    // The file is already in the folder, so its name alone decides: the content is not compared
    // and the address is not contacted. ApplyMod gets an empty display name, as this route has
    // none to pass on.
    bridge->AddModFromNetwork(server.Url("/net.mcpack"), "net.mcpack");
    EXPECT_EQ(effects,
              std::vector<std::string>{"ApplyMod " + Q(AddonsDir() + "net.mcpack") +
                                       ", \"\", \"com.maroway.test.provider\", lastModName -"});
    // Leaves time for a late download or completion event; the single entry must remain the only
    // one.
    engine->RunFrames(30);
    EXPECT_EQ(effects.size(), 1u);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_FALSE(engine->Prefs().HasKey("lastModName"));
}

TEST_F(NetworkInstallTest, ASuccessfulDownloadWritesThenCompletesThenRemembersThenApplies) {
    HttpTestServer server;
    const std::string body(300000, 'z');
    server.SetRoute("/net.mcpack", {200, body});
    // An older value makes the order visible: the completion event must still see older.mcpack,
    // while ApplyMod must already see net.mcpack.
    engine->Prefs().SetString("lastModName", "older.mcpack");

    bridge->AddModFromNetwork(server.Url("/net.mcpack"), "net.mcpack");
    ASSERT_TRUE(RunUntil([&] { return Native().Count("ApplyMod") > 0; }));

    ASSERT_EQ(effects.size(), 3u) << ::testing::PrintToString(effects);
    EXPECT_EQ(effects[0], "progress");
    EXPECT_EQ(effects[1], "completed true, file present, lastModName older.mcpack");
    EXPECT_EQ(effects[2], "ApplyMod " + Q(AddonsDir() + "net.mcpack") +
                              ", \"\", \"com.maroway.test.provider\", lastModName net.mcpack");
    EXPECT_EQ(ReadFile(data / "addons" / "net.mcpack"), body);
    EXPECT_EQ(Listing(data / "addons"), std::vector<std::string>{"net.mcpack"});
}

struct FailedDownload {
    const char* name;
    // Zero means that no server answers at all; the test then uses an unreachable address and sets
    // no route.
    int status;
    std::string body;
    // The length announced to the client when it is to differ from the body: BodyCutShort
    // announces 100000 bytes and sends 15, so the transfer ends early. The other rows pass -1.
    long long declaredLength;
    // A connection or protocol error's text goes to the log at info level; other failures are errors.
    engine::LogLevel level;
    const char* logged;
    std::uint64_t maxBytes = 0;  // the bridge's download cap; 0 keeps the default
};

class FailedDownloadTest : public NetworkInstallTest,
                           public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(FailedDownloadTest, CompletesOnceWithFalseLeavesNoFileAndALaterCallTriesAgain) {
    const auto& c = GetParam();
    HttpTestServer server;
    std::string url = c.status == 0 ? HttpTestServer::UnreachableUrl() : server.Url("/net.mcpack");
    if (c.status)
        server.SetRoute("/net.mcpack",
                        {.status = c.status, .body = c.body, .declaredLength = c.declaredLength});
    // The limit belongs to the class, not to one bridge, and is set before the first download
    // starts. With 1024, the body of 4096 bytes is refused for its size although the status is
    // 200.
    if (c.maxBytes) MinecraftPlugin::downloadOptions.maxBytes = c.maxBytes;
    engine->Prefs().SetString("lastModName", "older.mcpack");

    // The second round shows that a failure leaves nothing in the way: a leftover file would be
    // applied at once without a download, and a transfer still marked as running could block a new
    // one.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        effects.clear();
        bridge->AddModFromNetwork(url, "net.mcpack");
        ASSERT_TRUE(RunUntil([&] { return Completed(); }));
        // Further frames give a second completion or a late ApplyMod the chance to appear before
        // the list is examined.
        engine->RunFrames(10);
        ASSERT_FALSE(effects.empty());
        EXPECT_EQ(effects.back(), "completed false, file absent, lastModName older.mcpack");
        // Progress may or may not come before the failure, so the completions are counted instead
        // of comparing the whole list.
        EXPECT_EQ(std::count_if(effects.begin(), effects.end(),
                                [](const std::string& e) { return e.rfind("completed", 0) == 0; }),
                  1);
        EXPECT_EQ(Native().Count("ApplyMod"), 0u);
        EXPECT_EQ(Listing(data / "addons"), std::vector<std::string>{}) << "no temporary left";
        EXPECT_TRUE(LogHas(c.level, c.logged)) << c.logged;
        if (c.status) {
            // The server's count runs on over both rounds, so equality with the round number means
            // one request for each call and no hidden retry.
            EXPECT_EQ(server.Requests(), attempt);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, FailedDownloadTest,
    ::testing::Values(
        FailedDownload{"NotFound", 404, "no such add-on", -1, engine::LogLevel::Info, "HTTP 404"},
        FailedDownload{"ServerError", 500, "", -1, engine::LogLevel::Info, "HTTP 500"},
        FailedDownload{"BodyCutShort", 200, "only part of it", 100000, engine::LogLevel::Info,
                       "transfer closed"},
        FailedDownload{"Unreachable", 0, "", -1, engine::LogLevel::Info, "connect"},
        FailedDownload{"OverTheSizeCap", 200, std::string(4096, 'x'), -1, engine::LogLevel::Error,
                       "larger than 1024 bytes", 1024}),
    [](const ::testing::TestParamInfo<FailedDownload>& param) {
        return std::string(param.param.name);
    });

TEST_F(NetworkInstallTest, AnAddressThatIsNotHttpIsRefused) {
    // The file really exists, so the refusal cannot be explained by a failed read.
    WriteFile(root / "secret.txt", "local file");
    bridge->AddModFromNetwork("file://" + (root / "secret.txt").string(), "net.mcpack");
    engine->RunFrames(10);
    // The refusal still ends in a completion event with false, so a listener waiting for the end
    // is not left hanging. No progress comes before it.
    EXPECT_EQ(effects, std::vector<std::string>{"completed false, file absent, lastModName -"});
    EXPECT_TRUE(LogHas(engine::LogLevel::Error, "not an http or https address"));
}

TEST_F(NetworkInstallTest, DestroyingTheHostAbandonsTheDownload) {
    HttpTestServer server;
    server.SetRoute("/net.mcpack", {200, "body"});
    bridge->AddModFromNetwork(server.Url("/net.mcpack"), "net.mcpack");
    // The bridge pointer must not be used after this line; the checks below rely on the test's own
    // list and on the disk.
    engine->GetScene().Destroy(bridge->Object());
    // Enough frames for a reply to be handled if the transfer were still attached to something.
    // Abandoning it means no completion event at all, not even one with false.
    engine->RunFrames(30);
    EXPECT_FALSE(Completed());
    EXPECT_FALSE(fs::exists(data / "addons" / "net.mcpack"));
}

}  // namespace
