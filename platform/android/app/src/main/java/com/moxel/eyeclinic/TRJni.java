// The bridge the game's native code calls: each static method is looked up by name and
// signature from the game's GL thread, so none may block it. Calls that touch the screen go
// to the UI thread, the album copy to a worker; its result goes back through PubShareService.
package com.moxel.eyeclinic;

import java.io.File;
import java.util.concurrent.Executor;
import java.util.logging.Level;
import java.util.logging.Logger;

public final class TRJni {
    // The maker's page, the same the desktop game opens.
    public static final String MAKER_URL = "https://www.moxel.com/";

    private static final Logger log = Logger.getLogger("EyeClinic");

    private static final class Attached {
        final Platform platform;
        final Executor uiThread;
        final Executor workThread;

        Attached(Platform platform, Executor uiThread, Executor workThread) {
            this.platform = platform;
            this.uiThread = uiThread;
            this.workThread = workThread;
        }
    }

    private static volatile Attached attached;

    private TRJni() {}

    // The activity attaches before the game starts and detaches when it is destroyed; an old
    // activity's late detach leaves a newer one attached.
    public static synchronized void attach(Platform platform, Executor uiThread, Executor workThread) {
        attached = new Attached(platform, uiThread, workThread);
    }

    public static synchronized void detach(Platform platform) {
        if (attached != null && attached.platform == platform) attached = null;
    }

    public static void addToScreen() { onUiThread("addToScreen", p -> p.addToScreen()); }

    public static void openmoxelUrl() { onUiThread("openmoxelUrl", p -> p.openWebPage(MAKER_URL)); }

    public static void showExitConfirmDlg() { onUiThread("showExitConfirmDlg", p -> p.showExitConfirmDlg()); }

    public static void saveToAlbumWithFile(String path) {
        final Attached a = attached;
        if (a == null) {
            log.warning("saveToAlbumWithFile before the activity attached; the picture stays out of the album");
            PubShareService.pictureDidSave(0);
            return;
        }
        a.workThread.execute(() -> PubShareService.pictureDidSave(copyToAlbum(a.platform, path) ? 1 : 0));
    }

    public static void shareByEmailWithFile(String path) {
        onUiThread("shareByEmailWithFile", p -> p.shareByEmail(new File(path)));
    }

    public static void showLoadingIndicator() { onUiThread("showLoadingIndicator", p -> p.showLoadingIndicator()); }

    public static void hideLoadingIndicator() { onUiThread("hideLoadingIndicator", p -> p.hideLoadingIndicator()); }

    // The ad service's hook: this game shows no advertising, so it does nothing.
    public static void loadChartBoost() {}

    private interface Call {
        void run(Platform platform);
    }

    // A failure on the UI thread would end the app: it is logged and the game goes on.
    private static void onUiThread(String what, Call call) {
        final Attached a = attached;
        if (a == null) {
            log.warning(what + " before the activity attached; ignored");
            return;
        }
        a.uiThread.execute(() -> {
            try {
                call.run(a.platform);
            } catch (RuntimeException e) {
                log.log(Level.WARNING, what + " failed", e);
            }
        });
    }

    private static boolean copyToAlbum(Platform platform, String path) {
        try {
            return platform.saveToAlbum(new File(path));
        } catch (Exception e) {
            log.log(Level.WARNING, "saving " + path + " to the album failed", e);
            return false;
        }
    }
}
