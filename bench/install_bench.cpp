// Times one packaged-add-on copy through the installer bridge (the automatic install, up to the
// hand-over) and reports the peak memory it added. Driven by bench/install_bench.sh, which runs
// cp on the same file and prints the ratios.
//
//   install_bench ASSETS_DIR DATA_DIR FILE_NAME
//   -> seconds=<s> rss_growth_kib=<k>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/install/android_content_opener_wrapper.h"
#include "app/install/minecraft_plugin.h"
#include "engine/engine.h"

namespace {

long StatusKib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ASSETS_DIR DATA_DIR FILE_NAME\n", argv[0]);
        return 2;
    }
    native::ClassDefinition plugin;
    plugin.constructor = [](const native::Args&) {
        return std::make_shared<native::Object>(MinecraftPlugin::PluginClassName);
    };
    plugin.staticMethods["Init"] = [](const native::Args&) { return native::Value{}; };
    native::Bridge::RegisterClass(MinecraftPlugin::PluginClassName, std::move(plugin));
    bool opened = false;
    native::ClassDefinition opener;
    opener.staticMethods["OpenContent"] = [&](const native::Args&) {
        opened = true;
        return native::Value{};
    };
    native::Bridge::RegisterClass(AndroidContentOpenerWrapper::contentOpenerClassName,
                                  std::move(opener));

    engine::EngineOptions options;
    options.paths = {argv[2], argv[1], "com.maroway.bench"};
    engine::Engine engine(std::move(options));
    engine.StartScene();
    MinecraftPlugin* bridge = MinecraftPlugin::Instance();

    // Peak memory from here on: reset the high-water mark (Linux 4.0+), else compare with it.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKib("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    bridge->AddModFromApp(argv[3]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = StatusKib("VmHWM");
    if (!opened) {
        std::fprintf(stderr, "the copy failed; see the log\n");
        return 1;
    }
    std::printf("seconds=%.4f rss_growth_kib=%ld\n", seconds, peak - before);
    std::fflush(stdout);
    return 0;
}
