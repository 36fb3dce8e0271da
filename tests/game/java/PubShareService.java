// The share service's side of the album result: implemented natively by the game.
public final class PubShareService {
    private PubShareService() {}

    public static native void pictureDidSave(int result);
}
