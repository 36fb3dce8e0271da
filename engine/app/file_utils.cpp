// Resource lookup (density folder first, then the density-free folder), the writable folder and
// atomic writes.
#include "engine/app/file_utils.h"

#include <SDL.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
EM_JS(void, eyeclinic_persist_writable_folder, (), {
    if (Module.eyeclinicPersist) Module.eyeclinicPersist();
});
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool isFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A relative name that steps up with ".." anywhere could reach outside the root.
bool climbsOut(const fs::path& p) {
    // Whole path parts are compared, so "a..b" passes, while "a/../b" is refused although it would
    // end up inside the root.
    for (const fs::path& part : p) {
        if (part == "..") return true;
    }
    return false;
}

// Why a resource name is not looked up, or null when it may be.
const char* refusal(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return "it holds a NUL byte";
    const fs::path p(name);
    // Absolute names are exempt because findPath does not join them to the root.
    if (!p.is_absolute() && climbsOut(p)) return "\"..\" would leave the resource folder";
    return nullptr;
}

fs::path defaultWritableFolder() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const fs::path xdg = absoluteFolderFromEnv("XDG_DATA_HOME"); !xdg.empty()) return xdg / "eyeclinic";
    if (const fs::path home = homeFolder(); !home.empty()) return home / ".local" / "share" / "eyeclinic";
    return privateDataFolder();
}

// A folder only this user can enter, under `parent`; empty when `parent` is no folder or none
// can be made there.
fs::path makePrivateFolder(const fs::path& parent) {
    if (parent.empty() || !parent.is_absolute() || !isFolder(parent)) return {};
    std::string pattern = (parent / "eyeclinic-XXXXXX").string();
    // mkdtemp makes it 0700 under a name nobody else can have taken.
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

fs::path absoluteFolderFromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && fs::path(value).is_absolute() ? fs::path(value) : fs::path();
}

fs::path homeFolderFor(const char* homeVariable, uid_t uid) {
    if (homeVariable && fs::path(homeVariable).is_absolute()) return homeVariable;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (size_t(1) << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found && found->pw_dir && fs::path(found->pw_dir).is_absolute()) return found->pw_dir;
    return {};
}

fs::path homeFolder() { return homeFolderFor(std::getenv("HOME"), ::getuid()); }

fs::path privateDataFolder() {
    static const fs::path folder = [] {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::path made = makePrivateFolder(runtime ? fs::path(runtime) : fs::path());
        if (made.empty()) made = makePrivateFolder(fs::temp_directory_path(ec));
        if (made.empty()) made = makePrivateFolder("/tmp");
        if (made.empty()) {
            logError("no home folder (HOME is not set and the user has no passwd entry), and no private folder could be made; "
                     "nothing will be kept");
        } else {
            logWarning("no home folder (HOME is not set and the user has no passwd entry): settings and pictures are kept in "
                       "%s, for this run only", made.c_str());
        }
        return made;
    }();
    return folder;
}

// The root is located once, on the first call; changing EYECLINIC_RES after that has no effect
// here.
FileUtils& FileUtils::instance() {
    static FileUtils f = [] {
        FileUtils made;
        std::string lookedIn;
        made.setResourceRoot(locateResourceRoot(&lookedIn));
        made.lookedIn_ = std::move(lookedIn);
        return made;
    }();
    return f;
}

fs::path FileUtils::executableFolder() {
    if (char* base = SDL_GetBasePath()) {
        fs::path folder(base);
        SDL_free(base);
        // SDL ends the base path with a slash; drop it so parent_path() means the parent folder.
        return folder.parent_path();
    }
    // Without a base path from SDL, Linux's link to the running program is tried, then the working
    // directory.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    return fs::current_path(ec);
}

fs::path FileUtils::locateResourceRoot(std::string* lookedIn) {
    const char* env = std::getenv("EYECLINIC_RES");
    // An unset variable is passed on as an empty one, so the two are treated alike.
    return locateResourceRoot(env ? env : "", executableFolder(), lookedIn);
}

// The first existing folder wins: the variable's, then "res" beside the program, then the
// installed one. For a program in /usr/bin these last two are /usr/bin/res and
// /usr/share/eyeclinic/res. A path comes back even when none exists, so the caller has to check
// it.
fs::path FileUtils::locateResourceRoot(std::string_view envValue, const fs::path& exeFolder, std::string* lookedIn) {
    std::string looked;
    const auto tried = [&](const std::string& place) { looked += (looked.empty() ? "" : ", ") + place; };
    // Every return goes through here, so lookedIn lists the places tried up to and including the
    // one chosen, or all of them when none was found.
    const auto found = [&](const fs::path& root) {
        if (lookedIn) *lookedIn = looked;
        return root;
    };
    const bool envGiven = !envValue.empty();
    tried(envGiven ? "EYECLINIC_RES=\"" + std::string(envValue) + "\"" : std::string("EYECLINIC_RES (not set)"));
    if (envGiven && isFolder(fs::path(envValue))) return found(fs::path(envValue));
    const fs::path besideExe = exeFolder / "res";
    const fs::path installed = (exeFolder / ".." / "share" / "eyeclinic" / "res").lexically_normal();
    for (const fs::path& candidate : {besideExe, installed}) {
        tried(candidate.string());
        if (!isFolder(candidate)) continue;
        if (envGiven) {
            logWarning("EYECLINIC_RES=\"%.*s\" is not a folder; using %s", int(envValue.size()),
                       envValue.data(), candidate.c_str());
        }
        return found(candidate);
    }
    // Reported by whoever needs the resources (the application will not start without them).
    return found(besideExe);
}

