// The app's Java side against the game's own native library, loaded as the app loads it: every
// call the game makes reaches the platform with its argument on the right thread, the album
// result raises the counter once and only on the game thread, a Java side without a method is
// skipped, and the resources are unpacked whole or again. Run with -Xcheck:jni; its reports
// fail the test.
//
// usage: BridgeTest <game library> <driver library> <scratch folder>
package com.moxel.eyeclinic;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.stream.Stream;

public final class BridgeTest {
    private static final String PATH = "/data/user/0/com.moxel.eyeclinic/files/Eye Clinic/3 \"é\".png";

    private static final List<String> failures = new ArrayList<>();
    private static final RecordingPlatform platform = new RecordingPlatform();
    private static final ExecutorService uiThread = namedThread("ui");
    private static final ExecutorService albumThread = namedThread("album");
    private static String filesFolder;

    public static void main(String[] args) throws Exception {
        if (args.length != 3) {
            System.err.println("usage: BridgeTest <game library> <driver library> <scratch folder>");
            System.exit(2);
        }
        final File scratch = new File(args[2]);
        deleteTree(scratch);
        filesFolder = new File(scratch, "files").getPath();
        new File(filesFolder).mkdirs();
        // The game's library binds PubShareService.pictureDidSave as it loads.
        System.load(new File(args[0]).getAbsolutePath());
        System.load(new File(args[1]).getAbsolutePath());
        TRJni.attach(platform, uiThread, albumThread);
        GameDriver.useBridge("com/moxel/eyeclinic/TRJni", filesFolder);

        theBridgeHasEveryMethodWithItsSignature();
        everyCallArrivesWithItsArgumentOnItsThread();
        manyCallsInOneNativeFrameReleaseTheirReferences();
        theAlbumResultRaisesTheCounterOnceOnTheGameThread();
        aResultFromAnyJavaThreadWaitsForTheGameThread();
        aFailingPlatformCallLeavesTheUiThreadWorking();
        callsBeforeTheActivityAttachedAreDropped();
        aJavaSideWithoutAMethodIsSkipped();
        resourcesAreUnpackedWholeOrAgain(new File(scratch, "unpack"));

        uiThread.shutdown();
        albumThread.shutdown();
        for (String failure : failures) System.out.println("FAILED: " + failure);
        System.out.println(failures.isEmpty() ? "all passed" : failures.size() + " failed");
        System.exit(failures.isEmpty() ? 0 : 1);
    }

    private static void check(boolean ok, String what) {
        if (!ok) failures.add(what);
    }

    private static void checkEqual(Object expected, Object actual, String what) {
        check(expected.equals(actual), what + ": expected " + expected + ", got " + actual);
    }

    private static ExecutorService namedThread(String name) {
        return Executors.newSingleThreadExecutor(r -> {
            final Thread t = new Thread(r, name);
            t.setDaemon(true);
            return t;
        });
    }

    // Everything queued on the thread so far has run.
    private static void drain(ExecutorService thread) throws InterruptedException, ExecutionException {
        thread.submit(() -> {}).get();
    }

    private static void drainBoth() throws InterruptedException, ExecutionException {
        drain(albumThread);
        drain(uiThread);
    }

    // The game looks each method up by exactly this name and signature.
    private static void theBridgeHasEveryMethodWithItsSignature() {
        final Object[][] table = {
            {"addToScreen"}, {"openmoxelUrl"}, {"showExitConfirmDlg"},
            {"saveToAlbumWithFile", String.class}, {"shareByEmailWithFile", String.class},
            {"showLoadingIndicator"}, {"hideLoadingIndicator"}, {"loadChartBoost"},
        };
        for (Object[] row : table) {
            final String name = (String) row[0];
            final Class<?>[] parameters = Arrays.copyOfRange(row, 1, row.length, Class[].class);
            try {
                final Method m = TRJni.class.getMethod(name, parameters);
                check(Modifier.isStatic(m.getModifiers()) && m.getReturnType() == void.class,
                      "TRJni." + name + " is a static void method");
            } catch (NoSuchMethodException e) {
                failures.add("TRJni has no " + name + Arrays.toString(parameters));
            }
        }
        try {
            final Method m = PubShareService.class.getMethod("pictureDidSave", int.class);
            check(Modifier.isNative(m.getModifiers()) && Modifier.isStatic(m.getModifiers()),
                  "PubShareService.pictureDidSave(int) is static native");
        } catch (NoSuchMethodException e) {
            failures.add("PubShareService has no pictureDidSave(int)");
        }
    }

