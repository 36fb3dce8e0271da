// Resource lookup: density folder first, then the density-free folder.
#include "engine/app/file_utils.h"

#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

FileUtils& FileUtils::instance() {
    static FileUtils f;
    return f;
}

std::string FileUtils::find(std::string_view name) const {
    if (name.empty()) return {};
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
    std::string path = find(name);
    if (path.empty() && notice_) {
        logWarning("resource \"%.*s\" not found under %s", int(name.size()), name.data(), root_.c_str());
    }
    return path;
}

bool FileUtils::exists(std::string_view name) const { return !find(name).empty(); }

std::optional<std::vector<uint8_t>> FileUtils::readBytes(std::string_view name) const {
    const std::string path = fullPath(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logWarning("cannot open \"%s\"", path.c_str());
        return std::nullopt;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        logWarning("cannot read \"%s\"", path.c_str());
        return std::nullopt;
    }
    return data;
}

std::optional<std::string> FileUtils::readText(std::string_view name) const {
    auto bytes = readBytes(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace engine