// One density folder is enough, whichever density is in use; a folder holding only density-free
// files does not count.
bool FileUtils::holdsResources(const fs::path& folder) {
    for (const char* density : {"1x", "2x", "3x"}) {
        if (isFolder(folder / density)) return true;
    }
    return false;
}

// At density 2, "ui/a.png" is tried as 2x/ui/a.png and then ui/a.png under the root; other
// densities are not searched. A missing file gives an empty string silently, while a refused name
// is logged.
std::string FileUtils::findPath(std::string_view name) const {
    if (name.empty()) return {};
    if (const char* why = refusal(name)) {
        // The name may hold a NUL, where %s would stop, so it is made printable first.
        logWarning("resource name \"%s\" refused: %s (%s)", printableName(name).c_str(), why, root_.c_str());
        return {};
    }
    const fs::path p(name);
    std::error_code ec;
    if (p.is_absolute()) return fs::is_regular_file(p, ec) ? p.string() : std::string();
    const fs::path dense = root_ / (std::to_string(density_) + "x") / p;
    if (fs::is_regular_file(dense, ec)) return dense.string();
    const fs::path plain = root_ / p;
    if (fs::is_regular_file(plain, ec)) return plain.string();
    return {};
}

std::string FileUtils::fullPath(std::string_view name) const {
    std::string path = findPath(name);
    // A refused name has been reported already.
    if (path.empty() && notice_ && !refusal(name)) {
        logWarning("resource \"%.*s\" not found under %s", int(name.size()), name.data(), root_.c_str());
    }
    return path;
}

bool FileUtils::exists(std::string_view name) const {
    return !findPath(name).empty();
}

// An empty file gives an empty vector, and nullopt means failure. The read can still fail after
// the lookup succeeded, for instance on a file over the size limit, and that has its own log line.
std::optional<std::vector<uint8_t>> FileUtils::readBytes(std::string_view name) const {
    const std::string path = fullPath(name);
    if (path.empty()) return std::nullopt;
    std::string fault;
    std::optional<std::vector<uint8_t>> data = readWholeFile(path, kMostResourceBytes, fault);
    if (!data) logWarning("%s", fault.c_str());
    return data;
}

std::optional<std::string> FileUtils::readText(std::string_view name) const {
    auto bytes = readBytes(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The folder is made on first use. If that fails, the path is returned all the same and the next
// call tries again.
fs::path FileUtils::writableFolder() {
    if (writable_.empty()) writable_ = defaultWritableFolder();
    if (!writableMade_) {
        std::error_code ec;
        fs::create_directories(writable_, ec);
        // The error code decides, not the return value: create_directories also returns false when
        // the folder already exists.
        if (ec) {
            logWarning("cannot create the writable folder %s: %s", writable_.c_str(), ec.message().c_str());
        } else {
            writableMade_ = true;
        }
    }
    return writable_;
}

// Nothing is created until writableFolder is next called; an empty path brings back the default
// folder.
void FileUtils::setWritableFolder(fs::path folder) {
    writable_ = std::move(folder);
    writableMade_ = false;
}

std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        if (c == '\0') out += "\\0";
        else out += c;
    }
    return out;
}

