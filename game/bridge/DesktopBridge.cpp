// Desktop services behind the platform bridge, and the child processes they start.
#include "game/bridge/DesktopBridge.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/app/window.h"
#include "engine/core/log.h"
#include "game/bridge/TRBridge.h"

extern char** environ;

namespace fs = std::filesystem;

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
    reapArmed = true;
    engine::runOnMainThread([] { ChildProcesses::reap(); });
}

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
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int spawnArgv(pid_t* pid, const std::vector<std::string>& argv, const SpawnSetup& setup) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return posix_spawnp(pid, args[0], &setup.actions, &setup.attr, args.data(), environ);
}

std::string envOr(const char* name, std::string fallback = {}) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::move(fallback);
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The desktop's Pictures folder. Without any home, the private folder the game's data went to.
fs::path defaultPicturesFolder() {
    const fs::path env = envOr("XDG_PICTURES_DIR");
    const fs::path home = engine::homeFolder();
    if (home.empty()) {
        if (env.is_absolute()) return env;
        const fs::path own = engine::privateDataFolder();
        return own.empty() ? fs::path() : own / "Pictures";
    }
    // The desktop's own answer, asked once: it only changes when the user reconfigures the desktop.
    static const fs::path asked = trimmed(ChildProcesses::readOutput({"xdg-user-dir", "PICTURES"}));
    // xdg-user-dir answers the home folder itself when no Pictures folder is configured;
    // pictures are not dropped loose into home.
    if (asked.is_absolute() && asked != home && asked != home / "") return asked;
    if (env.is_absolute()) return env;
    return home / "Pictures";
}

bool isPng(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Moves `from` to `to` unless `to` exists. EEXIST tells the caller to try another name.
int renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace flag: a hard link fails on an existing name just the same.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    return errno;
}

// The hidden name a copy into the album is written under before it is named: the writer's
// process id keeps two games from writing into one file.
constexpr std::string_view kTempPrefix = ".eyeclinic-", kTempSuffix = ".png.tmp";

std::string albumTempName(pid_t pid) { return std::string(kTempPrefix) + std::to_string(pid) + std::string(kTempSuffix); }

