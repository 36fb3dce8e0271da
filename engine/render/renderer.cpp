// Quad batching, the sprite shader, clip and render-target stacks.
#include "engine/render/renderer.h"

#include <algorithm>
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

Renderer* gCurrent = nullptr;
// Whether the GL is llvmpipe, which holds drawn passes (see settlePasses).
bool gSettlePasses = false;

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

// llvmpipe keeps every pass it drew holding its textures until it takes that pass's slot again,
// and it takes the first free slot. Passes into render targets during a frame's update, still
// being rasterised when the frame drew, pushed the frame's own passes into slots seldom taken
// again, where they kept textures deleted long before (25 MB from the second game on). Waiting
// for them before the frame draws keeps the frame's passes in the first slots, taken again by
// every frame; the frame's swap would wait for that work anyway.
void Renderer::settlePasses() {
    if (gSettlePasses) glFinish();
}

std::unique_ptr<Renderer> Renderer::create() {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->buildObjects()) return nullptr;
    r->white_ = Texture::createFromImage(whitePixel(), 1, [] { return std::optional<Image>(whitePixel()); });
    if (!r->white_) return nullptr;
    // Every sample of a single texel is that texel, so nearest filtering shows the same colours,
    // and a software rasteriser shades a whole-screen veil with it in much less time.
    r->white_->setSmooth(false);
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
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    gSettlePasses = rendererName && std::strstr(rendererName, "llvmpipe");
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    wideIndices_ = extensions && std::strstr(extensions, "GL_OES_element_index_uint");
    maxQuadsPerDraw_ = wideIndices_ ? size_t(1) << 24 : kMaxNarrowQuads;
    indexCapacityQuads_ = 0;
    // Some platforms draw to a framebuffer other than 0 (the one bound when we start).
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer_);
    GLint bits[4] = {};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    screenLikeCopy_ = bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && bits[3] == 8;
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

bool Renderer::restoreContext() {
    forgetObjects();
    vertices_.clear();
    targets_.clear();
    clips_.clear();
    inFrame_ = false;
    shown_.clear();
    frame_.clear();
    frameTextures_.clear();
    forgetStillPart();
    wholeNext_ = true;
    if (!buildObjects()) return false;
    TextureCache::instance().reloadAll();
    return true;
}

void Renderer::ensureIndexCapacity(size_t quads) {
    if (quads <= indexCapacityQuads_) return;
    // Grows by doubling, so a scene that settles stops reallocating.
    size_t capacity = std::max<size_t>(indexCapacityQuads_ * 2, 1024);
    while (capacity < quads) capacity *= 2;
    capacity = std::min(capacity, maxQuadsPerDraw_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    auto fill = [capacity](auto* indices) {
        for (size_t q = 0; q < capacity; ++q) {
            const auto base = q * 4;
            auto* i = indices + q * 6;
            using Index = std::remove_pointer_t<decltype(i)>;
            // The second triangle winds the other way (nothing is culled). llvmpipe takes two
            // triangles of one winding for a rectangle, drawn with rounding of its own, and which
            // quads it pairs depends on where it splits a draw call: a frame drawn in part would
            // then differ from it drawn whole.
            i[0] = Index(base), i[1] = Index(base + 1), i[2] = Index(base + 2);
            i[3] = Index(base + 1), i[4] = Index(base + 2), i[5] = Index(base + 3);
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
    beginFrame(viewportPixels, Rect{{0, 0}, viewportPixels}, stagePoints);
}

void Renderer::beginFrame(Size screenPixels, Rect viewportPixels, Size stagePoints) {
    assert(!inFrame_ && "Renderer::beginFrame: the previous frame was not ended; call endFrame() first");
    assert(targets_.empty() && "Renderer::beginFrame: a render target is still pushed; call popTarget()");
    inFrame_ = true;
    drawCalls_ = quads_ = 0;
    clips_.clear();
    const PixelRect screen{0, 0, int(std::lround(screenPixels.width)), int(std::lround(screenPixels.height))};
    if (screen.w != screen_.w || screen.h != screen_.h) wholeNext_ = true;
    screen_ = screen;
    const Target target{nullptr,
                        GLuint(screenFramebuffer_),
                        {GLint(std::lround(viewportPixels.minX())), GLint(std::lround(viewportPixels.minY())),
                         GLint(std::lround(viewportPixels.size.width)), GLint(std::lround(viewportPixels.size.height))},
                        stagePoints,
                        0,
                        false};
    const bool sameMapping = std::equal(std::begin(target.viewport), std::end(target.viewport),
                                        std::begin(screenTarget_.viewport)) &&
                             target.points == screenTarget_.points;
    if (!sameMapping) wholeNext_ = true;
    screenTarget_ = target;
    targets_.push_back(target);
    frame_.clear();
    frameTextures_.clear();
    // The window outside the viewport is black too.
    record(nullptr, BlendFunc::opaque(), nullptr, {0, 0, 0, 1});
}

bool Renderer::endFrame() {
    assert(inFrame_ && "Renderer::endFrame: no frame was begun");
    assert(targets_.size() == 1 && "Renderer::endFrame: a render target is still pushed; call popTarget()");
    assert(clips_.empty() && "Renderer::endFrame: a clip is still pushed; call popClip()");
    targets_.clear();
    clips_.clear();
    inFrame_ = false;
    for (Recorded& r : frame_) r.version = r.page ? r.page->contentVersion() : 0;
    size_t unchanged = 0;
    while (unchanged < shown_.size() && unchanged < frame_.size() &&
           sameRecorded(shown_[unchanged], frame_[unchanged]))
        ++unchanged;
    DamageRegion damage;
    const bool screenAsBefore = ensureScreenCopy() && !wholeNext_;
    // A new size or mapping of the screen: the same quads land on other pixels.
    if (!screenAsBefore) {
        forgetStillPart();
        lastWholeUnchanged_ = 0;
    }
    if (!screenAsBefore || !partial_) {
        damage.add(screenBox());
    } else {
        findDamage(damage);
        // Past half the screen one whole pass costs less than several scissored ones.
        if (damage.area() * 2 > screenBox().area()) {
            damage.clear();
            damage.add(screenBox());
        }
    }
    settleTextures();
    shown_.swap(frame_);
    frame_.clear();
    quadsLast_ = int(shown_.size()) - 1;
    if (damage.empty()) {
        frameTextures_.clear();
        redrawnLast_ = 0;
        drawCallsLast_ = 0;
        return false;
    }
    wholeNext_ = false;
    // A frame that goes another way than the one before (onto the screen or into the kept copy)
    // is drawn whole, and takes nothing from a picture made the other way: a GL may round blends
    // into its screen's storage otherwise than into a texture's, and the two must not mix.
    const bool straight = straightOntoScreen();
    if (straight != copyBehind_) {
        damage.clear();
        damage.add(screenBox());
        forgetStillPart();
    }
    // Drawn whole, the frame may take what lies still under its moving part from a picture,
    // made when the same first quads have stayed through the last whole frames too: a single
    // frame that changes the screen (a scene shown without a transition) would only pay for it.
    const bool whole = damage.area() >= screenBox().area();
    const size_t steady = std::min(unchanged, lastWholeUnchanged_);
    lastWholeUnchanged_ = whole ? unchanged : 0;
    drawInto(damage, straight, whole && partial_, steady);
    frameTextures_.clear();
    if (straight) {
        shownLast_ = damage;
        if (checkFollows()) copyScreenInto(*screenCopy_);
    } else {
        showScreenCopy(screenKept_ ? damage : DamageRegion::whole(screenBox()));
    }
    copyBehind_ = straight;
    drawCallsLast_ = drawCalls_;
    redrawnLast_ = damage.area();
    return true;
}

void Renderer::redrawLastFrame() {
    if (shown_.empty() || !ensureScreenCopy()) return;
    drawCalls_ = 0;
    const DamageRegion whole = DamageRegion::whole(screenBox());
    drawInto(whole, copyBehind_);
    if (copyBehind_) {
        shownLast_ = whole;
    } else {
        showScreenCopy(whole);
    }
}

void Renderer::copyScreenInto(const Texture& picture) {
    picture.forgetOpaque();
    picture.forgetSeeThrough();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(screenFramebuffer_));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture.id());
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, screen_.w, screen_.h);
}

