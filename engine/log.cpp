#include "engine/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"

namespace engine {

namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

LogLevel FromSpd(spdlog::level::level_enum level) {
    if (level >= spdlog::level::err) return LogLevel::Error;
    if (level == spdlog::level::warn) return LogLevel::Warning;
    return LogLevel::Info;
}

// Hands every line to the sinks added with AddSink. Runs under Log::Impl's lock (null_mutex).
class CallbackSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    explicit CallbackSink(const std::function<double()>* clock) : clock_(clock) {}
    std::vector<std::function<void(const LogLine&)>> callbacks;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (callbacks.empty()) return;
        const LogLine line{FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size()),
                           *clock_ ? (*clock_)() : 0.0};
        for (auto& cb : callbacks) cb(line);
    }
    void flush_() override {}

private:
    const std::function<double()>* clock_;
};

}  // namespace

// One lock around the logger, so lines from several threads never interleave and sinks can be
// added while others write.
struct Log::Impl {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<CallbackSink> callbacks;
    spdlog::sink_ptr console;
    spdlog::sink_ptr file;
};

Log::Log() : impl_(std::make_unique<Impl>()) {
    impl_->callbacks = std::make_shared<CallbackSink>(&clock);
    impl_->logger = std::make_shared<spdlog::logger>("maroway", impl_->callbacks);
    impl_->logger->set_level(spdlog::level::info);
    impl_->logger->flush_on(spdlog::level::warn);
}

Log::~Log() {
    std::lock_guard lock(impl_->mutex);
    impl_->logger->flush();
}

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(impl_->mutex);
    impl_->logger->log(ToSpd(level), "{}", text);
}

void Log::EnableConsole(bool on) {
    std::lock_guard lock(impl_->mutex);
    auto& sinks = impl_->logger->sinks();
    if (on && !impl_->console) {
        impl_->console = std::make_shared<spdlog::sinks::stderr_color_sink_st>();
        impl_->console->set_pattern("[%l] %v");
        sinks.push_back(impl_->console);
    } else if (!on && impl_->console) {
        std::erase(sinks, impl_->console);
        impl_->console.reset();
    }
}

void Log::EnableFile(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    auto& sinks = impl_->logger->sinks();
    if (impl_->file) std::erase(sinks, impl_->file);
    impl_->file.reset();
    try {
        impl_->file = std::make_shared<spdlog::sinks::basic_file_sink_st>(path);
        impl_->file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
        sinks.push_back(impl_->file);
    } catch (const std::exception& e) {
        // The log cannot report its own file failing through that file; the console and
        // captures still get it.
        impl_->logger->log(spdlog::level::err, "Log file {} cannot be opened: {}", path, e.what());
    }
}

void Log::AddSink(std::function<void(const LogLine&)> sink) {
    std::lock_guard lock(impl_->mutex);
    impl_->callbacks->callbacks.push_back(std::move(sink));
}

LogCapture::LogCapture(Log& log) : shared_(std::make_shared<Shared>()) {
    log.AddSink([shared = shared_](const LogLine& line) {
        std::lock_guard lock(shared->mutex);
        shared->lines.push_back(line);
    });
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->lines;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(shared_->mutex);
    return std::any_of(shared_->lines.begin(), shared_->lines.end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

void LogCapture::Clear() {
    std::lock_guard lock(shared_->mutex);
    shared_->lines.clear();
}

Log& DebugLog() {
    if (auto* e = Engine::CurrentOrNull()) return e->GetLog();
    // Outside any engine (tools, early start-up): errors still reach the console.
    static Log& fallback = []() -> Log& {
        static Log log;
        log.EnableConsole(true);
        return log;
    }();
    return fallback;
}

}  // namespace engine
