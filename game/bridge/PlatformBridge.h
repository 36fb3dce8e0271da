// What the game asks of the platform it runs on: the album, mail, dialogs, links, the busy
// indicator. One back end is current: the Java side on Android, desktop services elsewhere,
// a recorder in tests.
#pragma once

#include <memory>
#include <string>

class PlatformBridge {
public:
    virtual ~PlatformBridge() = default;

    virtual void addToScreen() = 0;
    virtual void openmoxelUrl() = 0;
    virtual void showExitConfirmDlg() = 0;
    // Copies the PNG at `path` to the album; the outcome comes back through
    // TRSharers::pictureDidSave, possibly from another thread.
    virtual void saveToAlbumWithFile(const std::string& path) = 0;
    virtual void shareByEmailWithFile(const std::string& path) = 0;
    virtual void showLoadingIndicator() = 0;
    virtual void hideLoadingIndicator() = 0;
    virtual void loadChartBoost() = 0;

    // The back end in use: nothing until the program sets one (the desktop program sets the
    // desktop services, tests a recorder).
    static PlatformBridge& current();
    // Returns the previous one.
    static std::unique_ptr<PlatformBridge> setCurrent(std::unique_ptr<PlatformBridge> bridge);
};

// Does nothing: the fallback before a real back end exists.
class NullBridge : public PlatformBridge {
public:
    void addToScreen() override {}
    void openmoxelUrl() override {}
    void showExitConfirmDlg() override {}
    void saveToAlbumWithFile(const std::string&) override {}
    void shareByEmailWithFile(const std::string&) override {}
    void showLoadingIndicator() override {}
    void hideLoadingIndicator() override {}
    void loadChartBoost() override {}
};
