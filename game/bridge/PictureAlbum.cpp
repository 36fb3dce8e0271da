// Album naming, waiting saves and kept pictures, the same on every platform.
#include "game/bridge/PictureAlbum.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/app/user_defaults.h"
#include "engine/core/log.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/bridge/PlatformBridge.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCounterKey = "CAKE_PICTURE";

fs::path pictureFile(const fs::path& folder, int n) { return folder / (std::to_string(n) + ".png"); }

// n for a name "<n>.png" the album counter could have given; nothing for any other name.
std::optional<int> numberOf(std::string_view name) {
    if (!name.ends_with(".png")) return std::nullopt;
    const std::string_view digits = name.substr(0, name.size() - 4);
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    long long n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > PictureAlbum::kMaxPictureNumber) return std::nullopt;
    return int(n);
}

bool inWritableFolder(const fs::path& path) {
    std::error_code ec;
    return fs::equivalent(path.parent_path(), engine::FileUtils::instance().writableFolder(), ec);
}

// The game's own copy goes once the album has the picture; a picture from elsewhere was handed
// over, not made here, and stays.
void removeOwnCopy(const fs::path& picture) {
    if (!inWritableFolder(picture)) return;
    std::error_code ec;
    if (!fs::remove(picture, ec) && ec)
        engine::logWarning("the album has the picture, but its copy %s could not be removed: %s", picture.c_str(),
                           ec.message().c_str());
}

}  // namespace

PictureAlbum::State& PictureAlbum::state() {
    static State s;
    return s;
}

int PictureAlbum::nextNumber() {
    auto& defaults = engine::UserDefaults::instance();
    const int stored = defaults.integerForKey(kCounterKey, 0);
    const bool inRange = stored >= 0 && stored <= kMaxPictureNumber;
    const fs::path folder = engine::FileUtils::instance().writableFolder();
    int n = inRange ? stored : 0;
    std::error_code ec;
    while (n < kMaxPictureNumber && fs::exists(pictureFile(folder, n), ec)) ++n;
    if (!inRange) {
        engine::logWarning("settings: the picture counter \"%s\" holds %d, outside 0..%d; pictures go on from %d, the first free name",
                           kCounterKey, stored, kMaxPictureNumber, n);
        // Kept, so the fault is told once; written out with the next successful save.
        defaults.setIntegerForKey(kCounterKey, n);
    }
    return n;
}

void PictureAlbum::save(const std::string& path) {
    state().waiting.push_back(path);
    PlatformBridge::current().saveToAlbumWithFile(path);
}

void PictureAlbum::didSave(int result) {
    State& s = state();
    std::string path;
    if (!s.waiting.empty()) {
        path = std::move(s.waiting.front());
        s.waiting.pop_front();
    }
    if (result == 0) {
        // The album cannot take pictures now: the rest wait for the next save that gets through,
        // this one too if it was a kept one.
        s.catchingUp.clear();
        s.sent.erase(path);
        if (!path.empty()) {
            engine::logWarning("album: %s was not saved; it is kept, and goes into the album with the next save that gets through",
                               path.c_str());
        }
        GrownUpMessages::tell(GrownUpMessages::text(GrownUpMessages::kSaveFailed));
        return;
    }
    removeOwnCopy(path);
    const fs::path saved = path;
    const std::optional<int> number = inWritableFolder(saved) ? numberOf(saved.filename().string()) : std::nullopt;
    // At most kMaxPictureNumber + 1, which the next read takes for out of range: no overflow.
    const int next = number ? std::max(nextNumber(), *number + 1) : nextNumber() + 1;
    auto& defaults = engine::UserDefaults::instance();
    defaults.setIntegerForKey(kCounterKey, next);
    if (!defaults.flush()) engine::logError("the picture counter could not be written; it stays raised until the next save");

    if (s.catchingUp.empty()) {
        for (fs::path& kept : keptPictures()) {
            if (!s.sent.contains(kept)) s.catchingUp.push_back(std::move(kept));
        }
    }
    sendNextKept();
}

void PictureAlbum::sendNextKept() {
    State& s = state();
    if (s.catchingUp.empty()) return;
    fs::path next = std::move(s.catchingUp.front());
    s.catchingUp.pop_front();
    s.sent.insert(next);
    engine::logInfo("album: %s, kept by an earlier save that failed, goes into the album now", next.c_str());
    // Next frame: a platform that answers at once would otherwise nest one save in another.
    engine::runOnMainThread([next] { save(next.string()); });
}

std::vector<fs::path> PictureAlbum::keptPictures() {
    std::vector<std::pair<int, fs::path>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(engine::FileUtils::instance().writableFolder(), ec)) {
        const std::optional<int> n = numberOf(entry.path().filename().string());
        std::error_code entryError;
        if (!n || !entry.is_regular_file(entryError)) continue;
        const auto& waiting = state().waiting;
        if (std::find(waiting.begin(), waiting.end(), entry.path().string()) != waiting.end()) continue;
        found.emplace_back(*n, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> kept;
    for (auto& [n, path] : found) kept.push_back(std::move(path));
    return kept;
}

void PictureAlbum::reset() { state() = {}; }