void Renderer::checkScreenKept() {
    if (!screenCopy_ || ++drawnSinceCheck_ < (screenKept_ ? kRecheckEvery : 1)) return;
    drawnSinceCheck_ = 0;
    // The screen just shown, read from the buffer the next frame will draw into.
    const bool kept = sameRows(GLuint(screenFramebuffer_), screenCopy_->framebuffer());
    if (!kept) {
        if (screenKept_) logInfo("renderer: the screen no longer keeps its picture after a swap; frames are shown whole");
        screenKept_ = false;
        keptChecks_ = -1;
        return;
    }
    if (keptChecks_ < 0 || screenKept_) return;
    if (++keptChecks_ >= kChecksBeforeTrusting) screenKept_ = true;
}

int Renderer::drawCallsForWholeFrame() {
    planBatches(screenBox(), 0, SIZE_MAX, findCover(screenBox(), 0, SIZE_MAX));
    return int(plannedDrawCalls());
}

size_t Renderer::plannedDrawCalls() const {
    return size_t(std::count_if(batches_.begin(), batches_.end(), [](const Batch& b) { return !b.clears; }));
}

bool Renderer::mayCover(const PixelBox& reach, int64_t targetArea) {
    return reach.area() * 64 >= targetArea;
}

PixelBox Renderer::currentClip() const {
    const Target& t = targets_.back();
    if (clips_.size() <= t.clipBase) return t.texture ? PixelBox{0, 0, GLint(t.viewport[2]), GLint(t.viewport[3])} : screenBox();
    const PixelRect& c = clips_.back();
    return {c.x, c.y, c.x + c.w, c.y + c.h};
}

PixelBox Renderer::pixelBounds(const Target& t, const QuadVertices& corners) const {
    const float sx = float(t.viewport[2]) / t.points.width, sy = float(t.viewport[3]) / t.points.height;
    float x0 = corners[0].position.x, x1 = x0, y0 = corners[0].position.y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, corners[i].position.x), x1 = std::max(x1, corners[i].position.x);
        y0 = std::min(y0, corners[i].position.y), y1 = std::max(y1, corners[i].position.y);
    }
    // A node thrown far off (or scaled without bound) must not overflow the pixel box: beyond a
    // few million pixels every box is off every target alike.
    const auto pixel = [](float v) {
        constexpr float kFar = 1.0e7f;
        return !(v > -kFar) ? -int(kFar) : !(v < kFar) ? int(kFar) : int(v);
    };
    // A pixel more on every side than the corners reach: rounding never leaves one out.
    return {t.viewport[0] + pixel(std::floor(x0 * sx)) - 1, t.viewport[1] + pixel(std::floor(y0 * sy)) - 1,
            t.viewport[0] + pixel(std::ceil(x1 * sx)) + 1, t.viewport[1] + pixel(std::ceil(y1 * sy)) + 1};
}

void Renderer::record(const Texture* texture, BlendFunc blend, const QuadVertices* corners, Color4F clearColor) {
    Recorded r{};
    r.blend = blend;
    r.clip = currentClip();
    if (corners) {
        std::copy(std::begin(*corners), std::end(*corners), std::begin(r.corners));
        const PixelBox reach = pixelBounds(screenTarget_, *corners);
        r.bounds = reach.intersection(r.clip);
        r.cut = !r.clip.contains(reach);
        r.page = texture->page();
        r.textureId = texture->id();
        // Taken while the texture is sure to be alive, and for quads large enough to hide much.
        if (mayCover(r.bounds, screenBox().area())) r.opaque = opaquePixels(r);
        r.onCentres = onTexelCentres(r.corners, r.page, screenTarget_);
        if (frameTextures_.empty() || frameTextures_.back().get() != texture) {
            frameTextures_.emplace_back(const_cast<Texture*>(texture));
        }
    } else {
        r.clears = true;
        r.clearColor = clearColor.premultiplied();
        r.bounds = r.clip;
    }
    frame_.push_back(r);
}

