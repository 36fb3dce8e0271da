// What the test bridge classes were asked, in order, for the native test to read back.
import java.util.ArrayList;
import java.util.List;

public final class Recorder {
    private static final List<String> calls = new ArrayList<>();

    private Recorder() {}

    static synchronized void record(String call) {
        calls.add(call);
    }

    // The calls so far, one per line, and forgets them.
    public static synchronized String take() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }
}
