// Shared by the bridge tests: a throw-away settings folder for the picture counter, a log
// capture, a scratch folder, file helpers and running children to their end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/app/user_defaults.h"
#include "engine/core/log.h"
#include "game/bridge/ChildProcesses.h"
#include "tests/support/privileges.h"

namespace bridge_test {

namespace fs = std::filesystem;
using namespace test_support;

inline void writeFile(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string pngBytes(std::string_view body) { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(body); }

// Every name in a folder, hidden ones included; empty when the folder does not exist.
inline std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// Runs frames until every started program has been reaped.
inline bool waitForChildren() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ChildProcesses::running() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::drainMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    engine::drainMainThreadTasks();
    return true;
}

// A fresh folder under the test's temporary folder, removed afterwards (whatever modes the test
// left on it).
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name) {
        std::string pattern = (fs::path(::testing::TempDir()) / (std::string(name) + "_XXXXXX")).string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace bridge_test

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
