// The drawing board: pushed over the result picture, it borrows that picture from its delegate as
// the background, copies the earlier drawing into a fresh canvas, and offers a top bar with back,
// pen, stamp and eraser, undo and redo. The pen and stamp buttons drop down a menu in a modal pop
// layer; the brush is rebuilt from the remembered settings whenever a menu closes. Back takes a
// snapshot of the drawing, hands picture and snapshot back, and pops the board.
#pragma once

#include <optional>

#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "game/draw/DrawPenCanvas.h"
#include "game/draw/DrawPensMenu.h"
#include "game/draw/DrawSceneDelegate.h"
#include "game/draw/DrawStampsMenu.h"
#include "game/draw/DrawTopBar.h"
#include "game/draw/TRConstant.h"

namespace LiradoDraw {

class ZTDropDownPopLayer;

class DrawScene : public engine::Layer {
public:
    static constexpr float kEraserScale = 3.0f;
    static constexpr int kPopLayerZOrder = 9999;
    // The drawing is kept (written beside the game's progress) at most this often while the
    // child draws, and the last stroke at most this long after it ended.
    static constexpr float kKeepDrawingInterval = 1.0f;
    // The next menus are built this long after the board opens or a menu goes, in frames of
    // their own.
    static constexpr float kPrepareMenusDelay = 0.1f;
    // A piece every other frame: a title's piece draws from the one before, which the
    // rasteriser then has had two frames to finish, even on a busy machine.
    static constexpr float kPrepareMenusInterval = 1.0f / 30;
    // The blank picture the first kept drawing is laid out in is made this long after the
    // board opens, between the canvas's set-up and the menus.
    static constexpr float kBlankKeepDelay = 0.05f;

    static float topBarHeight() { return 57 * TRConstant::s_scale; }

    // A scene holding one board, or null when the board cannot be made (nothing is borrowed then).
    static engine::RefPtr<engine::Scene> scene(DrawSceneDelegate* delegate);
    static engine::RefPtr<DrawScene> create(DrawSceneDelegate* delegate);
    bool initWithDelegate(DrawSceneDelegate* delegate);
    bool init() override;

    void loadBackground();
    // Makes the canvas's brush from the settings: the chosen tool, pen kind, colours and sizes.
    void loadBursh();
    void loadTopbarPenButton();
    void loadTopbarStampButton();
    // The drawing as a render texture the size of the screen (taller if the drawing area would not
    // fit), the picture's centre in its centre.
    void saveCanvas();
    // Where that snapshot puts the drawing area: the snapshot's size and the area's lower-left
    // corner in it, in points.
    struct SnapshotFrame {
        engine::Size size;
        engine::Vec2 canvasOrigin;
    };
    SnapshotFrame snapshotFrame() const;

    void backButtonPressedCallback(engine::Node* sender);
    void penButtonPressedCallback(engine::Node* sender);
    void stampButtonPressedCallback(engine::Node* sender);
    void eraserButtonPressedCallback(engine::Node* sender);
    // One step back or forward; the keys do the same (not while a menu is open).
    void undoButtonPressedCallback(engine::Node* sender);
    void redoButtonPressedCallback(engine::Node* sender);
    void keyUndoClicked() override;
    void keyRedoClicked() override;
    // The picture changed by a whole step: a stroke, stamp or eraser stroke ended, or one was
    // undone or redone. Whatever follows the drawing step by step hangs off this.
    void didEndStep();
    // A menu tells of a change while it is open, and that it wants to close.
    void pensMenuPenStypeChangedCallback(engine::Node* menu);
    void pensMenuClosedCallback(engine::Node* menu);
    void stampsMenuPenStypeChangedCallback(engine::Node* menu);
    void stampsMenuClosedCallback(engine::Node* menu);
    // The menu's pop layer has begun to hide.
    void hidePopLayerCallback();

    // With a menu open, the menu has the key.
    void keyBackClicked() override;
    // The canvas takes the touches, not the board.
    void registerWithTouchDispatcher() override;
    void onEnter() override;
    void onExit() override;

