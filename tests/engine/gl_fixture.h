// A real GL context for tests: one hidden window on SDL's offscreen driver (Mesa's llvmpipe)
// and one Renderer for the whole test binary, plus a scratch resource folder and log capture.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/app/window.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite_frame.h"

namespace testgl {

struct Context {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::Renderer> renderer;
};

inline Context& context() {
    static Context c = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Context made;
        made.window = engine::Window::open({.title = "tests", .width = 64, .height = 96, .vsync = false});
        if (made.window) made.renderer = engine::Renderer::create();
        return made;
    }();
    return c;
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context().renderer) << "no GL context: is SDL_VIDEODRIVER=offscreen and Mesa installed?";
        renderer = context().renderer.get();
        root = std::filesystem::temp_directory_path() /
               ("eyeclinic-render-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "2x");
        auto& files = engine::FileUtils::instance();
        oldRoot = files.resourceRoot();
        oldDensity = files.density();
        files.setResourceRoot(root);
        files.setDensity(2);
        oldSink = engine::setLogSink([this](engine::LogLevel, std::string_view line) { logLines.emplace_back(line); });
    }

    void TearDown() override {
        engine::SpriteFrameCache::instance().removeAll();
        engine::TextureCache::instance().removeAll();
        engine::setLogSink(oldSink);
        auto& files = engine::FileUtils::instance();
        files.setResourceRoot(oldRoot);
        files.setDensity(oldDensity);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Writes a PNG (straight alpha) into the 2x resource folder.
    void writePNG(const std::string& name, const engine::Image& img) {
        const auto path = root / "2x" / name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(img.savePNG(path.string(), true));
    }
    void writeFile(const std::string& name, const std::string& text) {
        const auto path = root / "2x" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A picture in four opaque quadrants: top-left red, top-right green, bottom-left blue,
    // bottom-right white, so any flip or turn shows.
    static engine::Image quadrants(int w, int h) {
        engine::Image img = engine::Image::blank(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) img.setPixel(x, y, quadrantColor(x < w / 2, y < h / 2));
        }
        return img;
    }
    static engine::Color4B quadrantColor(bool left, bool top) {
        if (top) return left ? engine::Color4B{255, 0, 0, 255} : engine::Color4B{0, 255, 0, 255};
        return left ? engine::Color4B{0, 0, 255, 255} : engine::Color4B{255, 255, 255, 255};
    }

    // Draws the nodes into a fresh transparent render texture and reads it back.
    engine::Image drawInto(engine::Size points, std::initializer_list<engine::Node*> nodes) {
        auto rt = engine::RenderTexture::create(points.width, points.height);
        EXPECT_TRUE(rt);
        if (!rt) return {};
        rt->beginWithClear({0, 0, 0, 0});
        for (engine::Node* n : nodes) n->visit(*renderer, engine::Affine::identity());
        rt->end();
        return rt->readPixels();
    }

    // The pixel under a point of a picture drawn at density 2 (points y up, picture rows down).
    static engine::Color4B at(const engine::Image& img, float x, float y) {
        return img.pixel(int(x * 2), img.height - 1 - int(y * 2));
    }

    size_t logLinesContaining(const std::string& text) const {
        size_t n = 0;
        for (const auto& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }

    engine::Renderer* renderer = nullptr;
    std::filesystem::path root;
    std::vector<std::string> logLines;

private:
    std::filesystem::path oldRoot;
    int oldDensity = 2;
    engine::LogSink oldSink;
};

}  // namespace testgl

// Readable colour failures.
namespace engine {
inline void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
}  // namespace engine
