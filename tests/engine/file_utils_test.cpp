// Resource root location, name lookup (density, refusal of ".."), whole-file reads, the writable
// folder and atomic replacement.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "tests/support/privileges.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct FileUtilsTest : ::testing::Test {
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "file_utils_XXXXXX").string();
        dir = mkdtemp(pattern.data());
        previous = setLogSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
        files.setResourceRoot(dir / "res");
    }
    void TearDown() override {
        setLogSink(std::move(previous));
        fs::remove_all(dir);
    }

    fs::path dir;
    FileUtils files;
    std::vector<std::string> lines;
    LogSink previous;
};

}  // namespace

TEST_F(FileUtilsTest, ResourceRootIsFoundInOrder) {
    struct Case {
        const char* what;
        std::vector<const char*> folders;  // made under dir
        const char* env;                   // relative to dir; nullptr for unset
        const char* expected;              // relative to dir
        bool logs;
        std::vector<const char*> lookedIn;  // the places named, in order; relative to dir
    };
    const Case cases[] = {
        {"env wins", {"custom", "bin/res", "share/eyeclinic/res"}, "custom", "custom", false, {"custom"}},
        {"env not a folder", {"bin/res"}, "missing", "bin/res", true, {"missing", "bin/res"}},
        {"next to the executable", {"bin/res", "share/eyeclinic/res"}, nullptr, "bin/res", false, {"bin/res"}},
        {"install prefix", {"share/eyeclinic/res"}, nullptr, "share/eyeclinic/res", false,
         {"bin/res", "share/eyeclinic/res"}},
        // Whoever needs the resources says so: the application will not start.
        {"nothing found", {}, nullptr, "bin/res", false, {"bin/res", "share/eyeclinic/res"}},
        {"nothing found, env not a folder either", {}, "missing", "bin/res", false,
         {"missing", "bin/res", "share/eyeclinic/res"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir / "tree";
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        for (const char* f : c.folders) fs::create_directories(root / f);
        lines.clear();
        const std::string env = c.env ? (root / c.env).string() : std::string();
        std::string lookedIn;
        const fs::path found = FileUtils::locateResourceRoot(env, root / "bin", &lookedIn);
        EXPECT_EQ(found.lexically_normal(), (root / c.expected).lexically_normal());
        EXPECT_EQ(lines.size(), c.logs ? 1u : 0u);
        size_t at = 0;
        for (const char* place : c.lookedIn) {
            at = lookedIn.find((root / place).lexically_normal().string(), at);
            EXPECT_NE(at, std::string::npos) << place << " in " << lookedIn;
        }
        EXPECT_NE(lookedIn.find("EYECLINIC_RES"), std::string::npos) << lookedIn;
    }
}

TEST_F(FileUtilsTest, AResourceFolderHoldsADensityFolder) {
    fs::create_directories(dir / "empty");
    writeFile(dir / "files/en.txt", "text");
    writeFile(dir / "files/2x", "a file, not a folder");
    fs::create_directories(dir / "cooked/3x");
    EXPECT_FALSE(FileUtils::holdsResources(dir / "missing"));
    EXPECT_FALSE(FileUtils::holdsResources(dir / "empty"));
    EXPECT_FALSE(FileUtils::holdsResources(dir / "files"));
    EXPECT_TRUE(FileUtils::holdsResources(dir / "cooked"));
}

TEST_F(FileUtilsTest, ExecutableFolderHoldsTheTestBinary) {
    const fs::path folder = FileUtils::executableFolder();
    EXPECT_TRUE(fs::exists(folder / "engine_tests")) << folder;
}

TEST_F(FileUtilsTest, NamesResolveDensityFirstThenDensityFree) {
    writeFile(dir / "res/2x/both.png", "dense");
    writeFile(dir / "res/both.png", "plain");
    writeFile(dir / "res/only.plist", "plain");
    writeFile(dir / "res/3x/other.png", "three");

    EXPECT_EQ(files.fullPath("both.png"), (dir / "res/2x/both.png").string());
    EXPECT_EQ(files.fullPath("only.plist"), (dir / "res/only.plist").string());
    EXPECT_EQ(files.fullPath("other.png"), "");
    files.setDensity(3);
    EXPECT_EQ(files.fullPath("other.png"), (dir / "res/3x/other.png").string());
    // The one miss above was reported, naming the file.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("other.png"), std::string::npos);

    // An absolute path is used as it is.
    EXPECT_EQ(files.fullPath((dir / "res/only.plist").string()), (dir / "res/only.plist").string());
}

TEST_F(FileUtilsTest, MissingFileNoticeCanBeSwitchedOff) {
    files.setMissingFileNotice(false);
    EXPECT_EQ(files.fullPath("nothing.png"), "");
    EXPECT_FALSE(files.readBytes("nothing.png"));
    EXPECT_TRUE(lines.empty());
}

TEST_F(FileUtilsTest, NamesThatClimbOutOfTheRootAreRefused) {
    // The targets exist, so only the refusal keeps them out.
    writeFile(dir / "secret.txt", "outside");
    writeFile(dir / "res/sub/inside.txt", "inside");
    for (const char* name :
         {"../secret.txt", "sub/../../secret.txt", "2x/../../secret.txt", "sub/../sub/inside.txt"}) {
        SCOPED_TRACE(name);
        lines.clear();
        EXPECT_EQ(files.fullPath(name), "");
        EXPECT_FALSE(files.readText(name));
        // One line per call, naming the file; a refusal is not also reported as missing.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find(name), std::string::npos);
        EXPECT_NE(lines[0].find("refused"), std::string::npos);
    }
    // Dots that are not a parent step are ordinary names.
    writeFile(dir / "res/..dots..png", "ok");
    EXPECT_EQ(files.readText("..dots..png"), "ok");
}

TEST_F(FileUtilsTest, NamesWithANulAreRefused) {
    // Cut at the NUL, each name would be another file that exists.
    writeFile(dir / "res/blob.bin", "blob");
    fs::create_directories(dir / "res/2x");
    for (const std::string& name : {"blob.bin" + std::string(1, '\0') + ".png", std::string(1, '\0'),
                                   "2x" + std::string(1, '\0') + "/x"}) {
        SCOPED_TRACE(name);
        lines.clear();
        EXPECT_FALSE(files.readBytes(name));
        // One line, not also a missing file.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("NUL"), std::string::npos) << lines[0];
        EXPECT_FALSE(files.exists(name));
    }
}

TEST_F(FileUtilsTest, ReadsWholeFilesByteForByte) {
    const std::string binary("a\0b\r\n\xff", 6);
    writeFile(dir / "res/blob.bin", binary);
    writeFile(dir / "res/empty.txt", "");
    const auto bytes = files.readBytes("blob.bin");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), binary);
    EXPECT_EQ(files.readText("empty.txt"), "");
    // A folder is not a file.
    fs::create_directories(dir / "res/folder.png");
    EXPECT_FALSE(files.readBytes("folder.png"));
}

