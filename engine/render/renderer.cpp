// Quad batching, the sprite shader, clip and render-target stacks.
#include "engine/render/renderer.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"

namespace engine {
namespace {

// Gathers quads into one vertex list and sends them as a single indexed draw when the texture,
// blend pair, clip or target changes, or the batch is full. Clip, target and clear changes call
// flush() first, because it draws with the projection of the top of targets_ and the scissor set
// at that moment. Each target keeps in clipBase the number of clips that existed at its push, so
// an outer target's clips do not apply inside it. Drawing needs a target, from beginFrame() or
// pushTarget(), and pushes are undone in reverse order.
Renderer* gCurrent = nullptr;

const char* const kVertexShader = R"(
attribute vec2 aPosition;
attribute vec2 aTexCoord;
attribute vec4 aColor;
// Points to clip space: xy scale, zw offset.
uniform vec4 uProjection;
varying vec2 vTexCoord;
varying lowp vec4 vColor;
void main() {
    gl_Position = vec4(aPosition * uProjection.xy + uProjection.zw, 0.0, 1.0);
    vTexCoord = aTexCoord;
    vColor = aColor;
}
)";

const char* const kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
varying vec2 vTexCoord;
varying lowp vec4 vColor;
void main() {
    gl_FragColor = texture2D(uTexture, vTexCoord) * vColor;
}
)";

// The order here fixes the attribute slots: flush() feeds position, texture coordinate and colour
// through slots 0, 1 and 2.
const char* const kAttributes[] = {"aPosition", "aTexCoord", "aColor"};

// Without 32-bit indices a draw call reaches at most 65536 vertices.
constexpr size_t kMaxNarrowQuads = 65536 / 4;

Image whitePixel() { return Image::blank(1, 1, {255, 255, 255, 255}); }

}  // namespace

Renderer* Renderer::current() { return gCurrent; }

// The white texture has no file behind it, so it carries a reloader that makes its pixel again
// after a lost context. gCurrent is set last: a failed create leaves the earlier renderer current.
std::unique_ptr<Renderer> Renderer::create() {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->buildObjects()) return nullptr;
    r->white_ = Texture::createFromImage(whitePixel(), 1, [] { return std::optional<Image>(whitePixel()); });
    if (!r->white_) return nullptr;
    gCurrent = r.get();
    return r;
}

Renderer::~Renderer() {
    // Cleared before the members go: white_ is released after this body, and a dying texture asks
    // current() for a renderer to flush.
    if (gCurrent == this) gCurrent = nullptr;
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
}

bool Renderer::buildObjects() {
    program_ = ShaderProgram::create("sprite", kVertexShader, kFragmentShader, kAttributes);
    if (!program_) return false;
    projectionLocation_ = program_->uniform("uProjection");
    samplerLocation_ = program_->uniform("uTexture");
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    wideIndices_ = extensions && std::strstr(extensions, "GL_OES_element_index_uint");
    // Four vertices a quad: 16384 quads use indices 0 to 65535, the whole 16-bit range.
    maxQuadsPerDraw_ = wideIndices_ ? size_t(1) << 24 : kMaxNarrowQuads;
    // The new index buffer is empty, so the capacity must read zero or ensureIndexCapacity() would
    // skip filling it.
    indexCapacityQuads_ = 0;
    // Some platforms draw to a framebuffer other than 0 (the one bound when we start).
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer_);
    ensureIndexCapacity(1024);
    return true;
}

// The names died with their context. Deleting them now could hit objects of the new context that
// were given the same numbers.
void Renderer::forgetObjects() {
    if (program_) program_->forget();
    program_.reset();
    vertexBuffer_ = indexBuffer_ = 0;
    indexCapacityQuads_ = 0;
}

// The pending batch is dropped, not drawn, since its texture name belongs to the lost context.
// Emptying both stacks and inFrame_ lets the next beginFrame() pass its checks, even if the loss
// came in mid-frame.
bool Renderer::restoreContext() {
    forgetObjects();
    vertices_.clear();
    targets_.clear();
    clips_.clear();
    inFrame_ = false;
    if (!buildObjects()) return false;
    TextureCache::instance().reloadAll();
    return true;
}

