// An older or broken Java side: most methods missing, one with another signature, one that
// throws.
package com.moxel.eyeclinic;

import java.util.ArrayList;
import java.util.List;

final class OlderTRJni {
    static final List<String> calls = new ArrayList<>();

    private OlderTRJni() {}

    public static void addToScreen() { calls.add("addToScreen"); }

    public static void saveToAlbumWithFile(int picture) { calls.add("saveToAlbumWithFile(int) " + picture); }

    public static void showExitConfirmDlg() { throw new IllegalStateException("no activity"); }

    public static void hideLoadingIndicator() { calls.add("hideLoadingIndicator"); }
}