void Renderer::findDamage(DamageRegion& damage) {
    // The two frames are matched in order; a quad that only one of them has (one shown or hidden,
    // added or removed) is skipped over, so those after it still match their own.
    constexpr size_t kLookAhead = 8;
    size_t i = 0, j = 0;
    while (i < shown_.size() && j < frame_.size()) {
        if (sameRecorded(shown_[i], frame_[j])) {
            ++i, ++j;
            continue;
        }
        size_t gone = 0, added = 0;
        for (size_t k = 1; k <= kLookAhead && !gone && !added; ++k) {
            if (i + k < shown_.size() && sameRecorded(shown_[i + k], frame_[j])) gone = k;
            else if (j + k < frame_.size() && sameRecorded(shown_[i], frame_[j + k])) added = k;
        }
        if (gone || added) {
            for (; gone > 0; --gone) damage.add(shown_[i++].bounds);
            for (; added > 0; --added) damage.add(frame_[j++].bounds);
            continue;
        }
        damage.add(changedArea(shown_[i++], frame_[j++]));
    }
    for (; i < shown_.size(); ++i) damage.add(shown_[i].bounds);
    for (; j < frame_.size(); ++j) damage.add(frame_[j].bounds);
}

bool Renderer::sameRecorded(const Recorded& a, const Recorded& b) {
    return a.version == b.version && sameDraw(a, b);
}

bool Renderer::sameDraw(const Recorded& a, const Recorded& b) {
    return a.page == b.page && a.textureId == b.textureId && a.blend == b.blend && a.clip == b.clip &&
           a.clears == b.clears && std::memcmp(a.corners, b.corners, sizeof a.corners) == 0 &&
           (!a.clears || std::memcmp(&a.clearColor, &b.clearColor, sizeof a.clearColor) == 0);
}

PixelBox Renderer::changedArea(const Recorded& before, const Recorded& now) const {
    if (!sameDraw(before, now)) return before.bounds.united(now.bounds);
    if (before.version == now.version) return {};
    PixelBox changed;
    if (!now.page->changedSince(before.version, changed)) return now.bounds;
    if (changed.empty()) return {};
    // The changed texels, a texel more for filtering, carried through the quad's own mapping
    // from texture to screen (an affine one: bottom-left, bottom-right and top-left corners).
    const Size page = now.page->pixelSize();
    const float u0 = (float(changed.x0) - 1) / page.width, u1 = (float(changed.x1) + 1) / page.width;
    const float v0 = (float(changed.y0) - 1) / page.height, v1 = (float(changed.y1) + 1) / page.height;
    const Vertex& a = now.corners[0];
    const Vertex& b = now.corners[1];
    const Vertex& c = now.corners[2];
    const Vertex& d = now.corners[3];
    const float du1 = b.u - a.u, dv1 = b.v - a.v, du2 = c.u - a.u, dv2 = c.v - a.v;
    const float det = du1 * dv2 - du2 * dv1;
    const Vec2 far{b.position.x + c.position.x - a.position.x, b.position.y + c.position.y - a.position.y};
    const bool parallelogram = std::abs(far.x - d.position.x) < 1e-3f && std::abs(far.y - d.position.y) < 1e-3f;
    if (std::abs(det) < 1e-12f || !parallelogram) return now.bounds;
    QuadVertices mapped{};
    const float us[2] = {u0, u1}, vs[2] = {v0, v1};
    for (int i = 0; i < 4; ++i) {
        const float du = us[i & 1] - a.u, dv = vs[i >> 1] - a.v;
        const float s = (du * dv2 - dv * du2) / det, t = (du1 * dv - dv1 * du) / det;
        mapped[i].position = {a.position.x + s * (b.position.x - a.position.x) + t * (c.position.x - a.position.x),
                              a.position.y + s * (b.position.y - a.position.y) + t * (c.position.y - a.position.y)};
    }
    return pixelBounds(screenTarget_, mapped).intersection(now.bounds);
}

void Renderer::settleTextures() {
    for (const RefPtr<Texture>& t : frameTextures_) t->settleChanges();
}

bool Renderer::onTexelCentres(const Vertex* c, const Texture* page, const Target& t) {
    if (!page) return false;
    const Size texels = page->pixelSize();
    // A single texel is all that filtering can read.
    if (texels.width == 1 && texels.height == 1) return true;
    const bool unturned = c[0].v == c[1].v && c[2].v == c[3].v && c[0].u == c[2].u && c[1].u == c[3].u;
    if (!upright(c) || !unturned) return false;
    const float sx = float(t.viewport[2]) / t.points.width, sy = float(t.viewport[3]) / t.points.height;
    // Whole within a thousandth: far less than filtering weights tell apart.
    const auto whole = [](float v) { return std::abs(v - std::round(v)) < 1e-3f; };
    const auto oneToOne = [&](float p0, float p1, float t0, float t1) {
        return whole(p0) && whole(t0) && std::abs(std::abs(p1 - p0) - std::abs(t1 - t0)) < 1e-3f && p1 != p0;
    };
    return oneToOne(float(t.viewport[0]) + c[0].position.x * sx, float(t.viewport[0]) + c[1].position.x * sx,
                    c[0].u * texels.width, c[1].u * texels.width) &&
           oneToOne(float(t.viewport[1]) + c[0].position.y * sy, float(t.viewport[1]) + c[2].position.y * sy,
                    c[0].v * texels.height, c[2].v * texels.height);
}

bool Renderer::upright(const Vertex* c) {
    return c[0].position.y == c[1].position.y && c[2].position.y == c[3].position.y &&
           c[0].position.x == c[2].position.x && c[1].position.x == c[3].position.x;
}

