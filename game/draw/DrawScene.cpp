// The drawing board: building it over the borrowed picture, the tools of the top bar, the menus'
// pop layer, the brush made from the settings, and leaving with a snapshot of the drawing.
#include "game/draw/DrawScene.h"

#include <cassert>
#include <functional>

#include "engine/app/director.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite.h"
#include "game/bridge/TRBridge.h"
#include "game/draw/Brush.h"
#include "game/draw/DrawSpriteSheets.h"
#include "game/draw/ResourcesLoader.h"
#include "game/draw/ZTMenuControlButton.h"
#include "game/draw/ZTPopLayer.h"

using namespace engine;

namespace LiradoDraw {
namespace {

void onTap(ControlButton* button, DrawScene* board, void (DrawScene::*action)(Node*)) {
    if (!button) return;
    button->addHandler(ControlEvent::TouchUpInside, [weak = WeakPtr<DrawScene>(board), action](Node* sender, ControlEvent) {
        if (DrawScene* b = weak.get()) (b->*action)(sender);
    });
}

// Where a menu's panel hangs, below the screen's centre, and its close button in from the
// panel's top right corner.
struct MenuPanel {
    const char* picture;
    float dropY;
    float closeDropY;
};
constexpr MenuPanel kPensPanel{"DrawResources/ui/draw_uibg3.png", 35, 50};
constexpr MenuPanel kStampsPanel{"DrawResources/ui/draw_uibg2.png", 40, 45};
constexpr float kCloseInsetX = 15;
constexpr int kCloseZOrder = 999;

// Stands where the pens and the stamps menus go: their panel and its close button, which, like
// the device's Back, tells the board the menu wants to close. It tells only once.
class EmptyDrawMenu : public Layer {
public:
    using Closed = std::function<void(Node* menu)>;

    static RefPtr<EmptyDrawMenu> create(const MenuPanel& panel, Closed closed) {
        RefPtr<EmptyDrawMenu> m(new EmptyDrawMenu());
        return m->init(panel, std::move(closed)) ? m : nullptr;
    }

    void keyBackClicked() override { close(); }

private:
    EmptyDrawMenu() = default;

    bool init(const MenuPanel& panel, Closed closed) {
        if (!Layer::init()) return false;
        closed_ = std::move(closed);
        setKeypadEnabled(true);
        const Size screen = contentSize();
        Size size;
        if (RefPtr<Sprite> bg = Sprite::create(panel.picture)) {
            bg->setPosition(screen.width / 2, screen.height / 2 - panel.dropY * TRConstant::s_scale);
            size = bg->contentSize();
            addChild(bg, -999);
        }
        RefPtr<ZTMenuControlButton> close;
        if (RefPtr<Scale9Sprite> frame = Scale9Sprite::createWithSpriteFrameName("draw_gbbtn.png")) {
            const Size own = frame->originalSize();
            close = ZTMenuControlButton::create(frame);
            close->setPreferredSize(own);
        } else {
            close = ZTMenuControlButton::create();
        }
        close->setAnchorPoint({0.5f, 0.5f});
        close->setPosition((screen.width + size.width) / 2 - kCloseInsetX * TRConstant::s_scale,
                           (screen.height + size.height) / 2 - panel.closeDropY * TRConstant::s_scale);
        close->addHandler(ControlEvent::TouchUpInside, [this](Node*, ControlEvent) { this->close(); });
        addChild(close, kCloseZOrder);
        return true;
    }

    void close() {
        if (!closed_) return;
        const Closed closed = std::move(closed_);
        closed_ = nullptr;
        closed(this);
    }

