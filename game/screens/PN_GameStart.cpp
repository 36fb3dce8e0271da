// The title screen.
#include "game/screens/PN_GameStart.h"

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/app/transition.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/menu.h"
#include "game/app/AppShell.h"
#include "game/app/GameProgress.h"
#include "game/app/GameSharedService.h"
#include "game/app/ScreenTable.h"
#include "game/bridge/TRBridge.h"
#include "game/screens/JWmoxelSprite.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"
#include "game/support/ParentalGatePopUp.h"

using namespace engine;

namespace {

constexpr const char* kButtonSound = "main_button.wav";

// The go-on button sits left of the start button and below the title, the patient's face on its
// left; the face is the selection card at this scale (60 x 64 points, a child's tap).
constexpr engine::Vec2 kGoOnAt{172, 128};
constexpr engine::Vec2 kGoOnFaceAt{106, 128};
constexpr float kGoOnFaceScale = 0.4f;

// The way the start button comes in: from small, past its size, back to it.
void growIn(engine::Node* item) {
    // Grows from 0.6 to 1.1 in 0.5 s and is back at 1.0 after 0.8 s. The end scale is fixed, so
    // this suits only items that rest at full size; the face on the go-on button rests at 0.4 and
    // would end up full size here.
    item->setScale(0.6f);
    item->runAction(Sequence::create({ScaleTo::create(0.5f, 1.1f), ScaleTo::create(0.3f, 1.0f)}));
}

// The switch's normal and pressed pictures for the music state.
struct SwitchPictures {
    const char* normal;
    const char* selected;
};
// Both the first build of the switch and each later toggle take their pictures from here, so the
// two cannot disagree. The names are string literals and stay valid after the call.
SwitchPictures switchPictures(bool musicOn) {
    return musicOn ? SwitchPictures{"sound_1.png", "sound_2.png"} : SwitchPictures{"sound_3.png", "sound_4.png"};
}

}  // namespace

// If the screen cannot be made, the caller still gets the scene, with the background alone.
RefPtr<Scene> PN_GameStart::scene() {
    auto scene = backgroundScene("pt.png");
    if (auto screen = create()) scene->addChild(screen);
    return scene;
}

RefPtr<PN_GameStart> PN_GameStart::create() {
    RefPtr<PN_GameStart> screen(new PN_GameStart());
    return screen->init() ? screen : nullptr;
}

bool PN_GameStart::init() {
    if (!JWGameScene::init()) return false;
    designSize_ = {320, 480};
    AudioEngine::instance().playMusic(AppShell::kMusic, true);

    auto title = Layer::create();
    addChild(title, 1);
    JWUtilities::scaleLayerToLeftTop(title.get(), designSize_);
    titleLayer_ = title.get();

    auto start = Layer::create();
    addChild(start, 1);
    JWUtilities::scaleLayerToLeftbottom(start.get(), designSize_);
    startLayer_ = start.get();

    // These steps come after both layers are set, because each adds what it builds to one of them.
    // A step whose main picture does not load leaves its item out, and the title still opens
    // without it.
    addTitle();
    addMusicSwitch();
    addStartButton();
    addGoOnButton();
    addHomeScreenButton();
    addBadge();
    return true;
}

void PN_GameStart::addTitle() {
    auto logo = Sprite::create("pt1.png");
    if (!logo) return;
    // Drops from above the top edge, dips under its place, then settles with a small hop.
    logo->setPosition(160, 960);
    titleLayer_->addChild(logo, 1);
    // The fall covers 696 points in 0.5 s (960 to 264), and both hops end at y = 268.8, the
    // resting place. The three moves take 1.0 s together, which is the delay addBadge waits before
    // its pop; change them together.
    logo->runAction(Sequence::create({MoveTo::create(0.5f, {160, 264}), JumpTo::create(0.3f, {160, 268.8f}, -100, 1),
                                      JumpTo::create(0.2f, {160, 268.8f}, 30, 1)}));
    titleSprite_ = logo.get();
}

