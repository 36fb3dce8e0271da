// The bridge class as the app's Java side declares it, recording each call instead of acting.
public final class TRJni {
    private TRJni() {}

    public static void addToScreen() { Recorder.record("addToScreen"); }
    public static void openmoxelUrl() { Recorder.record("openmoxelUrl"); }
    public static void showExitConfirmDlg() { Recorder.record("showExitConfirmDlg"); }
    public static void saveToAlbumWithFile(String path) { Recorder.record("saveToAlbumWithFile " + path); }
    public static void shareByEmailWithFile(String path) { Recorder.record("shareByEmailWithFile " + path); }
    public static void showLoadingIndicator() { Recorder.record("showLoadingIndicator"); }
    public static void hideLoadingIndicator() { Recorder.record("hideLoadingIndicator"); }
    public static void loadChartBoost() { Recorder.record("loadChartBoost"); }
}
