// The desktop launcher: its folder, the installed one, its text.
#include "game/bridge/DesktopLauncher.h"

#ifndef __EMSCRIPTEN__

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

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

bool fileHolds(const fs::path& file, std::string_view line) {
    std::string fault;
    const auto bytes = engine::readWholeFile(file, 1 << 16, fault);
    if (!bytes) return false;
    const std::string text(bytes->begin(), bytes->end());
    return text.find(std::string(line) + "\n") != std::string::npos;
}

bool writtenByTheGame(const fs::path& launcher) { return fileHolds(launcher, DesktopLauncher::kWrittenByTheGame); }

// An older game's launcher: its name and its program line, and nothing of anyone else's.
bool writtenByAnOlderGame(const fs::path& launcher) {
    return fileHolds(launcher, "Name=Eye Clinic") && fileHolds(launcher, "Comment=Look after the eyes of four young patients");
}

// The icon in this copy's resources, absolute, so the launcher shows it from anywhere; empty
// when the resources have none.
fs::path iconFile() {
    const std::string found = engine::FileUtils::instance().findPath(DesktopLauncher::kIconResource);
    std::error_code ec;
    return found.empty() ? fs::path() : fs::absolute(found, ec);
}

}  // namespace

fs::path DesktopLauncher::applicationsFolder() const {
    if (!applications_.empty()) return applications_;
    if (const fs::path data = engine::absoluteFolderFromEnv("XDG_DATA_HOME"); !data.empty()) return data / "applications";
    const fs::path home = engine::homeFolder();
    return home.empty() ? fs::path() : home / ".local/share/applications";
}

fs::path DesktopLauncher::installedLauncher() const {
    std::vector<fs::path> folders = {applicationsFolder()};
    const char* set = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = set && *set ? set : "/usr/local/share/:/usr/share/";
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
        if (fs::exists(launcher, ec) && !writtenByTheGame(launcher)) return launcher;
    }
    return {};
}

void DesktopLauncher::useAppIdAsWindowClass() {
    // SDL reads it when its video starts (X11; Wayland falls back to it for the app id).
    setenv("SDL_VIDEO_X11_WMCLASS", kAppId, 0);
}

fs::path DesktopLauncher::executable() const {
    if (!executable_.empty()) return executable_;
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

DesktopLauncher::Result DesktopLauncher::add() const {
    if (fs::path installed = installedLauncher(); !installed.empty()) return {Outcome::AlreadyInstalled, std::move(installed)};
    const fs::path exe = executable();
    if (exe.empty()) {
        engine::logWarning("cannot add a launcher: the running program's path is unknown");
        return {Outcome::Failed, {}};
    }
    const fs::path folder = applicationsFolder();
    if (folder.empty()) return {Outcome::NoHome, {}};
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        engine::logWarning("cannot add a launcher in %s: %s", folder.c_str(), ec.message().c_str());
        return {Outcome::Failed, {}};
    }
    const fs::path launcher = folder / kLauncherFileName;
    if (!engine::writeFileAtomically(launcher, launcherText(exe, iconFile()))) return {Outcome::Failed, {}};
    if (const fs::path old = folder / kOldLauncherFileName; writtenByAnOlderGame(old)) fs::remove(old, ec);
    return {Outcome::Added, launcher};
}

std::string DesktopLauncher::execArgument(std::string_view arg) {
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

std::string DesktopLauncher::launcherText(const fs::path& exe, const fs::path& icon) {
    // The packaged launcher's entries (dist/com.moxel.EyeClinic.desktop), with the program and
    // icon of this copy of the game.
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Eye Clinic\n"
                       "Name[ja]=アイクリニック\n"
                       "GenericName=Eye Doctor Game\n"
                       "GenericName[ja]=目のお医者さんゲーム\n"
                       "Comment=Treat and examine the eyes of four young patients\n"
                       "Comment[ja]=4人の小さな患者さんの目を診察しよう\n"
                       "TryExec=") + escapeValue(exe.string()) + "\n"
           "Exec=" + execArgument(exe.string()) + "\n"
           "Icon=" + (icon.empty() ? std::string(kAppId) : escapeValue(icon.string())) + "\n"
           "Terminal=false\n"
           "Categories=Game;KidsGame;\n"
           "Keywords=eye;doctor;children;kids;clinic;\n"
           "Keywords[ja]=目;眼科;お医者さん;子ども;\n"
           "StartupNotify=true\n"
           "StartupWMClass=" + kAppId + "\n" +
           kWrittenByTheGame + "\n";
}

#endif  // __EMSCRIPTEN__
