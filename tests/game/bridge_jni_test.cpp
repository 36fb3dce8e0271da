// The JNI back end against a real JVM: every bridge method reaches the Java class, a Java side
// without a method is left alone, and the album result from any Java thread reaches the counter
// on the game thread only when it reports success.
#if EYECLINIC_HAVE_JNI && defined(EYECLINIC_TEST_CLASSPATH)

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/main_thread.h"
#include "game/bridge/JniBridge.h"
#include "game/bridge/TRBridge.h"
#include "tests/game/bridge_test_support.h"

// The JVM catches its own SIGSEGVs (null checks, safepoints); under ASan they must reach it.
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }

namespace {

// The stand-ins of tests/game/java sit in the unnamed package, not the app's.
constexpr const char* kStandInBridge = "TRJni";
constexpr const char* kStandInShareService = "PubShareService";

// Everything the JVM prints: -Xcheck:jni reports misuse (an exception left unchecked, local
// references piling up) here rather than failing the call.
std::string jvmOutput;

jint JNICALL keepJvmOutput(FILE*, const char* format, va_list args) {
    char line[2048];
    const int n = vsnprintf(line, sizeof line, format, args);
    jvmOutput += line;
    return n;
}

// One JVM per process is all JNI allows, so every test here shares it.
class JniBridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (vm) return;
        std::string classPath = std::string("-Djava.class.path=") + EYECLINIC_TEST_CLASSPATH;
        JavaVMOption options[] = {
            {classPath.data(), nullptr},
            // Makes the JVM abort on JNI misuse: a call with an exception pending, a bad reference.
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},
            {const_cast<char*>("-XX:-UsePerfData"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(keepJvmOutput)},
        };
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = jint(std::size(options));
        args.options = options;
        void* e = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&vm, &e, &args), JNI_OK);
        env = static_cast<JNIEnv*>(e);
        loadVersion = JniBridge::onLoad(vm, kStandInShareService);
    }

    void SetUp() override {
        testDefaults();
        ASSERT_NE(env, nullptr);
        engine::drainMainThreadTasks();
        takeCalls();
        jvmOutput.clear();
    }

    void TearDown() override { EXPECT_EQ(jvmOutput, "") << "the JVM found JNI misuse"; }

    // What the Java recorder was asked since the last look, one call a line.
    static std::string takeCalls() {
        jclass recorder = env->FindClass("Recorder");
        jmethodID take = env->GetStaticMethodID(recorder, "take", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(recorder, take));
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            env->ExceptionClear();
            return "<Recorder.take failed>";
        }
        const char* chars = env->GetStringUTFChars(text, nullptr);
        std::string calls = chars;
        env->ReleaseStringUTFChars(text, chars);
        env->DeleteLocalRef(text);
        env->DeleteLocalRef(recorder);
        return calls;
    }

    static void callDriver(const char* method, int result) {
        jclass driver = env->FindClass("ShareDriver");
        jmethodID m = env->GetStaticMethodID(driver, method, "(I)V");
        env->CallStaticVoidMethod(driver, m, jint(result));
        ASSERT_FALSE(env->ExceptionCheck()) << method;
        env->DeleteLocalRef(driver);
    }

    static inline JavaVM* vm = nullptr;
    static inline JNIEnv* env = nullptr;
    static inline jint loadVersion = 0;
};

// Routes the game's calls to one back end for the length of a test.
class CurrentBridge {
public:
    explicit CurrentBridge(std::unique_ptr<PlatformBridge> bridge) : previous_(PlatformBridge::setCurrent(std::move(bridge))) {}
    ~CurrentBridge() { PlatformBridge::setCurrent(std::move(previous_)); }

private:
    std::unique_ptr<PlatformBridge> previous_;
};

struct BridgeCall {
    const char* what;
    std::function<void()> call;
    const char* javaSees;
};

const std::string kPath = "/home/kid/Eye Clinic/3 \"é\".png";

const BridgeCall kCalls[] = {
    {"addToScreen", [] { TRSpread::addToScreen(); }, "addToScreen"},
    {"openmoxelUrl", [] { TRSpread::openmoxelUrl(); }, "openmoxelUrl"},
    {"showExitConfirmDlg", [] { TRSpread::showExitConfirmDlg(); }, "showExitConfirmDlg"},
    {"loadChartBoost", [] { TRSpread::loadChartBoost(); }, "loadChartBoost"},
    {"saveToAlbumWithFile", [] { TRSharers::saveToAlbumWithFile(kPath); }, "saveToAlbumWithFile /home/kid/Eye Clinic/3 \"é\".png"},
    {"shareByEmailWithFile", [] { TRSharers::shareByEmailWithFile(kPath); }, "shareByEmailWithFile /home/kid/Eye Clinic/3 \"é\".png"},
    {"showLoadingIndicator", [] { TRLoadingIndicator::showLoadingIndicator(); }, "showLoadingIndicator"},
    {"hideLoadingIndicator", [] { TRLoadingIndicator::hideLoadingIndicator(); }, "hideLoadingIndicator"},
};

