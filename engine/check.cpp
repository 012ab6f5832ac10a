#include "engine/check.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/log.h"

namespace engine {

namespace {

#ifdef NDEBUG
constexpr bool kFatalByDefault = false;
#else
constexpr bool kFatalByDefault = true;
#endif

std::atomic<bool>& Fatal() {
    static std::atomic<bool> fatal{kFatalByDefault};
    return fatal;
}

}  // namespace

bool ChecksAreFatal() { return Fatal().load(); }

void SetChecksFatal(bool fatal) { Fatal().store(fatal); }

bool Check(bool ok, std::string_view message, std::source_location where) {
    if (ok) return true;
    const std::string line = std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                             ": programming error: " + std::string(message);
    if (ChecksAreFatal()) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::abort();
    }
    LogError(line);
    return false;
}

}  // namespace engine
