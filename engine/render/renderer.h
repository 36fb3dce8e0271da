// The GLES2 renderer: batches textured, coloured quads into as few draw calls as the textures and
// blend pairs allow, with scissor clips and render targets. World coordinates are points.
// A screen frame is recorded and drawn at its end, only where it differs from the frame before:
// straight onto the screen where the screen keeps its picture from frame to frame, otherwise into
// a kept copy of the screen, then shown. Quads that do not overlap may join an earlier batch.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/render/blend_func.h"
#include "engine/render/damage.h"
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
    // Starts recording a screen frame: the stage (points) maps onto the viewport (pixels), and
    // the screen is cleared to black.
    void beginFrame(Size viewportPixels, Size stagePoints);
    // The same into part of a screen of `screenPixels` (a letterboxed stage).
    void beginFrame(Size screenPixels, Rect viewportPixels, Size stagePoints);
    // Draws the frame where it differs from the last one shown and shows it on the screen.
    // False when nothing differed: the screen was left as it was (no swap is needed).
    bool endFrame();
    // What the last drawn frame issued (a frame drawn only in part counts that part; showing the
    // kept copy is one draw call more, not counted) and the quads it recorded.
    int drawCallsLastFrame() const { return drawCallsLast_; }
    int quadsLastFrame() const { return quadsLast_; }
    // Draw calls the last recorded frame needs when drawn whole.
    int drawCallsForWholeFrame();
    // Pixels drawn again in the last frame (0 when it was not drawn).
    int64_t redrawnPixelsLastFrame() const { return redrawnLast_; }
    // Of the last drawn frame, the first quads taken from the kept picture of what lies under
    // the part that changes (0 when it was drawn from its quads alone).
    size_t quadsFromStillPartLastFrame() const { return stillUsedLast_; }
    // Of the last drawn frame, the quads left out, or drawn only in part, where a quad over them
    // covers them with opaque texels.
    size_t quadsUnderCoverLastFrame() const { return underCoverLast_; }
    // The next frame is drawn whole (the screen was exposed, resized or lost).
    void invalidate() { wholeNext_ = true; }
    // Off: every frame that differs is drawn whole, every quad of it, even where a quad over it
    // covers it (for comparing the two).
    void setPartialRedraw(bool on) { partial_ = on; }
    // Draws the last recorded frame again whole, the way a frame drawn whole now would be.
    void redrawLastFrame();
    // What the screen shows, read back (rows from the bottom, RGBA): the screen itself while
    // frames go straight onto it, else the kept copy; empty before a frame.
    std::vector<uint8_t> readScreen() const;
    // Call after a swap. Whether a screen's buffer still holds the picture after a swap depends
    // on the platform (many drivers hand back an older buffer or garbage): it is checked after
    // the first swaps, and once they all kept it, frames are drawn onto the screen only where
    // they changed (checked again now and then; after one failure every frame is drawn into the
    // kept copy and shown whole).
    void checkScreenKept();
    bool screenKeepsItsPicture() const { return screenKept_; }
    // The boxes of the screen the last drawn frame changed (the whole screen when drawn whole).
    const DamageRegion& shownLastFrame() const { return shownLast_; }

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
        // The texture drawn into; null for the screen.
        const Texture* texture;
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
    // One quad or clear of a recorded screen frame.
    struct Recorded {
        Vertex corners[4];
        const Texture* page;
        GLuint textureId;
        uint64_t version;
        BlendFunc blend;
        // The scissor in force (the whole screen without a clip) and the pixels it may touch.
        PixelBox clip;
        PixelBox bounds;
        // Whether the clip cuts it.
        bool cut;
        // The pixels it covers with opaque texels alone (opaquePixels), for a large quad.
        PixelBox opaque;
        // Every pixel's centre falls on a texel's centre (onTexelCentres).
        bool onCentres;
        bool clears;
        Color4F clearColor;
    };
    struct Batch {
        GLuint textureId;
        const Texture* page;
        // Every quad of it falls on texel centres.
        bool onCentres;
        BlendFunc blend;
        PixelBox scissor;
        PixelBox bounds;
        bool clears;
        Color4F clearColor;
        uint32_t first, count;
    };

    Renderer() = default;
    bool buildObjects();
    void forgetObjects();
    void ensureIndexCapacity(size_t quads);
    // Waits for what the GL still draws (llvmpipe only), before a frame's own passes (drawInto).
    static void settlePasses();
    void bindTarget(const Target& t);
    void applyClip();
    bool recording() const { return inFrame_ && targets_.size() == 1; }
    PixelBox screenBox() const { return {0, 0, screen_.w, screen_.h}; }
    PixelBox currentClip() const;
    PixelBox pixelBounds(const Target& t, const QuadVertices& corners) const;
    void record(const Texture* texture, BlendFunc blend, const QuadVertices* corners, Color4F clearColor);
    void findDamage(DamageRegion& damage);
    PixelBox changedArea(const Recorded& before, const Recorded& now) const;
    static bool sameDraw(const Recorded& a, const Recorded& b);
    static bool sameRecorded(const Recorded& a, const Recorded& b);
    void settleTextures();
    // Where one quad replaces what lies under it: what is drawn before it there is not drawn.
    struct Cover {
        size_t at = SIZE_MAX;
        PixelBox box;
    };
    // Whether a quad reaching these pixels is large enough for its opaque pixels to be worth
    // working out: most are small.
    static bool mayCover(const PixelBox& reach, int64_t targetArea);
    // The draw calls of the batches planned.
    size_t plannedDrawCalls() const;
    // Whether a quad's corners (bottom-left, bottom-right, top-left, top-right) make an upright
    // rectangle on the screen.
    static bool upright(const Vertex* corners);
    // Whether a quad maps its page's texels one to one onto target `t`'s pixels, edges on
    // edges (turned a half or mirrored, but not a quarter), so that every pixel's centre falls
    // on a texel's centre: the nearest texel is then what filtering reads there.
    static bool onTexelCentres(const Vertex* corners, const Texture* page, const Target& t);
    // Whether a quad leaves every pixel under it as it was: see-through all over, with a blend
    // that keeps the destination where the source is nothing.
    static bool changesNothing(BlendFunc blend, const QuadVertices& corners);
    // Whether a blend leaves the destination as it is where the source is nothing.
    static bool keepsWhereNothingIsDrawn(BlendFunc blend);
    // A picture on texel centres with wholly see-through blocks, over a good part of `box`, is
    // drawn as pieces (pieceFirst_) that leave those blocks out: they would change no pixel.
    // False when nothing of it inside `box` shows.
    bool trimSeeThrough(size_t quad, const PixelBox& box);
    // The pixels a quad covers with opaque texels and its full opacity alone, so that it
    // replaces whatever lies under them; empty when that is not known. Reads its page, so only
    // while the quad is recorded.
    PixelBox opaquePixels(const Recorded& r) const;
    // The pixels of target `t` a quad's opaque texels cover (see opaquePixels), within `bounds`.
    static PixelBox opaquePixels(const Vertex* corners, const Texture* page, BlendFunc blend, const Target& t,
                                 const PixelBox& bounds);
    // The largest such cover of part of `box` among the quads [first, end).
    Cover findCover(const PixelBox& box, size_t first, size_t end) const;
    // `box` less `cover`: at most four boxes, into `out`; how many.
    static int outside(const PixelBox& box, const PixelBox& cover, PixelBox out[4]);
    // Orders the quads [first, end) touching `box` into batches (batches_, their vertices in
    // planned_). Under `cover` only the quads from its own on are drawn: those wholly under it
    // are left out, one colour all over is drawn only beside it, and so is a picture reaching
    // out of it, under scissors beside it, while the frame stays within kMostDrawCalls.
    void planBatches(const PixelBox& box, size_t first, size_t end, Cover cover);
    void planBatches(const PixelBox& box, size_t first, size_t end, Cover cover, bool picturesBeside);
    void drawBatches();
    bool ensureScreenCopy();
    // How many of the frame's first quads to take from the still part's picture, drawing that
    // picture again of the `steady` first quads when it is worth it; 0 to draw every quad.
    // `ontoScreen`: a picture made again is taken from the screen once those quads are drawn
    // there, and `drawn` tells that they need no copy.
    size_t stillPartFor(size_t steady, bool ontoScreen, bool* drawn);
    void forgetStillPart();
    // Draws the damage onto the screen or into the kept copy; `mayTakeStill`: the still part's
    // picture may stand for the first quads, made of the `steady` first ones if it must be made
    // again.
    void drawInto(const DamageRegion& damage, bool ontoScreen, bool mayTakeStill = false, size_t steady = 0);
    // Whether frames go straight onto the screen: it keeps its picture, has the frame's size
    // and stores pixels as the kept copy does.
    bool straightOntoScreen() const { return screenKept_ && screenFits_ && screenLikeCopy_; }
    // Whether the screen's storage has the pixel at the far corner of the frame: a window whose
    // surface did not follow its new size (an offscreen one) holds fewer pixels than the frame.
    bool screenReachesFarCorner() const;
    // Whether checkScreenKept compares the screen with the kept copy after the frame being drawn.
    bool checkFollows() const { return !screenKept_ || drawnSinceCheck_ + 1 >= kRecheckEvery; }
    // Copies what the screen shows into `picture` (of the screen's size), value for value.
    void copyScreenInto(const Texture& picture);
    // Copies the boxes of the kept copy onto the screen.
    void showScreenCopy(const DamageRegion& damage);
    // Draws the boxes of a screen-sized picture onto the screen, texel for texel.
    void drawPictureBoxes(GLuint texture, std::span<const PixelBox> boxes);
    std::vector<uint8_t> readFramebuffer(GLuint framebuffer) const;
    void readRows(GLuint framebuffer, int y, int rows, uint8_t* out) const;
    // Whether two framebuffers of the screen's size hold the same pixels.
    bool sameRows(GLuint a, GLuint b) const;
    // Draws vertices_ as one batch into the bound target.
    void flushBatch();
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
    // The screen has 8 bits for each of red, green, blue and alpha, as the kept copy has: blends
    // may read the alpha, and a check compares the two.
    bool screenLikeCopy_ = false;
    // The screen's storage reaches the frame's far corner (screenReachesFarCorner).
    bool screenFits_ = false;
    RefPtr<Texture> white_;

    // The batch: quads that share one texture and one blend pair.
    std::vector<Vertex> vertices_;
    GLuint batchTexture_ = 0;
    // The batch's page, when it is a texture of ours, and whether it is drawn on texel centres.
    const Texture* batchPage_ = nullptr;
    bool batchOnCentres_ = false;
    BlendFunc batchBlend_;

    std::vector<Target> targets_;
    std::vector<PixelRect> clips_;
    bool inFrame_ = false;

    int drawCalls_ = 0, quads_ = 0;
    int drawCallsLast_ = 0, quadsLast_ = 0;

    // The screen frame being recorded and the last one drawn, with what keeps the textures of
    // the one being recorded alive until it is drawn.
    std::vector<Recorded> frame_, shown_;
    std::vector<RefPtr<Texture>> frameTextures_;
    std::vector<Batch> batches_;
    std::vector<Vertex> planned_;
    // The draw calls a frame drawn whole may take; pictures drawn beside a cover in pieces add
    // some, and give way when they would pass this.
    static constexpr size_t kMostDrawCalls = 20;
    // What goes into the batches, in the order it is drawn: a quad, or its pieces.
    struct Placement {
        uint32_t batch, quad;
    };
    std::vector<Placement> placements_;
    // The pieces one-colour quads are drawn in beside a cover: for each quad the first of its
    // pieces in pieces_ (four corners each) and how many.
    std::vector<Vertex> pieces_;
    std::vector<uint32_t> pieceFirst_;
    std::vector<uint32_t> pieceCount_;
    // The parts of a picture with anything to show, for trimSeeThrough.
    std::vector<PixelBox> seen_;
    // Each damage box's cover, and the boxes beside them, for the frame being drawn.
    std::vector<Cover> covers_;
    std::vector<PixelBox> beside_;
    PixelRect screen_{0, 0, 0, 0};
    Target screenTarget_{};
    RefPtr<Texture> screenCopy_;
    bool wholeNext_ = true;
    static constexpr int kChecksBeforeTrusting = 3;
    static constexpr int kRecheckEvery = 600;
    bool screenKept_ = false;
    // The last frame went straight onto the screen: the kept copy holds at most what was copied
    // from the screen for a check, and a frame drawn into it is drawn whole.
    bool copyBehind_ = false;
    // Swaps seen to keep the picture in a row; -1 once one did not.
    int keptChecks_ = 0;
    int drawnSinceCheck_ = 0;
    bool partial_ = true;
    int64_t redrawnLast_ = 0;
    // The still part: a screen frame's first quads, unchanged from frame to frame while what is
    // over them moves across the whole screen (a menu sliding or a veil fading over a still
    // screen), drawn once into a picture of its own; such frames copy it and draw the rest.
    RefPtr<Texture> stillPart_;
    std::vector<Recorded> stillQuads_;
    // Frames drawn since the still part last served; past half a second of them its memory is let go.
    int stillIdleFrames_ = 0;
    size_t stillUsedLast_ = 0;
    size_t underCoverLast_ = 0, underCoverPlanned_ = 0;
    // The first quads the last frame had in common with the one before, when it was drawn whole.
    size_t lastWholeUnchanged_ = 0;
    static constexpr int kStillPartKeptFrames = 30;
    DamageRegion shownLast_;
};

}  // namespace engine