TEST_F(JniBridgeTest, LoadKeepsTheVmAndAsksForJni14) {
    EXPECT_EQ(loadVersion, JNI_VERSION_1_4);
    EXPECT_EQ(JniBridge::javaVM(), vm);
}

TEST_F(JniBridgeTest, EveryCallRunsItsJavaMethodWithTheTextAsGiven) {
    const CurrentBridge use(std::make_unique<JniBridge>(kStandInBridge));
    for (const auto& c : kCalls) {
        c.call();
        EXPECT_FALSE(env->ExceptionCheck()) << c.what;
        EXPECT_EQ(takeCalls(), c.javaSees) << c.what;
    }
}

// This thread never returns to Java, so a reference a call forgot to release would stay; the
// JVM's checker reports when they pile up past its small limit.
TEST_F(JniBridgeTest, CallsReleaseTheirLocalReferences) {
    const LogCapture quiet;
    JniBridge bridge(kStandInBridge);
    JniBridge partial("TRJniPartial");
    for (int i = 0; i < 100; ++i) {
        bridge.shareByEmailWithFile(kPath);
        bridge.addToScreen();
        partial.saveToAlbumWithFile(kPath);
        partial.showExitConfirmDlg();
    }
    takeCalls();
}

TEST_F(JniBridgeTest, AThreadUnknownToTheVmIsAttachedForTheCallAndDetachedAfter) {
    JniBridge bridge(kStandInBridge);
    jint afterwards = JNI_OK;
    std::thread worker([&] {
        bridge.saveToAlbumWithFile("/tmp/0.png");
        void* e = nullptr;
        afterwards = vm->GetEnv(&e, JNI_VERSION_1_4);
    });
    worker.join();
    EXPECT_EQ(takeCalls(), "saveToAlbumWithFile /tmp/0.png");
    EXPECT_EQ(afterwards, JNI_EDETACHED);
}

// An older or broken Java side: each call that cannot be made is skipped with nothing left
// pending, and the calls that can be made still are.
TEST_F(JniBridgeTest, AMissingOrMismatchedMethodIsSkipped) {
    JniBridge partial("TRJniPartial");
    const struct {
        const char* what;
        std::function<void()> call;
        const char* javaSees;
    } cases[] = {
        {"missing method", [&] { partial.shareByEmailWithFile(kPath); }, ""},
        {"missing method", [&] { partial.loadChartBoost(); }, ""},
        {"other signature", [&] { partial.saveToAlbumWithFile(kPath); }, ""},
        {"method throws", [&] { partial.showExitConfirmDlg(); }, ""},
        {"method present", [&] { partial.addToScreen(); }, "addToScreen"},
        {"missing class", [] { JniBridge("NoSuchBridge").addToScreen(); }, ""},
    };
    for (const auto& c : cases) {
        c.call();
        EXPECT_FALSE(env->ExceptionCheck()) << c.what;
        EXPECT_EQ(takeCalls(), c.javaSees) << c.what;
    }
}

TEST_F(JniBridgeTest, TheAlbumResultRaisesTheCounterOnTheGameThreadOnlyOnSuccess) {
    const struct {
        const char* driver;
        int result;
        int rise;
    } cases[] = {
        {"report", 1, 1},
        {"report", 0, 0},
        {"reportFromThread", 1, 1},
        {"reportFromThread", 0, 0},
        {"reportFromThread", -3, 1},
    };
    for (const auto& c : cases) {
        const int before = pictureCounter();
        callDriver(c.driver, c.result);
        // Handed over, not applied on the Java thread.
        EXPECT_EQ(pictureCounter(), before) << c.driver << " " << c.result;
        engine::drainMainThreadTasks();
        EXPECT_EQ(pictureCounter(), before + c.rise) << c.driver << " " << c.result;
    }
}

TEST_F(JniBridgeTest, AMissingShareServiceIsReportedAndLeavesNothingPending) {
    LogCapture log;
    // A class that is missing, and one without the native method.
    for (const char* service : {"NoSuchService", "Recorder"}) {
        EXPECT_FALSE(JniBridge::registerNatives(env, service));
        EXPECT_FALSE(env->ExceptionCheck());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(service), std::string::npos);
        log.lines.clear();
    }
}

}  // namespace

#endif
