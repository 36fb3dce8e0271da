// The per-test temporary folder, as tests/temp_folders.sh checks it from outside: a test writes
// there through the usual ways of asking for a temporary place.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

void writeThroughEveryWay() {
    std::ofstream(fs::path(::testing::TempDir()) / "gtest.txt") << "x";
    std::ofstream(fs::temp_directory_path() / "std.txt") << "x";
    FILE* f = std::tmpfile();
    if (f) std::fclose(f);
}

TEST(TestFolders, ATestWritesIntoAFolderOfItsOwn) {
    writeThroughEveryWay();
    EXPECT_TRUE(fs::exists(fs::path(::testing::TempDir()) / "std.txt")) << "both ways lead to one folder";
}

// Run only by tests/temp_folders.sh, which expects its folder to be kept and named.
TEST(TestFolders, DISABLED_AFailingTestKeepsWhatItWrote) {
    writeThroughEveryWay();
    ADD_FAILURE() << "failing on purpose";
}

}  // namespace
