// Finding resources by name, reading files, the per-user writable folder and atomic file writes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileUtils {
public:
    // The shared instance; on first use its resource root is located (see locateResourceRoot).
    static FileUtils& instance();

    // The cooked resource folder: it holds 1x/, 2x/, 3x/ and density-free files.
    void setResourceRoot(std::filesystem::path root) {
        lookedIn_ = root.string();
        root_ = std::move(root);
    }
    const std::filesystem::path& resourceRoot() const { return root_; }
    // Where the root was looked for, in order, for a message when it holds no resources.
    const std::string& resourceRootLookedIn() const { return lookedIn_; }
    // Whether a folder holds cooked resources: a 1x/, 2x/ or 3x/ folder.
    static bool holdsResources(const std::filesystem::path& folder);
    // Pixels per point of the art in use: 1, 2 or 3.
    void setDensity(int density) { density_ = density; }
    int density() const { return density_; }

    // <root>/<density>x/<name>, else <root>/<name>; an absolute path is taken as it is.
    // Empty, with one log line naming the file, when there is none. A relative name with a ".."
    // part is refused (and logged): names come from data files and must stay inside the root. So
    // is a name holding a NUL, which the system would read as a shorter name.
    std::string fullPath(std::string_view name) const;
    // The same lookup without the missing-file notice, for callers that report it themselves.
    std::string findPath(std::string_view name) const;
    bool exists(std::string_view name) const;

    // Reads a resource by name or a file by path; nullopt (and one log line) on failure.
    std::optional<std::vector<uint8_t>> readBytes(std::string_view name) const;
    std::optional<std::string> readText(std::string_view name) const;

    // Whether a missing resource is reported in the log.
    void setMissingFileNotice(bool on) { notice_ = on; }
    bool missingFileNotice() const { return notice_; }

    // The per-user folder for settings and saved pictures: $XDG_DATA_HOME/eyeclinic/, else
    // <home>/.local/share/eyeclinic/, else (no home at all) privateDataFolder(). Created when
    // first asked for (one log line if that fails).
    std::filesystem::path writableFolder();
    // Replaces the folder above (tests, other platforms); empty restores the default.
    void setWritableFolder(std::filesystem::path folder);

    // The first of: $EYECLINIC_RES, <exe dir>/res, <exe dir>/../share/eyeclinic/res that is a
    // folder; when none is, <exe dir>/res. `lookedIn` gets the places tried, in order (the
    // program names them when it cannot start for want of resources).
    static std::filesystem::path locateResourceRoot(std::string* lookedIn = nullptr);
    // The rule above with its inputs given, so it can be checked without touching the process.
    static std::filesystem::path locateResourceRoot(std::string_view envValue, const std::filesystem::path& exeFolder,
                                                    std::string* lookedIn = nullptr);
    // The folder holding the running executable (SDL's base path, else /proc/self/exe).
    static std::filesystem::path executableFolder();

private:
    std::filesystem::path root_ = "res";
    std::string lookedIn_ = "res";
    std::filesystem::path writable_;
    bool writableMade_ = false;
    int density_ = 2;
    bool notice_ = true;
};

// The folder an environment variable names, when it is set to an absolute path (the XDG rules
// ignore a relative value); empty otherwise.
std::filesystem::path absoluteFolderFromEnv(const char* name);
// The user's home folder: $HOME when it is absolute, else the user's passwd entry; empty when
// there is neither (never a relative or a shared folder).
std::filesystem::path homeFolder();
// The same rule with its inputs given: the value of HOME (null: unset) and the user to look up.
std::filesystem::path homeFolderFor(const char* homeVariable, uid_t uid);
// Where a user without any home keeps the game's data: a folder of this process's own, mode
// 0700, made on first use under $XDG_RUNTIME_DIR, else the system's temporary folder. Said once
// in the log; empty (also said) when none can be made.
std::filesystem::path privateDataFolder();

// Resource files larger than this are refused unread: none comes near it.
inline constexpr size_t kMostResourceBytes = size_t(256) << 20;

// The whole of the file at path, for any thread; it never throws. Nullopt when there is no such
// file, it is not a plain file (a folder, say), its name holds a NUL, it is larger than maxBytes
// or reading fails: `fault` then holds the one line to log, naming the file, and errno says
// which (ENOENT when there is none, EISDIR when it is no plain file, EINVAL for the NUL, EFBIG).
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path, size_t maxBytes,
                                                  std::string& fault);
// A name for a log line: a NUL in it is written \0 rather than ending the line there.
std::string printableName(std::string_view name);

// Replaces the file at path so that any reader, even after a crash or power loss, sees either the
// old content or the whole new one: writes <path>.tmp, syncs it, renames it over path and syncs the
// folder. False, with one log line naming the file and the fault, when any step fails; the old
// file is then left as it was.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data);
// The same for any thread: it logs nothing and leaves the line it would have logged in `fault`
// (empty when there is nothing to say; a saved file whose folder could not be synced returns
// true with a fault).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view data, std::string& fault);
// Removes the file at path for good: a crash or power loss after it returns does not bring the
// file back (the folder is synced; in the browser, its stored copy too). True when there is no
// such file; false, with `fault`, when it stays. A removed file whose folder could not be synced
// returns true with a fault.
bool removeFileDurably(const std::filesystem::path& path, std::string& fault);
// Renames a damaged file out of the way, to "<path>.corrupt-<UTC time>", so that it is neither
// lost nor read again. Says where it went, or why it stayed, for the log line about it.
std::string setFileAside(const std::filesystem::path& path);
// The temporary file writeFileAtomically uses for path; a leftover one is never read.
std::filesystem::path atomicWriteTempPath(const std::filesystem::path& path);

}  // namespace engine