void PN_GameStart::addMusicSwitch() {
    // The state lives in the shared game object, not in the screen, so a newly built title shows
    // the switch as it was last left.
    const SwitchPictures pictures = switchPictures(GameSharedService::getGameInstance()->musicOn);
    auto item = MenuItemImage::create(pictures.normal, pictures.selected);
    if (!item) return;
    item->setTarget(this, &PN_GameStart::musicCallback);
    auto menu = Menu::create({item});
    menu->setPosition(0, 0);
    titleLayer_->addChild(menu);
    const Size s = item->contentSize();
    // Half the item's size in from the right and top edges: a 60 x 40 item is centred at (290,
    // 460) and touches both.
    item->setPosition(320 - s.width / 2, 480 - s.height / 2);
    item->setOpacity(0);
    item->runAction(FadeIn::create(0.25f));
    soundItem_ = item.get();
}

void PN_GameStart::addStartButton() {
    auto item = MenuItemImage::create("start_1.png", "start_2.png");
    if (!item) return;
    // menuCallback goes on only for a sender with this tag; without it a tap would just make the
    // sound.
    item->setTag(kStartTag);
    item->setTarget(this, &PN_GameStart::menuCallback);
    auto menu = Menu::create({item});
    menu->setPosition(0, 0);
    startLayer_->addChild(menu);
    item->setPosition(256, 192);
    growIn(item.get());
    startItem_ = item.get();
}

void PN_GameStart::addGoOnButton() {
    // The record decides only whether the button shows and which face goes with it. It is not
    // handed on: goOnCallback asks GameProgress again at the tap, so that call can fail even
    // though this one succeeded.
    const std::optional<GameProgress::Record> kept = GameProgress::load();
    if (!kept) return;
    auto item = MenuItemImage::create("goon_1.png", "goon_2.png");
    if (!item) return;
    item->setTag(kGoOnTag);
    item->setTarget(this, &PN_GameStart::goOnCallback);
    item->setPosition(kGoOnAt);
    growIn(item.get());
    std::vector<RefPtr<MenuItem>> items{item};
    // Patient 3 gives "select3.png". If that picture is missing, the button stands without a face.
    const std::string face = "select" + std::to_string(kept->patientId) + ".png";
    if (auto faceItem = MenuItemImage::create(face, face)) {
        // Same tag and same callback as the button, so a tap on the face goes on with the game
        // too.
        faceItem->setTag(kGoOnTag);
        faceItem->setTarget(this, &PN_GameStart::goOnCallback);
        faceItem->setPosition(kGoOnFaceAt);
        faceItem->setScale(kGoOnFaceScale);
        goOnFaceItem_ = faceItem.get();
        items.push_back(faceItem);
    }
    auto menu = Menu::createWithArray(items);
    menu->setPosition(0, 0);
    startLayer_->addChild(menu);
    goOnItem_ = item.get();
}

void PN_GameStart::addHomeScreenButton() {
    auto item = MenuItemImage::create("add_2_screen.png", "add_2_screen.png");
    if (!item) return;
    item->setCallback([this](Node*) { addToScreen(); });
    auto menu = Menu::create({item});
    const Size s = item->contentSize();
    // The item sits at the menu's origin, so this puts it in the bottom-left corner.
    menu->setPosition(s.width / 2, s.height / 2);
    startLayer_->addChild(menu, 1);
}

