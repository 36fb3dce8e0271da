// Dressing the patient: the two choice grids, lenses on both eyes, glasses dragged onto the face,
// and the hand-over of face and glasses to the shared state.
#include "game/exams/OranamentEyeScene.h"

#include <array>
#include <cstdio>

#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/menu.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// Positions in this file are fractions of this 320 by 480 frame, so the lens button at 0.12 and
// 0.8 stands at (38.4, 384).
constexpr float w = 320, h = 480;

// A tool button and the grid it opens.
struct Tool {
    // The tag does double duty: it finds the row in kTools again on a tap, and less 4999 it
    // becomes selectedTool_.
    int tag;
    const char* normal;
    const char* pressed;
    int cellCount;
    int cellsPerRow;
    Size cellSize;
    const char* cellImageFormat;
    // A cell's tag is this base plus its picture number. The number is read back as the tag's
    // remainder by 10000, so a base has to be a multiple of 10000.
    int cellTagBase;
    Vec2 position;
};

// The cells of a row fill the width of 320: four of 80 for lenses, two of 160 for glasses. The
// glasses grid shows the sl_g_ pictures, while the pair on the table and face uses the g_ pictures
// of the same numbers.
constexpr std::array<Tool, 2> kTools = {{
    {OranamentEyeScene::kLensToolTag, "meitong1b.png", "meitong2b.png", 20, 4, {80, 80}, "meitong%d.png",
     OranamentEyeScene::kLensCellTagBase, {0.12f * w, 0.8f * h}},
    {OranamentEyeScene::kGlassesToolTag, "glass1.png", "glass2.png", 20, 2, {160, 80}, "sl_g_%d.png",
     OranamentEyeScene::kGlassesCellTagBase, {0.12f * w, 0.65f * h}},
}};

// Only the texture changes: the sprite keeps its size and place.
void showPicture(Sprite* sprite, const std::string& picture) {
    if (!sprite) return;
    // When the texture cannot be had, the sprite keeps the picture it has.
    if (RefPtr<Texture> texture = TextureCache::instance().textureForFile(picture)) sprite->setTexture(texture);
}

std::string lensPicture(int n) {
    return ExamScene::numbered("meitong%d.png", n);
}
std::string glassesPicture(int n) {
    return ExamScene::numbered("g_%d.png", n);
}

// Both eyeballs take the lens.
void putLensOn(PatientFace& face, int n) {
    const std::string lens = lensPicture(n);
    showPicture(face.leftEyeball(), lens);
    showPicture(face.rightEyeball(), lens);
}

}  // namespace

// Works out to (160, 52.8) in playLayer: the middle of the width, near the bottom.
Vec2 OranamentEyeScene::glassesHome() { return {0.5f * w, 0.11f * h}; }

// Rebuilds from game.dressing alone what onNextButtonClick hands over live, so a change to how
// that method fills the record has to be matched here.
void OranamentEyeScene::dressAgain(GameSharedService& game) {
    // The face is built as this examination builds it, into a stand-in for its face layer (the
    // region layers share one design frame, so positions carry over as they are).
    const RefPtr<Node> faceLayer = Node::create();
    const RefPtr<PatientFace> face = PatientFace::create(faceLayer.get(), faceLayer.get(), false);
    face->initBody();
    // Lens numbers start at 1; with 0 the face keeps the eyeballs it was built with.
    if (game.dressing.lens > 0) putLensOn(*face, game.dressing.lens);
    game.faceNode = face->faceRoot();
    // Cleared before the early return below, so that a pair from an earlier dressing cannot stay
    // behind when none is worn now.
    game.glassesNode.reset();
    // Glasses left on the table never reach the result.
    if (game.dressing.glasses <= 0 || !game.dressing.glassesWorn) return;
    if (RefPtr<Sprite> glasses = Sprite::create(glassesPicture(game.dressing.glasses))) {
        // The scale is left alone because worn glasses are shown at full size; only the position
        // has to be restored.
        glasses->setPosition(game.dressing.glassesAt);
        game.glassesNode = glasses;
    }
}

RefPtr<Scene> OranamentEyeScene::scene() {
    return sceneOf<OranamentEyeScene>();
}

RefPtr<OranamentEyeScene> OranamentEyeScene::create() {
    RefPtr<OranamentEyeScene> layer(new OranamentEyeScene());
    return layer->init() ? layer : nullptr;
}

