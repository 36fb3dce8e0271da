// Texture upload, render-target framebuffers and reloading after a lost context.
#include "engine/render/texture.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Never destroyed, so that a texture let go at exit (by a cache or a scene torn down late) still
// finds it, whatever the order the process-wide objects go in.
std::vector<Texture*>& liveTextures() {
    // Plain pointers that own nothing: the constructor enters a texture that has no page and the
    // destructor takes it out, so an entry is valid for as long as it is listed.
    static auto* const live = new std::vector<Texture*>();
    return *live;
}

// Creating a texture or framebuffer must not disturb what the renderer has bound.
struct FramebufferKeeper {
    // Read on construction and put back on destruction, so leaving the scope restores the binding
    // by whichever return, the failed one in upload included.
    GLint previous = 0;
    FramebufferKeeper() { glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous); }
    ~FramebufferKeeper() { glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous)); }
};

// The largest side a picture loaded here may have: the engine's own limit, or the GL's if smaller.
int largestSide() {
    // A query that leaves this at 0 falls back to the engine's limit instead of refusing every
    // picture.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return maxSize > 0 ? std::min(int(maxSize), Image::kMaxSide) : Image::kMaxSide;
}

// One counter serves all textures and starts at 1, so no two changes share a number. It has no
// lock: callers must be on one thread.
uint64_t nextContentVersion() {
    static uint64_t last = 0;
    return ++last;
}

}  // namespace

Texture::Texture(RefPtr<Texture> page) : page_(std::move(page)) {
    // Tests the member, as the parameter has been moved from. Keeping regions off the list also
    // means reloadAllLive does not reload a page once more for each region.
    if (!page_) liveTextures().push_back(this);
    // Equal versions mean that no change is pending.
    version_ = settledVersion_ = nextContentVersion();
}

// Only two versions can be answered for. With 7 settled and 10 current, asking with 10 gives an
// empty box and asking with 7 gives the kept box; 8 gives false, because the changes are kept as
// one sum and not step by step.
bool Texture::changedSince(uint64_t version, PixelBox& changed) const {
    const Texture& p = *page();
    if (version == p.version_) {
        changed = {};
        return true;
    }
    if (version != p.settledVersion_) return false;
    changed = p.changed_;
    return true;
}

void Texture::markChanged(const PixelBox& pagePixels) const {
    const Texture& p = *page();
    if (p.version_ == p.settledVersion_) p.changed_ = {};
    p.changed_ = p.changed_.united(pagePixels);
    // A new number is taken even when the box adds nothing, since the same pixels may have changed
    // again.
    p.version_ = nextContentVersion();
}

void Texture::settleChanges() const {
    const Texture& p = *page();
    // The version and the box move together: a box left behind would report pixels already shown
    // as changed since the new settled version.
    p.settledVersion_ = p.version_;
    p.changed_ = {};
}

Texture::~Texture() {
    if (page_) return;
    // Comes before the deletes, while id_ still names this texture: GL may give a deleted name to
    // the next texture made.
    if (Renderer* r = Renderer::current()) r->flushIfUsing(id_);
    // A texture whose upload failed part way also ends here, so either name may still be 0.
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (id_) glDeleteTextures(1, &id_);
    auto& live = liveTextures();
    live.erase(std::find(live.begin(), live.end(), this));
}

size_t Texture::liveCount() { return liveTextures().size(); }

size_t Texture::liveBytes() {
    size_t bytes = 0;
    // Widened before multiplying, so that large sides do not overflow an int. A 1024x512 texture
    // counts 2097152 bytes.
    for (const Texture* t : liveTextures()) bytes += size_t(t->width_) * size_t(t->height_) * 4;
    return bytes;
}

std::vector<Texture::LiveInfo> Texture::liveInfo() {
    std::vector<LiveInfo> info;
    for (const Texture* t : liveTextures()) info.push_back({t->source_, t->width_, t->height_, t->renderTarget_});
    return info;
}

