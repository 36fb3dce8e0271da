// The GLES2 renderer: batches textured, coloured quads into as few draw calls as the textures and
// blend pairs allow, with scissor clips and render targets. World coordinates are points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/render/blend_func.h"
#include "engine/render/gl.h"

namespace engine {

class ShaderProgram;
class Texture;

// One corner of a quad: world position in points, texture coordinate (v = 0 is the picture's top
// row), colour premultiplied by its alpha.
struct Vertex {
    Vec2 position;
    float u = 0, v = 0;
    Color4B color;
};

// Corners in the order bottom-left, bottom-right, top-left, top-right.
using QuadVertices = Vertex[4];

// A node's colour and opacity as a vertex colour for premultiplied textures.
constexpr Color4B premultipliedTint(Color3B c, uint8_t opacity) {
    const unsigned a = opacity;
    return {uint8_t((c.r * a + 127) / 255), uint8_t((c.g * a + 127) / 255), uint8_t((c.b * a + 127) / 255), opacity};
}

class Renderer {
public:
    // Needs a current GL context. Null, with a log line, when the shaders do not build.
    // The newest renderer becomes current().
    static std::unique_ptr<Renderer> create();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer nodes draw with outside a frame (render textures); null when there is none.
    static Renderer* current();

    // Frame ------------------------------------------------------------------------------------
    // Binds the screen, maps the stage (points) onto the viewport (pixels) and clears to black.
    void beginFrame(Size viewportPixels, Size stagePoints);
    // The same into part of the window (a letterboxed stage); the rest is cleared to black.
    void beginFrame(Rect viewportPixels, Size stagePoints);
    // Draws what is still batched.
    void endFrame();
    int drawCallsLastFrame() const { return drawCallsLast_; }
    int quadsLastFrame() const { return quadsLast_; }

    // Drawing ----------------------------------------------------------------------------------
    void drawQuad(const Texture& texture, BlendFunc blend, const QuadVertices& corners);
    // A 1x1 white texture: coloured quads use it so they batch with sprites.
    const Texture& whiteTexture() const { return *white_; }
    // Clears the current target (inside the current clip) to a straight-alpha colour.
    void clear(Color4F color);
    void flush();

    // Clipping: nested clips intersect. The rectangle is in world points of the current target.
    void pushClip(Rect worldPoints);
    void popClip();

    // Render targets: until popTarget, drawing goes into `target` (made by Texture::createRenderTarget),
    // whose world is its own size in points. Works inside and outside a frame.
    void pushTarget(const Texture& target);
    void popTarget();

    // Context loss -----------------------------------------------------------------------------
    // Call once a lost GL context has been recreated: the old GL names are forgotten, the
    // renderer's objects are built again and every texture is reloaded.
    bool restoreContext();

    // Textures call this before their GL name goes away or changes, so a pending batch is drawn.
    void flushIfUsing(GLuint textureId);

private:
    struct Target {
        GLuint framebuffer;
        GLint viewport[4];
        Size points;
        size_t clipBase;
        // Pushed outside a frame: restores the GL state found at the push.
        bool outsideFrame;
    };
    struct PixelRect {
        int x, y, w, h;
    };

    Renderer() = default;
    bool buildObjects();
    void forgetObjects();
    void ensureIndexCapacity(size_t quads);
    void bindTarget(const Target& t);
    void applyClip();

    std::unique_ptr<ShaderProgram> program_;
    GLint projectionLocation_ = -1;
    GLint samplerLocation_ = -1;
    GLuint vertexBuffer_ = 0;
    GLuint indexBuffer_ = 0;
    // 32-bit indices let one draw call hold any number of quads.
    bool wideIndices_ = false;
    size_t indexCapacityQuads_ = 0;
    size_t maxQuadsPerDraw_ = 0;
    GLint screenFramebuffer_ = 0;
    RefPtr<Texture> white_;

    // The batch: quads that share one texture and one blend pair.
    std::vector<Vertex> vertices_;
    GLuint batchTexture_ = 0;
    BlendFunc batchBlend_;

    std::vector<Target> targets_;
    std::vector<PixelRect> clips_;
    bool inFrame_ = false;

    int drawCalls_ = 0, quads_ = 0;
    int drawCallsLast_ = 0, quadsLast_ = 0;
};

}  // namespace engine
