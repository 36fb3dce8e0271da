// An older or broken Java side: some methods missing, one with another signature, one throwing.
public final class TRJniPartial {
    private TRJniPartial() {}

    public static void addToScreen() { Recorder.record("addToScreen"); }
    public static void saveToAlbumWithFile(int picture) { Recorder.record("saveToAlbumWithFile(int) " + picture); }
    public static void showExitConfirmDlg() { throw new IllegalStateException("no activity"); }
    public static void hideLoadingIndicator() { Recorder.record("hideLoadingIndicator"); }
}