RefPtr<Texture> Texture::createFromFile(const std::string& path, float density) {
    std::optional<Image> image = Image::loadPNG(path, largestSide());
    if (!image) return nullptr;
    return createFromDecodedFile(path, *image, density);
}

RefPtr<Texture> Texture::createFromDecodedFile(const std::string& path, const Image& image, float density) {
    RefPtr<Texture> t(new Texture());
    t->density_ = density;
    // Set before upload, whose warnings name it; reload reads the file again from this path.
    t->source_ = path;
    // On failure the only reference goes with the return, and the destructor deletes what upload
    // had made.
    if (!t->upload(&image)) return nullptr;
    return t;
}

RefPtr<Texture> Texture::createFromImage(const Image& image, float density, Reloader reloader) {
    RefPtr<Texture> t(new Texture());
    t->density_ = density;
    // source_ stays "none", which is what sends reload to the reloader.
    t->reloader_ = std::move(reloader);
    if (!t->upload(&image)) return nullptr;
    return t;
}

RefPtr<Texture> Texture::createForFile(const std::string& path, int widthPixels, int heightPixels, float density) {
    RefPtr<Texture> t(new Texture());
    t->density_ = density;
    t->source_ = path;
    t->width_ = widthPixels;
    t->height_ = heightPixels;
    // Without an image, upload allocates by the size set above. What is opaque or see-through
    // stays unknown until uploadRows brings row 0.
    if (!t->upload(nullptr)) return nullptr;
    return t;
}

void Texture::uploadRows(const Image& image, int firstRow, int rows) {
    // The sizes must agree, because the offset into the image's pixels is worked out from width_.
    if (page_ || !id_ || image.width != width_ || image.height != height_) return;
    firstRow = std::clamp(firstRow, 0, height_);
    // Limited to what is left below firstRow: in a texture 100 high, 20 rows from row 90 become
    // 10.
    rows = std::clamp(rows, 0, height_ - firstRow);
    if (rows == 0) return;
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, width_, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.pixels.data() + size_t(firstRow) * size_t(width_) * 4);
    noteOpaqueRows(image, firstRow, rows);
    markChanged(PixelBox{0, firstRow, width_, firstRow + rows});
}

// A texel row adds one to a block's count when all its texels in that block qualify, and the block
// qualifies once the count equals its height. Bands may therefore split a block: rows 0 to 9 add
// 10 and rows 10 to 15 add 6, making 16. This holds only if each row is counted once.
void Texture::noteOpaqueRows(const Image& image, int firstRow, int rows) {
    // Bands arrive from the top: the first starts the count, and one out of turn leaves it unknown.
    if (firstRow == 0) {
        opaqueRows_.assign(countBlocks(), 0);
        clearRows_.assign(opaqueRows_.size(), 0);
    }
    // forgetSeeThrough empties clearRows_ alone, so the sizes are compared before both are indexed
    // alike.
    if (opaqueRows_.empty() || clearRows_.size() != opaqueRows_.size()) return;
    for (int y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* row = image.pixels.data() + size_t(y) * size_t(width_) * 4;
        const size_t first = size_t(y / kOpaqueBlock) * size_t(blocksWide_);
        for (int bx = 0; bx < blocksWide_; ++bx) {
            const int x1 = std::min(width_, (bx + 1) * kOpaqueBlock);
            // The AND stays 255 only if every alpha is 255. The OR takes in colour too: with
            // premultiplied pixels, a texel of zero alpha but some colour can still add light, so
            // it is not see-through.
            uint8_t all = 255, any = 0;
            for (int x = bx * kOpaqueBlock; x < x1; ++x) {
                const uint8_t* px = &row[size_t(x) * 4];
                all &= px[3];
                any |= px[0] | px[1] | px[2] | px[3];
            }
            if (all == 255) ++opaqueRows_[first + size_t(bx)];
            if (any == 0) ++clearRows_[first + size_t(bx)];
        }
    }
}

