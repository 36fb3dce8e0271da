// Tests run headless unless told otherwise: SDL's offscreen video and dummy audio, and the
// cooked resources of this build. Each test writes under a temporary folder of its own, which
// goes once the test has passed and stays, with a line saying where, when it fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// TEST_TMPDIR is where ::testing::TempDir() points, TMPDIR where the standard library's and the
// C library's temporary files go: a test reaching either lands in its own folder.
constexpr const char* kTempVariables[] = {"TEST_TMPDIR", "TMPDIR"};

class TestFolders : public ::testing::EmptyTestEventListener {
public:
    explicit TestFolders(fs::path base) : base_(std::move(base)) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        std::string pattern = (base_ / "eyeclinic-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "test environment: cannot make a folder in %s; the test writes there\n",
                         base_.c_str());
            return;
        }
        folder_ = pattern;
        // As the system's temporary folder is, it can be passed through by any user (a test that
        // runs a child as another user), but not listed.
        std::error_code ec;
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
        point(folder_);
    }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        point(base_);
        if (folder_.empty()) return;
        if (info.result()->Failed()) {
            std::printf("[   KEPT   ] %s.%s: what it wrote is in %s\n", info.test_suite_name(), info.name(),
                        folder_.c_str());
        } else {
            passed_.push_back(folder_);
        }
        folder_.clear();
    }

    // Passed tests' folders go when the program ends (at once under ctest, which runs each test
    // in a process of its own): what a process binds once, in whichever test first needs it
    // (the shared settings store's file), stays usable by the tests after it.
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        for (const fs::path& folder : passed_) {
            std::error_code ec;
            fs::remove_all(folder, ec);
            if (ec) std::fprintf(stderr, "test environment: cannot remove %s: %s\n", folder.c_str(), ec.message().c_str());
        }
        passed_.clear();
    }

    // Both variables are set once before any test starts, so later changes only swap a value.
    static void point(const fs::path& at) {
        for (const char* name : kTempVariables) setenv(name, at.c_str(), 1);
    }

private:
    fs::path base_;
    fs::path folder_;
    std::vector<fs::path> passed_;
};

[[gnu::constructor]] void headlessByDefault() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef EYECLINIC_TEST_RES
    setenv("EYECLINIC_RES", EYECLINIC_TEST_RES, 0);
#endif
}

// After the command line is read: a death test's child process runs inside the folder of the
// test that started it.
class FolderPerTest : public ::testing::Environment {
public:
    void SetUp() override {
        if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) return;
        TestFolders::point(base);
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestFolders(base));
    }
};

const auto* const kFolderPerTest = ::testing::AddGlobalTestEnvironment(new FolderPerTest());

}  // namespace
