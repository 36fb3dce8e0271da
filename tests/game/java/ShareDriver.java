// Plays the Java side answering an album save, on the calling thread or on one of its own.
public final class ShareDriver {
    private ShareDriver() {}

    public static void report(int result) {
        PubShareService.pictureDidSave(result);
    }

    public static void reportFromThread(int result) throws InterruptedException {
        Thread t = new Thread(() -> PubShareService.pictureDidSave(result), "share-service");
        t.start();
        t.join();
    }
}
