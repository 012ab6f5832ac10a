// One add-on import through the desktop importer, exactly as `maroway import` runs it, in a
// process of its own. Driven by bench/import_bench.sh, which times it as a whole process against
// bsdtar -xf followed by sync -f on the same archive and prints the ratio, and by
// bench/import_copy_bench.sh, against cp -r of the unpacked tree followed by sync -f.
//
//   import_bench ARCHIVE GAMES_DIR [SAVE_NAME]
//   -> seconds=<s> (the import alone, for a second look) peak_rss_kib=<k> (the process's
//      high-water mark), exit code as `maroway import`
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/import_command.h"

namespace {

long PeakRssKib() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE GAMES_DIR [SAVE_NAME]\n", argv[0]);
        return 2;
    }
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    const int code =
        desktop::RunImportCommand(argv[1], argc == 4 ? argv[3] : "", argv[2], out, err);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) {
        std::fprintf(stderr, "%s", err.str().c_str());
        return code;
    }
    std::printf("seconds=%.4f peak_rss_kib=%ld\n", seconds, PeakRssKib());
    return 0;
}
