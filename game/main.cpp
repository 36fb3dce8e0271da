// The eyeclinic program. Until the game's screens exist it shows the engine's test scene:
// coloured tiles that hop where you tap. `--autoplay` plays it by itself (headless when there is
// no display) and writes screenshots.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/action/actions.h"
#include "engine/app/application.h"
#include "engine/app/event_injector.h"
#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/scene/layer_color.h"

using namespace engine;

namespace {

struct Options {
    bool autoplay = false;
    std::string shots;
    long seed = 1;
};

// Tiles that hop to wherever the player taps.
class DemoLayer : public Layer {
public:
    static RefPtr<DemoLayer> create() {
        RefPtr<DemoLayer> l(new DemoLayer());
        return l->init() ? l : nullptr;
    }
    bool init() override {
        if (!Layer::init()) return false;
        addChild(LayerColor::create({255, 236, 200, 255}), -1);
        const Color4B colours[] = {{240, 110, 90, 255}, {90, 170, 240, 255}, {120, 200, 110, 255}};
        for (int i = 0; i < 3; ++i) {
            auto tile = LayerColor::create(colours[i], 48, 48);
            tile->setIgnoreAnchorForPosition(false);
            tile->setAnchorPoint({0.5f, 0.5f});
            tile->setPosition(80.f + 80.f * float(i), contentSize().height / 2);
            tile->runAction(RepeatForever::create(Sequence::create(
                {DelayTime::create(0.2f * float(i)), RotateBy::create(1.2f, 360), DelayTime::create(0.6f - 0.2f * float(i))})));
            addChild(tile, 0, 100 + i);
            tiles_[i] = tile.get();
        }
        setTouchMode(TouchMode::OneByOne);
        setTouchEnabled(true);
        return true;
    }
    bool touchBegan(Touch* touch) override {
        Node* tile = tiles_[next_++ % 3];
        tile->stopActionByTag(7);
        auto hop = JumpTo::create(0.5f, touch->location(), 40, 1);
        hop->setTag(7);
        tile->runAction(hop);
        return true;
    }

private:
    Node* tiles_[3] = {};
    int next_ = 0;
};

class DemoApp : public Application {
public:
    bool didFinishLaunching() override {
        auto scene = Scene::create();
        auto layer = DemoLayer::create();
        if (!scene || !layer) return false;
        scene->addChild(layer);
        Director::instance().runWithScene(scene);
        return true;
    }
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "eyeclinic: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--shots") {
            const char* v = value("--shots");
            if (!v) return false;
            o.shots = v;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return false;
            o.seed = std::strtol(v, nullptr, 10);
        } else if (a == "--patient") {
            if (!value("--patient")) return false;
        } else {
            std::fprintf(stderr, "usage: eyeclinic [--autoplay] [--patient N] [--seed S] [--shots DIR]\n");
            return false;
        }
    }
    return true;
}

// Plays the test scene for a few seconds of virtual time with taps, writing screenshots.
int autoplay(DemoApp& app, const Options& o) {
    DirectorConfig config;
    config.window.width = 320;
    config.window.height = 480;
    config.density = 2;
    if (app.start(config) != 0) return 1;
    Director& director = Director::instance();
    std::printf("reached DemoLayer\n");
    int failures = 0;
    const Vec2 taps[] = {{60, 120}, {250, 380}, {160, 240}};
    for (int frame = 0; frame < 180; ++frame) {
        if (frame % 60 == 10) inject::fingerDown(0, taps[frame / 60]);
        if (frame % 60 == 12) inject::fingerUp(0, taps[frame / 60]);
        director.step(1.f / 60);
        if (!o.shots.empty() && frame % 60 == 59) {
            const std::string path = o.shots + "/demo-" + std::to_string(frame / 60) + ".png";
            if (!director.saveScreenshot(path)) ++failures;
        }
    }
    director.shutdown();
    std::printf("finished\n");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    if (const char* res = std::getenv("EYECLINIC_RES")) FileUtils::instance().setResourceRoot(res);
    if (!options.shots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.shots, ec);
        if (ec) {
            std::fprintf(stderr, "eyeclinic: cannot create %s: %s\n", options.shots.c_str(), ec.message().c_str());
            return 1;
        }
    }
    DemoApp app;
    if (options.autoplay) return autoplay(app, options);
    DirectorConfig config;
    config.window.width = 400;
    config.window.height = 600;
    return app.run(config);
}
