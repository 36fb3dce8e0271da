// A GL texture with its size in pixels and points, and what it was made from, so it can be
// made again after the GL context is lost; or a region: a rectangle of such a texture (a sheet page).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/render/damage.h"
#include "engine/render/gl.h"
#include "engine/render/image.h"

namespace engine {

class Texture : public RefCounted {
public:
    // Makes the picture again after a lost context (for textures not made from a file).
    using Reloader = std::function<std::optional<Image>()>;

    // Loads a PNG by full path; premultiplied on load. Null, with one log line, on failure.
    static RefPtr<Texture> createFromFile(const std::string& path, float density);
    // The same for a file already decoded (on a loader's thread): only the upload happens here.
    static RefPtr<Texture> createFromDecodedFile(const std::string& path, const Image& image, float density);
    // Premultiplies the pixels first unless the image says they are.
    static RefPtr<Texture> createFromImage(const Image& image, float density, Reloader reloader = {});
    // Storage for a picture from a file, filled later in bands by uploadRows, so that a large
    // page is sent over several frames. Blank until then; a lost context reloads it whole.
    static RefPtr<Texture> createForFile(const std::string& path, int widthPixels, int heightPixels, float density);
    // Copies rows [firstRow, firstRow + rows) of `image` (premultiplied, this texture's size) in.
    void uploadRows(const Image& image, int firstRow, int rows);
    // Blank (transparent) texture with a framebuffer to draw into.
    static RefPtr<Texture> createRenderTarget(int widthPixels, int heightPixels, float density);
    // The pixels x, y (from the page's top-left), width x height of `page`, drawn from the page's GL
    // texture so sprites of one page batch together. `source` names the file the picture would
    // have as a loose one. Null, with one log line, when the rectangle is empty or leaves the page.
    static RefPtr<Texture> createRegion(RefPtr<Texture> page, int x, int y, int width, int height,
                                        std::string source);

    // The page's name for a region; a region follows its page through reloads.
    GLuint id() const { return page_ ? page_->id_ : id_; }
    // Zero unless this is a render target.
    GLuint framebuffer() const { return framebuffer_; }
    bool isRenderTarget() const { return renderTarget_; }
    bool isRegion() const { return bool(page_); }
    // The texture holding the pixels: the page of a region, else itself.
    Texture* page() { return page_ ? page_.get() : this; }
    const Texture* page() const { return page_ ? page_.get() : this; }
    Size pixelSize() const { return {float(width_), float(height_)}; }
    // Pixels divided by the density the texture was loaded at.
    Size size() const { return Size{float(width_), float(height_)} / density_; }
    float density() const { return density_; }
    // The file it was loaded from, or "none".
    const std::string& source() const { return source_; }
    // A point in points from this texture's top-left corner (y down) in the GL texture's 0..1
    // coordinates: the only place texture space meets the page.
    Vec2 textureCoordinate(Vec2 points) const;

    // Linear filtering (the default) or nearest texel; a region sets its page's.
    void setSmooth(bool smooth);
    // For the draws that follow on the page, binding it: the nearest texel where every pixel's
    // centre falls on a texel's centre, which linear filtering would read alone there (and
    // costs a software rasteriser twice the time), else the filtering set.
    void sampleTexelCentres(bool onCentres) const;

    // A rectangle of the page's texels (from its top-left) within `texels` where every texel is
    // opaque, the largest there is by whole blocks; empty when there is none or it is not known.
    // Known for pictures from files and images, and for render targets as drawn (see
    // knowTargetCleared).
    PixelBox opaqueTexelsWithin(PixelBox texels) const;
    // The parts of `texels` (of the page, from its top-left) with anything to show, into `out`:
    // each row of blocks from its first block that is not wholly see-through to its last, rows
    // of about the same reach joined into one rectangle, rows with nothing left out. False,
    // leaving `out` empty, when that is not known or nothing see-through is left out.
    bool seenTexelsWithin(PixelBox texels, std::vector<PixelBox>& out) const;