size_t Texture::countBlocks() const {
    // Rounded up, so a width of 40 gives 3 blocks, the last 8 texels wide. blocksWide_ is also the
    // stride of both count arrays, so it must be set before they are indexed.
    blocksWide_ = (width_ + kOpaqueBlock - 1) / kOpaqueBlock;
    blocksHigh_ = (height_ + kOpaqueBlock - 1) / kOpaqueBlock;
    return size_t(blocksWide_) * size_t(blocksHigh_);
}

void Texture::knowTargetCleared(Color4F color) const {
    const size_t blocks = countBlocks();
    // Cleared to nothing, every block is see-through; to any colour, none is.
    clearRows_.assign(blocks, 0);
    if (color.a == 0) {
        for (int by = 0; by < blocksHigh_; ++by)
            std::fill_n(clearRows_.begin() + long(by) * blocksWide_, blocksWide_, uint8_t(rowsOfBlock(by)));
    }
    // A partly transparent clear leaves the opaque counts empty rather than zero, so
    // noteOpaquePixels does nothing until the next clear that makes them known.
    if (color.a != 0 && color.a != 1) {
        forgetOpaque();
        return;
    }
    // Zeros first, even for an opaque colour: noteOpaquePixels returns at once while the array is
    // empty.
    opaqueRows_.assign(blocks, 0);
    if (color.a == 1) noteOpaquePixels({0, 0, width_, height_});
}

void Texture::noteDrawnOver(const PixelBox& pagePixels) const {
    if (clearRows_.empty()) return;
    const PixelBox box = pagePixels.intersection({0, 0, width_, height_});
    // Needed for the loops below: for a box ending at 0, (0 - 1) / 16 rounds to 0 and block 0
    // would be marked.
    if (box.empty()) return;
    // The box's ends are exclusive, hence the - 1: a box from 0 to 16 touches block 0 only. One
    // touched texel is enough to stop a block counting as see-through.
    for (int by = box.y0 / kOpaqueBlock; by <= (box.y1 - 1) / kOpaqueBlock; ++by) {
        for (int bx = box.x0 / kOpaqueBlock; bx <= (box.x1 - 1) / kOpaqueBlock; ++bx)
            clearRows_[size_t(by) * size_t(blocksWide_) + size_t(bx)] = 0;
    }
}

void Texture::noteOpaquePixels(const PixelBox& pagePixels) const {
    if (opaqueRows_.empty()) return;
    // Only blocks wholly inside count all their rows; a block's rows are not told apart.
    const PixelBox box = pagePixels.intersection({0, 0, width_, height_});
    // The start rounds up to the first block wholly inside. For rows 10 to 40 of a target 40 high,
    // block 0 is skipped, block 1 ends at 32, and block 2, only 8 rows high, ends at 40 and still
    // counts.
    for (int by = (box.y0 + kOpaqueBlock - 1) / kOpaqueBlock; by < blocksHigh_; ++by) {
        const int rows = rowsOfBlock(by);
        if (by * kOpaqueBlock + rows > box.y1) break;
        for (int bx = (box.x0 + kOpaqueBlock - 1) / kOpaqueBlock; bx < blocksWide_; ++bx) {
            if (std::min(width_, (bx + 1) * kOpaqueBlock) > box.x1) break;
            opaqueRows_[size_t(by) * size_t(blocksWide_) + size_t(bx)] = uint8_t(rows);
        }
    }
}

int Texture::rowsOfBlock(int by) const { return std::min(kOpaqueBlock, height_ - by * kOpaqueBlock); }

// The indices are not checked: the caller makes sure that the counts are known and the block is
// within the texture.
bool Texture::blockOpaque(int bx, int by) const {
    return opaqueRows_[size_t(by) * size_t(blocksWide_) + size_t(bx)] == rowsOfBlock(by);
}

