// The application's start: it will not open a window that could show nothing.
#include "engine/app/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Counts how often the start gets as far as launching, and runs an empty scene so that the
// director has something to show.
class Probe : public Application {
public:
    bool didFinishLaunching() override {
        ++launches;
        Director::instance().runWithScene(Scene::create());
        return true;
    }
    int launches = 0;
};

struct ApplicationTest : ::testing::Test {
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "application_XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's, so it needs the string's own
        // writable buffer.
        dir = mkdtemp(pattern.data());
        oldRoot = FileUtils::instance().resourceRoot();
        // The sink writes into this fixture, so TearDown has to put the old one back before the
        // fixture is destroyed. Only error lines are kept.
        oldSink = setLogSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        // The director is shared between tests, and one of them expects to find it not started.
        Director::instance().shutdown();
        setLogSink(std::move(oldSink));
        FileUtils::instance().setResourceRoot(oldRoot);
        fs::remove_all(dir);
    }

    fs::path dir;
    fs::path oldRoot;
    LogSink oldSink;
    std::vector<std::string> errors;
};

}  // namespace

TEST_F(ApplicationTest, NoResourcesIsOneLineNamingWhereItLookedAndNoWindow) {
    // One folder exists but holds nothing; the other is never created. Both must be refused in the
    // same way.
    for (const char* folder : {"empty", "missing"}) {
        SCOPED_TRACE(folder);
        errors.clear();
        if (std::string(folder) == "empty") fs::create_directories(dir / folder);
        FileUtils::instance().setResourceRoot(dir / folder);
        Probe app;
        // The start reports failure as 1 and must give up before the launch call and before the
        // director starts.
        EXPECT_EQ(app.start({}), 1);
        EXPECT_EQ(app.launches, 0);
        EXPECT_FALSE(Director::instance().isStarted());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find((dir / folder).string()), std::string::npos) << errors[0];
    }
}

TEST_F(ApplicationTest, AResourceFolderStartsTheGame) {
    // An empty 2x folder under the root is enough to pass the start's check; no actual resource
    // file is needed.
    fs::create_directories(dir / "res/2x");
    FileUtils::instance().setResourceRoot(dir / "res");
    Probe app;
    EXPECT_EQ(app.start({}), 0);
    EXPECT_EQ(app.launches, 1);
    EXPECT_TRUE(Director::instance().isStarted());
    EXPECT_TRUE(errors.empty());
}
