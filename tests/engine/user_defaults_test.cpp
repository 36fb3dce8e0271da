// Settings: typed round trips, corrupt and unreadable files set aside, saves that fail leaving the
// last good file, and saves cut off by a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/app/user_defaults.h"
#include "engine/core/log.h"
#include "tests/support/privileges.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using test_support::WithoutDacOverride;

// The stream is a temporary, so the text is flushed and the file closed before this returns. A
// file already there is cut to nothing first, and the binary mode keeps every byte as given.
void writeFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// Asks the kernel by really creating a file, because a process with enough privilege can write to
// a folder whose mode bits forbid it. The probe is deleted again, so the folder ends as it was.
bool canCreateFileIn(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Gives each test a fresh folder and collects every log line in `lines`, so a test can demand
// silence or exactly one complaint. `file` is only a path at first: nothing exists there until a
// test writes or saves it.
struct UserDefaultsTest : ::testing::Test {
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "user_defaults_XXXXXX").string();
        // mkdtemp replaces the X's inside the buffer it is given, which is why the pattern is a
        // mutable string.
        dir = mkdtemp(pattern.data());
        file = dir / UserDefaults::kFileName;
        // The sink captures this fixture, so TearDown must put the previous one back before the
        // fixture is gone.
        previous = setLogSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        setLogSink(std::move(previous));
        // A test that stopped early may leave the folder read-only, and its entries could not be
        // deleted then.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().starts_with(std::string(UserDefaults::kFileName) +
                                                             ".corrupt-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // The size is asserted first because the next lines index lines[0]. A failed ASSERT leaves
    // only this helper; the calling test runs on.
    void expectOneLineNamingTheFile(const char* fault) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(fault), std::string::npos) << lines[0];
    }

    fs::path dir, file;
    std::vector<std::string> lines;
    LogSink previous;
};

}  // namespace

TEST_F(UserDefaultsTest, ValuesOfEveryTypeSurviveASaveAndLoad) {
    // The string with a NUL needs its length spelled out (3 + 1 + 6 = 10), or it would stop at
    // "nul". "\\t" is a backslash and a t and must not come back as a tab. "end" is also the word
    // that closes a settings file, so as a key or value it must not be taken for that line.
    const std::string awkward[] = {
        "",
        "plain",
        "tab\there, line\nbreak, return\r, back\\slash",
        std::string("nul\0inside", 10),
        "\\t is not a tab",
        "ünïcødé 目の検査",
        "end",
    };
    const int integers[] = {0, -1, INT_MAX, INT_MIN};
    // Compared exactly after the reload, so the text form must keep enough digits: 0.1f has no
    // exact binary value, and 3.4e38f lies just below the largest float.
    const float floats[] = {0.1f, -2.5e-8f, 3.4e38f, std::numeric_limits<float>::infinity()};
    {
        UserDefaults d(file);
        for (size_t i = 0; i < std::size(awkward); ++i) {
            d.setStringForKey("s" + std::to_string(i), awkward[i]);
            // Keys are escaped the same way.
            d.setIntegerForKey(awkward[i], int(i));
        }
        for (size_t i = 0; i < std::size(integers); ++i)
            d.setIntegerForKey("i" + std::to_string(i), integers[i]);
        for (size_t i = 0; i < std::size(floats); ++i) d.setFloatForKey("f" + std::to_string(i), floats[i]);
        d.setBoolForKey("yes", true);
        d.setBoolForKey("no", false);
        ASSERT_TRUE(d.flush());
    }
    // A second store has only the file to read from. The fallbacks below differ from what was
    // saved ("?", -99, and the opposite of each bool), so a lost key cannot pass for a stored one.
    const UserDefaults d(file);
    for (size_t i = 0; i < std::size(awkward); ++i) {
        EXPECT_EQ(d.stringForKey("s" + std::to_string(i), "?"), awkward[i]);
        EXPECT_EQ(d.integerForKey(awkward[i], -99), int(i));
    }
    for (size_t i = 0; i < std::size(integers); ++i)
        EXPECT_EQ(d.integerForKey("i" + std::to_string(i)), integers[i]);
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(d.floatForKey("f" + std::to_string(i)), floats[i]);
    EXPECT_TRUE(d.boolForKey("yes", false));
    EXPECT_FALSE(d.boolForKey("no", true));
    EXPECT_TRUE(lines.empty());
}