    Closed closed_;
};

template <class T>
const T& entry(const std::vector<T>& list, int index) {
    const bool inRange = index >= 0 && size_t(index) < list.size();
    assert(inRange && "DrawScene: a colour or stamp index outside its table");
    return list[inRange ? size_t(index) : 0];
}

}  // namespace

RefPtr<Scene> DrawScene::scene(DrawSceneDelegate* delegate) {
    RefPtr<DrawScene> board = create(delegate);
    if (!board) return nullptr;
    RefPtr<Scene> scene = Scene::create();
    scene->addChild(board);
    return scene;
}

RefPtr<DrawScene> DrawScene::create(DrawSceneDelegate* delegate) {
    TRLoadingIndicator::showLoadingIndicator();
    RefPtr<DrawScene> board(new DrawScene());
    if (board->initWithDelegate(delegate)) return board;
    // A board that cannot open must not leave the busy indicator over the result for good.
    TRLoadingIndicator::hideLoadingIndicator();
    return nullptr;
}

bool DrawScene::initWithDelegate(DrawSceneDelegate* delegate) {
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
    addChild(topBar, 3);

    loadBackground();

    canvas->setPosition(size.width / 2, (size.height - bar) / 2);
    if (drawDelegate_) {
        Node* start = drawDelegate_->coverDoodleNode(this);
        if (start) {
            setDoodleCoverNode(start);
            start->removeFromParent(true);
        }
        canvas->setStartNode(start);
    }
    addChild(canvas, 2);
    drawPenCanvas_ = canvas.get();
    loadBursh();

    TRLoadingIndicator::hideLoadingIndicator();
    return true;
}

DrawScene::~DrawScene() {
    // Let go of everything of the board first, so the sweep below finds its frames and
    // textures unused.
    removeAllChildren(true);
    backgroundNode_.reset();
    doodleCoverNode_.reset();
    DrawSpriteSheets::unload();
}

void DrawScene::registerWithTouchDispatcher() {
    if (drawPenCanvas_) touchDispatcher().addStandard(drawPenCanvas_, 0, drawPenCanvas_);
}

void DrawScene::onExit() {
    if (drawPenCanvas_) touchDispatcher().remove(static_cast<StandardTouchHandler*>(drawPenCanvas_));
    Layer::onExit();
}

void DrawScene::loadBackground() {
    if (backgroundNode_) backgroundNode_->removeFromParent(true);
    if (!drawDelegate_) return;
    Node* bg = drawDelegate_->backgroundNode(this);
    if (!bg) return;
    setBackgroundNode(bg);
    bg->removeFromParent(true);
    const Size size = contentSize();
    bg->setPosition(size.width / 2, (size.height - topBarHeight()) / 2);
    addChild(backgroundNode_, 1);
}

int DrawScene::penColorIndex() const {
    switch (penType_) {
        case Brush::kNormalPen: return normalPenColorIndex_;
        case Brush::kLightPen: return lightPenColorIndex_;
        case Brush::kDoubleColorPen: return doubleColorPenColorIndex_;
        case Brush::kChalkPen: return chalkPenColorIndex_;
        default: return 0;
    }
}

void DrawScene::loadBursh() {
    if (!drawPenCanvas_) return;
    const ResourcesLoader& tables = ZTSingleton<ResourcesLoader>::instance();
    RefPtr<Brush> brush;
    if (selectedButtonType_ == DrawTopBar::kStampButton) {
        RefPtr<Stamp> stamp = Stamp::create();
        stamp->setFileName(entry(tables.getStampFiles(), stampIndex_).fileName);
        brush = stamp;
    } else if (selectedButtonType_ == DrawTopBar::kEraserButton) {
        brush = Eraser::create();
        brush->setScale(eraserScale_);
    } else {
        switch (penType_) {
            case Brush::kLightPen: {
                RefPtr<LightPen> pen = LightPen::create();
                const Color3B c = entry(tables.getUsedColors(), lightPenColorIndex_);
                pen->setMainColor(c);
                pen->setShadowColor(c);
                pen->setCenterColor(Color3B::white());
                pen->setScale(lightPenScale_);
                brush = pen;
                break;
            }
            case Brush::kDoubleColorPen: {
                RefPtr<DoubleColorPen> pen = DoubleColorPen::create();
                const ColorPair& pair = entry(tables.getDoubleColors(), doubleColorPenColorIndex_);
                pen->setInsideColor(pair.second);
                pen->setOutsideColor(pair.first);
                pen->setScale(doubleColorPenScale_);
                brush = pen;
                break;
            }
            case Brush::kChalkPen: {
                RefPtr<ChalkPen> pen = ChalkPen::create();
                pen->setColor(entry(tables.getUsedColors(), chalkPenColorIndex_));
                pen->setScale(chalkPenScale_);
                brush = pen;
                break;
            }
            case Brush::kRandomColorPen:
                brush = RandomColorPen::create();
                brush->setScale(randomColorPenScale_);
                break;
            default: {
                RefPtr<NormalPen> pen = NormalPen::create();
                pen->setColor(entry(tables.getUsedColors(), normalPenColorIndex_));
                pen->setScale(normalPenScale_);
                brush = pen;
                break;
            }
        }
    }
    drawPenCanvas_->setBrush(brush.get());
}

void DrawScene::loadTopbarPenButton() {
    drawTopBar_->setSelectedButtonType(DrawTopBar::SelectedButtonType(selectedButtonType_));
    drawTopBar_->setPenTypeSelectedIndex(penType_);
    if (penType_ >= Brush::kNormalPen && penType_ <= Brush::kChalkPen) drawTopBar_->setPenColorSelectedIndex(penColorIndex());
    drawTopBar_->reloadPenButton();
    onTap(drawTopBar_->getPenButton(), this, &DrawScene::penButtonPressedCallback);
}

void DrawScene::loadTopbarStampButton() {
    drawTopBar_->setStampSelectedIndex(stampIndex_);
    drawTopBar_->reloadStampButton();
    onTap(drawTopBar_->getStampButton(), this, &DrawScene::stampButtonPressedCallback);
}

void DrawScene::saveCanvas() {
    const Size size = contentSize();
    RefPtr<RenderTexture> snapshot = RenderTexture::create(size.width, size.height);
    if (!snapshot || !Renderer::current()) {
        // The earlier drawing is handed back as it came.
        logError("drawing board: no snapshot of the drawing could be made");
        return;
    }
    snapshot->beginWithClear({0, 0, 0, 0});
    drawPenCanvas_->setPosition(size.width / 2, size.height / 2);
    drawPenCanvas_->visit(*Renderer::current(), Affine::identity());
    snapshot->end();
    setDoodleCoverNode(snapshot.get());
}

void DrawScene::leave() {
    saveCanvas();
    if (drawDelegate_) drawDelegate_->didDoodleFinish(backgroundNode_.get(), doodleCoverNode_.get());
    Director::instance().popScene();
}

void DrawScene::backButtonPressedCallback(Node*) { leave(); }

void DrawScene::keyBackClicked() {
    if (currentPopLayer_) return;
    leave();
}

void DrawScene::openMenu(int buttonType, void (DrawScene::*closed)(Node*)) {
    drawTopBar_->setSelectedButtonType(DrawTopBar::SelectedButtonType(buttonType));
    selectedButtonType_ = buttonType;
    // Until the pens and stamps menus are built, their panel opens empty.
    const MenuPanel& panel = buttonType == DrawTopBar::kStampButton ? kStampsPanel : kPensPanel;
    RefPtr<EmptyDrawMenu> menu = EmptyDrawMenu::create(panel, [weak = WeakPtr<DrawScene>(this), closed](Node* m) {
        if (DrawScene* b = weak.get()) (b->*closed)(m);
    });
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

void DrawScene::penButtonPressedCallback(Node*) { openMenu(DrawTopBar::kPenButton, &DrawScene::pensMenuClosedCallback); }

void DrawScene::stampButtonPressedCallback(Node*) {
    openMenu(DrawTopBar::kStampButton, &DrawScene::stampsMenuClosedCallback);
}

void DrawScene::eraserButtonPressedCallback(Node*) {
    drawTopBar_->setSelectedButtonType(DrawTopBar::kEraserButton);
    selectedButtonType_ = DrawTopBar::kEraserButton;
    eraserScale_ = kEraserScale;
    loadBursh();
}

void DrawScene::hideMenu(Node* menu) {
    if (auto* pop = dynamic_cast<ZTPopLayer*>(menu->parent())) pop->hide(true, true);
}

void DrawScene::pensMenuPenStypeChangedCallback(Node* menu) {
    if (menu) loadTopbarPenButton();
}

void DrawScene::pensMenuClosedCallback(Node* menu) {
    if (menu) hideMenu(menu);
    loadBursh();
}

void DrawScene::stampsMenuPenStypeChangedCallback(Node* menu) {
    if (menu) loadTopbarStampButton();
}

void DrawScene::stampsMenuClosedCallback(Node* menu) {
    if (menu) hideMenu(menu);
    loadBursh();
}

void DrawScene::hidePopLayerCallback() { currentPopLayer_ = nullptr; }

}  // namespace LiradoDraw
