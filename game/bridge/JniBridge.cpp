// JNI calls out to the Java bridge class and the share service's callback in.
#include "game/bridge/JniBridge.h"

#if EYECLINIC_HAVE_JNI

#include <atomic>

#include "engine/core/log.h"
#include "game/bridge/TRBridge.h"

namespace {

std::atomic<JavaVM*> gVm{nullptr};

// The thread's environment for one call. A thread the VM does not know is attached for the call
// and detached after it, so no native thread is left holding the VM up at exit.
class ThreadEnv {
public:
    explicit ThreadEnv(JavaVM* vm) : vm_(vm) {
        if (!vm_) return;
        void* env = nullptr;
        const jint rc = vm_->GetEnv(&env, JNI_VERSION_1_4);
        if (rc == JNI_OK) {
            env_ = static_cast<JNIEnv*>(env);
        } else if (rc == JNI_EDETACHED && vm_->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr) == JNI_OK) {
            attached_ = true;
        } else {
            env_ = nullptr;
        }
    }
    ~ThreadEnv() {
        if (attached_) vm_->DetachCurrentThread();
    }
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;
    JNIEnv* get() const { return env_; }

private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

// A Java exception must not stay pending: the next JNI call would be undefined.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

void JNICALL pictureDidSaveNative(JNIEnv*, jclass, jint result) {
    // Java may answer on any of its threads; the counter belongs to the game thread.
    TRSharers::pictureDidSaveFromAnyThread(int(result));
}

}  // namespace

JniBridge::JniBridge(std::string bridgeClass) : bridgeClass_(std::move(bridgeClass)) {}

jint JniBridge::onLoad(JavaVM* vm, const char* shareServiceClass) {
    gVm = vm;
    const ThreadEnv env(vm);
    if (env.get()) registerNatives(env.get(), shareServiceClass);
    return JNI_VERSION_1_4;
}

JavaVM* JniBridge::javaVM() { return gVm; }

bool JniBridge::registerNatives(JNIEnv* env, const char* shareServiceClass) {
    jclass service = env->FindClass(shareServiceClass);
    if (!service) {
        clearException(env);
        engine::logWarning("the share service class %s is missing; album results will not arrive", shareServiceClass);
        return false;
    }
    static const JNINativeMethod kMethods[] = {
        {const_cast<char*>("pictureDidSave"), const_cast<char*>("(I)V"), reinterpret_cast<void*>(pictureDidSaveNative)},
    };
    const bool ok = env->RegisterNatives(service, kMethods, 1) == JNI_OK;
    if (!ok) {
        clearException(env);
        engine::logWarning("%s has no native pictureDidSave(int); album results will not arrive", shareServiceClass);
    }
    env->DeleteLocalRef(service);
    return ok;
}

void JniBridge::call(const char* name, const char* signature, const std::string* text) const {
    const ThreadEnv thread(gVm);
    JNIEnv* env = thread.get();
    if (!env) return;
    jclass cls = env->FindClass(bridgeClass_.c_str());
    if (!cls) {
        clearException(env);
        return;
    }
    jmethodID method = env->GetStaticMethodID(cls, name, signature);
    if (!method) {
        // An older Java side without this method: the call is simply not made.
        clearException(env);
        env->DeleteLocalRef(cls);
        return;
    }
    if (text) {
        jstring arg = env->NewStringUTF(text->c_str());
        if (arg) {
            env->CallStaticVoidMethod(cls, method, arg);
            env->DeleteLocalRef(arg);
        }
    } else {
        env->CallStaticVoidMethod(cls, method);
    }
    if (clearException(env)) engine::logWarning("the Java side failed in %s.%s", bridgeClass_.c_str(), name);
    env->DeleteLocalRef(cls);
}

void JniBridge::addToScreen() { call("addToScreen", "()V", nullptr); }
void JniBridge::openmoxelUrl() { call("openmoxelUrl", "()V", nullptr); }
void JniBridge::showExitConfirmDlg() { call("showExitConfirmDlg", "()V", nullptr); }
void JniBridge::saveToAlbumWithFile(const std::string& path) { call("saveToAlbumWithFile", "(Ljava/lang/String;)V", &path); }
void JniBridge::shareByEmailWithFile(const std::string& path) { call("shareByEmailWithFile", "(Ljava/lang/String;)V", &path); }
void JniBridge::showLoadingIndicator() { call("showLoadingIndicator", "()V", nullptr); }
void JniBridge::hideLoadingIndicator() { call("hideLoadingIndicator", "()V", nullptr); }
void JniBridge::loadChartBoost() { call("loadChartBoost", "()V", nullptr); }

// The library's load entry, run by System.loadLibrary on the Java side.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) { return JniBridge::onLoad(vm); }

#endif  // EYECLINIC_HAVE_JNI
