// Shared by the bridge tests: a throw-away settings folder for the picture counter, and a log
// capture.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/app/user_defaults.h"
#include "engine/core/log.h"

// The shared settings store, kept in a temporary folder of this test process so no test touches
// the player's own settings. Set before the store's first use.
inline engine::UserDefaults& testDefaults() {
    static const bool redirected = [] {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "bridge_defaults_XXXXXX").string();
        engine::FileUtils::instance().setWritableFolder(mkdtemp(pattern.data()));
        return true;
    }();
    (void)redirected;
    return engine::UserDefaults::instance();
}

inline int pictureCounter() { return testDefaults().integerForKey("CAKE_PICTURE", 0); }

// Keeps every log line while alive.
class LogCapture {
public:
    LogCapture() {
        previous_ = engine::setLogSink([this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { engine::setLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;

private:
    engine::LogSink previous_;
};