    DrawTopBar* getDrawTopBar() const { return drawTopBar_; }
    DrawSceneDelegate* getDrawDelegate() const { return drawDelegate_; }
    void setDrawDelegate(DrawSceneDelegate* delegate) { drawDelegate_ = delegate; }
    engine::Node* getBackgroundNode() const { return backgroundNode_.get(); }
    void setBackgroundNode(engine::Node* node) { backgroundNode_ = node; }
    engine::Node* getDoodleCoverNode() const { return doodleCoverNode_.get(); }
    void setDoodleCoverNode(engine::Node* node) { doodleCoverNode_ = node; }
    DrawPenCanvas* getDrawPenCanvas() const { return drawPenCanvas_; }
    ZTDropDownPopLayer* getCurrentPopLayer() const { return currentPopLayer_; }
    // Where the borrowed picture's centre lies on the board: centred on the drawing area, but
    // never higher than the result shows it, so the room under it always reaches the bottom of
    // the screen and every point of the drawing area is on the result's screen too.
    engine::Vec2 getPictureCentre() const { return pictureCentre_; }

    // The remembered settings.
    int getSelectedButtonType() const { return selectedButtonType_; }
    int getPenType() const { return penSettings_.penType; }
    const DrawPensMenu::DataControl& getPenSettings() const { return penSettings_; }
    int getStampIndex() const { return stampIndex_; }
    float getEraserScale() const { return eraserScale_; }

protected:
    DrawScene() = default;
    ~DrawScene() override;
    // The menus the pen and stamp buttons drop down; null when one cannot be made.
    virtual engine::RefPtr<DrawPensMenu> makePensMenu() { return DrawPensMenu::create(); }
    virtual engine::RefPtr<DrawStampsMenu> makeStampsMenu() { return DrawStampsMenu::create(); }

private:
    // Chooses the menu's tool and drops the menu down in a pop layer of its own.
    void openMenu(int buttonType, engine::RefPtr<engine::Layer> menu);
    void openMenuWhenReady(int buttonType);
    // Hides the pop layer `menu` sits in, and removes it once hidden.
    static void hideMenu(engine::Node* menu);
    void leave();
    // A step changed the picture: kept now, or when the interval since the last keep is up.
    void keepDrawingSoon();
    void keepDrawingIntervalDidEnd(float);
    void keepDrawing();
    // The blank picture of the snapshot's size the next kept drawing is laid out in: made and
    // cleared in a frame of its own after each keep, as a screen-sized picture's pages and
    // clearing would otherwise cost the frame of the stroke's end as much as the rest of it.
    engine::Image takeBlankKeep();
    void makeBlankKeep(float);
    // Builds the next pens menu, or else the next stamps menu, a piece a frame: a menu is a few
    // hundred nodes and titles drawn with outlines, too much for the frame of the tap that
    // opens it. Each title (the menus', then those the pens menu switches to) is drawn ahead
    // in pieces of its own first. Runs once the board is up and again after each menu has gone.
    void prepareMenus(float);
    void armMenusAhead();
    engine::RefPtr<DrawPensMenu> takePensMenu();
    engine::RefPtr<DrawStampsMenu> takeStampsMenu();

    DrawTopBar* drawTopBar_ = nullptr;
    DrawSceneDelegate* drawDelegate_ = nullptr;
    int selectedButtonType_ = DrawTopBar::kPenButton;
    // The pen kind and each kind's colour and size, as the pens menu exchanges them.
    DrawPensMenu::DataControl penSettings_;
    int stampIndex_ = 0;
    float eraserScale_ = kEraserScale;
    engine::RefPtr<engine::Node> backgroundNode_;
    engine::RefPtr<engine::Node> doodleCoverNode_;
    // Children of the board, which owns them.
    DrawPenCanvas* drawPenCanvas_ = nullptr;
    ZTDropDownPopLayer* currentPopLayer_ = nullptr;
    engine::Vec2 pictureCentre_;
    // Steps not kept yet.
    bool drawingChanged_ = false;
    engine::Image blankKeep_;
    // The menus built ahead, the pens menu with the settings it was given (none yet: it shows
    // the settings it was made with).
    engine::RefPtr<DrawPensMenu> nextPensMenu_;
    std::optional<DrawPensMenu::DataControl> nextPensSettings_;
    engine::RefPtr<DrawStampsMenu> nextStampsMenu_;
    // The picture the drawing is handed back in on leaving, made ahead so the back tap only
    // draws into it; made then when missing or of another size.
    engine::RefPtr<engine::RenderTexture> leavingSnapshot_;
    engine::Size leavingSnapshotSize_;
};

}  // namespace LiradoDraw
