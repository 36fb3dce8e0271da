// The log sink: standard error by default, replaceable for tests.
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>

namespace engine {
namespace {

// Formats printf-style messages and passes them to the installed sink, or to standard error when
// there is none. The sink is a function-local static, built on first use, so logging also works
// while other statics are being initialised.
LogSink& sink() {
    static LogSink s;
    return s;
}
LogLevel gMinLevel = LogLevel::Info;

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void vlog(LogLevel level, const char* fmt, va_list args) {
    char buffer[1024];
    // Longer messages are cut to 1023 characters, and the buffer always ends in a zero byte.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    logMessage(level, buffer);
}

}  // namespace

LogSink setLogSink(LogSink s) {
    LogSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setLogMinLevel(LogLevel level) { gMinLevel = level; }

void logMessage(LogLevel level, std::string_view message) {
    if (sink()) {
        // An installed sink gets messages of every level; the minimum level below filters only
        // standard error.
        sink()(level, message);
        return;
    }
    if (level < gMinLevel) return;
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(message.size()), message.data());
}

#define ENGINE_DEFINE_LOG(name, level) \
    void name(const char* fmt, ...) {  \
        va_list args;                  \
        va_start(args, fmt);           \
        vlog(level, fmt, args);        \
        va_end(args);                  \
    }
ENGINE_DEFINE_LOG(logDebug, LogLevel::Debug)
ENGINE_DEFINE_LOG(logInfo, LogLevel::Info)
ENGINE_DEFINE_LOG(logWarning, LogLevel::Warning)
ENGINE_DEFINE_LOG(logError, LogLevel::Error)
#undef ENGINE_DEFINE_LOG

}  // namespace engine