OranamentEyeScene::~OranamentEyeScene() {
    // The glasses are shared with the game state and can outlive the scene. The delegate is
    // cleared only while it is still this scene, so one set by a later owner is left in place.
    if (glassesSprite_ && glassesSprite_->getDelegate() == this) glassesSprite_->setDelegate(nullptr);
}

bool OranamentEyeScene::init() {
    if (!initExam()) return false;
    selectedTool_ = kNoTool;
    patientId_ = GameSharedService::getGameInstance()->patientId;

    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    playLayer_ = addRegionLayer(Pin::MiddleBottom, 2);
    menuLayer_ = addRegionLayer(Pin::LeftTop, 3);
    noteLayer_ = addRegionLayer(Pin::LeftTop, 3);
    initFace(false);
    addTable(playLayer_.get(), 3);

    std::vector<RefPtr<MenuItem>> items;
    for (const Tool& tool : kTools) {
        RefPtr<MenuItemImage> item = MenuItemImage::create(tool.normal, tool.pressed);
        // A tool whose picture is missing is left out, and the scene still opens with the rest of
        // the menu.
        if (!item) continue;
        item->setTag(tool.tag);
        item->setPosition(tool.position);
        item->setTarget(this, &OranamentEyeScene::selectToolMenuItemMenuCallFunc);
        (tool.tag == kLensToolTag ? lensToolItem_ : glassesToolItem_) = item.get();
        items.push_back(item);
    }
    if (RefPtr<MenuItemImage> next = MenuItemImage::create("next_1.png", "next_2.png")) {
        next->setPosition(0.84f * w, 0.8f * h);
        next->setTarget(this, &OranamentEyeScene::onNextButtonClick);
        // Hidden until showNext(), which runs once a lens is chosen or glasses are dropped on the
        // face.
        next->setVisible(false);
        nextItem_ = next.get();
        items.push_back(next);
    }
    RefPtr<Menu> menu = Menu::createWithArray(items);
    menu->setPosition(0, 0);
    menuLayer_->addChild(menu, 31);
    return true;
}

void OranamentEyeScene::onExit() {
    // The glasses may outlive this layer on the result screen; they must not call back into it.
    if (glassesSprite_ && glassesSprite_->getDelegate() == this) glassesSprite_->setDelegate(nullptr);
    ExamScene::onExit();
}

// The tools and their grids -------------------------------------------------------------------

void OranamentEyeScene::selectToolMenuItemMenuCallFunc(Node* button) {
    AudioEngine::instance().playEffect("main_button.wav");
    // The result is compared with kLensTool and kGlassesTool when a cell is tapped, so the tool
    // tags must stay exactly 4999 above those values.
    selectedTool_ = button->tag() - 4999;
    for (const Tool& tool : kTools) {
        if (tool.tag != button->tag()) continue;
        cellCount_ = tool.cellCount;
        cellsPerRow_ = tool.cellsPerRow;
        cellSize_ = tool.cellSize;
        cellImageFormat_ = tool.cellImageFormat;
        cellTagBase_ = tool.cellTagBase;
    }
    // Comes after the loop because the delegate methods below describe the grid from the fields
    // set there.
    JWScrollView::showPopupScrollViewWithDelegate(this);
}

int OranamentEyeScene::numberOfCellInScrollView(JWScrollView*) { return cellCount_; }
int OranamentEyeScene::numberOfCellInARow(JWScrollView*) { return cellsPerRow_; }
Size OranamentEyeScene::sizeOfCellInScrollView(JWScrollView*) { return cellSize_; }

RefPtr<MenuItem> OranamentEyeScene::itemInScrollViewAtIndex(JWScrollView*, int index) {
    // Cells count from 0 but pictures from 1: index 0 shows picture 1 and gets the tag
    // cellTagBase_ + 1.
    const int n = index + 1;
    RefPtr<MenuItemImage> cell = MenuItemImage::create("ui_xzk_1.png", "ui_xzk_2.png", "ui_xzk_2.png");
    // Without its frame (a missing picture, already logged) the cell is left out.
    if (!cell) return nullptr;
    cell->setTarget(this, &OranamentEyeScene::selectCellInScrollItemMenuCallFunc);
    cell->setTag(cellTagBase_ + n);
    // If only the inner picture is missing, the empty frame stays in the grid and can still be
    // chosen.
    if (RefPtr<Sprite> picture = Sprite::create(numbered(cellImageFormat_.c_str(), n))) {
        picture->setPosition(cell->contentSize().width / 2, cell->contentSize().height / 2);
        cell->addChild(picture);
    }
    return cell;
}