TEST_F(UserDefaultsTest, AbsentKeysAndOtherTypesGiveTheFallback) {
    UserDefaults d(file);  // no file yet: an empty store, nothing logged
    EXPECT_EQ(d.integerForKey("CAKE_PICTURE", 7), 7);
    d.setIntegerForKey("CAKE_PICTURE", 3);
    // The stored 3 is not converted for another type: as a float it would give 3, not the fallback
    // 0.5. Asking with the wrong type also leaves the entry alone, as the integer read below
    // shows.
    EXPECT_EQ(d.stringForKey("CAKE_PICTURE", "none"), "none");
    EXPECT_EQ(d.floatForKey("CAKE_PICTURE", 0.5f), 0.5f);
    EXPECT_TRUE(d.boolForKey("CAKE_PICTURE", true));
    EXPECT_EQ(d.integerForKey("CAKE_PICTURE"), 3);
    d.removeKey("CAKE_PICTURE");
    EXPECT_FALSE(d.hasKey("CAKE_PICTURE"));
    ASSERT_TRUE(d.flush());
    EXPECT_FALSE(UserDefaults(file).hasKey("CAKE_PICTURE"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(UserDefaultsTest, CorruptFileIsSetAsideAndDefaultsAreUsed) {
    // A good file is this header, one "key, type, value" line per entry with tabs between, and a
    // closing "end" line.
    const std::string header = "eyeclinic-defaults\t1\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Most cases break one rule of the format. A file without its "end" line is refused even if
    // its entries are complete, since nothing else shows that it was cut. "12x" must not be read
    // as 12, and 99999999999 is beyond the int maximum of 2147483647.
    const Case cases[] = {
        {"not ours", "\x89PNG\r\n\x1a\n binary junk"},
        {"empty", ""},
        {"cut after the header", header},
        {"cut inside a line", header + "CAKE_PICTURE\ti\t1"},
        {"cut before the end line", header + "CAKE_PICTURE\ti\t1\n"},
        {"bad integer", header + "CAKE_PICTURE\ti\t12x\nend\n"},
        {"integer out of range", header + "CAKE_PICTURE\ti\t99999999999\nend\n"},
        {"bad bool", header + "music\tb\tyes\nend\n"},
        {"unknown type", header + "CAKE_PICTURE\tq\t1\nend\n"},
        {"missing field", header + "CAKE_PICTURE\t1\nend\n"},
        {"bad escape", header + "name\ts\tbad\\q\nend\n"},
        {"text after the end", header + "CAKE_PICTURE\ti\t1\nend\nmore\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the file the previous case set aside, so the count of one below belongs to this
        // case.
        for (const fs::path& old : asideFiles()) fs::remove(old);
        writeFile(file, c.text);
        lines.clear();

        UserDefaults d(file);
        // Several of the texts hold a readable 1 for this key. Getting 7 shows that nothing is
        // salvaged from a corrupt file.
        EXPECT_EQ(d.integerForKey("CAKE_PICTURE", 7), 7);
        expectOneLineNamingTheFile("corrupt");
        // Kept aside, byte for byte, out of the way of the next save.
        EXPECT_FALSE(fs::exists(file));
        const auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readAll(aside[0]), c.text);
        EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos);

        d.setIntegerForKey("CAKE_PICTURE", 1);
        ASSERT_TRUE(d.flush());
        EXPECT_EQ(UserDefaults(file).integerForKey("CAKE_PICTURE"), 1);
    }
}

TEST_F(UserDefaultsTest, UnreadableFileIsSetAsideAndDefaultsAreUsed) {
    // A folder where the file should be cannot be read as one, even by root.
    fs::create_directories(file);
    UserDefaults d(file);
    EXPECT_EQ(d.integerForKey("CAKE_PICTURE", 7), 7);
    expectOneLineNamingTheFile("cannot be read");
    EXPECT_EQ(asideFiles().size(), 1u);
    // Saving works again only because the folder was moved off the path.
    d.setIntegerForKey("CAKE_PICTURE", 2);
    EXPECT_TRUE(d.flush());
}

// Each fault is armed around a single flush of a changed value. The file must keep the old value,
// the store the new one, and a flush after disarming must succeed.
TEST_F(UserDefaultsTest, FailedSaveKeepsThePreviousFileAndTheValuesInMemory) {
    struct Fault {
        const char* what;
        // Puts the fault in place; false when this machine cannot simulate it.
        std::function<bool()> arm;
        std::function<void()> disarm;
    };
    // Optional so that it can be set up in arm and ended by reset() in disarm, since both lambdas
    // share it.
    std::optional<WithoutDacOverride> noOverride;
    rlimit oldLimit{};
    sighandler_t oldHandler = nullptr;
    const Fault faults[] = {
        {"read-only folder",
         [&] {
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
             noOverride.emplace();
             // Where the folder can still be written to, the fault is not in force and the case is
             // skipped.
             return !canCreateFileIn(dir);
         },
         [&] {
             noOverride.reset();
             fs::permissions(dir, fs::perms::owner_all);
         }},
        // The temporary file lands on a device that is always full, so the write step fails.
        {"full disk",
         [&] {
             return fs::exists("/dev/full") && symlink("/dev/full", atomicWriteTempPath(file).c_str()) == 0;
         },
         [&] { fs::remove(atomicWriteTempPath(file)); }},
        // The file-size limit makes the kernel refuse the write part-way, as a full disk does.
        {"file size limit",
         [&] {
             // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail
             // with an error that flush can report.
             oldHandler = signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &oldLimit);
             rlimit low = oldLimit;
             // Only the soft limit is lowered, so it can be raised again without privilege. The
             // header line alone is 21 bytes, already past these 16.
             low.rlim_cur = 16;
             return setrlimit(RLIMIT_FSIZE, &low) == 0;
         },
         [&] {
             setrlimit(RLIMIT_FSIZE, &oldLimit);
             signal(SIGXFSZ, oldHandler);
         }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        fs::remove(file);
        UserDefaults d(file);
        d.setIntegerForKey("CAKE_PICTURE", 1);
        d.setStringForKey("name", std::string(200, 'a'));
        ASSERT_TRUE(d.flush());
        const std::string before = readAll(file);
        d.setIntegerForKey("CAKE_PICTURE", 2);
        lines.clear();

        const bool armed = f.arm();
        const bool saved = armed ? d.flush() : true;
        // Runs before any check, and also when arming failed, because arm may have changed
        // permissions or the signal handler before giving up.
        f.disarm();
        if (!armed) {
            std::printf("[  SKIPPED ] %s: cannot be simulated on this machine\n", f.what);
            continue;
        }
        EXPECT_FALSE(saved);
        expectOneLineNamingTheFile("cannot save");
        EXPECT_EQ(readAll(file), before);
        // symlink_status looks at the link itself; a plain exists would follow it to its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(atomicWriteTempPath(file))));
        EXPECT_EQ(d.integerForKey("CAKE_PICTURE"), 2);
        EXPECT_EQ(UserDefaults(file).integerForKey("CAKE_PICTURE"), 1);

        // Once the fault is gone the kept values save.
        EXPECT_TRUE(d.flush());
        EXPECT_EQ(UserDefaults(file).integerForKey("CAKE_PICTURE"), 2);
    }
}

TEST_F(UserDefaultsTest, TemporaryFileLeftByACrashIsIgnored) {
    {
        UserDefaults d(file);
        d.setIntegerForKey("CAKE_PICTURE", 5);
        ASSERT_TRUE(d.flush());
    }
    // A process killed between writing and renaming leaves its half-written temporary behind.
    writeFile(atomicWriteTempPath(file), "eyeclinic-defaults\t1\nCAKE_PICTURE\ti\t6");
    UserDefaults d(file);
    EXPECT_EQ(d.integerForKey("CAKE_PICTURE"), 5);
    EXPECT_TRUE(lines.empty());
    d.setIntegerForKey("CAKE_PICTURE", 6);
    ASSERT_TRUE(d.flush());
    EXPECT_EQ(UserDefaults(file).integerForKey("CAKE_PICTURE"), 6);
    EXPECT_FALSE(fs::exists(atomicWriteTempPath(file)));
}

TEST_F(UserDefaultsTest, ReadersAndKillsDuringSavesOnlyEverSeeWholeSaves) {
    // Each save writes a counter and a large payload derived from it, so a file mixing two saves,
    // or cut short, would show. A child saves in a loop and is killed with SIGKILL mid-stream.
    const auto payloadFor = [](int n) {
        // The same n gives the same text, so a reader can rebuild the payload from the count
        // alone. For 7 it is "7," repeated 131072 times, 262144 bytes.
        std::string p;
        while (p.size() < 256 * 1024) p += std::to_string(n) + ",";
        return p;
    };
    int last = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit only, so it never runs the parent's test teardown, which
        // would delete the shared folder.
        if (child == 0) {
            ::close(pipeFds[0]);
            UserDefaults d(file);
            for (int n = d.integerForKey("count") + 1; n < 1000000; ++n) {
                d.setIntegerForKey("count", n);
                d.setStringForKey("payload", payloadFor(n));
                if (!d.flush()) _exit(2);
                // Sent only after flush succeeded, so a number read from the pipe stands for a
                // finished save.
                if (write(pipeFds[1], &n, sizeof n) != sizeof n) _exit(3);
            }
            _exit(0);
        }
        ::close(pipeFds[1]);
        // Let a few saves complete. While the child goes on saving, a reader must only ever see
        // whole saves; then the child is killed without warning, at a different step of a save
        // each round.
        int reported = last;
        for (int seen = 0; seen < 2 + round % 3; ++seen) {
            // The parent has closed its own write end, so if the child dies early this read
            // returns 0 and fails instead of waiting forever.
            ASSERT_EQ(read(pipeFds[0], &reported, sizeof reported), ssize_t(sizeof reported));
        }
        // The reader opens a copy, because a store that finds its file corrupt moves it away,
        // which would disturb the child's saves.
        const fs::path copy = dir / "snapshot.txt";
        for (int look = 0; look < 20 && lines.empty(); ++look) {
            writeFile(copy, readAll(file));
            const UserDefaults seen(copy);
            EXPECT_EQ(seen.stringForKey("payload"), payloadFor(seen.integerForKey("count")));
        }
        EXPECT_TRUE(lines.empty()) << "a reader saw a broken save: " << lines.front();
        lines.clear();
        usleep(useconds_t(round * 250));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        // Fails if the child ended by itself, for example with code 2 after a failed save.
        ASSERT_TRUE(WIFSIGNALED(status));

        const UserDefaults d(file);
        EXPECT_TRUE(lines.empty()) << lines.front();
        // The child may have finished more saves after the last number read, so the count can
        // exceed `reported`, but never fall below it.
        const int count = d.integerForKey("count", -1);
        // Every save reported as done is in the file; the file holds exactly one save.
        EXPECT_GE(count, reported);
        EXPECT_EQ(d.stringForKey("payload"), payloadFor(count));
        // The file stays for the next round, whose child goes on from this count.
        last = count;
    }
}