PixelBox Renderer::opaquePixels(const Recorded& r) const {
    if (r.clears) return {};
    return opaquePixels(r.corners, r.page, r.blend, screenTarget_, r.bounds);
}

PixelBox Renderer::opaquePixels(const Vertex* c, const Texture* page_, BlendFunc blend, const Target& t,
                                const PixelBox& bounds) {
    if (!page_) return {};
    if (blend != BlendFunc::premultiplied() && blend != BlendFunc::opaque()) return {};
    for (int i = 0; i < 4; ++i) {
        if (c[i].color.a != 255) return {};
    }
    // Upright on the screen and unturned on its page.
    const bool unturned = c[0].v == c[1].v && c[2].v == c[3].v && c[0].u == c[2].u && c[1].u == c[3].u;
    if (!upright(c) || !unturned || c[0].u == c[1].u || c[0].v == c[2].v || c[0].position.x == c[1].position.x ||
        c[0].position.y == c[2].position.y)
        return {};
    const Size page = page_->pixelSize();
    const float tu0 = std::min(c[0].u, c[1].u) * page.width, tu1 = std::max(c[0].u, c[1].u) * page.width;
    const float tv0 = std::min(c[0].v, c[2].v) * page.height, tv1 = std::max(c[0].v, c[2].v) * page.height;
    PixelBox texels = page_->opaqueTexelsWithin(
        {int(std::ceil(tu0)), int(std::ceil(tv0)), int(std::floor(tu1)), int(std::floor(tv1))});
    // A texel in from every side: filtering there reads opaque texels alone.
    texels = {texels.x0 + 1, texels.y0 + 1, texels.x1 - 1, texels.y1 - 1};
    if (texels.empty()) return {};
    // Texels to the target's pixels along the quad's own mapping, a pixel in from every side.
    const float sx = float(t.viewport[2]) / t.points.width, sy = float(t.viewport[3]) / t.points.height;
    const auto along = [](float t0, float t1, float p0, float p1, float from, float to, float* lo,
                          float* hi) {
        const float a = p0 + (from - t0) / (t1 - t0) * (p1 - p0), b = p0 + (to - t0) / (t1 - t0) * (p1 - p0);
        *lo = std::min(a, b), *hi = std::max(a, b);
    };
    float x0, x1, y0, y1;
    along(c[0].u * page.width, c[1].u * page.width, float(t.viewport[0]) + c[0].position.x * sx,
          float(t.viewport[0]) + c[1].position.x * sx, float(texels.x0), float(texels.x1), &x0, &x1);
    along(c[0].v * page.height, c[2].v * page.height, float(t.viewport[1]) + c[0].position.y * sy,
          float(t.viewport[1]) + c[2].position.y * sy, float(texels.y0), float(texels.y1), &y0, &y1);
    const PixelBox inner{int(std::ceil(x0)) + 1, int(std::ceil(y0)) + 1, int(std::floor(x1)) - 1,
                         int(std::floor(y1)) - 1};
    return inner.intersection(bounds);
}

Renderer::Cover Renderer::findCover(const PixelBox& box, size_t first, size_t end) const {
    Cover best;
    if (!partial_) return best;
    // Only a quad over a good part of the box is worth it; most are small.
    const int64_t least = box.area() / 8;
    // The one that spares the most shading: what lies under it, not its own size, is what it
    // saves (a backdrop covers all of the screen and spares only the clear under it).
    int64_t bestSpared = 0;
    for (size_t i = first; i < std::min(end, shown_.size()); ++i) {
        const Recorded& r = shown_[i];
        if (r.clears || r.bounds.intersection(box).area() < least) continue;
        const PixelBox covered = r.opaque.intersection(box);
        if (covered.area() < least) continue;
        int64_t spared = 0;
        for (size_t j = first; j < i; ++j) {
            // A clear costs next to nothing; it only breaks ties.
            spared += shown_[j].clears ? 1 : shown_[j].bounds.intersection(covered).area();
        }
        if (spared > bestSpared || (spared == bestSpared && covered.area() > best.box.area())) {
            best = {i, covered};
            bestSpared = spared;
        }
    }
    return best;
}

int Renderer::outside(const PixelBox& box, const PixelBox& cover, PixelBox out[4]) {
    const PixelBox c = cover.intersection(box);
    if (c.empty()) {
        out[0] = box;
        return 1;
    }
    int n = 0;
    const PixelBox parts[4] = {{box.x0, box.y0, box.x1, c.y0},
                               {box.x0, c.y1, box.x1, box.y1},
                               {box.x0, c.y0, c.x0, c.y1},
                               {c.x1, c.y0, box.x1, c.y1}};
    for (const PixelBox& p : parts) {
        if (!p.empty()) out[n++] = p;
    }
    return n;
}

void Renderer::planBatches(const PixelBox& box, size_t first, size_t end, Cover cover) {
    planBatches(box, first, end, cover, true);
    // Pictures drawn beside a cover save pixels for draw calls: not past what a frame may take.
    if (plannedDrawCalls() > kMostDrawCalls) planBatches(box, first, end, cover, false);
}

