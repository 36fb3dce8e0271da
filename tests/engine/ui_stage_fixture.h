// The director headless at 320 x 480 points, density 2, with a running scene, and fingers
// that go through SDL's event queue like a player's: for the UI control tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/render_texture.h"

namespace uitest {

class StageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DirectorConfig config;
        config.window.width = 320;
        config.window.height = 480;
        config.density = 2;
        ASSERT_TRUE(director.start(config));
        scene = engine::Scene::create();
        director.runWithScene(scene);
        frame();
    }
    void TearDown() override {
        scene.reset();
        director.shutdown();
    }

    void frame(float dt = 1.f / 60) { director.step(dt); }
    void frames(int n, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // Each point is one frame: down at the first, moves through the middle, up at the last.
    void stroke(std::initializer_list<engine::Vec2> points, int finger = 0) {
        const engine::Vec2* p = points.begin();
        engine::inject::fingerDown(finger, *p);
        frame();
        for (++p; p + 1 < points.end(); ++p) {
            engine::inject::fingerMove(finger, *p);
            frame();
        }
        engine::inject::fingerUp(finger, points.size() > 1 ? *p : *points.begin());
        frame();
    }
    void tap(engine::Vec2 p) { stroke({p, p}); }

    // The running scene drawn into a picture the size of the stage.
    engine::Image snapshot() {
        auto rt = engine::RenderTexture::create(320, 480);
        rt->beginWithClear({0, 0, 0, 0});
        scene->visit(director.renderer(), engine::Affine::identity());
        rt->end();
        return rt->readPixels();
    }
    static engine::Color4B at(const engine::Image& img, float x, float y) {
        return img.pixel(int(x * 2), img.height - 1 - int(y * 2));
    }

    engine::Director& director = engine::Director::instance();
    engine::RefPtr<engine::Scene> scene;
};

// Claims every touch below the controls and counts them: shows what a control let through.
class CatchAll : public engine::Layer {
public:
    static engine::RefPtr<CatchAll> make(int priority) {
        engine::RefPtr<CatchAll> l(new CatchAll());
        l->init();
        l->setTouchMode(TouchMode::OneByOne);
        l->setTouchPriority(priority);
        l->setTouchEnabled(true);
        return l;
    }
    bool touchBegan(engine::Touch*) override {
        ++began;
        return true;
    }
    int began = 0;
};

}  // namespace uitest
