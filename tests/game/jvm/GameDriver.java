// The game's end of the test: a small native library beside the game's own that sets the game's
// bridge up and makes the calls its screens make. It shares the game library's bridge,
// settings and game-thread queue.
package com.moxel.eyeclinic;

final class GameDriver {
    private GameDriver() {}

    // Points the game's settings at filesFolder and its bridge at a Java class (JNI form).
    static native void useBridge(String bridgeClass, String filesFolder);

    // Every bridge call the game makes, in the order of the bridge's table, `times` times over,
    // all within one native call.
    static native void callEveryBridgeMethod(String path, int times);

    static native void saveToAlbum(String path);

    // The work handed to the game thread so far, run as its next frame would.
    static native void runGameThreadTasks();

    // The album counter, "CAKE_PICTURE".
    static native int pictureCounter();
}
