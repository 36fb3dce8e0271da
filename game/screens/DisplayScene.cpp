// The result display.
#include "game/screens/DisplayScene.h"

#include <algorithm>
#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/app/transition.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/render/image_saver.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer_color.h"
#include "engine/ui/control_button.h"
#include "engine/ui/menu.h"
#include "game/app/GameProgress.h"
#include "game/app/GameSharedService.h"
#include "game/app/ScreenTable.h"
#include "game/bridge/TRBridge.h"
#include "game/draw/DrawScene.h"
#include "game/screens/JWmoxelSprite.h"
#include "game/support/JWUtilities.h"
#include "game/support/ParentalGatePopUp.h"

using namespace engine;

namespace {

// A uniform number in [0, 1): a non-negative 31-bit draw times 2^-31.
float uniform() { return float(double(lrand48()) / 2147483648.0); }

// Moves a node from wherever it is into `parent`, keeping it alive in between.
void takeOver(Node* node, Node* parent, int z) {
    const RefPtr<Node> keep(node);
    node->removeFromParent(true);
    parent->addChild(keep, z);
}

void playButtonSound() { AudioEngine::instance().playEffect("main_button.wav"); }

}  // namespace

RefPtr<Scene> DisplayScene::scene(Node* face, RenderTexture* picture, Node* glasses) {
    auto scene = Scene::create();
    auto d = create();
    if (!d) return scene;
    scene->addChild(d);
    scene->addChild(d->displayBackground_);
    scene->addChild(d->pictureLayer_);
    d->pictureLayer_->addChild(d->photoNode_, 1);

    // The face and glasses leave the examination screen that is being replaced.
    if (face) takeOver(face, d->photoNode_.get(), 1);
    if (picture) {
        d->renderTexture_ = picture;
        picture->setPosition(160, 240);
        takeOver(picture, d->photoNode_.get(), 5);
    }
    if (glasses) takeOver(glasses, d->photoNode_.get(), 5);
    d->photoNode_->addChild(d->drawingSlot_, 7);

    scene->addChild(d->displayMenuLayer_, 3);
    scene->addChild(d->drawLayer_, 3);
    scene->addChild(d->topLayer_, 10);
    scene->addChild(d->starLayer_, 2);
    return scene;
}

RefPtr<Scene> DisplayScene::sceneFromGameState() {
    GameSharedService* game = GameSharedService::getGameInstance();
    Node* glasses = game->glassesNode.get();
    if (glasses && (glasses->scaleX() != 1.0f || glasses->scaleY() != 1.0f)) glasses = nullptr;
    return scene(game->faceNode.get(), nullptr, glasses);
}

RefPtr<DisplayScene> DisplayScene::create() {
    RefPtr<DisplayScene> d(new DisplayScene());
    return d->init() ? d : nullptr;
}

