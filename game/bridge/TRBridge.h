// The game's calls to the platform, by purpose: spreading the word, sharing pictures, showing
// that it is busy.
#pragma once

#include <functional>
#include <string>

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
    static void saveToAlbumWithFile(const std::string& path);
    static void shareByEmailWithFile(const std::string& path);
    // The platform's answer to saveToAlbumWithFile, on the game thread: a result other than 0
    // raises the "CAKE_PICTURE" counter and writes the user defaults.
    static void pictureDidSave(int result);
    // Told on the game thread after each picture the platform reports saved (empty: nobody).
    static void setPictureSavedListener(std::function<void()> listener);
    // The number the next album picture is named after: the "CAKE_PICTURE" counter (0 when
    // absent). A counter outside 0..kMaxPictureNumber (a hand-edited settings file) restarts
    // from the first free name: the smallest n whose "<n>.png" is not in the writable folder
    // (one log line; the counter keeps that number).
    static int pictureNumber();
    static constexpr int kMaxPictureNumber = 1'000'000'000;
    // The same from any thread: handed to the game thread for its next frame.
    static void pictureDidSaveFromAnyThread(int result);
};

class TRLoadingIndicator {
public:
    static void showLoadingIndicator();
    static void hideLoadingIndicator();
};
