/*
 * Sets up the process around a fuzz target and turns broken expectations into aborts. The console
 * log goes quiet during static initialisation, and the scratch folder is made on the first request
 * for it.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/log.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// Runs before the first input: the fallback log writes to the console, which would drown
// libFuzzer's own output and slow every run.
const bool kQuiet = [] {
    engine::DebugLog().EnableConsole(false);
    return true;
}();

}  // namespace

const fs::path& ScratchFolder() {
    static const fs::path folder = [] {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
        std::string pattern = (base / "maroway-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs the string's own
        // writable buffer.
        if (!mkdtemp(pattern.data())) {
            std::perror("fuzz: cannot make a scratch folder");
            std::abort();
        }
        // A lambda given to atexit cannot capture, so the path is static; built before the
        // registration, it outlives the handler.
        static const fs::path made = pattern;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
        return made;
    }();
    return folder;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still reaches the check below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

bool IsEmptyFolder(const fs::path& folder) {
    std::error_code ec;
    // A folder that cannot be opened yields the end iterator and counts as empty.
    return fs::directory_iterator(folder, ec) == fs::directory_iterator();
}

void Violated(const char* what) {
    std::fprintf(stderr, "fuzz: property violated: %s\n", what);
    std::abort();
}

}  // namespace fuzz