bool DisplayScene::init() {
    if (!JWGameScene::init()) return false;
    TRSpread::loadChartBoost();
    designSize_ = {320, 480};

    displayBackground_ = JWBgLayer::layerWithFile("bg1.png");
    if (!displayBackground_) return false;
    pictureLayer_ = Layer::create();
    displayMenuLayer_ = Layer::create();
    starLayer_ = Layer::create();
    drawLayer_ = Layer::create();
    topLayer_ = Layer::create();
    photoNode_ = Node::create();
    photoNode_->setAnchorPoint({0.5f, 0.5f});
    photoNode_->setContentSize(designSize_);
    photoNode_->setPosition(160, 240);
    drawingSlot_ = Node::create();

    JWUtilities::scaleLayerToLeftTop(topLayer_.get(), designSize_);
    JWUtilities::scaleLayerToLeftTop(starLayer_.get(), designSize_);
    JWUtilities::scaleLayerToRightbottom(pictureLayer_.get(), designSize_);
    JWUtilities::scaleLayerToRightbottom(this, designSize_);
    JWUtilities::scaleLayerToRightbottom(displayMenuLayer_.get(), designSize_);
    JWUtilities::scaleLayerToLeftTop(drawLayer_.get(), designSize_);

    // Replay, photo and mail, left to right, centred on x = 160 just above the bottom edge.
    struct Button {
        const char* picture;
        void (DisplayScene::*action)(Node*);
        float columns;  // the item's centre from x = 160, in item widths
    };
    const Button buttons[] = {
        {"menu.png", &DisplayScene::replayClickCallBack, -1.5f},
        {"mail.png", &DisplayScene::emailClickCallBack, 0.5f},
        {"photo.png", &DisplayScene::screenshotsClickCallBack, -0.5f},
    };
    auto bottomMenu = Menu::create();
    for (const Button& b : buttons) {
        auto item = MenuItemImage::create(b.picture, b.picture);
        if (!item) continue;
        item->setTarget(this, b.action);
        if (b.action == &DisplayScene::screenshotsClickCallBack) photoButton_ = item.get();
        const Size s = item->contentSize();
        item->setPosition(160 + b.columns * s.width, 0.52f * s.height);
        bottomMenu->addChild(item);
    }
    bottomMenu->setPosition(0, 0);
    displayMenuLayer_->addChild(bottomMenu);

    // The screen layer takes part in touch handling but handles nothing itself.
    setTouchEnabled(true);

    coverNode_ = Node::create();
    pictureLayer_->addChild(coverNode_, 100);

    auto drawItem = MenuItemImage::create("ui_draw_button1.png", "ui_draw_button2.png");
    if (drawItem) {
        drawItem->setTarget(this, &DisplayScene::clickDrawButton);
        const Vec2 at{drawItem->contentSize().width / 2, 384};
        if (auto halo = Sprite::create("ui_draw_button_bg.png")) {
            halo->setPosition(at);
            halo->setColor({241, 158, 194});
            halo->runAction(RepeatForever::create(RotateBy::create(4, 360)));
            drawLayer_->addChild(halo);
        }
        auto menu = Menu::create({drawItem});
        menu->setPosition(at);
        drawItem->setPosition(0, 0);
        drawLayer_->addChild(menu);
    }

    showStarAnimation();

    if (auto home = MenuItemImage::create("add_2_screen.png", "add_2_screen.png")) {
        home->setTarget(this, &DisplayScene::addToScreen);
        const Size s = home->contentSize();
        auto menu = Menu::create({home});
        menu->setPosition(320 - s.width / 2, s.height / 2);
        home->setPosition(0, 0);
        displayMenuLayer_->addChild(menu, 1);
    }

    addBadge();
    // The game is finished once its picture is in the album: nothing is left to go on with.
    TRSharers::setPictureSavedListener([] {
        if (GameSharedService::getGameInstance()->nextScreen() == GameScreen::Display) GameProgress::forget();
    });
    return true;
}

void DisplayScene::addBadge() {
    auto normal = Scale9Sprite::create("ui_start.png");
    if (!normal) return;
    // The picture's own size, before the button fits its background to a title.
    const Size s = normal->contentSize();
    auto badge = ControlButton::create(normal);
    if (auto lit = Scale9Sprite::create("ui_start1.png")) badge->setBackgroundForState(lit, ControlState::Highlighted);
    badge->setAnchorPoint({0.5f, 0.5f});
    badge->setPosition(320 - s.width / 2, 384);
    badge->addHandler(ControlEvent::TouchUpInside, [this](Node* sender, ControlEvent) { openmoxelClick(sender); });
    badge->setZoomOnTouchDown(false);
    badge->setPreferredSize(s);
    badge->setScale(0);
    drawLayer_->addChild(badge, 1);
    // The same ring of letters as on the title.
    if (auto letters = JWmoxelSprite::create(0.4f * s.width, 1.4f)) {
        letters->setPosition(s.width / 2, s.height / 2);
        badge->addChild(letters);
    }
    badge->runAction(Sequence::create({DelayTime::create(1.0f), ScaleTo::create(0.2f, 1.0f), ScaleTo::create(0.2f, 0.8f),
                                       DelayTime::create(0.5f)}));
}