bool Texture::blockClear(int bx, int by) const {
    return clearRows_[size_t(by) * size_t(blocksWide_) + size_t(bx)] == rowsOfBlock(by);
}

PixelBox Texture::opaqueTexelsWithin(PixelBox texels) const {
    // The box is already in page texels, so no region offset is added.
    if (page_) return page_->opaqueTexelsWithin(texels);
    if (opaqueRows_.empty()) return {};
    // The whole blocks inside, and among them the largest rectangle of opaque ones: row by row,
    // how many opaque blocks stand above each column, and for each such height the widest span
    // it holds (a stack of rising heights). A picture of two parts, a head over shoulders, has
    // its largest part found whole.
    const int bx0 = std::max(0, (texels.x0 + kOpaqueBlock - 1) / kOpaqueBlock);
    // Starts round up and ends round down, keeping only whole blocks: texels 10 to 50 give blocks
    // 1 and 2, that is texels 16 to 48.
    const int by0 = std::max(0, (texels.y0 + kOpaqueBlock - 1) / kOpaqueBlock);
    const int bx1 = std::min(blocksWide_, texels.x1 / kOpaqueBlock),
              by1 = std::min(blocksHigh_, texels.y1 / kOpaqueBlock);
    if (bx0 >= bx1 || by0 >= by1) return {};
    const int n = bx1 - bx0;
    std::vector<int> above(size_t(n), 0), rising;
    rising.reserve(size_t(n));
    int64_t best = 0;
    PixelBox found;
    for (int by = by0; by < by1; ++by) {
        // Heights carry over from the block row above; a block that is not opaque sets its column
        // back to 0.
        for (int k = 0; k < n; ++k) above[size_t(k)] = blockOpaque(bx0 + k, by) ? above[size_t(k)] + 1 : 0;
        rising.clear();
        // The extra step at k == n has height 0, which empties the stack so that spans reaching
        // the right edge are measured too.
        for (int k = 0; k <= n; ++k) {
            const int h = k < n ? above[size_t(k)] : 0;
            // A column leaves the stack when a height no greater than its own arrives, which fixes
            // its span. For heights 2, 3, 1, the 1 first pops the 3 (width 1, area 3), then the 2,
            // whose span reaches back to column 0 (width 2, area 4), and 4 is the best.
            while (!rising.empty() && above[size_t(rising.back())] >= h) {
                const int tall = above[size_t(rising.back())];
                rising.pop_back();
                const int left = rising.empty() ? 0 : rising.back() + 1;
                const int64_t area = int64_t(tall) * (k - left);
                if (area > best) {
                    best = area;
                    // The rectangle's lowest block row is by: with by 4 and tall 2 it covers block
                    // rows 3 and 4, texels 48 to 80.
                    found = {(bx0 + left) * kOpaqueBlock, (by - tall + 1) * kOpaqueBlock,
                             (bx0 + k) * kOpaqueBlock, (by + 1) * kOpaqueBlock};
                }
            }
            rising.push_back(k);
        }
    }
    if (best == 0) return {};
    // The last blocks may reach past the texture's edge, as 3 blocks make 48 texels on a width of
    // 40, so the result is cut back.
    return found.intersection(texels).intersection({0, 0, width_, height_});
}

