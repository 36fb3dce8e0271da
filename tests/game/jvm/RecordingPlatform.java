// Stands in for AndroidPlatform: records each call with its argument and the thread it ran on,
// and answers the album as the test says.
package com.moxel.eyeclinic;

import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;

final class RecordingPlatform implements Platform {
    enum Album { SAVED, NOT_SAVED, WRITE_FAILS, CRASHES }

    private final List<String> calls = new ArrayList<>();
    volatile Album album = Album.SAVED;
    // The next UI call throws (an Android call failing, e.g. no app to open a link).
    volatile boolean nextUiCallThrows = false;

    synchronized List<String> take() {
        final List<String> taken = new ArrayList<>(calls);
        calls.clear();
        return taken;
    }

    private synchronized void record(String call) {
        calls.add(call + " on " + Thread.currentThread().getName());
    }

    private void recordUiCall(String call) {
        record(call);
        if (nextUiCallThrows) {
            nextUiCallThrows = false;
            throw new IllegalStateException("no app takes this");
        }
    }

    @Override public void addToScreen() { recordUiCall("addToScreen"); }
    @Override public void openWebPage(String url) { recordUiCall("openWebPage " + url); }
    @Override public void showExitConfirmDlg() { recordUiCall("showExitConfirmDlg"); }
    @Override public void shareByEmail(File picture) { recordUiCall("shareByEmail " + picture.getPath()); }
    @Override public void showLoadingIndicator() { recordUiCall("showLoadingIndicator"); }
    @Override public void hideLoadingIndicator() { recordUiCall("hideLoadingIndicator"); }

    @Override
    public boolean saveToAlbum(File picture) throws IOException {
        record("saveToAlbum " + picture.getPath());
        switch (album) {
            case WRITE_FAILS: throw new IOException("the album is full");
            case CRASHES: throw new IllegalStateException("no media store");
            case NOT_SAVED: return false;
            default: return true;
        }
    }
}
