// Every call into Android the game needs, and nothing else: the album through MediaStore, the
// share sheet with a content URI, the pinned shortcut, the exit dialog, the busy indicator, the
// browser, and the resources unpacked for the native side. Threads and names are TRJni's.
// No grown-up gate here: the game asks its own before it calls for mail, the web or the
// launcher.
package com.moxel.eyeclinic;

import android.app.Activity;
import android.app.AlertDialog;
import android.content.ActivityNotFoundException;
import android.content.ContentResolver;
import android.content.ContentValues;
import android.content.Intent;
import android.content.pm.ShortcutInfo;
import android.content.pm.ShortcutManager;
import android.graphics.drawable.Icon;
import android.net.Uri;
import android.os.Environment;
import android.provider.MediaStore;
import android.util.Log;
import android.view.Gravity;
import android.view.View;
import android.view.ViewGroup;
import android.widget.FrameLayout;
import android.widget.ProgressBar;
import android.widget.Toast;

import androidx.core.content.FileProvider;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

final class AndroidPlatform implements Platform {
    private static final String TAG = "EyeClinic";
    // The album's folder under Pictures/.
    private static final String ALBUM = "Eye Clinic";

    private final Activity activity;
    private ProgressBar busy;

    AndroidPlatform(Activity activity) {
        this.activity = activity;
    }

    // The native side's command line: where the resources were unpacked, and the files folder
    // for the settings and the pictures (the one the share provider serves).
    String[] startArguments() {
        final File res = new File(activity.getNoBackupFilesDir(), "res");
        try {
            final int copied = ResourceUnpacker.unpack(name -> activity.getAssets().open("res/" + name), res);
            if (copied > 0) Log.i(TAG, "unpacked " + copied + " resource files into " + res);
        } catch (IOException e) {
            // The game then says it found no resources and ends.
            Log.e(TAG, "unpacking the resources into " + res + " failed", e);
        }
        return new String[] {"--res", res.getPath(), "--files", activity.getFilesDir().getPath()};
    }

    @Override
    public void addToScreen() {
        final ShortcutManager shortcuts = activity.getSystemService(ShortcutManager.class);
        final Intent launch = activity.getPackageManager().getLaunchIntentForPackage(activity.getPackageName());
        if (shortcuts == null || !shortcuts.isRequestPinShortcutSupported() || launch == null) {
            toast(R.string.no_shortcut);
            return;
        }
        final ShortcutInfo shortcut = new ShortcutInfo.Builder(activity, "play")
                .setShortLabel(activity.getString(R.string.app_name))
                .setIcon(Icon.createWithResource(activity, R.mipmap.ic_launcher))
                .setIntent(launch)
                .build();
        shortcuts.requestPinShortcut(shortcut, null);
    }

    @Override
    public void openWebPage(String url) {
        start(new Intent(Intent.ACTION_VIEW, Uri.parse(url)), R.string.no_browser);
    }

    @Override
    public void showExitConfirmDlg() {
        new AlertDialog.Builder(activity)
                .setMessage(R.string.exit_question)
                .setPositiveButton(R.string.exit_yes, (dialog, which) -> activity.finish())
                .setNegativeButton(R.string.exit_no, null)
                .show();
    }

    // Written as a pending entry first, so the gallery never shows half a picture; a failed copy
    // removes the entry again.
    @Override
    public boolean saveToAlbum(File picture) throws IOException {
        final ContentResolver resolver = activity.getContentResolver();
        final ContentValues values = new ContentValues();
        values.put(MediaStore.Images.Media.DISPLAY_NAME, "EyeClinic-" + System.currentTimeMillis() + ".png");
        values.put(MediaStore.Images.Media.MIME_TYPE, "image/png");
        values.put(MediaStore.Images.Media.RELATIVE_PATH, Environment.DIRECTORY_PICTURES + "/" + ALBUM);
        values.put(MediaStore.Images.Media.IS_PENDING, 1);
        final Uri entry = resolver.insert(MediaStore.Images.Media.getContentUri(MediaStore.VOLUME_EXTERNAL_PRIMARY), values);
        if (entry == null) throw new IOException("the album refused a new picture");
        try (InputStream in = new FileInputStream(picture); OutputStream out = resolver.openOutputStream(entry)) {
            if (out == null) throw new IOException("the album gave no stream for " + entry);
            final byte[] buffer = new byte[64 * 1024];
            for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
        } catch (IOException | RuntimeException e) {
            resolver.delete(entry, null, null);
            throw e;
        }
        values.clear();
        values.put(MediaStore.Images.Media.IS_PENDING, 0);
        resolver.update(entry, values, null, null);
        return true;
    }

    @Override
    public void shareByEmail(File picture) {
        final Uri uri = FileProvider.getUriForFile(activity, activity.getPackageName() + ".pictures", picture);
        final Intent send = new Intent(Intent.ACTION_SEND)
                .setType("image/png")
                .putExtra(Intent.EXTRA_STREAM, uri)
                .putExtra(Intent.EXTRA_SUBJECT, activity.getString(R.string.mail_subject))
                .addFlags(Intent.FLAG_GRANT_READ_URI_PERMISSION);
        start(Intent.createChooser(send, activity.getString(R.string.mail_chooser)), R.string.no_mail);
    }

    @Override
    public void showLoadingIndicator() {
        if (busy == null) {
            busy = new ProgressBar(activity, null, android.R.attr.progressBarStyleLarge);
            activity.addContentView(busy, new FrameLayout.LayoutParams(ViewGroup.LayoutParams.WRAP_CONTENT,
                                                                       ViewGroup.LayoutParams.WRAP_CONTENT, Gravity.CENTER));
        }
        busy.setVisibility(View.VISIBLE);
    }

    @Override
    public void hideLoadingIndicator() {
        if (busy != null) busy.setVisibility(View.GONE);
    }

    private void start(Intent intent, int whenNoApp) {
        try {
            activity.startActivity(intent);
        } catch (ActivityNotFoundException e) {
            toast(whenNoApp);
        }
    }

    private void toast(int text) {
        Toast.makeText(activity, text, Toast.LENGTH_LONG).show();
    }
}