bool Texture::seenTexelsWithin(PixelBox texels, std::vector<PixelBox>& out) const {
    out.clear();
    if (page_) return page_->seenTexelsWithin(texels, out);
    // The size test keeps blockClear within the array.
    if (clearRows_.empty() || clearRows_.size() != size_t(blocksWide_) * size_t(blocksHigh_)) return false;
    texels = texels.intersection({0, 0, width_, height_});
    if (texels.empty()) return false;
    // Each row of blocks from its first block with anything in it to its last; rows whose ends
    // lie within a block of the rows above join them. A few see-through blocks are drawn that
    // way, and far fewer pieces: each costs the rasteriser its own set-up.
    const int bx0 = texels.x0 / kOpaqueBlock, bx1 = (texels.x1 + kOpaqueBlock - 1) / kOpaqueBlock;
    // Here the ends round up, unlike in opaqueTexelsWithin: a block only partly inside may still
    // have something to show.
    const int by0 = texels.y0 / kOpaqueBlock, by1 = (texels.y1 + kOpaqueBlock - 1) / kOpaqueBlock;
    bool leftOut = false, open = false;
    int first = 0, last = 0;
    PixelBox piece;
    for (int by = by0; by < by1; ++by) {
        int from = bx0;
        while (from < bx1 && blockClear(from, by)) ++from;
        int to = bx1 - 1;
        while (to >= from && blockClear(to, by)) --to;
        const int y0 = std::max(texels.y0, by * kOpaqueBlock), y1 = std::min(texels.y1, (by + 1) * kOpaqueBlock);
        if (from > to) {
            // Nothing in this row.
            leftOut = true;
            if (open) out.push_back(piece);
            open = false;
            continue;
        }
        if (from > bx0 || to < bx1 - 1) leftOut = true;
        // The reach compared is that of the joined piece, not of the last row alone. With blocks 2
        // to 5 open, a row of 3 to 6 joins and widens it to 2 to 6, while a row starting at 4
        // begins a new piece. An empty row closes the piece, so joined rows always touch.
        if (open && std::abs(from - first) <= 1 && std::abs(to - last) <= 1) {
            first = std::min(first, from);
            last = std::max(last, to);
            piece = {std::max(texels.x0, first * kOpaqueBlock), piece.y0, std::min(texels.x1, (last + 1) * kOpaqueBlock), y1};
            continue;
        }
        if (open) out.push_back(piece);
        open = true;
        first = from;
        last = to;
        piece = {std::max(texels.x0, from * kOpaqueBlock), y0, std::min(texels.x1, (to + 1) * kOpaqueBlock), y1};
    }
    if (open) out.push_back(piece);
    // True with an empty list is a different answer: every block asked about is see-through and
    // nothing need be drawn.
    if (!leftOut) {
        out.clear();
        return false;
    }
    return true;
}

RefPtr<Texture> Texture::createRenderTarget(int widthPixels, int heightPixels, float density) {
    RefPtr<Texture> t(new Texture());
    t->density_ = density;
    // Must be set before upload, which makes the framebuffer only for a render target.
    t->renderTarget_ = true;
    t->width_ = widthPixels;
    t->height_ = heightPixels;
    if (!t->upload(nullptr)) return nullptr;
    return t;
}

RefPtr<Texture> Texture::createRegion(RefPtr<Texture> page, int x, int y, int width, int height,
                                      std::string source) {
    if (!page) return nullptr;
    // A region of a region is a region of the same page.
    if (page->page_) {
        // The offsets are read before page is replaced. One step is enough, as page_ is never
        // itself a region: 8,8 within a region at 64,32 becomes 72,40 of the page.
        x += page->pageX_;
        y += page->pageY_;
        page = page->page_;
    }
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > page->width_ || y + height > page->height_) {
        logWarning("texture \"%s\": region %d,%d %dx%d is outside its page \"%s\" (%dx%d)", source.c_str(), x, y,
                   width, height, page->source_.c_str(), page->width_, page->height_);
        return nullptr;
    }
    RefPtr<Texture> t(new Texture(page));
    t->pageX_ = x;
    t->pageY_ = y;
    t->width_ = width;
    t->height_ = height;
    t->density_ = page->density_;
    t->smooth_ = page->smooth_;
    t->source_ = std::move(source);
    return t;
}

