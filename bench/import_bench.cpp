// One add-on import through the desktop importer, exactly as `maroway import` runs it, in a
// process of its own. Driven by bench/import_bench.sh, which times it as a whole process against
// bsdtar -xf followed by sync -f on the same archive and prints the ratio.
//
//   import_bench ARCHIVE GAMES_DIR [SAVE_NAME]
//   -> seconds=<s> (the import alone, for a second look), exit code as `maroway import`
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "desktop/import_command.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE GAMES_DIR [SAVE_NAME]\n", argv[0]);
        return 2;
    }
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    const int code = desktop::RunImportCommand(argv[1], argc == 4 ? argv[3] : "", argv[2], out, err);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) {
        std::fprintf(stderr, "%s", err.str().c_str());
        return code;
    }
    std::printf("seconds=%.4f\n", seconds);
    return 0;
}