std::string DisplayScene::getPicturePath() const {
    return JWUtilities::convertIntToString(TRSharers::pictureNumber()) + ".png";
}

void DisplayScene::savePicture(const std::string& name, std::function<void(const std::string& path)> then) {
    // A picture drawn before and not read back yet goes first.
    readPendingSnapshot();
    Renderer* renderer = Renderer::current();
    const Size w = JWUtilities::windowSize();
    // Made for each save and let go once read: kept, it would hold a screen's worth of pixels
    // (2.3 MB at 2x) for as long as the result shows, for the millisecond it saves.
    if (renderer) snapshot_ = RenderTexture::create(float(int(w.width)), float(int(w.height)));
    if (!snapshot_) {
        logError("screenshot \"%s\": no picture could be made", name.c_str());
        return;
    }
    snapshot_->beginWithClear({0, 0, 0, 1});
    displayBackground_->visit(*renderer, Affine::identity());
    pictureLayer_->visit(*renderer, Affine::identity());
    snapshot_->end();
    // Reading it back now would wait for the rasteriser to draw it; by the next frame the
    // frame's swap has done that wait. Encoding and writing then go to the saver's worker.
    pendingSnapshot_ = {(FileUtils::instance().writableFolder() / name).string(), std::move(then)};
    runOnMainThread([self = RefPtr<DisplayScene>(this)] { self->readPendingSnapshot(); });
}

void DisplayScene::readPendingSnapshot() {
    if (pendingSnapshot_.path.empty() || !snapshot_) return;
    PendingSnapshot taken = std::move(pendingSnapshot_);
    pendingSnapshot_ = {};
    Image pixels = snapshot_->readPixels();
    snapshot_.reset();
    ImageSaver::instance().save(std::move(pixels), taken.path, false,
                                [path = taken.path, then = std::move(taken.then)](bool saved) {
                                    if (saved && then) then(path);
                                });
}

void DisplayScene::screenshotsClickCallBack(Node*) {
    playButtonSound();
    // The album gets the file just written, whatever the counter says by the time it is ready.
    savePicture(getPicturePath(), [](const std::string& path) { TRSharers::saveToAlbumWithFile(path); });
    showPictureTaken();
}

void DisplayScene::showPictureTaken() {
    Node* stage = parent();
    if (!stage) return;
    AudioEngine::instance().playEffect("shutter.wav");
    const Size w = JWUtilities::windowSize();
    auto flash = LayerColor::create({255, 255, 255, 230}, w.width, w.height);
    flash->setTag(kFlashTag);
    stage->addChild(flash, kPictureTakenZOrder);
    flash->runAction(Sequence::create({FadeOut::create(kFlashSeconds), RemoveSelf::create()}));

    // The picture just drawn for the save, shrinking into the button that saved it.
    if (!snapshot_ || !photoButton_) return;
    auto picture = Sprite::createWithTexture(snapshot_->texture());
    if (!picture) return;
    picture->setFlipY(snapshot_->sprite() && snapshot_->sprite()->isFlipY());
    picture->setTag(kFlyingPictureTag);
    picture->setPosition(w.width / 2, w.height / 2);
    stage->addChild(picture, kPictureTakenZOrder + 1);
    const Size button = photoButton_->contentSize();
    const Vec2 target = stage->convertToNodeSpace(photoButton_->convertToWorldSpace({button.width / 2, button.height / 2}));
    const float scale = button.width / std::max(1.0f, picture->contentSize().width);
    picture->runAction(Sequence::create({
        EaseIn::create(Spawn::create({MoveTo::create(kFlightSeconds, target), ScaleTo::create(kFlightSeconds, scale)}), 2),
        RemoveSelf::create(),
    }));
}

