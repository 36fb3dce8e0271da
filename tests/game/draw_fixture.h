// The drawing canvas on a stage for tests: a green background under a canvas of the drawing
// board's size (the screen less its 57-point top bar), registered for touches as the drawing
// scene registers it, log lines captured, and the pictures read back at density 2.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/layer.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite_frame.h"
#include "game/draw/DrawPenCanvas.h"
#include "game_fixture.h"

// Pictures drawn on purpose and read back at density 2, and their pixels.
struct DrawPixels {
    static engine::Image drawn(engine::Node* node, engine::Size size) {
        auto rt = engine::RenderTexture::create(size.width, size.height);
        rt->beginWithClear({0, 0, 0, 0});
        node->visit(*engine::Renderer::current(), engine::Affine::identity());
        rt->end();
        return rt->readPixels();
    }
    // The pixel under a point (y up) of a picture read back at density 2.
    static engine::Color4B at(const engine::Image& img, engine::Vec2 p) {
        return img.pixel(int(p.x * 2), img.height - 1 - int(p.y * 2));
    }
    static ::testing::AssertionResult near(engine::Color4B got, engine::Color4B want, int tolerance = 3) {
        const int d[] = {got.r - want.r, got.g - want.g, got.b - want.b, got.a - want.a};
        for (int v : d) {
            if (std::abs(v) > tolerance) {
                return ::testing::AssertionFailure()
                       << "rgba(" << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a)
                       << ") is not within " << tolerance << " of rgba(" << int(want.r) << "," << int(want.g) << ","
                       << int(want.b) << "," << int(want.a) << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }
    static engine::Color4B opaque(engine::Color3B c) { return {c.r, c.g, c.b, 255}; }
    static constexpr engine::Color4B kClear{0, 0, 0, 0};
};

class DrawCanvasFixture : public GameTest, protected DrawPixels {
protected:
    static constexpr float kWidth = 320, kHeight = 423;
    static constexpr engine::Color4B kBackground{0, 160, 0, 255};

    void SetUp() override {
        GameTest::SetUp();
        oldSink = engine::setLogSink([this](engine::LogLevel, std::string_view line) { logLines.emplace_back(line); });
        srand48(1);
        scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(kBackground, 320, 480));
        canvas = LiradoDraw::DrawPenCanvas::create(int(kWidth), int(kHeight));
        ASSERT_TRUE(canvas);
        canvas->setPosition(kWidth / 2, kHeight / 2);
        scene->addChild(canvas, 2);
        director().replaceScene(scene);
        frames(1);
        engine::touchDispatcher().addStandard(canvas.get(), 0, canvas.get());
    }
    void TearDown() override {
        engine::touchDispatcher().remove(canvas.get());
        canvas.reset();
        scene.reset();
        engine::SpriteFrameCache::instance().removeAll();
        engine::setLogSink(oldSink);
        GameTest::TearDown();
    }

    // What the canvas shows: the picture with the overlay above it, on transparency.
    engine::Image picture() const { return drawn(canvas.get(), {kWidth, kHeight}); }
    // The whole stage: the background with the canvas over it.
    engine::Image screen() const { return drawn(scene.get(), {320, 480}); }

    // The highlighter as the drawing scene builds it: main and glow in the colour, a white core.
    void useHighlighter(engine::Color3B colour) {
        auto light = LiradoDraw::LightPen::create();
        light->setMainColor(colour);
        light->setShadowColor(colour);
        light->setCenterColor(engine::Color3B::white());
        light->setScale(0.5f);
        canvas->setBrush(light.get());
    }
    void usePencil(engine::Color3B colour) {
        auto pen = LiradoDraw::NormalPen::create();
        pen->setColor(colour);
        canvas->setBrush(pen.get());
    }

    // One finger through the points, a frame for each event; lifted at the last one.
    void stroke(std::initializer_list<engine::Vec2> points, int finger = 0) {
        press(*points.begin(), finger);
        for (auto p = points.begin() + 1; p != points.end(); ++p) drag(*p, finger);
        lift(*(points.end() - 1), finger);
    }
    void press(engine::Vec2 p, int finger = 0) {
        engine::inject::fingerDown(finger, p);
        frames(1);
    }
    void drag(engine::Vec2 p, int finger = 0) {
        engine::inject::fingerMove(finger, p);
        frames(1);
    }
    void lift(engine::Vec2 p, int finger = 0) {
        engine::inject::fingerUp(finger, p);
        frames(1);
    }

    size_t logLinesContaining(const std::string& text) const {
        size_t n = 0;
        for (const auto& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }

    engine::RefPtr<engine::Scene> scene;
    engine::RefPtr<LiradoDraw::DrawPenCanvas> canvas;
    std::vector<std::string> logLines;

private:
    engine::LogSink oldSink;
};
