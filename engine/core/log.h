// One logging sink for the whole program; tests swap it to capture and assert on lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Returns the previous sink. An empty sink restores the default (standard error).
LogSink setLogSink(LogSink sink);
void setLogMinLevel(LogLevel level);

void logMessage(LogLevel level, std::string_view message);

[[gnu::format(printf, 1, 2)]] void logDebug(const char* fmt, ...);
[[gnu::format(printf, 1, 2)]] void logInfo(const char* fmt, ...);
[[gnu::format(printf, 1, 2)]] void logWarning(const char* fmt, ...);
[[gnu::format(printf, 1, 2)]] void logError(const char* fmt, ...);

}  // namespace engine