TEST_F(FileUtilsTest, WritableFolderFollowsXdgThenHome) {
    struct Case {
        const char* what;
        const char* xdg;       // nullptr: unset
        bool xdgUnderDir;      // made absolute under dir; else set exactly as written
        const char* expected;  // relative to dir
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", "data", true, "data/eyeclinic"},
        {"XDG_DATA_HOME unset", nullptr, false, "home/.local/share/eyeclinic"},
        // The XDG rules say a relative value is to be ignored.
        {"XDG_DATA_HOME relative", "relative/data", false, "home/.local/share/eyeclinic"},
    };
    const ScopedEnv home("HOME", (dir / "home").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xdg = c.xdg ? (c.xdgUnderDir ? (dir / c.xdg).string() : std::string(c.xdg)) : "";
        const ScopedEnv env("XDG_DATA_HOME", c.xdg ? xdg.c_str() : nullptr);
        FileUtils fresh;
        const fs::path folder = fresh.writableFolder();
        EXPECT_EQ(folder, dir / c.expected);
        EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_TRUE(lines.empty());
}

// HOME when absolute, else the passwd entry; never a relative folder.
TEST(HomeFolder, HomeComesFromTheVariableElseThePasswdEntry) {
    const passwd* me = getpwuid(getuid());
    ASSERT_TRUE(me && me->pw_dir);
    const fs::path mine = me->pw_dir;
    const struct {
        const char* what;
        const char* home;
        uid_t uid;
        fs::path expected;
    } cases[] = {
        {"HOME", "/somewhere/home", getuid(), "/somewhere/home"},
        {"HOME unset", nullptr, getuid(), mine},
        {"HOME empty", "", getuid(), mine},
        {"HOME relative", "relative/home", getuid(), mine},
        {"no passwd entry either", nullptr, test_support::uidWithoutPasswdEntry(), {}},
        {"no passwd entry, HOME relative", "Pictures", test_support::uidWithoutPasswdEntry(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(homeFolderFor(c.home, c.uid), c.expected) << c.what;
}

// Without HOME and without a passwd entry the data went to a shared /tmp/.local/share/eyeclinic.
// Now it goes to a folder of this process's own (0700, owned by the user), the same for every
// asker, said once. Run in a child that has become a user without a passwd entry.
TEST_F(FileUtilsTest, WithoutAnyHomeTheDataGoesToAPrivateFolderSaidOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "becoming a user without a passwd entry needs root";
    for (const bool runtimeDir : {true, false}) {
        SCOPED_TRACE(runtimeDir ? "under XDG_RUNTIME_DIR" : "under the temporary folder");
        const fs::path parent = dir / (runtimeDir ? "run" : "tmp");
        const std::string fault = test_support::asUserWithoutPasswdEntry(parent, [&]() -> std::string {
            if (runtimeDir) setenv("XDG_RUNTIME_DIR", parent.c_str(), 1);
            std::vector<std::string> log;
            setLogSink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
            const fs::path first = FileUtils().writableFolder();
            const fs::path second = FileUtils().writableFolder();
            struct stat st{};
            if (first.parent_path() != parent) return "not under " + parent.string() + ": " + first.string();
            if (second != first) return "a second asker got " + second.string() + ", not " + first.string();
            if (stat(first.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "no folder " + first.string();
            if ((st.st_mode & 0777) != 0700 || st.st_uid != getuid()) return "not private: " + first.string();
            if (log.size() != 1 || log[0].find(first.string()) == std::string::npos)
                return "not said once: " + std::to_string(log.size()) + " lines";
            return "";
        });
        EXPECT_EQ(fault, "");
    }
}

TEST_F(FileUtilsTest, WritableFolderOverrideIsCreatedOnDemand) {
    files.setWritableFolder(dir / "a/b/c");
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(files.writableFolder(), dir / "a/b/c");
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));

    // A folder that cannot be made (a file is in the way) is one log line, not a crash.
    writeFile(dir / "blocker", "file");
    files.setWritableFolder(dir / "blocker/sub");
    EXPECT_EQ(files.writableFolder(), dir / "blocker/sub");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("blocker"), std::string::npos);
}

TEST_F(FileUtilsTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
    const fs::path target = dir / "saved.txt";
    writeFile(target, "old");
    ASSERT_TRUE(writeFileAtomically(target, "new content"));
    EXPECT_EQ(readAll(target), "new content");
    EXPECT_FALSE(fs::exists(atomicWriteTempPath(target)));

    // A leftover temporary from a killed writer is simply overwritten.
    writeFile(atomicWriteTempPath(target), "half a wri");
    ASSERT_TRUE(writeFileAtomically(target, "newer"));
    EXPECT_EQ(readAll(target), "newer");
    EXPECT_FALSE(fs::exists(atomicWriteTempPath(target)));
    EXPECT_TRUE(lines.empty());

    // No folder to write into: false, one line naming the file, nothing created.
    EXPECT_FALSE(writeFileAtomically(dir / "none/saved.txt", "x"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("none/saved.txt"), std::string::npos);
}

TEST_F(FileUtilsTest, ARemovedFileStaysRemovedAndAMissingOneIsNoFault) {
    struct Case {
        const char* name;
        bool folderInTheWay;  // a non-empty folder where the file would be
        bool present;
        bool removed;
    };
    const Case cases[] = {
        {"a file", false, true, true},
        {"no file", false, false, true},
        {"a folder in its place", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / "kept.txt";
        fs::remove_all(target);
        if (c.folderInTheWay) {
            fs::create_directories(target / "inside");
        } else if (c.present) {
            writeFile(target, "x");
        }
        std::string fault;
        EXPECT_EQ(removeFileDurably(target, fault), c.removed);
        EXPECT_EQ(fs::exists(target), !c.removed);
        if (c.removed) {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_NE(fault.find(target.string()), std::string::npos) << fault;
        }
    }
    EXPECT_TRUE(lines.empty()) << "it leaves the telling to its caller";
}
