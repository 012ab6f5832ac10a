// Debug log: info, warning, error, with console, file and capture sinks (spdlog underneath).
// Text that reaches the log may come from outside (an archive's entry names, a pack's titles), so
// every line has its control characters escaped before any sink sees it: nothing logged can move
// the terminal's cursor, clear the screen or start a line that looks like another entry.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
    double time;  // the engine's time when written
};

class Log {
public:
    Log();
    ~Log();
    void Write(LogLevel level, std::string_view text);
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }

    void EnableConsole(bool on);
    // Appends to the file. Anything but a regular file (a FIFO, a device) is refused with an error
    // line and never opened for writing, so a FIFO there cannot stall the caller.
    void EnableFile(const std::string& path);
    // Every line as written, on the thread that wrote it (guarded by a lock). With
    // withStartupLines, the sink first gets the lines written before the first sink was added
    // (start-up reports, such as a preference file moved aside; at most kStartupLines of them).
    void AddSink(std::function<void(const LogLine&)> sink, bool withStartupLines = false);
    static constexpr std::size_t kStartupLines = 100;
    std::function<double()> clock;  // stamps lines; set by the engine

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// In-memory sink for tests and the script runner.
class LogCapture {
public:
    explicit LogCapture(Log& log, bool withStartupLines = false);
    std::vector<LogLine> Lines() const;
    bool Contains(std::string_view text) const;
    void Clear();

private:
    struct Shared {
        mutable std::mutex mutex;
        std::vector<LogLine> lines;
    };
    std::shared_ptr<Shared> shared_;
};

// Text with its control characters escaped, as every log line shows it: \n, \r and \t by name,
// other C0 bytes and DEL as \xNN, C1 controls (U+0080 to U+009F) as \u00NN, and bytes that are
// not UTF-8 as \xNN. Other UTF-8 text, backslashes included, stays as it is.
std::string EscapeControlCharacters(std::string_view text);

// The current engine's log (a process-wide fallback when none runs).
Log& DebugLog();
inline void LogInfo(std::string_view t) { DebugLog().Info(t); }
inline void LogWarning(std::string_view t) { DebugLog().Warning(t); }
inline void LogError(std::string_view t) { DebugLog().Error(t); }

}  // namespace engine
