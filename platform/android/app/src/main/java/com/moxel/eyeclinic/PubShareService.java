// The album result's way back into the game; the game's library binds the method when it loads.
package com.moxel.eyeclinic;

public final class PubShareService {
    private PubShareService() {}

    // 0 when the picture did not reach the album. Any thread: the game takes it to its own.
    public static native void pictureDidSave(int result);
}
