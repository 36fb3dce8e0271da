// The drawing board: building it over the borrowed picture, the tools of the top bar, the menus'
// pop layer, the brush made from the settings, and leaving with a snapshot of the drawing.
#include "game/draw/DrawScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/app/director.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite.h"
#include "game/app/GameProgress.h"
#include "game/app/ScreenTable.h"
#include "game/bridge/TRBridge.h"
#include "game/draw/Brush.h"
#include "game/draw/DrawMenuParts.h"
#include "game/draw/DrawSpriteSheets.h"
#include "game/draw/DrawStampsMenu.h"
#include "game/draw/ResourcesLoader.h"
#include "game/draw/ZTPopLayer.h"

using namespace engine;

namespace LiradoDraw {
namespace {

// Runs one drawing session: init builds the canvas and top bar and borrows the two nodes from the
// delegate, and leave hands the results back. The bar's buttons and the open menu call back into
// the board, which keeps each choice in penSettings_, stampIndex_ or selectedButtonType_.
// loadBursh turns those stored values into the canvas's brush when a menu closes or the eraser is
// tapped. Reloading a pen or stamp button makes a new button object, so its tap handler has to be
// attached again after each reload.
void onTap(ControlButton* button, DrawScene* board, void (DrawScene::*action)(Node*)) {
    if (button) button->addHandler(ControlEvent::TouchUpInside, senderHandler(board, action));
}

// Whether a picture asked for ahead is still being decoded or sent: a menu made before its panel
// has arrived would wait for the decode.
bool arriving(const char* picture) {
    const std::string names[] = {picture};
    return TextureCache::instance().isLoading(names);
}

}  // namespace

RefPtr<Scene> DrawScene::scene(DrawSceneDelegate* delegate) {
    RefPtr<DrawScene> board = create(delegate);
    if (!board) return nullptr;
    RefPtr<Scene> scene = Scene::create();
    // Beside a letterboxed stage the board's own edge runs on: the top bar, and the room under it.
    board->setWindowBackdrop(true);
    scene->addChild(board);
    return scene;
}

RefPtr<DrawScene> DrawScene::create(DrawSceneDelegate* delegate) {
    // Each way out takes the indicator down again: init at its end on success, this method after a
    // failed init.
    TRLoadingIndicator::showLoadingIndicator();
    RefPtr<DrawScene> board(new DrawScene());
    if (board->initWithDelegate(delegate)) return board;
    // A board that cannot open must not leave the busy indicator over the result for good.
    TRLoadingIndicator::hideLoadingIndicator();
    return nullptr;
}

bool DrawScene::initWithDelegate(DrawSceneDelegate* delegate) {
    // Stored before init runs, because init asks it for the background and the earlier drawing.
    // The pointer is not owned; with null the board opens without either.
    drawDelegate_ = delegate;
    return init();
}

bool DrawScene::init() {
    if (!Layer::init()) return false;
    setKeypadEnabled(true);
    currentPopLayer_ = nullptr;
    setTouchEnabled(true);
    // The board's frames are in the cache while it lives.
    DrawSpriteSheets::load();

    const Size size = contentSize();
    const float bar = topBarHeight();
    // Made before anything is borrowed: a board that cannot draw takes nothing from the picture.
    RefPtr<DrawPenCanvas> canvas = DrawPenCanvas::create(int(size.width), int(size.height - bar));
    if (!canvas) {
        logError("drawing board: the canvas (%d x %d) could not be made; the board does not open", int(size.width),
                 int(size.height - bar));
        return false;
    }

    RefPtr<DrawTopBar> topBar = DrawTopBar::create(size.width, bar);
    topBar->setContentSize({size.width, bar});
    topBar->setAnchorPoint({0, 0});
    topBar->setPosition(0, size.height - bar);
    drawTopBar_ = topBar.get();
    loadTopbarPenButton();
    loadTopbarStampButton();
    onTap(drawTopBar_->getBackButton(), this, &DrawScene::backButtonPressedCallback);
    onTap(drawTopBar_->getEraserButton(), this, &DrawScene::eraserButtonPressedCallback);
    onTap(drawTopBar_->getUndoButton(), this, &DrawScene::undoButtonPressedCallback);
    onTap(drawTopBar_->getRedoButton(), this, &DrawScene::redoButtonPressedCallback);
    addChild(topBar, 3);

    loadBackground();

    canvas->setPosition(size.width / 2, (size.height - bar) / 2);
    if (drawDelegate_) {
        Node* start = drawDelegate_->coverDoodleNode(this);
        if (start) {
            setDoodleCoverNode(start);
            start->removeFromParent(true);
        }
        // The earlier drawing lies on the picture as it was drawn.
        canvas->setStartNode(start, pictureCentre_);
    }
    canvas->setStepEndedCallback([weak = WeakPtr<DrawScene>(this)] {
        if (DrawScene* self = weak.get()) self->didEndStep();
    });
    addChild(canvas, 2);
    drawPenCanvas_ = canvas.get();
    loadBursh();
    armMenusAhead();
    scheduleOnce(&DrawScene::makeBlankKeep, kBlankKeepDelay);

    TRLoadingIndicator::hideLoadingIndicator();
    return true;
}

DrawScene::~DrawScene() {
    // Let go of everything of the board first, so the sweep below finds its frames and
    // textures unused.
    removeAllChildren(true);
    backgroundNode_.reset();
    doodleCoverNode_.reset();
    nextPensMenu_.reset();
    nextStampsMenu_.reset();
    DrawMenuTitle::forgetPrepared();
    DrawSpriteSheets::unload();
}

// The canvas pointer is null until init is nearly finished, so an earlier call registers nothing.
// onExit undoes the registration.
void DrawScene::registerWithTouchDispatcher() {
    if (drawPenCanvas_) touchDispatcher().addStandard(drawPenCanvas_, 0, drawPenCanvas_);
}

void DrawScene::onEnter() {
    Layer::onEnter();
    // The app paused or quitting keeps the strokes not kept yet.
    GameProgress::setDrawingKeeper([self = WeakPtr<DrawScene>(this)] {
        DrawScene* board = self.get();
        if (board && board->drawingChanged_) board->keepDrawing();
    });
}

void DrawScene::onExit() {
    if (drawPenCanvas_) touchDispatcher().remove(static_cast<StandardTouchHandler*>(drawPenCanvas_));
    GameProgress::setDrawingKeeper(nullptr);
    Layer::onExit();
}

void DrawScene::keepDrawingSoon() {
    drawingChanged_ = true;
    if (isScheduled(&DrawScene::keepDrawingIntervalDidEnd)) return;
    keepDrawing();
}

void DrawScene::keepDrawingIntervalDidEnd(float) {
    // Nothing drawn in the whole interval: the next stroke is kept at once.
    if (!drawingChanged_) {
        unschedule(&DrawScene::keepDrawingIntervalDidEnd);
        return;
    }
    keepDrawing();
}

void DrawScene::keepDrawing() {
    drawingChanged_ = false;
    RenderTexture* painted = drawPenCanvas_ ? drawPenCanvas_->getRenderTexture() : nullptr;
    if (!painted) return;
    // Kept as the snapshot the board hands back on leaving, so that a game gone on with shows
    // it as the result would have; laid out here rather than drawn, which would cost the frame
    // a read. The history's copy of the picture is the picture as the last step left it, so
    // it is not read back (a wait for the rasteriser) unless a stroke is under way. Encoded and
    // written on the saver's worker.
    drawPenCanvas_->finishSetUp();
    const DrawHistory& history = drawPenCanvas_->history();
    const int width = history.width(), height = history.height();
    std::vector<uint8_t> read;
    if (drawPenCanvas_->isStroking()) painted->readPixels(painted->pixelBounds(), read);
    const auto row = [&](int y) {
        return read.empty() ? history.pictureRow(y) : &read[size_t(y) * size_t(width) * 4];
    };
    const SnapshotFrame frame = snapshotFrame();
    const float density = painted->texture()->density();
    Image picture = takeBlankKeep();
    picture.premultiplied = true;
    // The picture's rows run down, the canvas's up: the area's top row lies `below` rows under
    // the picture's.
    const int left = int(std::lround(frame.canvasOrigin.x * density));
    const int below = picture.height - int(std::lround(frame.canvasOrigin.y * density)) - height;
    const int from = std::max(0, -left), to = std::min(width, picture.width - left);
    for (int r = std::max(0, -below); r < height && below + r < picture.height && from < to; ++r) {
        std::memcpy(&picture.pixels[(size_t(below + r) * size_t(picture.width) + size_t(left + from)) * 4],
                    row(height - 1 - r) + size_t(from) * 4, size_t(to - from) * 4);
    }
    GameProgress::keepDrawing(std::move(picture));
    scheduleOnce(&DrawScene::makeBlankKeep, kBlankKeepDelay);
    // Repeats until an interval passes with nothing to keep.
    if (!isScheduled(&DrawScene::keepDrawingIntervalDidEnd))
        schedule(&DrawScene::keepDrawingIntervalDidEnd, kKeepDrawingInterval);
}

Image DrawScene::takeBlankKeep() {
    const SnapshotFrame frame = snapshotFrame();
    const float density = drawPenCanvas_->getRenderTexture()->texture()->density();
    const int width = int(std::lround(frame.size.width * density));
    const int height = int(std::lround(frame.size.height * density));
    Image picture = std::move(blankKeep_);
    blankKeep_ = Image{};
    if (picture.width != width || picture.height != height) picture = Image::blank(width, height);
    return picture;
}

void DrawScene::makeBlankKeep(float) {
    if (!drawPenCanvas_ || !blankKeep_.pixels.empty()) return;
    blankKeep_ = takeBlankKeep();
}

void DrawScene::loadBackground() {
    const Size size = contentSize();
    pictureCentre_ = {size.width / 2, (size.height - topBarHeight()) / 2};
    if (backgroundNode_) backgroundNode_->removeFromParent(true);
    if (!drawDelegate_) return;
    Node* bg = drawDelegate_->backgroundNode(this);
    if (!bg) return;
    // On a window taller than the stage the result shows the picture lower than the drawing
    // area's centre: there it stays, so the room drawn with it fills the screen down to the
    // bottom edge, and a stroke anywhere on the board lands on what the result shows and saves.
    if (Node* home = bg->parent()) {
        const Vec2 onResult = convertToNodeSpace(home->convertToWorldSpace(bg->position()));
        pictureCentre_.y = std::min(pictureCentre_.y, onResult.y);
    }
    setBackgroundNode(bg);
    bg->removeFromParent(true);
    bg->setPosition(pictureCentre_);
    addChild(backgroundNode_, 1);
}

// Any tool other than stamp or eraser counts as a pen. Each pen kind reads its own colour index
// and scale from penSettings_, so changing kind does not disturb the values of the others.
void DrawScene::loadBursh() {
    if (!drawPenCanvas_) return;
    const ResourcesLoader& tables = ZTSingleton<ResourcesLoader>::instance();
    RefPtr<Brush> brush;
    if (selectedButtonType_ == DrawTopBar::kStampButton) {
        RefPtr<Stamp> stamp = Stamp::create();
        stamp->setFileName(tableEntry(tables.getStampFiles(), stampIndex_).fileName);
        brush = stamp;
    } else if (selectedButtonType_ == DrawTopBar::kEraserButton) {
        brush = Eraser::create();
        brush->setScale(eraserScale_);
    } else {
        const DrawPensMenu::DataControl& pens = penSettings_;
        switch (pens.penType) {
            case Brush::kLightPen: {
                RefPtr<LightPen> pen = LightPen::create();
                const Color3B c = tableEntry(tables.getUsedColors(), pens.lightPenColorIndex);
                // The table colour serves as both main and shadow colour, while the centre stays
                // white whatever the choice.
                pen->setMainColor(c);
                pen->setShadowColor(c);
                pen->setCenterColor(Color3B::white());
                pen->setScale(pens.lightPenScale);
                brush = pen;
                break;
            }
            case Brush::kDoubleColorPen: {
                RefPtr<DoubleColorPen> pen = DoubleColorPen::create();
                // The first colour of the pair goes outside and the second inside. DrawTopBar
                // passes the pair to its pen icon in the same order.
                const ColorPair& pair = tableEntry(tables.getDoubleColors(), pens.doubleColorPenColorIndex);
                pen->setInsideColor(pair.second);
                pen->setOutsideColor(pair.first);
                pen->setScale(pens.doubleColorPenScale);
                brush = pen;
                break;
            }
            case Brush::kChalkPen: {
                RefPtr<ChalkPen> pen = ChalkPen::create();
                pen->setColor(tableEntry(tables.getUsedColors(), pens.chalkPenColorIndex));
                pen->setScale(pens.chalkPenScale);
                brush = pen;
                break;
            }
            case Brush::kRandomColorPen:
                brush = RandomColorPen::create();
                brush->setScale(pens.randomColorPenScale);
                break;
            // Takes the normal pen and also any kind without a case above, so a pen brush is made
            // for every value of penType.
            default: {
                RefPtr<NormalPen> pen = NormalPen::create();
                pen->setColor(tableEntry(tables.getUsedColors(), pens.normalPenColorIndex));
                pen->setScale(pens.normalPenScale);
                brush = pen;
                break;
            }
        }
    }
    drawPenCanvas_->setBrush(brush.get());
}

// The bar's values are set before reloadPenButton, which reads them to build the icon. The handler
// comes last because it must go on the new button.
void DrawScene::loadTopbarPenButton() {
    drawTopBar_->setSelectedButtonType(DrawTopBar::SelectedButtonType(selectedButtonType_));
    drawTopBar_->setPenTypeSelectedIndex(penSettings_.penType);
    // A kind outside this range is not asked for a colour index; the bar keeps the one it had.
    if (penSettings_.penType >= Brush::kNormalPen && penSettings_.penType <= Brush::kChalkPen) {
        drawTopBar_->setPenColorSelectedIndex(penSettings_.colorIndex());
    }
    drawTopBar_->reloadPenButton();
    onTap(drawTopBar_->getPenButton(), this, &DrawScene::penButtonPressedCallback);
}

// Leaves the selected tool alone: openMenu has already chosen the stamp tool by the time a stamp
// can be picked.
void DrawScene::loadTopbarStampButton() {
    drawTopBar_->setStampSelectedIndex(stampIndex_);
    drawTopBar_->reloadStampButton();
    onTap(drawTopBar_->getStampButton(), this, &DrawScene::stampButtonPressedCallback);
}

DrawScene::SnapshotFrame DrawScene::snapshotFrame() const {
    // The screen's size, or taller when the picture sits below the drawing area's centre: the
    // snapshot is centred on the picture and holds the whole drawing area.
    const Size screen = contentSize();
    const Size area = drawPenCanvas_ ? drawPenCanvas_->contentSize() : Size{};
    const Size size{screen.width, 2 * std::max({screen.height / 2, pictureCentre_.y, area.height - pictureCentre_.y})};
    // The snapshot's centre is the picture's: the result lays one over the other.
    const Vec2 canvasCentre = drawPenCanvas_ ? drawPenCanvas_->position() : Vec2{};
    const Vec2 centreToCorner{area.width / 2, area.height / 2};
    return {size, canvasCentre - centreToCorner + Vec2{size.width / 2, size.height / 2} - pictureCentre_};
}

void DrawScene::saveCanvas() {
    const SnapshotFrame frame = snapshotFrame();
    RefPtr<RenderTexture> snapshot = std::move(leavingSnapshot_);
    if (!snapshot || leavingSnapshotSize_ != frame.size) snapshot = RenderTexture::create(frame.size.width, frame.size.height);
    if (!snapshot || !Renderer::current()) {
        // The earlier drawing is handed back as it came.
        logError("drawing board: no snapshot of the drawing could be made");
        return;
    }
    snapshot->beginWithClear({0, 0, 0, 0});
    const Vec2 canvasCentre = drawPenCanvas_->position();
    const Size area = drawPenCanvas_->contentSize();
    drawPenCanvas_->setPosition(frame.canvasOrigin + Vec2{area.width / 2, area.height / 2});
    drawPenCanvas_->visit(*Renderer::current(), Affine::identity());
    drawPenCanvas_->setPosition(canvasCentre);
    snapshot->end();
    setDoodleCoverNode(snapshot.get());
}

void DrawScene::leave() {
    if (drawingChanged_) keepDrawing();
    saveCanvas();
    if (drawDelegate_) drawDelegate_->didDoodleFinish(backgroundNode_.get(), doodleCoverNode_.get());
    Director::instance().popScene();
}

void DrawScene::backButtonPressedCallback(Node*) { leave(); }

void DrawScene::keyBackClicked() {
    // The pointer is cleared when the menu begins to hide, so Back works again during the slide
    // up.
    if (currentPopLayer_) return;
    leave();
}

void DrawScene::openMenu(int buttonType, RefPtr<Layer> menu) {
    drawTopBar_->setSelectedButtonType(DrawTopBar::SelectedButtonType(buttonType));
    selectedButtonType_ = buttonType;
    if (!menu) {
        // The tool the button now shows is the one that draws, with the settings as they are.
        logError("drawing board: the menu could not be made; the tool is used as it was set");
        loadBursh();
        return;
    }
    const Size size = contentSize();
    RefPtr<ZTDropDownPopLayer> pop = ZTDropDownPopLayer::create(size.width, size.height);
    pop->setSubNode(menu);
    pop->setAnchorPoint({0, 0});
    pop->setPosition(0, 0);
    addChild(pop, kPopLayerZOrder);
    pop->show(true);
    currentPopLayer_ = pop.get();
    pop->setWillHideTarget(this, &DrawScene::hidePopLayerCallback);
}

RefPtr<DrawPensMenu> DrawScene::takePensMenu() {
    RefPtr<DrawPensMenu> menu = std::move(nextPensMenu_);
    if (!menu) menu = makePensMenu();
    if (!menu) return nullptr;
    menu->setListener(this);
    menu->setCloseSelector(&DrawScene::pensMenuClosedCallback);
    menu->setPenStyleChangedSelector(&DrawScene::pensMenuPenStypeChangedCallback);
    // Built ahead with the settings of then: the same unless something changed them since.
    if (nextPensSettings_ != penSettings_) menu->setDataControl(penSettings_);
    nextPensSettings_.reset();
    return menu;
}

RefPtr<DrawStampsMenu> DrawScene::takeStampsMenu() {
    RefPtr<DrawStampsMenu> menu = std::move(nextStampsMenu_);
    if (!menu) menu = makeStampsMenu();
    if (!menu) return nullptr;
    menu->setListener(this);
    menu->setCloseSelector(&DrawScene::stampsMenuClosedCallback);
    menu->setStampChangedSelector(&DrawScene::stampsMenuPenStypeChangedCallback);
    menu->setSelectedIndex(stampIndex_);
    return menu;
}

void DrawScene::armMenusAhead() {
    schedule(&DrawScene::prepareMenus, kPrepareMenusInterval, Scheduler::kForever, kPrepareMenusDelay);
}

void DrawScene::prepareMenus(float) {
    // Nothing while a menu shows: its frames are the menu's, and the one taken is made again
    // once it has closed.
    if (currentPopLayer_) return;
    // A title drawn is a frame's work: each is drawn in a frame of its own before the piece
    // that shows it, which then draws none.
    if (!nextPensMenu_) {
        if (DrawMenuTitle::prepare(DrawPensMenu::madeTitle()) || arriving(DrawPensMenu::panelPicture()))
            return;
        nextPensMenu_ = makePensMenu();
        // A menu that cannot be made is tried again at the tap, which says why.
        if (!nextPensMenu_) unschedule(&DrawScene::prepareMenus);
        return;
    }
    // Its cells for the chosen pen kind and its title, in a frame after its own.
    if (!nextPensSettings_) {
        // The title it was made with stays when it is the kind's.
        const char* opening = DrawPensMenu::openingTitle(penSettings_.penType);
        if (std::strcmp(opening, DrawPensMenu::madeTitle()) != 0 && DrawMenuTitle::prepare(opening)) return;
        nextPensMenu_->setDataControl(penSettings_);
        nextPensSettings_ = penSettings_;
        return;
    }
    if (!nextStampsMenu_) {
        if (DrawMenuTitle::prepare(DrawStampsMenu::title()) || arriving(DrawStampsMenu::panelPicture()))
            return;
        nextStampsMenu_ = makeStampsMenu();
        return;
    }
    // The titles the pens menu shows as the child chooses a kind.
    for (int kind = 0; kind < kPenKindCount; ++kind) {
        if (DrawMenuTitle::prepare(DrawPensMenu::switchedTitle(kind))) return;
    }
    if (!leavingSnapshot_) {
        leavingSnapshotSize_ = snapshotFrame().size;
        leavingSnapshot_ = RenderTexture::create(leavingSnapshotSize_.width, leavingSnapshotSize_.height);
        return;
    }
    unschedule(&DrawScene::prepareMenus);
}

void DrawScene::penButtonPressedCallback(Node*) {
    openMenuWhenReady(DrawTopBar::kPenButton);
}

void DrawScene::stampButtonPressedCallback(Node*) {
    openMenuWhenReady(DrawTopBar::kStampButton);
}

void DrawScene::openMenuWhenReady(int buttonType) {
    const bool pens = buttonType == DrawTopBar::kPenButton;
    // The button is chosen at once, also while its menu waits.
    drawTopBar_->setSelectedButtonType(DrawTopBar::SelectedButtonType(buttonType));
    selectedButtonType_ = buttonType;
    const auto open = [this, pens, buttonType] {
        openMenu(buttonType, pens ? RefPtr<Layer>(takePensMenu()) : RefPtr<Layer>(takeStampsMenu()));
    };
    const char* panel = pens ? DrawPensMenu::panelPicture() : DrawStampsMenu::panelPicture();
    if (!arriving(panel)) {
        open();
        return;
    }
    // A panel may still be on its way as the board opens (the stamps menu's is asked for then,
    // a slow device may lag behind with the other). A tap before it has arrived opens the menu a
    // few frames later, once it is in, made then if the board has not made it ahead. Waiting on
    // the board's own preparing too would tie the tap to every menu and title made before it.
    const std::string names[] = {panel};
    TextureCache::instance().hurry(names);
    ScreenTable::whenReady(
        *this, [panel] { return !arriving(panel); }, open);
}

// The eraser has no menu and so no close callback, which is why the brush is built at once. Its
// scale returns to kEraserScale on each tap.
void DrawScene::eraserButtonPressedCallback(Node*) {
    drawTopBar_->setSelectedButtonType(DrawTopBar::kEraserButton);
    selectedButtonType_ = DrawTopBar::kEraserButton;
    eraserScale_ = kEraserScale;
    loadBursh();
}

// Relies on the menu being a direct child of its pop layer; with any other parent, or none,
// nothing is hidden.
void DrawScene::hideMenu(Node* menu) {
    if (auto* pop = dynamic_cast<ZTPopLayer*>(menu->parent())) pop->hide(true, true);
}

// Runs while the menu is still open: the bar's icon follows each change, but the brush is left
// until the menu closes.
void DrawScene::pensMenuPenStypeChangedCallback(Node* menu) {
    auto* pens = dynamic_cast<DrawPensMenu*>(menu);
    if (!pens) return;
    penSettings_ = pens->getDataControl();
    loadTopbarPenButton();
}

// The settings are read once more before hiding, so the brush is made from the menu's final state.
void DrawScene::pensMenuClosedCallback(Node* menu) {
    if (auto* pens = dynamic_cast<DrawPensMenu*>(menu)) {
        penSettings_ = pens->getDataControl();
        hideMenu(pens);
    }
    loadBursh();
}

void DrawScene::stampsMenuPenStypeChangedCallback(Node* menu) {
    auto* stamps = dynamic_cast<DrawStampsMenu*>(menu);
    if (!stamps) return;
    stampIndex_ = stamps->getSelectedIndex();
    loadTopbarStampButton();
}

// Does not read the index itself: DrawStampsMenu reports the changed stamp before it asks to
// close, so stampIndex_ is already current here.
void DrawScene::stampsMenuClosedCallback(Node* menu) {
    if (menu) hideMenu(menu);
    loadBursh();
}

void DrawScene::hidePopLayerCallback() {
    currentPopLayer_ = nullptr;
    armMenusAhead();
}

void DrawScene::undoButtonPressedCallback(Node*) {
    if (drawPenCanvas_) drawPenCanvas_->undo();
}

void DrawScene::redoButtonPressedCallback(Node*) {
    if (drawPenCanvas_) drawPenCanvas_->redo();
}

void DrawScene::keyUndoClicked() {
    if (!currentPopLayer_) undoButtonPressedCallback(nullptr);
}

void DrawScene::keyRedoClicked() {
    if (!currentPopLayer_) redoButtonPressedCallback(nullptr);
}

void DrawScene::didEndStep() {
    drawTopBar_->setUndoEnabled(drawPenCanvas_->canUndo());
    drawTopBar_->setRedoEnabled(drawPenCanvas_->canRedo());
    keepDrawingSoon();
}

}  // namespace LiradoDraw
