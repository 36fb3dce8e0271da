// Finding resources by name and reading files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& instance();

    // The cooked resource folder: it holds 1x/, 2x/, 3x/ and density-free files.
    void setResourceRoot(std::filesystem::path root) { root_ = std::move(root); }
    const std::filesystem::path& resourceRoot() const { return root_; }
    // Pixels per point of the art in use: 1, 2 or 3.
    void setDensity(int density) { density_ = density; }
    int density() const { return density_; }

    // <root>/<density>x/<name>, else <root>/<name>; an absolute path is taken as it is.
    // Empty, with one log line naming the file, when there is none.
    std::string fullPath(std::string_view name) const;
    bool exists(std::string_view name) const;

    // Reads a resource by name or a file by path; nullopt (and one log line) on failure.
    std::optional<std::vector<uint8_t>> readBytes(std::string_view name) const;
    std::optional<std::string> readText(std::string_view name) const;

    // Whether a missing resource is reported in the log.
    void setMissingFileNotice(bool on) { notice_ = on; }

private:
    std::string find(std::string_view name) const;

    std::filesystem::path root_ = "res";
    int density_ = 2;
    bool notice_ = true;
};

}  // namespace engine