void PN_GameStart::addBadge() {
    auto normal = Scale9Sprite::create("ui_start.png");
    if (!normal) return;
    const Size size = normal->originalSize();
    auto button = ControlButton::create(normal);
    if (!button) return;
    if (auto highlighted = Scale9Sprite::create("ui_start1.png")) {
        button->setBackgroundForState(highlighted, ControlState::Highlighted);
    }
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(320 - size.width / 2, size.height / 2);
    // The button is held by this screen through startLayer_, so a strong reference in its handler
    // would form a cycle and keep the screen alive. With a weak one, a tap after the screen is
    // gone does nothing.
    WeakPtr<PN_GameStart> self(this);
    button->addHandler(ControlEvent::TouchUpInside, [self](Node*, ControlEvent) {
        if (PN_GameStart* screen = self.get()) screen->openmoxelClick();
    });
    button->setZoomOnTouchDown(false);
    button->setPreferredSize(size);
    // Invisible until the sequence below scales it up; it comes to rest at 0.8.
    button->setScale(0);
    startLayer_->addChild(button, 1);

    // The 1.4 s pause matches the badge's own entrance (1.0 + 0.2 + 0.2), so the first letter pops
    // when the badge has settled. The radius follows the picture: 100 points wide gives 40.
    if (auto letters = JWmoxelSprite::create(0.4f * size.width, 1.4f)) {
        letters->setPosition(size.width / 2, size.height / 2);
        button->addChild(letters);
    }
    // Pops up after the title has landed, overshoots and settles a little smaller.
    button->runAction(Sequence::create({DelayTime::create(1.0f), ScaleTo::create(0.2f, 1.0f), ScaleTo::create(0.2f, 0.8f),
                                        DelayTime::create(0.5f)}));
    badgeButton_ = button.get();
}

void PN_GameStart::menuCallback(Node* sender) {
    AudioEngine::instance().playEffect(kButtonSound);
    if (!sender || sender->tag() != kStartTag) return;
    ScreenTable::showWhenLoaded(*this, GameScreen::SelectBaby, [](RefPtr<Scene> next) {
        // With no next screen the title stays up. This check comes before the kept game is
        // dropped, so a failed start does not cost the child that game.
        if (!next) return;
        // A new game: the one kept is let go.
        GameProgress::forget();
        Director::instance().replaceScene(TransitionFade::create(0.2f, std::move(next)));
    });
}

void PN_GameStart::goOnCallback(Node*) {
    AudioEngine::instance().playEffect(kButtonSound);
    auto next = GameProgress::resume();
    if (!next) {
        // The file went bad since the title was built (it has been set aside and logged): only
        // the start button is left.
        for (MenuItemSprite* item : {goOnItem_, goOnFaceItem_}) {
            // The face can be missing while the button is there, hence the null check.
            if (item) item->setVisible(false);
        }
        return;
    }
    for (MenuItemSprite* item : {goOnItem_, goOnFaceItem_}) {
        // Both are switched off before the fade, so a second tap during its 0.2 s cannot resume
        // the game again.
        if (item) item->setEnabled(false);
    }
    Director::instance().replaceScene(TransitionFade::create(0.2f, next));
}

void PN_GameStart::musicCallback(Node*) {
    GameSharedService* game = GameSharedService::getGameInstance();
    AudioEngine& audio = AudioEngine::instance();
    // The flag still holds the state before the tap here. It is flipped after the music has been
    // stopped or started, and the pictures are chosen from the new value: from on, the music stops
    // and the switch shows "sound_3.png".
    if (game->musicOn) {
        audio.stopMusic();
    } else {
        audio.playMusic(AppShell::kMusic, true);
    }
    game->musicOn = !game->musicOn;
    // By now the music and the flag have changed; only the pictures need the item.
    if (!soundItem_) return;
    const SwitchPictures pictures = switchPictures(game->musicOn);
    soundItem_->setNormalImage(Sprite::create(pictures.normal));
    soundItem_->setSelectedImage(Sprite::create(pictures.selected));
}

// Both lead out of the game: a grown-up says yes first.
void PN_GameStart::addToScreen() { ParentalGatePopUp::askFor(this, TRSpread::addToScreen); }

void PN_GameStart::openmoxelClick() { ParentalGatePopUp::askFor(this, TRSpread::openmoxelUrl); }
