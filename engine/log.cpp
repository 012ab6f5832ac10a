#include "engine/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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

// Hands every line to the sinks added with AddSink; until the first is added, keeps the first
// lines for a sink that asks for them. Runs under Log::Impl's lock (null_mutex).
class CallbackSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    explicit CallbackSink(const std::function<double()>* clock) : clock_(clock) {}
    std::vector<std::function<void(const LogLine&)>> callbacks;
    std::vector<LogLine> startup;
    std::size_t startupDropped = 0;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const LogLine line{FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size()),
                           *clock_ ? (*clock_)() : 0.0};
        if (callbacks.empty()) {
            if (startup.size() < Log::kStartupLines)
                startup.push_back(line);
            else
                ++startupDropped;
            return;
        }
        for (auto& cb : callbacks) cb(line);
    }
    void flush_() override {}

private:
    const std::function<double()>* clock_;
};

// Appends each formatted line to a descriptor with one write call: nothing is held in a buffer,
// so a crash loses no line already written.
class FileSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    ~FileSink() override { ::close(fd_); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t text;
        formatter_->format(msg, text);
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // a full disk: the line is lost, the app goes on
            done += static_cast<std::size_t>(n);
        }
    }
    void flush_() override {}

private:
    int fd_;
};

const char* FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// Opens path for appending without ever blocking: a FIFO without a reader would hold a plain
// open, and one with a reader would take the log. Returns the descriptor, or -1 with why.
int OpenLogFile(const std::string& path, std::string& why) {
    std::error_code ec;
    if (const auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ec);  // a failure shows in the open below
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // ENXIO: a FIFO with no reader; EISDIR: a folder.
        why = errno == ENXIO ? "it is a FIFO, not a regular file" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = std::string("it is ") + FileKind(st.st_mode) + ", not a regular file";
    else
        return fd;
    ::close(fd);
    return -1;
}

// Appends prefix and two hex digits.
void AppendHex(std::string& out, const char* prefix, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    out += kDigits[(value >> 4) & 0xf];
    out += kDigits[value & 0xf];
}

// The length of the well-formed UTF-8 sequence at text[i], 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    if (b >= 0xc2 && b <= 0xdf)
        n = 2;
    else if (b >= 0xe0 && b <= 0xef) {
        n = 3;
        if (b == 0xe0)
            lo = 0xa0;  // overlong
        else if (b == 0xed)
            hi = 0x9f;  // surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4;
        if (b == 0xf0)
            lo = 0x90;  // overlong
        else if (b == 0xf4)
            hi = 0x8f;  // above U+10FFFF
    } else {
        return 0;
    }
    if (i + n > text.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return n;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7f;
    });
    if (plain) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b == '\n')
                out += "\\n";
            else if (b == '\r')
                out += "\\r";
            else if (b == '\t')
                out += "\\t";
            else if (b < 0x20 || b == 0x7f)
                AppendHex(out, "\\x", b);
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(text, i);
        if (n == 0) {
            AppendHex(out, "\\x", b);
            ++i;
        } else if (b == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            AppendHex(out, "\\u00", static_cast<unsigned char>(text[i + 1]));  // a C1 control
            i += n;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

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
    impl_->logger->log(ToSpd(level), "{}", EscapeControlCharacters(text));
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
    std::string why;
    const int fd = OpenLogFile(path, why);
    if (fd < 0) {
        // The log cannot report its own file failing through that file; the console and
        // captures still get it.
        impl_->logger->log(spdlog::level::err,
                           "Log file {} cannot be opened: {}; the log is not written to a file",
                           EscapeControlCharacters(path), why);
        return;
    }
    impl_->file = std::make_shared<FileSink>(fd);
    impl_->file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    sinks.push_back(impl_->file);
}

void Log::AddSink(std::function<void(const LogLine&)> sink, bool withStartupLines) {
    std::lock_guard lock(impl_->mutex);
    auto& callbacks = *impl_->callbacks;
    if (withStartupLines) {
        for (const auto& line : callbacks.startup) sink(line);
        if (callbacks.startupDropped > 0)
            sink({LogLevel::Warning,
                  std::to_string(callbacks.startupDropped) +
                      " more lines written at start-up are not shown here",
                  callbacks.startup.empty() ? 0.0 : callbacks.startup.back().time});
    }
    // From now on every line goes to a sink as it is written, and the start-up lines are final.
    callbacks.callbacks.push_back(std::move(sink));
}

LogCapture::LogCapture(Log& log, bool withStartupLines) : shared_(std::make_shared<Shared>()) {
    log.AddSink(
        [shared = shared_](const LogLine& line) {
            std::lock_guard lock(shared->mutex);
            shared->lines.push_back(line);
        },
        withStartupLines);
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
