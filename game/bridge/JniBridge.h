// The platform bridge over JNI: each call runs a static method of the app's Java bridge class,
// and the Java share service calls back with the album result. Built wherever JNI headers exist
// (Android, and the desktop with a JDK, where tests drive it against a real JVM).
#pragma once

#if EYECLINIC_HAVE_JNI

#include <jni.h>

#include <string>

#include "game/bridge/PlatformBridge.h"

class JniBridge : public PlatformBridge {
public:
    // The app's Java classes in JNI form: the bridge the game calls, and the share service that
    // calls back.
    static constexpr const char* kBridgeClass = "com/moxel/eyeclinic/TRJni";
    static constexpr const char* kShareServiceClass = "com/moxel/eyeclinic/PubShareService";

    explicit JniBridge(std::string bridgeClass = kBridgeClass);

    void addToScreen() override;
    void openmoxelUrl() override;
    void showExitConfirmDlg() override;
    void saveToAlbumWithFile(const std::string& path) override;
    void shareByEmailWithFile(const std::string& path) override;
    void showLoadingIndicator() override;
    void hideLoadingIndicator() override;
    void loadChartBoost() override;

    const std::string& bridgeClass() const { return bridgeClass_; }

    // What the library's load entry does: keeps the VM for later calls, binds the share
    // service's native callback, and answers the JNI version the bridge needs (1.4).
    static jint onLoad(JavaVM* vm, const char* shareServiceClass = kShareServiceClass);
    // The VM kept at load; null before.
    static JavaVM* javaVM();
    // Binds `pictureDidSave(int)` of the share service class to TRSharers. False (with one log
    // line, and no Java exception left pending) when the class or method is missing.
    static bool registerNatives(JNIEnv* env, const char* shareServiceClass = kShareServiceClass);

private:
    // Calls the static method `name` of the bridge class; `text`, when given, is its one argument.
    void call(const char* name, const char* signature, const std::string* text) const;

    std::string bridgeClass_;
};

#endif  // EYECLINIC_HAVE_JNI