    private static void everyCallArrivesWithItsArgumentOnItsThread() throws Exception {
        GameDriver.callEveryBridgeMethod(PATH, 1);
        drainBoth();
        // The album copy runs on its own thread, so its place among the UI calls is not fixed.
        final List<String> calls = platform.take();
        final String album = "saveToAlbum " + PATH + " on album";
        check(calls.remove(album), "the album copy ran on the album thread: " + calls);
        checkEqual(List.of("addToScreen on ui", "openWebPage " + TRJni.MAKER_URL + " on ui", "showExitConfirmDlg on ui",
                           "shareByEmail " + PATH + " on ui", "showLoadingIndicator on ui", "hideLoadingIndicator on ui"),
                   calls, "the calls in the game's order");
        GameDriver.runGameThreadTasks();
    }

    // -Xcheck:jni reports local references piling up past its limit within one native frame.
    private static void manyCallsInOneNativeFrameReleaseTheirReferences() throws Exception {
        GameDriver.callEveryBridgeMethod(PATH, 200);
        drainBoth();
        checkEqual(200 * 7, platform.take().size(), "calls made 200 times over");
        GameDriver.runGameThreadTasks();
    }

    private static void theAlbumResultRaisesTheCounterOnceOnTheGameThread() throws Exception {
        final Object[][] cases = {
            {RecordingPlatform.Album.SAVED, 1},
            {RecordingPlatform.Album.NOT_SAVED, 0},
            {RecordingPlatform.Album.WRITE_FAILS, 0},
            {RecordingPlatform.Album.CRASHES, 0},
            {RecordingPlatform.Album.SAVED, 1},
        };
        for (Object[] c : cases) {
            platform.album = (RecordingPlatform.Album) c[0];
            final int rise = (Integer) c[1];
            final int before = GameDriver.pictureCounter();
            GameDriver.saveToAlbum(PATH);
            drain(albumThread);
            checkEqual(List.of("saveToAlbum " + PATH + " on album"), platform.take(), c[0] + ": the album was asked");
            checkEqual(before, GameDriver.pictureCounter(), c[0] + ": nothing changes off the game thread");
            GameDriver.runGameThreadTasks();
            checkEqual(before + rise, GameDriver.pictureCounter(), c[0] + ": on the game thread");
            GameDriver.runGameThreadTasks();
            checkEqual(before + rise, GameDriver.pictureCounter(), c[0] + ": once");
        }
        platform.album = RecordingPlatform.Album.SAVED;
    }

    private static void aResultFromAnyJavaThreadWaitsForTheGameThread() throws Exception {
        final int before = GameDriver.pictureCounter();
        final Thread service = new Thread(() -> PubShareService.pictureDidSave(1), "share-service");
        service.start();
        service.join();
        checkEqual(before, GameDriver.pictureCounter(), "a Java thread's result before the game thread ran");
        GameDriver.runGameThreadTasks();
        checkEqual(before + 1, GameDriver.pictureCounter(), "a Java thread's result after the game thread ran");
    }

    private static void aFailingPlatformCallLeavesTheUiThreadWorking() throws Exception {
        platform.nextUiCallThrows = true;
        GameDriver.callEveryBridgeMethod(PATH, 1);
        drainBoth();
        // The first UI call threw; the ones after it still ran on the same thread.
        checkEqual(7, platform.take().size(), "every call, the one that threw among them");
        check(!platform.nextUiCallThrows, "a UI call threw");
        GameDriver.runGameThreadTasks();
    }