void OranamentEyeScene::selectCellInScrollItemMenuCallFunc(Node* cell) {
    AudioEngine::instance().playEffect("main_button.wav");
    JWScrollView::removePopScrollView();
    // Integer division drops the tag base: a tag of 20007 gives 20007 - 2 * 10000 = 7.
    const int n = cell->tag() - (cell->tag() / 10000) * 10000;
    if (selectedTool_ == kLensTool) {
        putLensOn(*face_, n);
        lens_ = n;
        showNext();
        return;
    }
    if (selectedTool_ != kGlassesTool) return;
    const std::string glasses = glassesPicture(n);
    // One sprite serves for every choice. A later choice swaps its texture and puts it back on the
    // table, even if the previous pair was already on the face, so it has to be dragged up again.
    if (!glassesSprite_) {
        glassesSprite_ = VLTouchableSprite::spriteWithFileName(glasses);
        if (!glassesSprite_) return;
        glassesSprite_->setDelegate(this);
        glassesSprite_->setPosition(glassesHome());
        playLayer_->addChild(glassesSprite_, 23);
    } else {
        glassesSprite_->setPosition(glassesHome());
        showPicture(glassesSprite_.get(), glasses);
    }
    // The scale also records the state: onNextButtonClick takes a scale of exactly 1 as worn, so
    // kOnTableScale must differ from 1.
    glassesSprite_->setScale(kOnTableScale);
    glasses_ = n;
}

// Dragging the glasses ------------------------------------------------------------------------

void OranamentEyeScene::didStartMovingSprite(VLTouchableSprite* sprite) { sprite->setScale(1); }

void OranamentEyeScene::didMoveSprite(VLTouchableSprite*) {}

void OranamentEyeScene::didEndMovingSprite(VLTouchableSprite* sprite) {
    // Height alone decides. Glasses released on the line or above it stay where they were dropped,
    // at the full scale set when the drag began.
    if (sprite->position().y < kWearLine * h) {
        putGlassesOnTable();
        return;
    }
    showNext();
}

// Needs glassesSprite_ to exist, which holds at the end of a drag since the sprite itself makes
// that call.
void OranamentEyeScene::putGlassesOnTable() {
    glassesSprite_->setPosition(glassesHome());
    glassesSprite_->setScale(kOnTableScale);
}

void OranamentEyeScene::showNext() {
    if (nextItem_) nextItem_->setVisible(true);
    // The step is stored as soon as there is something to show, before the button is tapped.
    // Repeated calls write the same value, as the patient is read once in init().
    GameSharedService::getGameInstance()->stepIndex = patientId_ == 1 || patientId_ == 2 ? 7 : 9;
}

// Going on ------------------------------------------------------------------------------------

void OranamentEyeScene::onNextButtonClick(Node*) {
    AudioEngine::instance().playEffect("sub_button.wav");
    GameSharedService* game = GameSharedService::getGameInstance();
    game->faceNode = face_->faceRoot();
    // Starts out as not worn, which stands if no glasses were ever chosen.
    game->dressing = {lens_, glasses_, {}, false};
    if (glassesSprite_) {
        game->dressing.glassesAt = glassesSprite_->position();
        // Comparing floats exactly works here because the scale is only ever assigned, either 1 or
        // kOnTableScale, and never computed.
        game->dressing.glassesWorn = glassesSprite_->scaleX() == 1.0f && glassesSprite_->scaleY() == 1.0f;
        glassesSprite_->setTouchEnabled(false);
        // Taken off the dispatcher before the hand-over, so that the glasses can no longer be
        // dragged once the shared state holds them. The cast picks the base class under which the
        // dispatcher handles the sprite.
        touchDispatcher().remove(static_cast<TargetedTouchHandler*>(glassesSprite_.get()));
        game->glassesNode = glassesSprite_;
    }
    // Opened last, when face, glasses and dressing record are all in the shared state.
    showSummaryNote(noteLayer_.get(), 0);
}
