// The drawing canvas: its two render textures, the dab sprites of each brush kind, painting along
// the finger and the end of a stroke.
#include "game/draw/DrawPenCanvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/sprite_frame.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;

namespace LiradoDraw {
namespace {

constexpr const char* kBasicDab = "DrawResources/brush/pen_brush_1.png";
constexpr const char* kChalkDab = "DrawResources/brush/pen_brush_2.png";
constexpr const char* kHighlighterFaintDab = "DrawResources/brush/pen_brush_3.png";
constexpr const char* kHighlighterMainDab = "DrawResources/brush/pen_brush_4.png";
// The highlighter's glow: many faint dabs add up to a soft halo.
constexpr uint8_t kFaintOpacity = 8;
// The two-colour pen's outline is this much larger than its inside.
constexpr float kOutlineFactor = 2;
// Chalk dabs lie this fraction of their width apart, so the grain shows.
constexpr float kChalkSpacing = 2.5f;

RefPtr<Sprite> makeDab(const char* picture, float scale, Color3B color, uint8_t opacity = 255,
                       BlendFunc blend = BlendFunc::premultiplied()) {
    RefPtr<Sprite> s = Sprite::create(picture);
    if (!s) return nullptr;
    s->setScale(scale);
    s->setColor(color);
    s->setOpacity(opacity);
    s->setBlendFunc(blend);
    return s;
}

// A stamp is a sprite frame of the stamp sheet; a loose picture of that name serves too.
RefPtr<Sprite> makeStampDab(const std::string& name, float scale) {
    RefPtr<Sprite> s = SpriteFrameCache::instance().hasFrame(name) ? Sprite::createWithSpriteFrameName(name)
                                                                  : Sprite::create(name);
    if (!s) return nullptr;
    s->setScale(scale);
    return s;
}

// Only the remainder modulo 360 shows; taking it first keeps the angle exact in a float.
float randomAngle() { return float(lrand48() % 360); }

}  // namespace

RefPtr<DrawPenCanvas> DrawPenCanvas::create(int width, int height) {
    RefPtr<DrawPenCanvas> canvas(new DrawPenCanvas());
    return canvas->init(width, height) ? canvas : nullptr;
}

bool DrawPenCanvas::init(int width, int height) {
    if (!Sprite::init()) return false;
    setContentSize(Size{float(width), float(height)});
    RefPtr<RenderTexture> picture = RenderTexture::create(float(width), float(height));
    if (!picture) return false;
    picture->clear({0, 0, 0, 0});
    picture->setPosition(float(width) / 2, float(height) / 2);
    addChild(picture);
    renderTexture_ = picture.get();
    history_.resetLater(*picture, true);
    schedule(&DrawPenCanvas::setUpSome);

    RefPtr<NormalPen> pen = NormalPen::create();
    pen->setColor(kStartColor);
    setBrush(pen.get());
    lastPoint_ = Vec2{0, 0};
    return true;
}

void DrawPenCanvas::makeOverlay() {
    if (overlayTried_) return;
    overlayTried_ = true;
    const Size size = contentSize();
    RefPtr<RenderTexture> overlay = RenderTexture::create(size.width, size.height);
    if (!overlay) {
        // Its passes paint nothing; the rest of each brush still draws.
        logError("drawing board: the canvas's overlay (%g x %g) could not be made", double(size.width),
                 double(size.height));
        return;
    }
    overlay->clear({0, 0, 0, 0});
    overlay->setPosition(size.width / 2, size.height / 2);
    // Shown only while a stroke has put something in it, so an idle canvas draws one picture.
    overlay->setVisible(false);
    addChild(overlay);
    auxRenderTexture_ = overlay.get();
}

void DrawPenCanvas::setUpSome(float) {
    if (!overlayTried_) {
        makeOverlay();
        return;
    }
    if (history_.capture(*renderTexture_, kCaptureRowsPerFrame)) return;
    unschedule(&DrawPenCanvas::setUpSome);
}

void DrawPenCanvas::finishSetUp() {
    if (isSetUp()) return;
    makeOverlay();
    history_.finishCapture(*renderTexture_);
    unschedule(&DrawPenCanvas::setUpSome);
}

void DrawPenCanvas::setStartNode(Node* node) {
    const Size size = contentSize();
    setStartNode(node, {size.width / 2, size.height / 2});
}

void DrawPenCanvas::setStartNode(Node* node, Vec2 centre) {
    if (!node) return;
    node->setPosition(centre);
    renderTexture_->begin();
    node->visit(*Renderer::current(), Affine::identity());
    renderTexture_->end();
    // Read back in the next frames, once the rasteriser has drawn it.
    history_.resetLater(*renderTexture_, false);
    if (!isScheduled(&DrawPenCanvas::setUpSome)) schedule(&DrawPenCanvas::setUpSome);
}

// Brushes -------------------------------------------------------------------------------------

void DrawPenCanvas::setBrush(Brush* brush) {
    assert(brush && "DrawPenCanvas::setBrush: a canvas always has a brush; pass one");
    if (!brush || brush == brush_.get()) return;
    brush_ = brush;
    buildBrushSprites();
}

void DrawPenCanvas::buildBrushSprites() {
    const float scale = brush_->getScale();
    const BlendFunc erase = BlendFunc::erase();
    switch (brush_->getBrushType()) {
        case Brush::kNormalPen:
            setBrushSprite1(makeDab(kBasicDab, scale, static_cast<NormalPen&>(*brush_).getColor()).get());
            break;
        case Brush::kLightPen: {
            const auto& pen = static_cast<LightPen&>(*brush_);
            setBrushSprite1(makeDab(kHighlighterMainDab, scale, pen.getMainColor()).get());
            setBrushSprite2(makeDab(kHighlighterFaintDab, scale, pen.getShadowColor(), kFaintOpacity).get());
            setBrushSprite3(makeDab(kBasicDab, scale, pen.getCenterColor()).get());
            break;
        }
        case Brush::kDoubleColorPen: {
            const auto& pen = static_cast<DoubleColorPen&>(*brush_);
            setBrushSprite1(makeDab(kBasicDab, kOutlineFactor * scale, pen.getOutsideColor()).get());
            setBrushSprite2(makeDab(kBasicDab, scale, pen.getInsideColor()).get());
            break;
        }
        case Brush::kChalkPen:
            setBrushSprite1(makeDab(kChalkDab, scale, static_cast<ChalkPen&>(*brush_).getColor()).get());
            break;
        case Brush::kRandomColorPen:
            // Coloured at every use.
            setBrushSprite1(makeDab(kBasicDab, scale, Color3B::white()).get());
            break;
        case Brush::kStamp:
            setBrushSprite1(makeStampDab(static_cast<Stamp&>(*brush_).getFileName(), scale).get());
            break;
        case Brush::kEraser:
            setBrushSprite1(makeDab(kBasicDab, scale, Color3B::white(), 255, erase).get());
            break;
        default:
            // A kind this canvas does not know paints nothing.
            setBrushSprite1(nullptr);
            break;
    }
}

DrawPenCanvas::Passes DrawPenCanvas::passes() const {
    RenderTexture* const picture = renderTexture_;
    RenderTexture* const overlay = auxRenderTexture_;
    Sprite* const s1 = brushSprite1_.get();
    switch (brush_->getBrushType()) {
        case Brush::kNormalPen:
        case Brush::kRandomColorPen:
        case Brush::kStamp:
        case Brush::kEraser: return {{{{picture, s1}}}, 1};
        case Brush::kLightPen:
            return {{{{picture, s1}, {picture, brushSprite2_.get()}, {overlay, brushSprite3_.get()}}}, 3};
        case Brush::kDoubleColorPen: return {{{{picture, s1}, {overlay, brushSprite2_.get()}}}, 2};
        case Brush::kChalkPen: {
            const float width = s1 ? s1->contentSize().width * s1->scaleX() : 0;
            return {{{{picture, s1, std::max(1, int(width / kChalkSpacing)), true}}}, 1};
        }
        default: return {};
    }
}

template <class Paint>
void DrawPenCanvas::paint(const Passes& p, Paint&& paintOne) {
    // Each texture's dabs keep their order, and the two textures do not depend on each other, so
    // the texture painted last goes first: moves in a row then switch render target once a move
    // rather than twice, and a switch is what costs a software rasteriser most.
    RenderTexture* first = p.count > 0 ? p.pass[0].target : nullptr;
    for (int i = 0; i < p.count; ++i) {
        if (p.pass[size_t(i)].target == lastTarget_) first = lastTarget_;
    }
    RenderTexture* open = nullptr;
    auto run = [&](bool firstTarget) {
        for (int i = 0; i < p.count; ++i) {
            const Pass& pass = p.pass[size_t(i)];
            if (!pass.sprite || !pass.target || (pass.target == first) != firstTarget) continue;
            if (pass.target != open) {
                if (open) open->end();
                open = pass.target;
                open->begin();
            }
            if (open == auxRenderTexture_) auxRenderTexture_->setVisible(true);
            paintOne(pass);
        }
    };
    run(true);
    run(false);
    if (open) {
        open->end();
        lastTarget_ = open;
    }
}

// Painting ------------------------------------------------------------------------------------

void DrawPenCanvas::takeRandomColor() {
    if (brush_->getBrushType() != Brush::kRandomColorPen || !brushSprite1_) return;
    brushSprite1_->setColor(ZTSingleton<ResourcesLoader>::instance().randomColor());
}

void DrawPenCanvas::touchBeganAtPoint(Vec2 point) {
    // Undo goes back to the picture as it is before the first dab.
    finishSetUp();
    lastPoint_ = point;
    takeRandomColor();
    Renderer& renderer = *Renderer::current();
    paint(passes(), [&](const Pass& pass) {
        markChanged(point, point, pass.sprite);
        pass.sprite->setPosition(point);
        if (pass.randomRotation) pass.sprite->setRotation(randomAngle());
        pass.sprite->visit(renderer, Affine::identity());
    });
}

void DrawPenCanvas::touchMovedAtPoint(Vec2 from, Vec2 to) {
    finishSetUp();
    if (brush_->getBrushType() != Brush::kStamp) {
        takeRandomColor();
        paint(passes(), [&](const Pass& pass) {
            markChanged(from, to, pass.sprite);
            drawLine(from, to, pass.sprite, pass.step, pass.randomRotation);
        });
    }
    lastPoint_ = to;
}

void DrawPenCanvas::drawLine(Vec2 from, Vec2 to, Sprite* sprite, int step, bool randomRotation) {
    if (!sprite) return;
    const Vec2 delta = to - from;
    const float d = std::hypot(delta.x, delta.y);
    // Whole units of length, one dab each; a shorter segment still gets its first.
    const int count = d < 1 ? 1 : int(d);
    const float divisor = d < 1 ? 1 : d;
    step = std::max(step, 1);
    Renderer& renderer = *Renderer::current();
    for (int i = 0; i < count; i += step) {
        sprite->setPosition(from + delta * (float(i) / divisor));
        if (randomRotation) sprite->setRotation(randomAngle());
        sprite->visit(renderer, Affine::identity());
    }
}

void DrawPenCanvas::endStroke() {
    strokeTouchId_ = kNoTouch;
    lastPoint_ = Vec2{0, 0};
    if (auxRenderTexture_ && auxRenderTexture_->isVisible()) {
        mergeOverlay();
        auxRenderTexture_->clear({0, 0, 0, 0});
        auxRenderTexture_->setVisible(false);
        lastTarget_ = auxRenderTexture_;
    }
    if (!hasChanged_) return;
    history_.addStep(*renderTexture_, changedPixels());
    if (history_.packing()) scheduleUpdate();
    hasChanged_ = false;
    tellStepEnded();
}

void DrawPenCanvas::mergeOverlay() {
    // Only what the stroke changed holds anything: drawn alone, that rectangle is all the
    // rasteriser blends, and the step's read that follows waits for it. Whole pixels, each
    // drawn from its own texel, as the whole overlay would draw it.
    const PixelRect r = changedPixels();
    if (r.empty()) return;
    const float d = auxRenderTexture_->texture()->density();
    // The overlay's rows run up from its first, as the canvas's points do.
    const Rect area{float(r.x) / d, float(r.y) / d, float(r.width) / d, float(r.height) / d};
    RefPtr<Sprite> patch = Sprite::createWithTexture(RefPtr<Texture>(auxRenderTexture_->texture()), area);
    if (!patch) return;
    patch->setFlipY(true);
    patch->setAnchorPoint({0, 0});
    patch->setPosition(area.origin);
    patch->setBlendFunc(auxRenderTexture_->sprite()->blendFunc());
    renderTexture_->begin();
    patch->visit(*Renderer::current(), Affine::identity());
    renderTexture_->end();
}

void DrawPenCanvas::markChanged(Vec2 from, Vec2 to, const Sprite* sprite) {
    if (!sprite) return;
    // Half the diagonal covers the dab however it is turned.
    const Size s = sprite->contentSize();
    const float reach = 0.5f * std::hypot(s.width * sprite->scaleX(), s.height * sprite->scaleY()) + 1;
    const float left = std::min(from.x, to.x) - reach, right = std::max(from.x, to.x) + reach;
    const float bottom = std::min(from.y, to.y) - reach, top = std::max(from.y, to.y) + reach;
    if (!hasChanged_) {
        changed_ = Rect{left, bottom, right - left, top - bottom};
        hasChanged_ = true;
        return;
    }
    const float x0 = std::min(changed_.origin.x, left), y0 = std::min(changed_.origin.y, bottom);
    const float x1 = std::max(changed_.origin.x + changed_.size.width, right);
    const float y1 = std::max(changed_.origin.y + changed_.size.height, top);
    changed_ = Rect{x0, y0, x1 - x0, y1 - y0};
}

PixelRect DrawPenCanvas::changedPixels() const {
    const float d = renderTexture_->texture()->density();
    const PixelRect all = renderTexture_->pixelBounds();
    const int x0 = std::max(0, int(std::floor(changed_.origin.x * d)));
    const int y0 = std::max(0, int(std::floor(changed_.origin.y * d)));
    const int x1 = std::min(all.width, int(std::ceil((changed_.origin.x + changed_.size.width) * d)));
    const int y1 = std::min(all.height, int(std::ceil((changed_.origin.y + changed_.size.height) * d)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void DrawPenCanvas::update(float) {
    if (!history_.pack(kPackSlice)) unscheduleUpdate();
}

void DrawPenCanvas::tellStepEnded() {
    if (stepEnded_) stepEnded_();
}

// Undo and redo ---------------------------------------------------------------------------

void DrawPenCanvas::endStrokeInProgress() {
    if (!isStroking()) return;
    // The finger that was drawing rests from now on; its stroke is a step like any other.
    restingTouches_.push_back(strokeTouchId_);
    endStroke();
}

bool DrawPenCanvas::undo() {
    endStrokeInProgress();
    if (!history_.undo(*renderTexture_)) return false;
    tellStepEnded();
    return true;
}

bool DrawPenCanvas::redo() {
    endStrokeInProgress();
    if (!history_.redo(*renderTexture_)) return false;
    tellStepEnded();
    return true;
}

// Touches -------------------------------------------------------------------------------------

Vec2 DrawPenCanvas::canvasPoint(Vec2 stagePoint) const { return convertToNodeSpace(stagePoint); }

const Touch* DrawPenCanvas::strokeTouch(const std::vector<Touch*>& touches) const {
    for (const Touch* t : touches) {
        if (t->id() == strokeTouchId_) return t;
    }
    return nullptr;
}

bool DrawPenCanvas::isResting(int touchId) const {
    return std::find(restingTouches_.begin(), restingTouches_.end(), touchId) != restingTouches_.end();
}

void DrawPenCanvas::stopResting(int touchId) {
    restingTouches_.erase(std::remove(restingTouches_.begin(), restingTouches_.end(), touchId), restingTouches_.end());
}

void DrawPenCanvas::touchesBegan(const std::vector<Touch*>& touches) {
    for (const Touch* t : touches) {
        if (isStroking()) {
            restingTouches_.push_back(t->id());
            continue;
        }
        strokeTouchId_ = t->id();
        touchBeganAtPoint(canvasPoint(t->location()));
    }
}

void DrawPenCanvas::touchesMoved(const std::vector<Touch*>& touches) {
    if (brush_->getBrushType() == Brush::kStamp || touches.empty()) return;
    const Touch* t = strokeTouch(touches);
    Vec2 from = lastPoint_;
    if (!t) {
        if (isStroking()) return;
        // A move whose start this canvas never saw: the stroke begins where the touch last was.
        const auto unseen = std::find_if(touches.begin(), touches.end(), [this](const Touch* u) { return !isResting(u->id()); });
        if (unseen == touches.end()) return;
        t = *unseen;
        strokeTouchId_ = t->id();
        from = canvasPoint(t->previousLocation());
    }
    touchMovedAtPoint(from, canvasPoint(t->location()));
}

void DrawPenCanvas::touchesEnded(const std::vector<Touch*>& touches) {
    if (strokeTouch(touches)) endStroke();
    for (const Touch* t : touches) stopResting(t->id());
}

void DrawPenCanvas::touchesCancelled(const std::vector<Touch*>& touches) { touchesEnded(touches); }

}  // namespace LiradoDraw
