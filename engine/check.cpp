/*
 * Routes a failed check to an abort or a logged error, chosen at the moment of failure by one
 * process-wide atomic flag.
 */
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

bool Check(bool ok, std::string_view message, const char* file, int line) {
    // A passing check returns before any string is built, so it costs little.
    if (ok) return true;
    const std::string text = std::string(file) + ":" + std::to_string(line) +
                             ": programming error: " + std::string(message);
    if (ChecksAreFatal()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        // abort() need not flush stdio, so a buffered stderr could otherwise lose the message.
        std::fflush(stderr);
        std::abort();
    }
    LogError(text);
    return false;
}

}  // namespace engine
