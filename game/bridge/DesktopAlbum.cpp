// The desktop album: its folder, the copy under a temporary name, and the sweep of copies a
// killed game left.
#include "game/bridge/DesktopAlbum.h"

#ifndef __EMSCRIPTEN__

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "game/bridge/ChildProcesses.h"

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// The desktop's Pictures folder. Without any home, the private folder the game's data went to.
fs::path defaultPicturesFolder() {
    const fs::path env = engine::absoluteFolderFromEnv("XDG_PICTURES_DIR");
    const fs::path home = engine::homeFolder();
    if (home.empty()) {
        if (!env.empty()) return env;
        const fs::path own = engine::privateDataFolder();
        return own.empty() ? fs::path() : own / "Pictures";
    }
    // The desktop's own answer, asked once: it only changes when the user reconfigures the desktop.
    static const fs::path asked = trimmed(ChildProcesses::readOutput({"xdg-user-dir", "PICTURES"}));
    // xdg-user-dir answers the home folder itself when no Pictures folder is configured;
    // pictures are not dropped loose into home.
    if (asked.is_absolute() && asked != home && asked != home / "") return asked;
    if (!env.empty()) return env;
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

}  // namespace

fs::path DesktopAlbum::picturesFolder() const {
    if (!pictures_.empty()) return pictures_;
    if (const fs::path env = engine::absoluteFolderFromEnv("EYECLINIC_PICTURES_DIR"); !env.empty()) return env;
    return defaultPicturesFolder();
}

fs::path DesktopAlbum::albumFolder() const {
    if (!album_.empty()) return album_;
    const fs::path pictures = picturesFolder();
    return pictures.empty() ? fs::path() : pictures / kAlbumFolderName;
}

int DesktopAlbum::removeStaleCopies(const fs::path& folder) {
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

fs::path DesktopAlbum::copyToAlbum(const fs::path& source, std::string_view stem) const {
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
    if (!swept_) {
        removeStaleCopies(folder);
        swept_ = true;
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

    const std::string name = stem.empty() ? source.stem().string() : std::string(stem);
    for (int n = 0; n < 10000; ++n) {
        const fs::path target = folder / (n == 0 ? name + ".png" : name + "-" + std::to_string(n) + ".png");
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

#endif  // __EMSCRIPTEN__