namespace {

// Closes a descriptor on every way out, keeping errno as the failure left it.
struct FileCloser {
    int fd;
    ~FileCloser() {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
};

}  // namespace

// On failure the result is nullopt, with the reason in fault and a matching errno; on success
// fault is left untouched.
std::optional<std::vector<uint8_t>> readWholeFile(const fs::path& path, size_t maxBytes, std::string& fault) {
    const std::string& name = path.native();
    const auto fail = [&](const std::string& what, int err) -> std::optional<std::vector<uint8_t>> {
        fault = "\"" + printableName(name) + "\": " + what;
        errno = err;
        return std::nullopt;
    };
    // The error number is taken as an argument, before building the message can change errno.
    const auto failed = [&](const char* step, int err) {
        return fail(std::string(step) + " (" + std::strerror(err) + ")", err);
    };
    // The system would read only the part before it: another file.
    if (name.find('\0') != std::string::npos) return fail("a NUL byte in the file name", EINVAL);
    // Not blocking: a pipe put where a file should be would wait for a writer for ever. Reads of
    // a plain file do not heed it.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed("cannot open the file", errno);
    const FileCloser closer{fd};
    struct stat info {};
    // The open descriptor is examined, not the path, so the checks and the read concern the same
    // file even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) return failed("cannot read the file", errno);
    if (S_ISDIR(info.st_mode)) return fail("not a file but a folder", EISDIR);
    if (!S_ISREG(info.st_mode)) return fail("not a plain file", EISDIR);
    // Checked before the buffer is allocated; a file of exactly maxBytes is accepted.
    if (uint64_t(info.st_size) > maxBytes) return fail("larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
    std::vector<uint8_t> data(size_t(info.st_size));
    size_t got = 0;
    // A read may deliver less than asked, so the loop goes on from what it has. The size was fixed
    // by fstat: bytes appended since are not read, and a file that shrank ends the loop early.
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed("cannot read the file", errno);
        if (n == 0) break;
        got += size_t(n);
    }
    // Drops the unfilled tail: if 100 bytes were expected and 60 came, 60 are returned.
    data.resize(got);
    return data;
}

std::string setFileAside(const fs::path& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    fs::path aside = path;
    aside += std::string(".corrupt-") + stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) && n < 100; ++n) {
        aside = path;
        aside += std::string(".corrupt-") + stamp + "-" + std::to_string(n);
    }
    fs::rename(path, aside, ec);
    if (ec) return "left in place (cannot move it aside: " + ec.message() + ")";
    return "kept as " + aside.string();
}

// The suffix is added to the full name ("save.dat" gives "save.dat.tmp"), which keeps the file in
// the target's folder; rename cannot cross file systems.
fs::path atomicWriteTempPath(const fs::path& path) {
    fs::path temp = path;
    temp += ".tmp";
    return temp;
}

namespace {

// A write may take only part of the data: if 40 of 100 bytes went out, the next round offers the
// other 60. Empty data succeeds at once.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message;
            // retrying could loop for ever.
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

// A rename or removal is durable only once the folder holding it is synced. False, with errno
// set, when it could not be.
bool syncFolderOf(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dirFd >= 0 && ::fsync(dirFd) == 0;
    const int err = errno;
    if (dirFd >= 0) ::close(dirFd);
    errno = err;
    return synced;
}

}  // namespace

// A true result can still come with a fault, which is then logged as a warning about a save that
// did take place.
bool writeFileAtomically(const fs::path& path, std::string_view data) {
    std::string fault;
    if (writeFileAtomically(path, data, fault)) {
        if (!fault.empty()) logWarning("%s", fault.c_str());
        return true;
    }
    logWarning("%s", fault.c_str());
    return false;
}

namespace {
// In the browser the writable folder is a copy in memory of one kept in IndexedDB; the page's
// glue copies the changes across in one transaction, so a closed tab leaves the old or the new.
void persistWritableFolder() {
#ifdef __EMSCRIPTEN__
    eyeclinic_persist_writable_folder();
#endif
}
}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view data, std::string& fault) {
    const fs::path temp = atomicWriteTempPath(path);
    fault.clear();
    const auto fail = [&](const char* step, int err) {
        fault = "cannot save \"" + path.string() + "\": " + step + ": " + std::strerror(err);
        return false;
    };

    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("creating the temporary file", errno);
    const char* failedStep = nullptr;
    int err = 0;
    if (!writeAll(fd, data)) {
        failedStep = "writing";
        err = errno;
    } else if (::fsync(fd) != 0) {
        failedStep = "syncing";
        err = errno;
    }
    if (::close(fd) != 0 && !failedStep) {
        failedStep = "closing";
        err = errno;
    }
    if (failedStep) {
        ::unlink(temp.c_str());
        return fail(failedStep, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int renameErr = errno;
        ::unlink(temp.c_str());
        return fail("renaming the temporary file", renameErr);
    }

    // If the folder cannot be synced the new content is already in place, so the save still
    // counts; the line says durability is in doubt.
    if (!syncFolderOf(path)) {
        fault = "saved \"" + path.string() + "\" but could not sync its folder: " + std::strerror(errno);
    }
    persistWritableFolder();
    return true;
}

bool removeFileDurably(const fs::path& path, std::string& fault) {
    fault.clear();
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return true;
        fault = "cannot remove \"" + path.string() + "\": " + std::strerror(errno);
        return false;
    }
    if (!syncFolderOf(path)) {
        fault = "removed \"" + path.string() + "\" but could not sync its folder: " + std::strerror(errno);
    }
    // In the browser too: a removal the stored copy misses would bring the file back next time.
    persistWritableFolder();
    return true;
}

}  // namespace engine