// The writer of a name albumTempName made; 0 for any other name.
pid_t albumTempWriter(std::string_view name) {
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return 0;
    const std::string_view digits = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    if (digits.empty() || digits.size() > 9) return 0;
    pid_t pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool processIsAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// When this process started, on the file system's clock. /proc gives the start in clock ticks
// since boot (so a forked child has its own); the boot clock says how long ago that was. The
// earliest time when it cannot be read, so nothing counts as older.
fs::file_time_type processStartTime() {
    std::ifstream in("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) return fs::file_time_type::min();
    // Field 22; the fields after the command name start at field 3.
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {}
    char* last = nullptr;
    const unsigned long long ticks = std::strtoull(field.c_str(), &last, 10);
    timespec boot{};
    if (field.empty() || *last != '\0' || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return fs::file_time_type::min();
    const double startedSec = double(ticks) / double(::sysconf(_SC_CLK_TCK));
    const double agoSec = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - startedSec;
    return fs::file_time_type::clock::now() -
           std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::duration<double>(agoSec));
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Desktop Entry string values: backslash and control characters are escaped.
std::string escapeValue(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Starts a program a grown-up asked for (the game's gate is behind them). When none starts, or it
// gives up, they are told what to do by hand.
void startOrTell(const std::vector<std::string>& argv, const std::string& kind, const std::string& byHand) {
    std::string error;
    const bool started = ChildProcesses::spawn(argv, [kind, byHand](int code) {
        if (code != 0) DesktopBridge::tell("Eye Clinic", "No " + kind + " opened. " + byHand);
    }, &error);
    if (!started) DesktopBridge::tell("Eye Clinic", "No " + kind + " found (" + error + "). " + byHand);
}

}  // namespace

// --- ChildProcesses ---------------------------------------------------------------------------

bool ChildProcesses::spawn(const std::vector<std::string>& argv, ExitHandler onExit, std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = "no program named";
        return false;
    }
    const SpawnSetup setup;
    pid_t pid = 0;
    const int rc = spawnArgv(&pid, argv, setup);
    if (rc != 0) {
        if (error) *error = argv[0] + ": " + std::strerror(rc);
        return false;
    }
    children().push_back({pid, std::move(onExit)});
    armReap();
    return true;
}

void ChildProcesses::reap() {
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
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return {};
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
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
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return !timedOut && exitCodeOf(status) == 0 ? out : std::string();
}

// --- DesktopBridge ----------------------------------------------------------------------------

DesktopBridge::~DesktopBridge() {
    if (busyCursor_) SDL_FreeCursor(busyCursor_);
}

bool DesktopBridge::hasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

SDL_Window* DesktopBridge::dialogParent() {
    const engine::Window* w = engine::Director::instance().window();
    return w ? w->sdl() : nullptr;
}

void DesktopBridge::tell(const std::string& title, const std::string& message) {
    engine::logInfo("%s", message.c_str());
    if (hasDisplay()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), dialogParent());
}

fs::path DesktopBridge::picturesFolder() const {
    if (!pictures_.empty()) return pictures_;
    if (const fs::path env = envOr("EYECLINIC_PICTURES_DIR"); env.is_absolute()) return env;
    return defaultPicturesFolder();
}

fs::path DesktopBridge::albumFolder() const {
    if (!album_.empty()) return album_;
    const fs::path pictures = picturesFolder();
    return pictures.empty() ? fs::path() : pictures / kAlbumFolderName;
}

fs::path DesktopBridge::applicationsFolder() const {
    if (!applications_.empty()) return applications_;
    const fs::path data = envOr("XDG_DATA_HOME");
    // The XDG rules ignore a relative value.
    if (data.is_absolute()) return data / "applications";
    const fs::path home = engine::homeFolder();
    return home.empty() ? fs::path() : home / ".local/share/applications";
}

fs::path DesktopBridge::installedLauncher() const {
    std::vector<fs::path> folders = {applicationsFolder()};
    const std::string dirs = envOr("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/");
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path dir = dirs.substr(start, end - start);
        // The XDG rules ignore a relative entry.
        if (dir.is_absolute()) folders.push_back(dir / "applications");
        start = end + 1;
    }
    std::error_code ec;
    for (const fs::path& folder : folders) {
        const fs::path launcher = folder / kInstalledLauncherFileName;
        if (fs::exists(launcher, ec)) return launcher;
    }
    return {};
}

fs::path DesktopBridge::executable() const {
    if (!executable_.empty()) return executable_;
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

void DesktopBridge::showExitConfirmDlg() {
    if (!hasDisplay()) {
        engine::logInfo("asked to leave, but there is no display to confirm on; staying");
        return;
    }
    enum { kStay, kLeave };
    const SDL_MessageBoxButtonData buttons[] = {
        // Enter and Escape both stay: a child mashing keys should not end the game.
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kStay, "Stay"},
        {0, kLeave, "Leave"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = dialogParent();
    box.title = "Eye Clinic";
    box.message = "Leave Eye Clinic?";
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = kStay;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        engine::logWarning("the leave dialog could not be shown (%s); staying", SDL_GetError());
        return;
    }
    if (pressed == kLeave) engine::Director::instance().requestQuit();
}

int DesktopBridge::removeStaleCopies(const fs::path& folder) {
    const pid_t self = ::getpid();
    const fs::file_time_type started = processStartTime();
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const pid_t writer = albumTempWriter(entry.path().filename().string());
        if (writer == 0 || writer == self || processIsAlive(writer)) continue;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError)) continue;
        // A copy from a process started after this one cannot be stale.
        const auto written = entry.last_write_time(entryError);
        if (entryError || written >= started) continue;
        if (fs::remove(entry.path(), entryError)) ++removed;
    }
    if (removed > 0) engine::logInfo("album: removed %d unfinished copies left by a closed game in %s", removed, folder.c_str());
    return removed;
}

