// The native half of the JVM test's driver: what the game's screens do with the bridge, made
// callable from Java. It is linked against the game's shared library and holds no game code of
// its own, so the bridge, the settings and the game-thread queue are the library's.
#include <jni.h>

#include <memory>
#include <string>

#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "game/bridge/JniBridge.h"
#include "game/bridge/TRBridge.h"

namespace {

std::string text(JNIEnv* env, jstring string) {
    const char* chars = env->GetStringUTFChars(string, nullptr);
    if (!chars) return {};
    std::string copy = chars;
    env->ReleaseStringUTFChars(string, chars);
    return copy;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_moxel_eyeclinic_GameDriver_useBridge(JNIEnv* env, jclass, jstring bridgeClass,
                                                                     jstring filesFolder) {
    engine::FileUtils::instance().setWritableFolder(text(env, filesFolder));
    PlatformBridge::setCurrent(std::make_unique<JniBridge>(text(env, bridgeClass)));
}

JNIEXPORT void JNICALL Java_com_moxel_eyeclinic_GameDriver_callEveryBridgeMethod(JNIEnv* env, jclass, jstring path,
                                                                                 jint times) {
    const std::string file = text(env, path);
    for (jint i = 0; i < times; ++i) {
        TRSpread::addToScreen();
        TRSpread::openmoxelUrl();
        TRSpread::showExitConfirmDlg();
        TRSpread::loadChartBoost();
        TRSharers::saveToAlbumWithFile(file);
        TRSharers::shareByEmailWithFile(file);
        TRLoadingIndicator::showLoadingIndicator();
        TRLoadingIndicator::hideLoadingIndicator();
    }
}

JNIEXPORT void JNICALL Java_com_moxel_eyeclinic_GameDriver_saveToAlbum(JNIEnv* env, jclass, jstring path) {
    TRSharers::saveToAlbumWithFile(text(env, path));
}

JNIEXPORT void JNICALL Java_com_moxel_eyeclinic_GameDriver_runGameThreadTasks(JNIEnv*, jclass) {
    engine::drainMainThreadTasks();
}

JNIEXPORT jint JNICALL Java_com_moxel_eyeclinic_GameDriver_pictureCounter(JNIEnv*, jclass) {
    return TRSharers::pictureNumber();
}

}  // extern "C"
