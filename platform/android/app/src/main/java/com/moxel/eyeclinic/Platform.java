// What the bridge needs from the device. The Android implementation is AndroidPlatform; the
// JVM test records the calls instead. Every method but saveToAlbum runs on the UI thread.
package com.moxel.eyeclinic;

import java.io.File;
import java.io.IOException;

public interface Platform {
    // Pins a shortcut to the game on the home screen.
    void addToScreen();

    void openWebPage(String url);

    // Asks whether to leave the game; leaving ends the activity.
    void showExitConfirmDlg();

    // Copies the PNG into the photo album, on a worker thread. True when it is there.
    boolean saveToAlbum(File picture) throws IOException;

    // Opens a composer (mail or any app that takes a picture) with the PNG attached.
    void shareByEmail(File picture);

    void showLoadingIndicator();

    void hideLoadingIndicator();
}
