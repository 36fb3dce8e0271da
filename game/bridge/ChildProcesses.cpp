// Child processes: posix_spawn with a clean signal state, reaped on the game thread.
#include "game/bridge/ChildProcesses.h"

#ifndef __EMSCRIPTEN__

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/app/main_thread.h"

// Starts other programs and collects their exit codes without blocking the game. A started child
// goes into a shared list, and a reap queued on the main thread polls that list, queues itself
// again while children remain, and then calls the exit handlers. The list and its flag have no
// lock, so starting, reaping and counting belong on that one thread. Reading a program's output is
// separate: it blocks until the program ends or time runs out, and its child never enters the
// list.
extern char** environ;

namespace {

struct Child {
    pid_t pid;
    ChildProcesses::ExitHandler onExit;
};

std::vector<Child>& children() {
    static std::vector<Child> list;
    return list;
}

bool reapArmed = false;

void armReap() {
    if (reapArmed) return;
    // Keeps a single reap queued however many children are started; without the flag each spawn
    // would add another polling chain.
    reapArmed = true;
    engine::runOnMainThread([] { ChildProcesses::reap(); });
}

// A program that returns 3 gives 3; one ended by a signal has no exit code and gives -1.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The child starts with default signal handling and nothing blocked, whatever SDL or the JVM
// set up in this process, and reads nothing from our terminal.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        // The mask and the default set above take effect only with these flags.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    // The destructor frees what the two members hold, so a copy would free it twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int spawnArgv(pid_t* pid, const std::vector<std::string>& argv, const SpawnSetup& setup) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array has to end in a null pointer. The other entries point into `argv`, which
    // outlives the call.
    args.push_back(nullptr);
    return posix_spawnp(pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
}

}  // namespace

bool ChildProcesses::spawn(const std::vector<std::string>& argv, ExitHandler onExit, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program named";
        return false;
    }
    const SpawnSetup setup;
    pid_t pid = 0;
    const int rc = spawnArgv(&pid, argv, setup);
    // posix_spawnp returns the error number itself, so strerror gets rc and not errno. On failure
    // the handler is dropped uncalled.
    if (rc != 0) {
        if (error) *error = argv[0] + ": " + std::strerror(rc);
        return false;
    }
    children().push_back({pid, std::move(onExit)});
    armReap();
    return true;
}

void ChildProcesses::reap() {
    // Cleared first, or armReap() below would take this run for one still queued and the polling
    // would stop.
    reapArmed = false;
    std::vector<std::pair<ExitHandler, int>> finished;
    auto& list = children();
    for (size_t i = 0; i < list.size();) {
        int status = 0;
        const pid_t r = ::waitpid(list[i].pid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        // Reaped, or no longer ours to wait for (ECHILD): either way it is gone.
        finished.emplace_back(std::move(list[i].onExit), r > 0 ? exitCodeOf(status) : -1);
        // The next child moves into slot i, so i stays where it is.
        list.erase(list.begin() + std::ptrdiff_t(i));
    }
    if (!list.empty()) armReap();
    // Handlers last: one may start another program.
    for (auto& [handler, code] : finished) {
        if (handler) handler(code);
    }
}

size_t ChildProcesses::running() { return children().size(); }

std::string ChildProcesses::readOutput(const std::vector<std::string>& argv, int timeoutMs) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of any other child; the duplicate made on standard
    // output does not carry the flag and stays open in this one.
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return {};
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    // Our write end is closed straight after the spawn, whether it worked or not: while it is
    // open, read() would never report the end of the output.
    const int rc = spawnArgv(&pid, argv, setup);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return {};
    }
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    for (;;) {
        // Worked out again on each pass, so output trickling in cannot stretch the limit: of 1000
        // ms, a poll after 300 ms waits 700 at most.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buf[512];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    // Killed before the blocking wait, which would otherwise last as long as the stuck program.
    // The wait is still needed, or a zombie would be left behind.
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Partial output is discarded: a time-out, a signal or a non-zero exit code all give an empty
    // string.
    return !timedOut && exitCodeOf(status) == 0 ? out : std::string();
}

#endif  // __EMSCRIPTEN__
