// Test helpers that change what this process may do: a folder read-only even for root, a disk
// that fills up, and a child process that has become a user without a passwd entry.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace test_support {

// Root writes into any folder whatever its mode. With CAP_DAC_OVERRIDE out of the effective set
// (and put back afterwards) a 0555 folder is read-only for this process too.
class WithoutDacOverride {
public:
    WithoutDacOverride() {
        if (geteuid() != 0 || syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        dropped_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutDacOverride() {
        if (dropped_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutDacOverride(const WithoutDacOverride&) = delete;
    WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// Files grow no further than `bytes` while alive: a disk that fills up mid-write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t previousSignal_;
};

// A user id that no passwd entry names.
inline uid_t uidWithoutPasswdEntry() {
    uid_t uid = 54321;
    while (getpwuid(uid)) ++uid;
    return uid;
}

// Runs `body` in a child process that has become a user without a passwd entry, with `home`
// (made and handed to that user) as its current and temporary folder and HOME unset. The
// fault `body` returns, empty when none; a skip without root.
inline std::string asUserWithoutPasswdEntry(const std::filesystem::path& home, const std::function<std::string()>& body) {
    const uid_t nobody = uidWithoutPasswdEntry();
    std::filesystem::create_directories(home);
    if (chown(home.c_str(), nobody, nobody) != 0) return "cannot hand " + home.string() + " over";
    // The child may pass through the folders above, no more.
    for (std::filesystem::path up = home.parent_path(); up != up.root_path() && up != std::filesystem::path(::testing::TempDir()).parent_path(); up = up.parent_path())
        std::filesystem::permissions(up, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string fault;
        if (setgid(nobody) != 0 || setuid(nobody) != 0 || chdir(home.c_str()) != 0) {
            fault = "cannot become a user without a passwd entry";
        } else {
            for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_PICTURES_DIR", "EYECLINIC_PICTURES_DIR"})
                unsetenv(name);
            setenv("TMPDIR", home.c_str(), 1);
            fault = body();
        }
        (void)!write(fds[1], fault.data(), fault.size());
        _exit(0);
    }
    close(fds[1]);
    char buf[512];
    std::string fault;
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) fault.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fault += " (the child did not exit cleanly)";
    return fault;
}

}  // namespace test_support
