// Debug log: info, warning, error, with console, file and capture sinks (spdlog underneath).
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
    void EnableFile(const std::string& path);
    // Every line as written, on the thread that wrote it (guarded by a lock).
    void AddSink(std::function<void(const LogLine&)> sink);
    std::function<double()> clock;  // stamps lines; set by the engine

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// In-memory sink for tests and the script runner.
class LogCapture {
public:
    explicit LogCapture(Log& log);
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

// The current engine's log (a process-wide fallback when none runs).
Log& DebugLog();
inline void LogInfo(std::string_view t) { DebugLog().Info(t); }
inline void LogWarning(std::string_view t) { DebugLog().Warning(t); }
inline void LogError(std::string_view t) { DebugLog().Error(t); }

}  // namespace engine