void Renderer::planBatches(const PixelBox& box, size_t first, size_t end, Cover cover, bool picturesBeside) {
    batches_.clear();
    placements_.clear();
    underCoverPlanned_ = 0;
    pieces_.clear();
    pieceFirst_.assign(shown_.size(), UINT32_MAX);
    pieceCount_.assign(shown_.size(), 0);
    const Target& t = screenTarget_;
    const float px = t.points.width / float(t.viewport[2]), py = t.points.height / float(t.viewport[3]);
    // How far back a quad looks for a batch to join: enough for a menu's grid, bounded per quad.
    constexpr size_t kLookBack = 64;
    // Into the last batch it may join (same texture, blend and scissor, nothing drawn since
    // over it), or a new one.
    const auto place = [&](size_t i, const PixelBox& scissor, const PixelBox& bounds) {
        const Recorded& r = shown_[i];
        uint32_t joined = UINT32_MAX;
        if (!r.clears) {
            const size_t stop = batches_.size() > kLookBack ? batches_.size() - kLookBack : 0;
            for (size_t j = batches_.size(); j-- > stop;) {
                const Batch& b = batches_[j];
                if (!b.clears && b.textureId == r.textureId && b.blend == r.blend && b.scissor == scissor) {
                    joined = uint32_t(j);
                    break;
                }
                // Drawn after what it would join and under it: the order matters here.
                if (b.bounds.intersects(bounds)) break;
            }
        }
        if (joined == UINT32_MAX) {
            joined = uint32_t(batches_.size());
            batches_.push_back(Batch{r.textureId, r.page, true, r.blend, scissor, {}, r.clears, r.clearColor, 0, 0});
        }
        Batch& b = batches_[joined];
        b.onCentres = b.onCentres && r.onCentres;
        b.bounds = b.bounds.united(bounds);
        b.count += pieceFirst_[i] == UINT32_MAX ? 1 : pieceCount_[i];
        placements_.push_back({joined, uint32_t(i)});
    };
    for (size_t i = first; i < std::min(end, shown_.size()); ++i) {
        const Recorded& r = shown_[i];
        if (!r.bounds.intersects(box)) continue;
        // A quad wholly inside its clip is not cut by it, so it may join quads with other clips.
        const PixelBox scissor = r.cut || r.clears ? r.clip.intersection(box) : box;
        if (scissor.empty()) continue;
        const PixelBox bounds = r.bounds.intersection(box);
        if (i < cover.at && !r.clears && cover.box.contains(bounds)) {
            // Replaced there by the cover's quad, which leaves nothing of what is under it.
            ++underCoverPlanned_;
            continue;
        }
        if (!trimSeeThrough(i, box)) continue;
        if (i < cover.at && !r.clears) {
            const Vertex* c = r.corners;
            const bool oneColour = r.textureId == white_->id() && c[0].color == c[1].color &&
                                   c[0].color == c[2].color && c[0].color == c[3].color && upright(c);
            if (oneColour && bounds.intersects(cover.box)) {
                // The same colour everywhere: its pieces beside the cover draw what it would there.
                // Their outer edges are the quad's own, their inner ones the cover's pixel edges.
                const float x0 = std::min(c[0].position.x, c[1].position.x),
                            x1 = std::max(c[0].position.x, c[1].position.x);
                const float y0 = std::min(c[0].position.y, c[2].position.y),
                            y1 = std::max(c[0].position.y, c[2].position.y);
                const float cx0 = std::clamp(float(cover.box.x0 - t.viewport[0]) * px, x0, x1);
                const float cx1 = std::clamp(float(cover.box.x1 - t.viewport[0]) * px, x0, x1);
                const float cy0 = std::clamp(float(cover.box.y0 - t.viewport[1]) * py, y0, y1);
                const float cy1 = std::clamp(float(cover.box.y1 - t.viewport[1]) * py, y0, y1);
                const float beside[4][4] = {
                    {x0, y0, x1, cy0}, {x0, cy1, x1, y1}, {x0, cy0, cx0, cy1}, {cx1, cy0, x1, cy1}};
                ++underCoverPlanned_;
                pieceFirst_[i] = uint32_t(pieces_.size() / 4);
                for (const auto& b : beside) {
                    if (!(b[2] > b[0] && b[3] > b[1])) continue;
                    const Vertex piece[4] = {{{b[0], b[1]}, c[0].u, c[0].v, c[0].color},
                                             {{b[2], b[1]}, c[0].u, c[0].v, c[0].color},
                                             {{b[0], b[3]}, c[0].u, c[0].v, c[0].color},
                                             {{b[2], b[3]}, c[0].u, c[0].v, c[0].color}};
                    pieces_.insert(pieces_.end(), std::begin(piece), std::end(piece));
                    ++pieceCount_[i];
                }
                if (pieceCount_[i] == 0) continue;
            } else if (picturesBeside && bounds.intersection(cover.box).area() * 4 >= box.area()) {
                // A picture with much of it under the cover: the same quad, drawn only where
                // scissors beside the cover let it, draws the same pixels there as whole.
                PixelBox out[4];
                const int n = outside(scissor, cover.box, out);
                ++underCoverPlanned_;
                for (int k = 0; k < n; ++k) {
                    const PixelBox piece = bounds.intersection(out[k]);
                    if (!piece.empty()) place(i, out[k], piece);
                }
                continue;
            }
        }
        place(i, scissor, bounds);
    }
    // Each batch's quads in a row, in the order they were recorded.
    uint32_t next = 0;
    for (Batch& b : batches_) {
        b.first = next;
        next += b.count;
        b.count = 0;
    }
    planned_.resize(size_t(next) * 4);
    for (const Placement& p : placements_) {
        Batch& b = batches_[p.batch];
        if (pieceFirst_[p.quad] != UINT32_MAX) {
            const auto from = pieces_.begin() + long(pieceFirst_[p.quad]) * 4;
            std::copy(from, from + long(pieceCount_[p.quad]) * 4,
                      planned_.begin() + long(b.first + b.count) * 4);
            b.count += pieceCount_[p.quad];
            continue;
        }
        std::copy(std::begin(shown_[p.quad].corners), std::end(shown_[p.quad].corners),
                  planned_.begin() + long(b.first + b.count) * 4);
        ++b.count;
    }
}

