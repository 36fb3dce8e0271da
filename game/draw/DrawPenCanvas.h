// The surface the child draws on: the picture in a render texture the size of the drawing area,
// and above it an overlay holding the upper layer of the stroke in progress (the highlighter's
// white core, the two-colour pen's inside), merged into the picture when the finger lifts. The
// current brush's dab sprites are drawn into them along the finger's path, and only then: an idle
// canvas shows its picture and does nothing else. A new canvas makes only its picture at once;
// the overlay and the undo history's copy of the starting picture follow in the next frames
// (each a frame's worth of work for a software rasteriser), or as soon as a stroke needs them.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite.h"
#include "game/draw/Brush.h"
#include "game/draw/DrawHistory.h"

namespace LiradoDraw {

class DrawPenCanvas : public engine::Sprite, public engine::StandardTouchHandler {
public:
    // The pencil's colour on a fresh canvas.
    static constexpr engine::Color3B kStartColor{166, 166, 166};

    // Null when a render texture cannot be made.
    static engine::RefPtr<DrawPenCanvas> create(int width, int height);
    using engine::Sprite::init;
    bool init(int width, int height);

    // Draws `node` once into the picture, centred on the canvas (or centred on `centre`, in
    // canvas points), clipped at its edges. The node is moved there but not added. Nothing for
    // none. Undo goes back as far as the picture as it is then.
    void setStartNode(engine::Node* node);
    void setStartNode(engine::Node* node, engine::Vec2 centre);

    // Undo and redo, a step at a time: a stroke, a stamp or an eraser stroke. A stroke in
    // progress ends first (its finger paints no more until it lifts), so undo takes back what is
    // being drawn. False when there is nothing to do.
    bool undo();
    bool redo();
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    const DrawHistory& history() const { return history_; }
    DrawHistory& history() { return history_; }

    // Told each time a step ends (a stroke's finger lifts, or is cancelled, or the app leaves the
    // screen mid-stroke) and after each undo and redo: whenever the picture has changed by a
    // whole step. One listener; it is not told of the picture the canvas starts with.
    void setStepEndedCallback(std::function<void()> callback) { stepEnded_ = std::move(callback); }

    Brush* getBrush() const { return brush_.get(); }
    // Makes `brush` current and builds its dab sprites; setting the current brush again builds
    // nothing. A dab picture or stamp frame that cannot be had leaves that dab out (one log line).
    void setBrush(Brush* brush);

    // Painting, in canvas coordinates. A stroke is a start, moves and the finger's lift.
    void touchBeganAtPoint(engine::Vec2 point);
    void touchMovedAtPoint(engine::Vec2 from, engine::Vec2 to);
    // Draws `sprite` every `step` units from `from` towards `to`, the first on `from` and none
    // on `to` (one on `from` for a segment shorter than one unit), into the render texture that
    // is open; each dab turned at random when asked.
    void drawLine(engine::Vec2 from, engine::Vec2 to, engine::Sprite* sprite, int step, bool randomRotation);

    // The stroke belongs to the finger that began it: other fingers neither paint nor end it, and
    // a finger that came down while another was drawing never paints, not even once the drawing
    // finger lifts (a palm resting on a tablet). A cancelled touch (the app losing the screen)
    // ends the stroke as a lift would.
    void touchesBegan(const std::vector<engine::Touch*>& touches) override;
    void touchesMoved(const std::vector<engine::Touch*>& touches) override;
    void touchesEnded(const std::vector<engine::Touch*>& touches) override;
    void touchesCancelled(const std::vector<engine::Touch*>& touches) override;

    engine::Sprite* getBrushSprite1() const { return brushSprite1_.get(); }
    void setBrushSprite1(engine::Sprite* sprite) { brushSprite1_ = sprite; }
    engine::Sprite* getBrushSprite2() const { return brushSprite2_.get(); }
    void setBrushSprite2(engine::Sprite* sprite) { brushSprite2_ = sprite; }
    engine::Sprite* getBrushSprite3() const { return brushSprite3_.get(); }
    void setBrushSprite3(engine::Sprite* sprite) { brushSprite3_ = sprite; }
    engine::RenderTexture* getRenderTexture() const { return renderTexture_; }
    engine::RenderTexture* getAuxRenderTexture() const { return auxRenderTexture_; }
    // Where the stroke in progress was last painted; (0, 0) between strokes.
    engine::Vec2 getLastPoint() const { return lastPoint_; }
    bool isStroking() const { return strokeTouchId_ != kNoTouch; }

    // While steps wait to be packed for undo: takes in what the worker packed, or packs a slice.
    void update(float dt) override;
    // Does now what the new canvas left for the next frames; nothing once it is done.
    void finishSetUp();
    bool isSetUp() const { return overlayTried_ && !history_.capturing(); }

protected:
    DrawPenCanvas() = default;

private:
    static constexpr int kNoTouch = -1;

    // One layer of a brush's stroke: a dab sprite and the texture it goes into.
    struct Pass {
        engine::RenderTexture* target = nullptr;
        engine::Sprite* sprite = nullptr;
        int step = 1;
        bool randomRotation = false;
    };
    struct Passes {
        std::array<Pass, 3> pass;
        int count = 0;
    };

    // Rows of the starting picture the history takes in a frame while the canvas sets up.
    static constexpr int kCaptureRowsPerFrame = 256;
    // One piece of the set-up a frame, from the frame after the canvas was made.
    void setUpSome(float);
    void makeOverlay();

    void buildBrushSprites();
    Passes passes() const;
    // Runs the passes of each texture in order, opening it once around them.
    template <class Paint>
    void paint(const Passes& passes, Paint&& paintOne);
    // The colour pen's dab takes a new colour for each start and move.
    void takeRandomColor();
    void endStroke();
    // Draws the overlay's part the stroke changed into the picture.
    void mergeOverlay();
    // Ends the stroke in progress, if any, without its finger's lift.
    void endStrokeInProgress();
    // Grows the rectangle the step in progress has changed by `sprite` drawn anywhere on the
    // segment from `from` to `to`, turned any way.
    void markChanged(engine::Vec2 from, engine::Vec2 to, const engine::Sprite* sprite);
    engine::PixelRect changedPixels() const;
    void tellStepEnded();
    // Deflating a step's change runs a slice a frame on the browser's one thread; this is its
    // share of a frame.
    static constexpr std::chrono::milliseconds kPackSlice{3};
    bool isResting(int touchId) const;
    void stopResting(int touchId);
    const engine::Touch* strokeTouch(const std::vector<engine::Touch*>& touches) const;
    engine::Vec2 canvasPoint(engine::Vec2 stagePoint) const;

    engine::RefPtr<Brush> brush_;
    engine::RefPtr<engine::Sprite> brushSprite1_, brushSprite2_, brushSprite3_;
    // Children of the canvas, which owns them.
    engine::RenderTexture* renderTexture_ = nullptr;
    engine::RenderTexture* auxRenderTexture_ = nullptr;
    bool overlayTried_ = false;
    // The render texture painting drew into last.
    engine::RenderTexture* lastTarget_ = nullptr;
    engine::Vec2 lastPoint_;
    int strokeTouchId_ = kNoTouch;
    // Touches that are down but must not paint: they came down during another's stroke, or
    // their own stroke was ended for them.
    std::vector<int> restingTouches_;
    // What the step in progress has changed, in canvas points; empty between steps.
    engine::Rect changed_;
    bool hasChanged_ = false;
    DrawHistory history_;
    std::function<void()> stepEnded_;
};

}  // namespace LiradoDraw