    // Makes the GL objects again in the current context. The old names died with the old
    // context, so they are forgotten rather than deleted. Render targets come back blank.
    // A region owns no GL object: it reloads its page.
    bool reload();
    // Every texture alive in the process, cached or not (pages, not regions).
    static void reloadAllLive();
    static size_t liveCount();
    // Their pixels at 4 bytes each: the texture memory a benchmark reports.
    static size_t liveBytes();
    // What each of them is, for a benchmark to say where that memory goes.
    struct LiveInfo {
        std::string source;
        int width = 0, height = 0;
        bool renderTarget = false;
    };
    static std::vector<LiveInfo> liveInfo();

    // What the screen needs to know to draw again only what changed. The version changes with
    // every change of the page's pixels and is never reused in the process; the changed pixels
    // (page pixels, GL rows) are kept from the version the screen last showed.
    uint64_t contentVersion() const { return page()->version_; }
    // The page pixels changed since `version`: false when they are not known (the screen then
    // draws every quad of this texture again).
    bool changedSince(uint64_t version, PixelBox& changed) const;
    void markChanged(const PixelBox& pagePixels) const;
    void markChanged() const { markChanged(PixelBox{0, 0, page()->width_, page()->height_}); }
    // The screen has shown the current version: changes are counted from here.
    void settleChanges() const;
    // What a render target's pixels are known to hold, as the renderer draws into it: from a
    // clear of the whole target (to a transparent colour: none opaque; to an opaque one: all),
    // the page pixels (GL rows) an opaque quad covered are opaque, until anything is drawn
    // that could make a pixel less so. Not known until such a clear.
    void knowTargetCleared(Color4F color) const;
    void noteOpaquePixels(const PixelBox& pagePixels) const;
    void forgetOpaque() const { opaqueRows_.clear(); }
    // Pixels drawn or written into a render target: their blocks may show something now.
    void noteDrawnOver(const PixelBox& pagePixels) const;
    // Every pixel replaced from elsewhere: which blocks are see-through is no longer known.
    void forgetSeeThrough() const { clearRows_.clear(); }
    bool knowsOpaque() const { return !opaqueRows_.empty(); }

protected:
    // Regions are not counted as live: they own no GL object.
    explicit Texture(RefPtr<Texture> page = nullptr);
    ~Texture() override;

private:
    bool upload(const Image* image);
    void applyFilter() const;
    // Counts the opaque rows of each block among rows [firstRow, firstRow + rows) of `image`.
    void noteOpaqueRows(const Image& image, int firstRow, int rows);
    // The blocks across and down, set for the texture's size; how many there are.
    size_t countBlocks() const;
    // The texel rows of block row `by` (the last may be shorter).
    int rowsOfBlock(int by) const;
    bool blockOpaque(int bx, int by) const;
    bool blockClear(int bx, int by) const;

    RefPtr<Texture> page_;
    // A region's top-left pixel in its page.
    int pageX_ = 0, pageY_ = 0;
    GLuint id_ = 0;
    GLuint framebuffer_ = 0;
    int width_ = 0, height_ = 0;
    float density_ = 1;
    bool renderTarget_ = false;
    bool smooth_ = true;
    // The page's filter in the GL now: nearest texel, whether set or for sampleTexelCentres.
    mutable bool nearestNow_ = false;
    std::string source_ = "none";
    Reloader reloader_;
    // Pixels are content, not identity: a const texture still changes when drawn into.
    mutable uint64_t version_ = 0;
    mutable uint64_t settledVersion_ = 0;
    mutable PixelBox changed_;
    // For each block of kOpaqueBlock x kOpaqueBlock texels (row by row from the top-left), how
    // many of its rows are opaque; empty when not known.
    static constexpr int kOpaqueBlock = 16;
    mutable std::vector<uint8_t> opaqueRows_;
    // The same count of wholly see-through rows: for pictures from files and images, and for
    // render targets from a clear of the whole target on (all rows or none).
    mutable std::vector<uint8_t> clearRows_;
    mutable int blocksWide_ = 0, blocksHigh_ = 0;
};

}  // namespace engine