bool Renderer::screenReachesFarCorner() const {
    // The frame that follows a new size is drawn whole, over this pixel.
    uint8_t pixel[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(screenFramebuffer_));
    glEnable(GL_SCISSOR_TEST);
    glScissor(screen_.w - 1, screen_.h - 1, 1, 1);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(screen_.w - 1, screen_.h - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255 && pixel[3] == 255;
}

bool Renderer::ensureScreenCopy() {
    const Size want{float(screen_.w), float(screen_.h)};
    if (screenCopy_ && screenCopy_->pixelSize() == want && screenCopy_->framebuffer()) return true;
    wholeNext_ = true;
    screenCopy_ = nullptr;
    // A new screen size may be a new kind of buffer: whether it keeps its picture is learnt again.
    screenKept_ = false;
    copyBehind_ = false;
    keptChecks_ = 0;
    drawnSinceCheck_ = 0;
    if (screen_.w <= 0 || screen_.h <= 0) return false;
    screenFits_ = screenReachesFarCorner();
    screenCopy_ = Texture::createRenderTarget(screen_.w, screen_.h, 1);
    if (!screenCopy_) return false;
    screenCopy_->setSmooth(false);
    return true;
}

size_t Renderer::stillPartFor(size_t steady, bool ontoScreen, bool* drawn) {
    *drawn = false;
    const bool kept = stillPart_ && stillQuads_.size() <= shown_.size() &&
                      std::equal(stillQuads_.begin(), stillQuads_.end(), shown_.begin(), sameRecorded);
    if (kept) {
        stillIdleFrames_ = 0;
        return stillQuads_.size();
    }
    // Worth a picture of its own when the quads left alone would cost more than a screen and a
    // half of pixels to draw again: the copy costs one screen.
    int64_t cost = 0;
    for (size_t i = 0; i < steady; ++i) cost += shown_[i].clears ? 0 : shown_[i].bounds.area();
    if (cost * 2 < screenBox().area() * 3) return 0;
    // Made for the screen as it is: a new size or mapping lets it go (endFrame).
    if (!stillPart_) {
        stillPart_ = Texture::createRenderTarget(screen_.w, screen_.h, 1);
        if (!stillPart_) return 0;
        stillPart_->setSmooth(false);
    }
    stillQuads_.assign(shown_.begin(), shown_.begin() + long(steady));
    stillIdleFrames_ = 0;
    // Onto the screen the picture is what the screen shows once those quads are drawn: the same
    // values a whole frame drawn there has.
    Target into = screenTarget_;
    if (!ontoScreen) into.framebuffer = stillPart_->framebuffer();
    bindTarget(into);
    targets_.push_back(into);
    planBatches(screenBox(), 0, steady, findCover(screenBox(), 0, steady));
    underCoverLast_ += underCoverPlanned_;
    drawBatches();
    targets_.clear();
    vertices_.clear();
    if (ontoScreen) {
        copyScreenInto(*stillPart_);
        *drawn = true;
    }
    return steady;
}

void Renderer::forgetStillPart() {
    stillPart_ = nullptr;
    stillQuads_.clear();
    stillIdleFrames_ = 0;
}

void Renderer::drawInto(const DamageRegion& damage, bool ontoScreen, bool mayTakeStill, size_t steady) {
    settlePasses();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    drawCalls_ = 0;
    underCoverLast_ = 0;
    bool stillDrawn = false;
    const size_t fromStill = mayTakeStill ? stillPartFor(steady, ontoScreen, &stillDrawn) : 0;
    if (fromStill == 0 && stillPart_ && ++stillIdleFrames_ > kStillPartKeptFrames) forgetStillPart();
    Target into = screenTarget_;
    if (!ontoScreen) into.framebuffer = screenCopy_->framebuffer();
    stillUsedLast_ = fromStill;
    covers_.clear();
    for (const PixelBox& box : damage.boxes()) covers_.push_back(findCover(box, fromStill, SIZE_MAX));
    if (fromStill > 0 && ontoScreen && !stillDrawn) {
        // Only beside what covers it again.
        beside_.clear();
        for (size_t i = 0; i < covers_.size(); ++i) {
            PixelBox out[4];
            const int n = outside(damage.boxes()[i], covers_[i].box, out);
            beside_.insert(beside_.end(), out, out + n);
        }
        drawPictureBoxes(stillPart_->id(), beside_);
    } else if (fromStill > 0 && !ontoScreen) {
        // Texel for texel from the still part's framebuffer: a copy, which the driver does
        // without shading a quad.
        glBindFramebuffer(GL_FRAMEBUFFER, stillPart_->framebuffer());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, screenCopy_->id());
        screenCopy_->forgetOpaque();
        screenCopy_->forgetSeeThrough();
        for (const PixelBox& b : damage.boxes()) {
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, b.x0, b.y0, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        }
    }
    bindTarget(into);
    targets_.push_back(into);
    for (size_t i = 0; i < covers_.size(); ++i) {
        planBatches(damage.boxes()[i], fromStill, SIZE_MAX, covers_[i]);
        underCoverLast_ += underCoverPlanned_;
        drawBatches();
    }
    targets_.clear();
    vertices_.clear();
}

