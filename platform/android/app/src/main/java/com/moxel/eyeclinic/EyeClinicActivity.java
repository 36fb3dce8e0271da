// The app's one activity: SDL's, told which libraries to load and where the resources are, with
// the bridge attached before the game's thread starts.
package com.moxel.eyeclinic;

import android.os.Bundle;

import org.libsdl.app.SDLActivity;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

public final class EyeClinicActivity extends SDLActivity {
    // Album copies, one after another, off both the UI and the game's thread.
    private static final ExecutorService albumThread = Executors.newSingleThreadExecutor();

    private AndroidPlatform platform;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        platform = new AndroidPlatform(this);
        TRJni.attach(platform, this::runOnUiThread, albumThread);
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        super.onDestroy();
        TRJni.detach(platform);
    }

    // SDL loads these in order and runs SDL_main from the last one.
    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "eyeclinic"};
    }

    // Asked on SDL's thread just before SDL_main, so the first start's unpacking holds up
    // neither the UI nor the game.
    @Override
    protected String[] getArguments() {
        return platform.startArguments();
    }
}