fs::path DesktopBridge::copyToAlbum(const fs::path& source) const {
    const auto fail = [&](const char* fault, const std::string& detail = {}) {
        engine::logWarning("cannot save %s to the album: %s%s%s", source.c_str(), fault, detail.empty() ? "" : ": ", detail.c_str());
        return fs::path();
    };
    std::ifstream in(source, std::ios::binary);
    std::error_code ec;
    if (!in || !fs::is_regular_file(source, ec)) return fail("no such picture");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return fail("cannot read it");
    if (!isPng(bytes)) return fail("not a PNG picture");

    const fs::path folder = albumFolder();
    if (!folder.is_absolute()) return fail("no album folder", "there is no home folder to keep one in");
    fs::create_directories(folder, ec);
    if (ec) return fail("no writable album folder", folder.string() + " (" + ec.message() + ")");

    // Copies cut short by a game killed mid-save go before the first save of this one.
    if (!albumSwept_) {
        removeStaleCopies(folder);
        albumSwept_ = true;
    }
    // A hidden temporary name, so a half-written picture never shows in the album.
    const fs::path temp = folder / albumTempName(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot write in the album folder", folder.string() + " (" + std::strerror(errno) + ")");
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return fail("the copy could not be written", std::strerror(written ? errno : writeError));
    }

    const std::string stem = source.stem().string();
    for (int n = 0; n < 10000; ++n) {
        const fs::path target = folder / (n == 0 ? stem + ".png" : stem + "-" + std::to_string(n) + ".png");
        const int err = renameNoReplace(temp, target);
        if (err == EEXIST) continue;
        if (err != 0) {
            ::unlink(temp.c_str());
            return fail("the copy could not be named", target.string() + " (" + std::strerror(err) + ")");
        }
        syncFolder(folder);
        return target;
    }
    ::unlink(temp.c_str());
    return fail("every name is taken in", folder.string());
}

void DesktopBridge::saveToAlbumWithFile(const std::string& path) {
    const fs::path saved = copyToAlbum(path);
    if (!saved.empty()) engine::logInfo("picture saved to %s", saved.c_str());
    TRSharers::pictureDidSave(saved.empty() ? 0 : 1);
}

void DesktopBridge::shareByEmailWithFile(const std::string& path) {
    startOrTell({mailProgram_, "--attach", path}, "mail program",
                "The picture to send is " + path + "; attach it to an e-mail by hand.");
}

void DesktopBridge::openmoxelUrl() {
    startOrTell({browserProgram_, kMakerUrl}, "web browser",
                std::string("The page is ") + kMakerUrl + "; open it in a browser by hand.");
}

std::string DesktopBridge::execArgument(std::string_view arg) {
    // Quoted whole, with the four characters special inside quotes escaped; "%" introduces field
    // codes, so a literal one is doubled.
    std::string quoted = "\"";
    for (const char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value-level escapes apply on top of the quoting.
    return escapeValue(quoted);
}

std::string DesktopBridge::launcherText(const fs::path& exe) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Eye Clinic\n"
           "Comment=Look after the eyes of four young patients\n"
           "TryExec=" + escapeValue(exe.string()) + "\n"
           "Exec=" + execArgument(exe.string()) + "\n"
           "Terminal=false\n"
           "Categories=Game;KidsGame;\n";
}

void DesktopBridge::addToScreen() {
    if (const fs::path installed = installedLauncher(); !installed.empty()) {
        tell("Eye Clinic", "Eye Clinic is already in your applications menu (" + installed.string() + ").");
        return;
    }
    const fs::path exe = executable();
    if (exe.empty()) {
        engine::logWarning("cannot add a launcher: the running program's path is unknown");
        return;
    }
    const fs::path folder = applicationsFolder();
    if (folder.empty()) {
        tell("Eye Clinic", "There is no home folder to keep a launcher in; none was added.");
        return;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        engine::logWarning("cannot add a launcher in %s: %s", folder.c_str(), ec.message().c_str());
        return;
    }
    if (!engine::writeFileAtomically(folder / kLauncherFileName, launcherText(exe))) return;
    tell("Eye Clinic", "Eye Clinic is now in your applications menu.");
}

void DesktopBridge::showLoadingIndicator() {
    if (!hasDisplay()) return;
    if (!busyCursor_) busyCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (busyCursor_) SDL_SetCursor(busyCursor_);
}

void DesktopBridge::hideLoadingIndicator() {
    if (!hasDisplay()) return;
    SDL_SetCursor(SDL_GetDefaultCursor());
}