Vec2 Texture::textureCoordinate(Vec2 points) const {
    const Texture& p = page_ ? *page_ : *this;
    // For a region at x 64 of a page 256 wide, at density 2, point 16 gives (64 + 32) / 256 =
    // 0.375.
    return {(float(pageX_) + points.x * density_) / float(p.width_),
            (float(pageY_) + points.y * density_) / float(p.height_)};
}

bool Texture::upload(const Image* image) {
    if (image) {
        width_ = image->width;
        height_ = image->height;
    }
    if (width_ <= 0 || height_ <= 0) {
        logWarning("texture \"%s\": empty picture (%dx%d)", source_.c_str(), width_, height_);
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width_ > maxSize || height_ > maxSize) {
        logWarning("texture \"%s\": %dx%d is larger than the GL limit %d", source_.c_str(), width_, height_, maxSize);
        return false;
    }
    const uint8_t* pixels = nullptr;
    // Declared outside the branch because pixels points into it until glTexImage2D has copied the
    // data.
    Image premultiplied;
    if (image && !image->premultiplied) {
        premultiplied = *image;
        premultiplied.premultiply();
        pixels = premultiplied.pixels.data();
    } else if (image) {
        pixels = image->pixels.data();
    }
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Whatever was known described the previous contents, as when reload comes through here.
    forgetOpaque();
    forgetSeeThrough();
    if (image && !renderTarget_) noteOpaqueRows(*image, 0, height_);
    markChanged();
    // Pictures of any size (ES 2 allows non-powers of two only with clamping and no mipmaps).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    applyFilter();
    if (!renderTarget_) return true;

    const FramebufferKeeper keep;
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id_, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logError("render target %dx%d: framebuffer incomplete (0x%x)", width_, height_, status);
        return false;
    }
    // Fresh storage holds whatever the driver left there.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor limits glClear too, so a rectangle left on by the renderer would leave the rest
    // of the target uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    return true;
}

// Acts on the bound texture, so the caller binds id_ first. GL's default minifying filter wants
// mipmaps, which are not made here, so one must be set for the texture to be usable.
void Texture::applyFilter() const {
    const GLint filter = smooth_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    nearestNow_ = !smooth_;
}

void Texture::sampleTexelCentres(bool onCentres) const {
    const Texture& p = *page();
    const bool nearest = onCentres || !p.smooth_;
    // Bound before the early return, since the draws that follow count on the binding even when
    // the filter stays as it is.
    glBindTexture(GL_TEXTURE_2D, p.id_);
    if (nearest == p.nearestNow_ || !p.id_) return;
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    p.nearestNow_ = nearest;
}

void Texture::setSmooth(bool smooth) {
    smooth_ = smooth;
    if (page_) {
        page_->setSmooth(smooth);
        return;
    }
    if (!id_) return;
    // The filter belongs to the texture and applies when a draw is issued, so quads still waiting
    // must go out under the old one.
    if (Renderer* r = Renderer::current()) r->flushIfUsing(id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    applyFilter();
    // Filtering changes what the screen shows of it.
    markChanged();
}

bool Texture::reload() {
    if (page_) return page_->reload();
    id_ = 0;
    framebuffer_ = 0;
    std::optional<Image> image;
    if (source_ != "none") {
        image = Image::loadPNG(source_, largestSide());
    } else if (reloader_) {
        image = reloader_();
    }
    // Without its picture it comes back blank at its old size, so layouts keep their sizes.
    if (!image && !renderTarget_) image = Image::blank(width_, height_);
    // Compared before upload, which replaces the old size with the image's.
    if (image && (image->width != width_ || image->height != height_)) {
        logWarning("texture \"%s\": reloaded at %dx%d instead of %dx%d", source_.c_str(), image->width,
                   image->height, width_, height_);
    }
    // A render target has no image here, so upload allocates it at its old size and clears it.
    return upload(image ? &*image : nullptr);
}

void Texture::reloadAllLive() {
    for (Texture* t : liveTextures()) t->reload();
}

}  // namespace engine