void Renderer::ensureIndexCapacity(size_t quads) {
    if (quads <= indexCapacityQuads_) return;
    // Grows by doubling, so a scene that settles stops reallocating.
    size_t capacity = std::max<size_t>(indexCapacityQuads_ * 2, 1024);
    while (capacity < quads) capacity *= 2;
    // drawQuad() flushes at maxQuadsPerDraw_, so the capped capacity still covers any batch, and
    // narrow indices cannot wrap.
    capacity = std::min(capacity, maxQuadsPerDraw_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    auto fill = [capacity](auto* indices) {
        for (size_t q = 0; q < capacity; ++q) {
            const auto base = q * 4;
            auto* i = indices + q * 6;
            using Index = std::remove_pointer_t<decltype(i)>;
            // Two triangles share the edge between corners 1 and 2. Quad 1 starts at vertex 4 and
            // gets 4, 5, 6 and 6, 5, 7.
            i[0] = Index(base), i[1] = Index(base + 1), i[2] = Index(base + 2);
            i[3] = Index(base + 2), i[4] = Index(base + 1), i[5] = Index(base + 3);
        }
    };
    if (wideIndices_) {
        std::vector<uint32_t> indices(capacity * 6);
        fill(indices.data());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    } else {
        std::vector<uint16_t> indices(capacity * 6);
        fill(indices.data());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    }
    indexCapacityQuads_ = capacity;
}

void Renderer::beginFrame(Size viewportPixels, Size stagePoints) {
    beginFrame(Rect{{0, 0}, viewportPixels}, stagePoints);
}

void Renderer::beginFrame(Rect viewportPixels, Size stagePoints) {
    assert(!inFrame_ && "Renderer::beginFrame: the previous frame was not ended; call endFrame() first");
    assert(targets_.empty() && "Renderer::beginFrame: a render target is still pushed; call popTarget()");
    inFrame_ = true;
    drawCalls_ = quads_ = 0;
    clips_.clear();
    const Target screen{GLuint(screenFramebuffer_),
                        {GLint(std::lround(viewportPixels.minX())), GLint(std::lround(viewportPixels.minY())),
                         GLint(std::lround(viewportPixels.size.width)), GLint(std::lround(viewportPixels.size.height))},
                        stagePoints,
                        0,
                        false};
    targets_.push_back(screen);
    bindTarget(screen);
    // With no clips left this turns the scissor test off, so the clear below reaches the whole
    // framebuffer; the viewport does not limit glClear.
    applyClip();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::endFrame() {
    assert(inFrame_ && "Renderer::endFrame: no frame was begun");
    flush();
    assert(targets_.size() == 1 && "Renderer::endFrame: a render target is still pushed; call popTarget()");
    assert(clips_.empty() && "Renderer::endFrame: a clip is still pushed; call popClip()");
    targets_.clear();
    clips_.clear();
    inFrame_ = false;
    drawCallsLast_ = drawCalls_;
    quadsLast_ = quads_;
}

void Renderer::drawQuad(const Texture& texture, BlendFunc blend, const QuadVertices& corners) {
    assert(!targets_.empty() && "Renderer::drawQuad: draw between beginFrame and endFrame or inside a pushed target");
    const size_t quads = vertices_.size() / 4;
    // Only the texture and blend pair of the current batch are remembered, so quads that need
    // others must wait until the earlier ones are drawn. This also keeps the drawing order.
    if (quads > 0 && (texture.id() != batchTexture_ || blend != batchBlend_ || quads >= maxQuadsPerDraw_)) flush();
    batchTexture_ = texture.id();
    batchBlend_ = blend;
    vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
}

void Renderer::flush() {
    if (vertices_.empty()) return;
    const size_t quads = vertices_.size() / 4;
    ensureIndexCapacity(quads);
    const Target& t = targets_.back();

    glUseProgram(program_->id());
    // Maps 0 to the target's size in points onto -1 to 1. On a stage 400 points wide, x = 300
    // gives 300 * 2 / 400 - 1 = 0.5.
    glUniform4f(projectionLocation_, 2.f / t.points.width, 2.f / t.points.height, -1.f, -1.f);
    glUniform1i(samplerLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchTexture_);
    glEnable(GL_BLEND);
    glBlendFunc(batchBlend_.src, batchBlend_.dst);

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // A fresh store each time, so the driver never waits for the previous draw to finish reading.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    // Normalised: a byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), wideIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);

    ++drawCalls_;
    quads_ += int(quads);
    vertices_.clear();
}

void Renderer::flushIfUsing(GLuint textureId) {
    if (!vertices_.empty() && batchTexture_ == textureId) flush();
}

void Renderer::clear(Color4F color) {
    assert(!targets_.empty() && "Renderer::clear: nothing is bound; begin a frame or push a target");
    flush();
    // Targets hold premultiplied colour, as the textures and vertex colours do.
    const Color4F c = color.premultiplied();
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::pushClip(Rect world) {
    assert(!targets_.empty() && "Renderer::pushClip: begin a frame or push a target first");
    flush();
    const Target& t = targets_.back();
    const float sx = float(t.viewport[2]) / t.points.width, sy = float(t.viewport[3]) / t.points.height;
    // Edges are rounded, not sizes, so clips that share an edge in points share it in pixels. With
    // a viewport at x = 100, 800 pixels wide for 400 points, a clip from 10 to 60 covers pixels
    // 120 to 220.
    int x0 = t.viewport[0] + int(std::lround(world.minX() * sx));
    int y0 = t.viewport[1] + int(std::lround(world.minY() * sy));
    int x1 = t.viewport[0] + int(std::lround(world.maxX() * sx));
    int y1 = t.viewport[1] + int(std::lround(world.maxY() * sy));
    // Only a clip of this same target can be the outer one; those below clipBase are in another
    // target's pixels.
    if (clips_.size() > t.clipBase) {
        const PixelRect& outer = clips_.back();
        x0 = std::max(x0, outer.x), y0 = std::max(y0, outer.y);
        x1 = std::min(x1, outer.x + outer.w), y1 = std::min(y1, outer.y + outer.h);
    }
    // Clips that do not overlap give a size of zero, which draws nothing; glScissor rejects
    // negative sizes.
    clips_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    applyClip();
}

void Renderer::popClip() {
    assert(!targets_.empty() && clips_.size() > targets_.back().clipBase &&
           "Renderer::popClip: more pops than pushes in this target");
    flush();
    clips_.pop_back();
    applyClip();
}

void Renderer::applyClip() {
    if (targets_.empty() || clips_.size() <= targets_.back().clipBase) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const PixelRect& r = clips_.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x, r.y, r.w, r.h);
}

void Renderer::bindTarget(const Target& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glViewport(t.viewport[0], t.viewport[1], t.viewport[2], t.viewport[3]);
}

void Renderer::pushTarget(const Texture& target) {
    assert(target.isRenderTarget() && "Renderer::pushTarget: the texture was not made by createRenderTarget");
    flush();
    // Outside a frame there is no target to return to, so a placeholder records the bound
    // framebuffer and viewport. It also gives popTarget() the second entry it expects.
    if (targets_.empty()) {
        Target outside{0, {0, 0, 0, 0}, {1, 1}, clips_.size(), true};
        GLint fb = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        outside.framebuffer = GLuint(fb);
        glGetIntegerv(GL_VIEWPORT, outside.viewport);
        targets_.push_back(outside);
    }
    const Size px = target.pixelSize();
    const Target t{target.framebuffer(), {0, 0, GLint(px.width), GLint(px.height)}, target.size(), clips_.size(), false};
    targets_.push_back(t);
    bindTarget(t);
    applyClip();
}

void Renderer::popTarget() {
    assert(targets_.size() >= 2 && "Renderer::popTarget: no target was pushed");
    // Must come before the pop, while this target is still bound and on top with its own
    // projection.
    flush();
    assert(clips_.size() == targets_.back().clipBase && "Renderer::popTarget: a clip pushed in this target is still on");
    targets_.pop_back();
    bindTarget(targets_.back());
    // The placeholder has served once its framebuffer and viewport are bound again. Removing it
    // leaves targets_ empty, as beginFrame() requires.
    if (targets_.back().outsideFrame) {
        targets_.pop_back();
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    applyClip();
}

}  // namespace engine