void DisplayScene::emailClickCallBack(Node*) {
    playButtonSound();
    // The gate answers only while this screen is on the stage. The screen may be gone when the
    // picture is ready; the mail does not need it.
    ParentalGatePopUp::askFor(this, [this] {
        savePicture("screen.png", [](const std::string&) { JWUtilities::mail(nullptr); });
    });
}

void DisplayScene::replayClickCallBack(Node*) {
    playButtonSound();
    GameProgress::forget();
    GameSharedService::getGameInstance()->resetForReplay();
    // Without the title screen the result stays up (the table has said why).
    ScreenTable::showWhenLoaded(*this, GameScreen::GameStart, [](RefPtr<Scene> title) {
        if (!title) return;
        Director::instance().replaceScene(TransitionFade::create(0.2f, std::move(title)));
    });
}

void DisplayScene::clickDrawButton(Node*) {
    playButtonSound();
    // The board borrows the picture while it shows and gives it back when the child leaves.
    auto board = LiradoDraw::DrawScene::scene(this);
    if (!board) return;
    // While the board shows, the result's pictures not on the stage (the grown-ups' gate) go.
    ScreenTable::askAheadOnStage(*board, GameScreen::Draw);
    Director::instance().pushScene(board);
    TRSpread::saveDrawEvent();
}

// Both lead out of the game: a grown-up says yes first.
void DisplayScene::addToScreen(Node*) { ParentalGatePopUp::askFor(this, TRSpread::addToScreen); }
void DisplayScene::openmoxelClick(Node*) { ParentalGatePopUp::askFor(this, TRSpread::openmoxelUrl); }

void DisplayScene::showStarAnimation() {
    for (int i = 0; i < kStarCount; ++i) makeStar();
}

void DisplayScene::removeStarCallFunc(Node* star) {
    if (star) star->removeFromParent(true);
    makeStar();
}

void DisplayScene::makeStar() {
    auto star = Sprite::create("ui_gy.png");
    if (!star) return;
    const float x = 320 * uniform();
    const float y = 480 * uniform();
    star->setPosition(x, y);
    star->setOpacity(0);
    star->setScale(0);
    starLayer_->addChild(star);
    const float grow = uniform(), fadeIn = uniform(), shrink = uniform(), fadeOut = uniform();
    star->runAction(Sequence::create({
        Spawn::create({ScaleTo::create(grow, 1.0f), FadeIn::create(fadeIn)}),
        DelayTime::create(0.1f),
        Spawn::create({ScaleTo::create(shrink, 0.0f), FadeOut::create(fadeOut)}),
        CallFunc::create(this, &DisplayScene::removeStarCallFunc),
    }));
}

Node* DisplayScene::backgroundNode(Node*) {
    takeOver(displayBackground_.get(), photoNode_.get(), kLentBackgroundZOrder);
    return photoNode_.get();
}

Node* DisplayScene::coverDoodleNode(Node*) { return coverNode_.get(); }

void DisplayScene::showKeptDrawing(Node* drawing) {
    if (!drawing) return;
    if (coverNode_) coverNode_->removeFromParent(true);
    coverNode_ = drawing;
    // Centred on the picture, as the board's snapshot of its drawing area is.
    drawing->setPosition(photoNode_->position());
    pictureLayer_->addChild(coverNode_, 100);
}

void DisplayScene::didDoodleFinish(Node* background, Node* doodle) {
    // Back on the stage, the result asks again for what it and the screens after it show.
    ScreenTable::askAheadOnStage(*this, GameScreen::Display);
    if (!background) return;
    photoNode_ = background;
    // Back into the scene, still at -500: behind every layer.
    if (Scene* home = dynamic_cast<Scene*>(parent())) takeOver(displayBackground_.get(), home, kLentBackgroundZOrder);
    takeOver(background, pictureLayer_.get(), 0);
    background->setPosition(160, 240);
    if (doodle) {
        coverNode_ = doodle;
        takeOver(doodle, pictureLayer_.get(), 100);
        doodle->setPosition(background->position());
    }
}
