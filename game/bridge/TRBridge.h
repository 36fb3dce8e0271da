// The game's calls to the platform, by purpose: spreading the word, sharing pictures, showing
// that it is busy.
#pragma once

#include <functional>
#include <string>

#include "game/bridge/PictureAlbum.h"

class TRSpread {
public:
    static void addToScreen();
    static void openmoxelUrl();
    static void loadChartBoost();
    static void showExitConfirmDlg();
    // Analytics hooks: a children's game sends nothing anywhere, so they do nothing.
    static void saveStartGameFlurryEvent() {}
    static void saveDrawEvent() {}
};

class TRSharers {
public:
    // Through the shared album (PictureAlbum::save), which remembers the save until the answer.
    static void saveToAlbumWithFile(const std::string& path);
    static void shareByEmailWithFile(const std::string& path);
    // The platform's answer to saveToAlbumWithFile, on the game thread: a result other than 0
    // raises the "CAKE_PICTURE" counter past the picture and writes the user defaults
    // (PictureAlbum::didSave).
    static void pictureDidSave(int result);
    // Told on the game thread after each picture the platform reports saved (empty: nobody).
    static void setPictureSavedListener(std::function<void()> listener);
    // The number the next album picture is named after (PictureAlbum::nextNumber).
    static int pictureNumber();
    static constexpr int kMaxPictureNumber = PictureAlbum::kMaxPictureNumber;
    // The same from any thread: handed to the game thread for its next frame.
    static void pictureDidSaveFromAnyThread(int result);
};

class TRLoadingIndicator {
public:
    static void showLoadingIndicator();
    static void hideLoadingIndicator();
};