void Renderer::drawBatches() {
    const Target& t = targets_.back();
    glUseProgram(program_->id());
    glUniform4f(projectionLocation_, 2.f / t.points.width, 2.f / t.points.height, -1.f, -1.f);
    glUniform1i(samplerLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_SCISSOR_TEST);
    for (const Batch& b : batches_) {
        glScissor(b.scissor.x0, b.scissor.y0, b.scissor.x1 - b.scissor.x0, b.scissor.y1 - b.scissor.y0);
        if (b.clears) {
            glClearColor(b.clearColor.r, b.clearColor.g, b.clearColor.b, b.clearColor.a);
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        // In pieces no larger than one draw call can hold.
        for (uint32_t done = 0; done < b.count;) {
            const uint32_t n = uint32_t(std::min<size_t>(b.count - done, maxQuadsPerDraw_));
            vertices_.assign(planned_.begin() + long(b.first + done) * 4, planned_.begin() + long(b.first + done + n) * 4);
            batchTexture_ = b.textureId;
            batchPage_ = b.page;
            batchOnCentres_ = b.onCentres;
            batchBlend_ = b.blend;
            flushBatch();
            done += n;
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

void Renderer::showScreenCopy(const DamageRegion& damage) {
    shownLast_ = damage;
    drawPictureBoxes(screenCopy_->id(), damage.boxes());
}

void Renderer::drawPictureBoxes(GLuint texture, std::span<const PixelBox> boxes) {
    const auto w = float(screen_.w), h = float(screen_.h);
    const Target screen{nullptr, GLuint(screenFramebuffer_), {0, 0, screen_.w, screen_.h}, {w, h}, 0, false};
    bindTarget(screen);
    targets_.push_back(screen);
    glDisable(GL_SCISSOR_TEST);
    const Color4B white{255, 255, 255, 255};
    vertices_.clear();
    for (const PixelBox& b : boxes) {
        const auto x0 = float(b.x0), y0 = float(b.y0), x1 = float(b.x1), y1 = float(b.y1);
        const Vertex corners[4] = {Vertex{{x0, y0}, x0 / w, y0 / h, white}, Vertex{{x1, y0}, x1 / w, y0 / h, white},
                                   Vertex{{x0, y1}, x0 / w, y1 / h, white}, Vertex{{x1, y1}, x1 / w, y1 / h, white}};
        vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
    }
    batchTexture_ = texture;
    batchPage_ = nullptr;
    batchBlend_ = BlendFunc::opaque();
    const int calls = drawCalls_;
    flushBatch();
    drawCalls_ = calls;
    targets_.clear();
}

std::vector<uint8_t> Renderer::readScreen() const {
    if (!screenCopy_ || !screenCopy_->framebuffer()) return {};
    return readFramebuffer(copyBehind_ ? GLuint(screenFramebuffer_) : screenCopy_->framebuffer());
}

std::vector<uint8_t> Renderer::readFramebuffer(GLuint framebuffer) const {
    std::vector<uint8_t> pixels(size_t(screen_.w) * size_t(screen_.h) * 4);
    readRows(framebuffer, 0, screen_.h, pixels.data());
    return pixels;
}

void Renderer::readRows(GLuint framebuffer, int y, int rows, uint8_t* out) const {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, y, screen_.w, rows, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

bool Renderer::sameRows(GLuint a, GLuint b) const {
    // A band at a time: both screens read whole would hold two screens of pixels at once for
    // the moment of the check, and that moment would set the process's peak.
    constexpr int kBandRows = 32;
    const size_t rowBytes = size_t(screen_.w) * 4;
    std::vector<uint8_t> first(rowBytes * kBandRows), second(first.size());
    for (int y = 0; y < screen_.h; y += kBandRows) {
        const int rows = std::min(kBandRows, screen_.h - y);
        readRows(a, y, rows, first.data());
        readRows(b, y, rows, second.data());
        if (!std::equal(first.begin(), first.begin() + ptrdiff_t(rowBytes * size_t(rows)), second.begin())) return false;
    }
    return true;
}

bool Renderer::changesNothing(BlendFunc blend, const QuadVertices& corners) {
    for (const Vertex& v : corners) {
        if (v.color != Color4B{0, 0, 0, 0}) return false;
    }
    return keepsWhereNothingIsDrawn(blend);
}

bool Renderer::keepsWhereNothingIsDrawn(BlendFunc blend) {
    // Where the source is zero, what is kept of the destination is all there is.
    return blend.dst == GL_ONE || blend.dst == GL_ONE_MINUS_SRC_ALPHA || blend.dst == GL_ONE_MINUS_SRC_COLOR;
}

bool Renderer::trimSeeThrough(size_t quad, const PixelBox& box) {
    const Recorded& r = shown_[quad];
    const Vertex* c = r.corners;
    // Worth the pieces only for a large part of a picture; exact only on texel centres, where
    // each pixel reads the one texel under it whichever triangle it is in.
    constexpr int64_t kLeastTrimmed = 64 * 64;
    const PixelBox reach = r.bounds.intersection(box);
    if (!partial_ || r.clears || !r.onCentres || !r.page || reach.area() < kLeastTrimmed ||
        !keepsWhereNothingIsDrawn(r.blend) || !(c[0].color == c[1].color && c[0].color == c[2].color && c[0].color == c[3].color))
        return true;
    const Size page = r.page->pixelSize();
    if (page.width <= 1 && page.height <= 1) return true;
    const Target& t = screenTarget_;
    const float sx = float(t.viewport[2]) / t.points.width, sy = float(t.viewport[3]) / t.points.height;
    // Along each side, texels and pixels one to one (onTexelCentres): reach's pixels to texels.
    const float u0 = std::round(c[0].u * page.width), u1 = std::round(c[1].u * page.width);
    const float v0 = std::round(c[0].v * page.height), v2 = std::round(c[2].v * page.height);
    const float x0 = std::round(float(t.viewport[0]) + c[0].position.x * sx);
    const float y0 = std::round(float(t.viewport[1]) + c[0].position.y * sy);
    // Texels per pixel, one either way: a quad may be mirrored on the page or on the screen.
    const float du = (u1 > u0) == (c[1].position.x > c[0].position.x) ? 1.f : -1.f;
    const float dv = (v2 > v0) == (c[2].position.y > c[0].position.y) ? 1.f : -1.f;
    const float ua = u0 + (float(reach.x0) - x0) * du, ub = u0 + (float(reach.x1) - x0) * du;
    const float va = v0 + (float(reach.y0) - y0) * dv, vb = v0 + (float(reach.y1) - y0) * dv;
    // Bounds reach a pixel past the quad on every side: the texels are the quad's own alone.
    const PixelBox own{int(std::min(u0, u1)), int(std::min(v0, v2)), int(std::max(u0, u1)), int(std::max(v0, v2))};
    const PixelBox texels =
        PixelBox{int(std::min(ua, ub)), int(std::min(va, vb)), int(std::max(ua, ub)), int(std::max(va, vb))}.intersection(own);
    if (!r.page->seenTexelsWithin(texels, seen_)) return true;
    int64_t seenArea = 0;
    for (const PixelBox& b : seen_) seenArea += b.area();
    if (seenArea * 10 >= texels.area() * 9) return true;
    if (seenArea == 0) return false;
    // Texels back to points along the quad's own sides.
    const auto x = [&](int u) { return c[0].position.x + (float(u) - u0) * (c[1].position.x - c[0].position.x) / (u1 - u0); };
    const auto y = [&](int v) { return c[0].position.y + (float(v) - v0) * (c[2].position.y - c[0].position.y) / (v2 - v0); };
    pieceFirst_[quad] = uint32_t(pieces_.size() / 4);
    for (const PixelBox& b : seen_) {
        const float xa = x(b.x0), xb = x(b.x1), ya = y(b.y0), yb = y(b.y1);
        const bool flipX = xa > xb, flipY = ya > yb;
        const float left = flipX ? xb : xa, right = flipX ? xa : xb, bottom = flipY ? yb : ya, top = flipY ? ya : yb;
        const float uLeft = float(flipX ? b.x1 : b.x0) / page.width, uRight = float(flipX ? b.x0 : b.x1) / page.width;
        const float vBottom = float(flipY ? b.y1 : b.y0) / page.height, vTop = float(flipY ? b.y0 : b.y1) / page.height;
        const Vertex piece[4] = {{{left, bottom}, uLeft, vBottom, c[0].color},
                                 {{right, bottom}, uRight, vBottom, c[0].color},
                                 {{left, top}, uLeft, vTop, c[0].color},
                                 {{right, top}, uRight, vTop, c[0].color}};
        pieces_.insert(pieces_.end(), std::begin(piece), std::end(piece));
    }
    pieceCount_[quad] = uint32_t(seen_.size());
    return true;
}

void Renderer::drawQuad(const Texture& texture, BlendFunc blend, const QuadVertices& corners) {
    assert(!targets_.empty() && "Renderer::drawQuad: draw between beginFrame and endFrame or inside a pushed target");
    // A node faded out to nothing still visits; shading its pixels would change none of them.
    if (changesNothing(blend, corners)) return;
    if (recording()) {
        record(&texture, blend, &corners, {});
        return;
    }
    if (const Texture* into = targets_.back().texture; into && into->knowsOpaque()) {
        // What the target holds stays known while quads only cover it: a blend that could
        // leave a pixel less opaque than it was ends that.
        if (blend != BlendFunc::premultiplied() && blend != BlendFunc::opaque()) {
            into->forgetOpaque();
        } else {
            const Target& t = targets_.back();
            const PixelBox reach = pixelBounds(t, corners).intersection(currentClip());
            if (mayCover(reach, int64_t(t.viewport[2]) * t.viewport[3])) {
                into->noteOpaquePixels(opaquePixels(corners, texture.page(), blend, t, reach));
            }
        }
    }
    const size_t quads = vertices_.size() / 4;
    if (quads > 0 && (texture.id() != batchTexture_ || blend != batchBlend_ || quads >= maxQuadsPerDraw_)) flush();
    const bool onCentres = onTexelCentres(corners, texture.page(), targets_.back());
    batchOnCentres_ = vertices_.empty() ? onCentres : batchOnCentres_ && onCentres;
    batchTexture_ = texture.id();
    batchPage_ = texture.page();
    batchBlend_ = blend;
    vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
}

void Renderer::flush() {
    if (vertices_.empty() || recording()) return;
    const Target& t = targets_.back();
    if (t.texture) {
        PixelBox painted;
        for (size_t i = 0; i < vertices_.size(); i += 4) {
            painted = painted.united(pixelBounds(t, *reinterpret_cast<const QuadVertices*>(&vertices_[i])));
        }
        painted = painted.intersection(currentClip());
        t.texture->markChanged(painted);
        t.texture->noteDrawnOver(painted);
    }
    flushBatch();
}

void Renderer::flushBatch() {
    const size_t quads = vertices_.size() / 4;
    ensureIndexCapacity(quads);
    const Target& t = targets_.back();

    glUseProgram(program_->id());
    glUniform4f(projectionLocation_, 2.f / t.points.width, 2.f / t.points.height, -1.f, -1.f);
    glUniform1i(samplerLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    if (batchPage_) {
        batchPage_->sampleTexelCentres(batchOnCentres_);
    } else {
        glBindTexture(GL_TEXTURE_2D, batchTexture_);
    }
    if (batchBlend_ == BlendFunc::opaque()) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(batchBlend_.src, batchBlend_.dst);
    }

    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // A fresh store each time, so the driver never waits for the previous draw to finish reading.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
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
    if (recording()) {
        record(nullptr, BlendFunc::opaque(), nullptr, color);
        return;
    }
    flush();
    if (const Texture* painted = targets_.back().texture) {
        const Target& t = targets_.back();
        const PixelBox clip = currentClip();
        painted->markChanged(clip);
        if (clip == PixelBox{0, 0, t.viewport[2], t.viewport[3]}) {
            painted->knowTargetCleared(color);
        } else {
            if (color.a == 1)
                painted->noteOpaquePixels(clip);
            else
                painted->forgetOpaque();
            // Cleared to nothing in part, its blocks hold no more than they did.
            if (color.a != 0) painted->noteDrawnOver(clip);
        }
    }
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
    // A recorded frame sets its scissors when it is drawn.
    if (recording()) return;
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
    if (targets_.empty()) {
        Target outside{nullptr, 0, {0, 0, 0, 0}, {1, 1}, clips_.size(), true};
        GLint fb = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
        outside.framebuffer = GLuint(fb);
        glGetIntegerv(GL_VIEWPORT, outside.viewport);
        targets_.push_back(outside);
    }
    const Size px = target.pixelSize();
    const Target t{&target, target.framebuffer(), {0, 0, GLint(px.width), GLint(px.height)}, target.size(), clips_.size(), false};
    targets_.push_back(t);
    bindTarget(t);
    applyClip();
}

void Renderer::popTarget() {
    assert(targets_.size() >= 2 && "Renderer::popTarget: no target was pushed");
    flush();
    assert(clips_.size() == targets_.back().clipBase && "Renderer::popTarget: a clip pushed in this target is still on");
    targets_.pop_back();
    // Back to a recorded screen frame: nothing is drawn to the screen until its end.
    if (recording()) return;
    bindTarget(targets_.back());
    if (targets_.back().outsideFrame) {
        targets_.pop_back();
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    applyClip();
}

}  // namespace engine
