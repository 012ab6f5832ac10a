#include "engine/log.h"

#include "engine/engine.h"

namespace engine {
struct Log::Impl {};
Log::Log() : impl_(std::make_unique<Impl>()) {}
Log::~Log() = default;
void Log::Write(LogLevel, std::string_view) {}
void Log::EnableConsole(bool) {}
void Log::EnableFile(const std::string&) {}
void Log::AddSink(std::function<void(const LogLine&)>) {}
LogCapture::LogCapture(Log&) : shared_(std::make_shared<Shared>()) {}
std::vector<LogLine> LogCapture::Lines() const { return {}; }
bool LogCapture::Contains(std::string_view) const { return false; }
void LogCapture::Clear() {}
Log& DebugLog() {
    if (auto* e = Engine::CurrentOrNull()) return e->GetLog();
    static Log fallback;
    return fallback;
}
}  // namespace engine
