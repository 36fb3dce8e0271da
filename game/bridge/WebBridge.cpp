// The web bridge: the page's functions reached through EM_JS, the answers told in the game.
#include "game/bridge/WebBridge.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include "engine/app/director.h"
#include "engine/core/log.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/bridge/TRBridge.h"

namespace fs = std::filesystem;

namespace {

// Each returns 0 when the page has no bridge.js (a page of another version): the game then says
// what it would have done, and goes on.
EM_JS(int, pageSavePicture, (const char* path, const char* name), {
    return window.eyeclinicBridge ? (eyeclinicBridge.savePicture(UTF8ToString(path), UTF8ToString(name)) ? 1 : 0) : 0;
});
// The numbers returned here must stay equal to the MailRoute values that shareByEmailWithFile
// switches on. An answer that is neither word comes out as 0, the same as a page without a bridge.
EM_JS(int, pageMailPicture, (const char* path, const char* name), {
    if (!window.eyeclinicBridge) return 0;
    const how = eyeclinicBridge.mailPicture(UTF8ToString(path), UTF8ToString(name));
    return how == 'shared' ? 1 : how == 'downloaded' ? 2 : 0;
});
EM_JS(int, pageOpenInNewTab, (const char* url), {
    return window.eyeclinicBridge ? (eyeclinicBridge.openInNewTab(UTF8ToString(url)) ? 1 : 0) : 0;
});
EM_JS(int, pagePromptInstall, (), {
    return window.eyeclinicBridge ? (eyeclinicBridge.promptInstall() ? 1 : 0) : 0;
});
EM_JS(void, pageSetBusy, (int busy), {
    if (window.eyeclinicBridge) eyeclinicBridge.setBusy(busy != 0);
});

enum MailRoute { kMailNotSent = 0, kMailShared = 1, kMailDownloaded = 2 };

// Shared by the two ways a download becomes known: the answer of pageMailPicture itself, and the
// page's later call into eyeclinic_bridge_mail_downloaded.
void tellMailDownloaded(const std::string& name) {
    GrownUpMessages::tell(GrownUpMessages::text(GrownUpMessages::kMailDownloaded, {{"file", name}}));
}

}  // namespace

// The page's share sheet refused or failed after the call returned, and bridge.js downloaded the
// picture instead: the grown-up is told to attach it.
extern "C" EMSCRIPTEN_KEEPALIVE void eyeclinic_bridge_mail_downloaded(const char* name) {
    // A std::string cannot be built from a null pointer, so a null name falls back to the name the
    // mailed picture is offered under.
    tellMailDownloaded(name ? name : "Eye Clinic.png");
}

// Only the stem is used, so the folder and the old extension drop out: "album/12.png" has the stem
// "12" and becomes "Eye Clinic 12.png".
std::string WebBridge::offeredName(const fs::path& picture) {
    const std::string stem = picture.stem().string();
    if (stem == "screen") return "Eye Clinic.png";
    return "Eye Clinic " + stem + ".png";
}

void WebBridge::addToScreen() {
    // A 0 means either that the page has no bridge or that its prompt was not shown; both lead to
    // the written instructions.
    if (pagePromptInstall()) return;
    GrownUpMessages::tell(GrownUpMessages::text(GrownUpMessages::kHomeScreenHowTo));
}

void WebBridge::openmoxelUrl() {
    if (pageOpenInNewTab(kMakerUrl)) return;
    GrownUpMessages::tell(GrownUpMessages::text(GrownUpMessages::kPageByHand, {{"page", kMakerUrl}}));
}

void WebBridge::showExitConfirmDlg() {
    // Nothing quits in this call: the quit request sits in the callback handed to the question.
    GrownUpMessages::askToLeave([] { engine::Director::instance().requestQuit(); });
}

void WebBridge::saveToAlbumWithFile(const std::string& path) {
    if (!album_.empty()) {
        std::error_code ec;
        fs::create_directories(album_, ec);
        // The error code is tested and not the result of create_directories, which is false for a
        // folder that already exists. If making the folder failed, the copy is not tried and ec
        // still holds that first error for the log.
        const bool copied = !ec && fs::copy_file(path, album_ / fs::path(path).filename(), fs::copy_options::overwrite_existing, ec);
        if (!copied) engine::logWarning("cannot copy %s into %s: %s", path.c_str(), album_.c_str(), ec.message().c_str());
        TRSharers::pictureDidSave(copied ? 1 : 0);
        return;
    }
    const std::string name = offeredName(path);
    const bool offered = pageSavePicture(path.c_str(), name.c_str()) != 0;
    if (offered) engine::logInfo("picture %s offered as %s", path.c_str(), name.c_str());
    else engine::logWarning("picture %s could not be offered: the page cannot read it or has no bridge", path.c_str());
    // Each path through this method reports exactly one result, 1 or 0, before it returns.
    TRSharers::pictureDidSave(offered ? 1 : 0);
}

void WebBridge::shareByEmailWithFile(const std::string& path) {
    const std::string name = offeredName(path);
    switch (pageMailPicture(path.c_str(), name.c_str())) {
        // Nothing to tell yet: if the share fails later, the page calls
        // eyeclinic_bridge_mail_downloaded.
        case kMailShared: break;
        case kMailDownloaded: tellMailDownloaded(name); break;
        default: engine::logWarning("picture %s could not be shared or downloaded", path.c_str()); break;
    }
}

void WebBridge::showLoadingIndicator() { pageSetBusy(1); }
void WebBridge::hideLoadingIndicator() { pageSetBusy(0); }

#endif  // __EMSCRIPTEN__