    private static void callsBeforeTheActivityAttachedAreDropped() throws Exception {
        TRJni.detach(platform);
        final int before = GameDriver.pictureCounter();
        GameDriver.callEveryBridgeMethod(PATH, 1);
        drainBoth();
        GameDriver.runGameThreadTasks();
        checkEqual(List.of(), platform.take(), "no platform calls while detached");
        checkEqual(before, GameDriver.pictureCounter(), "an album save while detached reports failure");
        // A stale activity's detach leaves the current one attached.
        TRJni.attach(platform, uiThread, albumThread);
        TRJni.detach(new RecordingPlatform());
        GameDriver.callEveryBridgeMethod(PATH, 1);
        drainBoth();
        checkEqual(7, platform.take().size(), "attached again");
        GameDriver.runGameThreadTasks();
    }

    private static void aJavaSideWithoutAMethodIsSkipped() throws Exception {
        final String[][] cases = {
            {"com/moxel/eyeclinic/OlderTRJni", "[addToScreen, hideLoadingIndicator]"},
            {"com/moxel/eyeclinic/NoSuchBridge", "[]"},
        };
        for (String[] c : cases) {
            OlderTRJni.calls.clear();
            GameDriver.useBridge(c[0], filesFolder);
            GameDriver.callEveryBridgeMethod(PATH, 1);
            checkEqual(c[1], OlderTRJni.calls.toString(), c[0] + ": the calls that could be made");
        }
        GameDriver.useBridge("com/moxel/eyeclinic/TRJni", filesFolder);
        checkEqual(List.of(), platform.take(), "the app's bridge was not called");
    }

    // The APK's assets stand in as a folder.
    private static void resourcesAreUnpackedWholeOrAgain(File scratch) throws IOException {
        final File packed = new File(scratch, "packed");
        final File target = new File(scratch, "res");
        write(new File(packed, "1x/pt.png"), "picture");
        write(new File(packed, "en.txt"), "text");
        write(new File(packed, ResourceUnpacker.INDEX), "1x/pt.png\nen.txt\n");
        final ResourceUnpacker.Source source = name -> new FileInputStream(new File(packed, name));

        checkEqual(2, ResourceUnpacker.unpack(source, target), "first start: every file copied");
        checkEqual("picture", read(new File(target, "1x/pt.png")), "a copied file");
        checkEqual(0, ResourceUnpacker.unpack(source, target), "same build again: nothing copied");

        // Killed half-way: the index, written last, is missing; an old file lies about.
        new File(target, ResourceUnpacker.INDEX).delete();
        write(new File(target, "stale.png"), "old");
        checkEqual(2, ResourceUnpacker.unpack(source, target), "after an unpack cut short: copied again");
        check(!new File(target, "stale.png").exists(), "files of an earlier build are gone");

        // A new build with another index replaces the set.
        write(new File(packed, ResourceUnpacker.INDEX), "en.txt\n");
        checkEqual(1, ResourceUnpacker.unpack(source, target), "a new build: copied");
        check(!new File(target, "1x/pt.png").exists(), "a file the new build dropped is gone");

        for (String bad : new String[] {"../outside.png", "/etc/passwd", "1x/../../outside.png"}) {
            write(new File(packed, ResourceUnpacker.INDEX), "en.txt\n" + bad + "\n");
            try {
                ResourceUnpacker.unpack(source, target);
                failures.add("an index naming " + bad + " was accepted");
            } catch (IOException e) {
                check(e.getMessage().contains(bad), "the fault names the path: " + e.getMessage());
            }
            check(!new File(scratch, "outside.png").exists(), bad + ": nothing written outside");
        }
    }

    private static void write(File file, String text) throws IOException {
        file.getParentFile().mkdirs();
        Files.write(file.toPath(), text.getBytes(StandardCharsets.UTF_8));
    }

    private static String read(File file) throws IOException {
        try (InputStream in = new FileInputStream(file)) {
            return new String(in.readAllBytes(), StandardCharsets.UTF_8);
        }
    }

    private static void deleteTree(File root) throws IOException {
        if (!root.exists()) return;
        try (Stream<java.nio.file.Path> paths = Files.walk(root.toPath())) {
            for (java.nio.file.Path p : (Iterable<java.nio.file.Path>) paths.sorted(Comparator.reverseOrder())::iterator) {
                Files.delete(p);
            }
        }
    }
}
