// Child processes: arguments arrive literally (no shell), finished ones are reaped with their
// exit code, a missing program is said at once, and a query's output counts only when it
// succeeds in time.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "game/bridge/ChildProcesses.h"
#include "tests/game/bridge_test_support.h"

namespace {

using namespace bridge_test;

TEST(ChildProcessesTest, ProgramsGetTheirArgumentsLiterallyAndAreReaped) {
    const ScratchFolder scratch("child_processes");
    const fs::path out = scratch.path() / "args";
    const std::vector<std::string> args = {"two words", "it's", "\"quoted\"", "$(touch pwned)", "*", "", "a\\b;c|d"};
    std::vector<std::string> argv = {"/bin/sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"; exit 7", out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    int exitCode = -100;
    ASSERT_TRUE(ChildProcesses::spawn(argv, [&](int code) { exitCode = code; }));
    ASSERT_TRUE(waitForChildren());

    std::string expected;
    for (const auto& a : args) expected += a + "\n";
    EXPECT_EQ(readAll(out), expected);
    EXPECT_EQ(exitCode, 7);
    EXPECT_FALSE(fs::exists("pwned"));
    // No zombie left behind: nothing is left to wait for.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcessesTest, AMissingProgramIsReportedAtOnce) {
    std::string error;
    EXPECT_FALSE(ChildProcesses::spawn({"/nonexistent/xdg-email", "--attach", "x"}, {}, &error));
    EXPECT_NE(error.find("/nonexistent/xdg-email"), std::string::npos) << error;
    EXPECT_EQ(ChildProcesses::running(), 0u);
}

TEST(ChildProcessesTest, AQueryGivesItsOutputOnlyWhenItSucceeds) {
    EXPECT_EQ(ChildProcesses::readOutput({"printf", "%s|", "a b", "c"}), "a b|c|");
    EXPECT_EQ(ChildProcesses::readOutput({"sh", "-c", "echo partial; exit 1"}), "");
    EXPECT_EQ(ChildProcesses::readOutput({"/nonexistent/xdg-user-dir", "PICTURES"}), "");
    EXPECT_EQ(ChildProcesses::readOutput({"sleep", "5"}, 50), "");
}

}  // namespace
