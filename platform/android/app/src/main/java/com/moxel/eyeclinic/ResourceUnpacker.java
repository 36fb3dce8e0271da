// The cooked resources travel inside the APK, but the game reads plain files: on the first start
// of each build they are copied out into the app's own storage.
package com.moxel.eyeclinic;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

public final class ResourceUnpacker {
    // Lists every resource file, one relative path a line; the build writes it beside them.
    public static final String INDEX = "res.index";

    // Opens a file of the packed resources by its relative path ("2x/pt.png").
    public interface Source {
        InputStream open(String name) throws IOException;
    }

    private ResourceUnpacker() {}

    // Makes `target` hold exactly the files the source's index names. Nothing is copied when it
    // already holds this very index; the index is written last, so an unpack cut short (the app
    // killed half-way) is done again from the start at the next launch. Returns the number of
    // files copied. An index naming a path outside the folder is refused whole.
    public static int unpack(Source source, File target) throws IOException {
        final byte[] index = readAll(source.open(INDEX));
        final File done = new File(target, INDEX);
        if (done.isFile() && Arrays.equals(readAll(new FileInputStream(done)), index)) return 0;
        final List<String> names = names(index);
        deleteTree(target);
        if (!target.mkdirs() && !target.isDirectory()) throw new IOException("cannot create " + target);
        for (String name : names) {
            final File file = new File(target, name);
            final File folder = file.getParentFile();
            if (!folder.isDirectory() && !folder.mkdirs()) throw new IOException("cannot create " + folder);
            try (InputStream in = source.open(name); OutputStream out = new FileOutputStream(file)) {
                copy(in, out);
            }
        }
        try (OutputStream out = new FileOutputStream(done)) {
            out.write(index);
        }
        return names.size();
    }

    private static List<String> names(byte[] index) throws IOException {
        final List<String> names = new ArrayList<>();
        int line = 0;
        for (String name : new String(index, StandardCharsets.UTF_8).split("\n")) {
            ++line;
            if (name.isEmpty()) continue;
            final boolean escapes = name.startsWith("/") || Arrays.asList(name.split("/")).contains("..");
            if (escapes || name.equals(INDEX)) {
                throw new IOException(INDEX + " line " + line + ": \"" + name + "\" is not a resource path");
            }
            names.add(name);
        }
        return names;
    }

    private static byte[] readAll(InputStream in) throws IOException {
        try (InputStream stream = in) {
            final ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            copy(stream, bytes);
            return bytes.toByteArray();
        }
    }

    private static void copy(InputStream in, OutputStream out) throws IOException {
        final byte[] buffer = new byte[64 * 1024];
        for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
    }

    private static void deleteTree(File file) throws IOException {
        final File[] children = file.listFiles();
        if (children != null) {
            for (File child : children) deleteTree(child);
        }
        if (file.exists() && !file.delete()) throw new IOException("cannot delete " + file);
    }
}
