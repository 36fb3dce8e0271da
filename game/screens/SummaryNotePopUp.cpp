// The summary note.
#include "game/screens/SummaryNotePopUp.h"

#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/app/transition.h"
#include "engine/audio/audio_engine.h"
#include "engine/ui/menu.h"
#include "game/app/GameProgress.h"
#include "game/app/GameSharedService.h"
#include "game/app/ScreenTable.h"
#include "game/support/JWPopLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// Runs the notebook page from the balloons to the change of scene. onEnter picks random flight
// paths and, after a short delay, sends the balloons up; the end of the last flight opens the page
// through showPopUp, which lays out the rows and stamps them up to the shared stepIndex. Row
// contents come from a fixed table per patient, and the grades from the check results in the
// shared state. A tap on the page asks for the next screen, and goOn either replaces the scene or
// leaves the note up.
constexpr float kRowHeights[9] = {0.80f, 0.72f, 0.64f, 0.56f, 0.48f, 0.41f, 0.33f, 0.25f, 0.18f};

// Tells where a row's grade comes from, not the grade itself: kDone means the plain done stamp,
// the others name the shared check result to read. kNumber is 2 here, yet its row may get any
// stamp.
enum Grade { kDone, kMyopia, kNumber, kFruit };
struct Row {
    int label;
    Grade grade;
};
// Rows 1..9 for patient 1, patient 2, patients 3 and 4; label 0: no row.
constexpr Row kRows[3][9] = {
    {{1, kDone},
     {3, kMyopia},
     {4, kDone},
     {5, kNumber},
     {7, kDone},
     {8, kDone},
     {9, kDone},
     {0, kDone},
     {0, kDone}},
    {{2, kDone},
     {3, kMyopia},
     {4, kDone},
     {6, kFruit},
     {7, kDone},
     {8, kDone},
     {9, kDone},
     {0, kDone},
     {0, kDone}},
    {{1, kDone},
     {2, kDone},
     {3, kMyopia},
     {4, kDone},
     {5, kNumber},
     {6, kFruit},
     {7, kDone},
     {8, kDone},
     {9, kDone}},
};

// Rows count from 1; anything outside 1..9 gives null. Row 4 of patient 2 is kRows[1][3], label 6
// with the fruit result. Any patient id other than 1 or 2 uses the third, full table.
const Row* rowOf(int row, int patientId) {
    if (row < 1 || row > 9) return nullptr;
    const int column = patientId == 1 ? 0 : patientId == 2 ? 1 : 2;
    return &kRows[column][row - 1];
}

// lrand48 never returns a negative number, so random48() % n stays within 0..n-1.
long random48() {
    return lrand48();
}

// An empty source means the screen table is used. The static lives inside the function, so it is
// constructed on first use, whoever calls first.
SummaryNotePopUp::SceneSource& sceneSource() {
    static SummaryNotePopUp::SceneSource source;
    return source;
}

}  // namespace

void SummaryNotePopUp::setSceneSource(SceneSource source) {
    sceneSource() = std::move(source);
}

RefPtr<SummaryNotePopUp> SummaryNotePopUp::spriteWithFileName(std::string_view name) {
    RefPtr<SummaryNotePopUp> note(new SummaryNotePopUp());
    return note->initWithFile(name) && note->initSprite() ? note : nullptr;
}

// Every grade outside 0..2 gets the top stamp, not just 3.
const char* SummaryNotePopUp::stampFile(int grade) {
    switch (grade) {
        case 0:
            return "done.png";
        case 1:
            return "normal.png";
        case 2:
            return "good.png";
        default:
            return "great.png";
    }
}

int SummaryNotePopUp::labelOfRow(int row, int patientId) {
    const Row* r = rowOf(row, patientId);
    return r ? r->label : 0;
}

int SummaryNotePopUp::gradeOfRow(int row, int patientId) {
    const Row* r = rowOf(row, patientId);
    if (!r) return 0;
    const GameSharedService* game = GameSharedService::getGameInstance();
    switch (r->grade) {
        case kDone:
            return 0;
        case kMyopia:
            return game->myopiaCheckResult;
        case kNumber:
            return game->numberCheckResult;
        case kFruit:
            return game->fruitCheckResult;
    }
    return 0;
}

// A fraction of the note's height, measured from the bottom: row 1 is highest at 0.80. Rows
// outside 1..9 give 0.
float SummaryNotePopUp::rowHeight(int row) {
    return row >= 1 && row <= 9 ? kRowHeights[row - 1] : 0;
}

void SummaryNotePopUp::onEnter() {
    Sprite::onEnter();
    // Must be set before initQiQiuVector(), which multiplies its distances by it.
    imageScale_ = JWUtilities::shouldShowHighRetinaImages() ? 1.f : 0.5f;
    initQiQiuVector();
    runAction(
        Sequence::create({DelayTime::create(0.3f), CallFunc::create([this] { showQiQiuAnimation(); })}));
}

void SummaryNotePopUp::initQiQiuVector() {
    const float s = imageScale_;
    for (int i = 0; i < kBalloonCount; ++i) {
        balloonFiles_.push_back("qiqiu" + std::to_string(random48() % 5 + 1) + ".png");
        Vec2 start;
        // At scale 0.5 a balloon starts at y between -249.5 and -100 and ends between 530 and
        // 679.5, so it rises past the whole 480-high design frame.
        start.y = -float(random48() % 300) * s - 200 * s;
        start.x = float(random48() % 480 + 60) * s;
        Vec2 end;
        end.y = float(random48() % 300) * s + 1060 * s;
        end.x = float(random48() % 460) * s + 100 * s;
        balloonStarts_.push_back(start);
        balloonEnds_.push_back(end);
        auto balloon = Sprite::create(balloonFiles_.back());
        // Drawn before the picture is checked, so each balloon uses six random numbers whether or
        // not its picture loads.
        const float scale = 0.81f + float(random48() % 20) * 0.01f;
        if (!balloon) continue;
        balloon->setScale(scale);
        balloon->setPosition(start);
        addChild(balloon, 3);
        balloons_.push_back(balloon.get());
    }
}

void SummaryNotePopUp::showQiQiuAnimation() {
    for (size_t i = 0; i < balloons_.size(); ++i) {
        auto fly = MoveTo::create(1.0f, balloonEnds_[i]);
        if (i + 1 < balloons_.size()) {
            balloons_[i]->runAction(fly);
        } else {
            // The flights all last one second; only the last one carries the callback, so the page
            // opens once.
            balloons_[i]->runAction(Sequence::create({fly, CallFunc::create([this] { showPopUp(); })}));
        }
    }
    // Without balloon pictures the page still has to open.
    if (balloons_.empty()) showPopUp();
}

void SummaryNotePopUp::showPopUp() {
    initConcernItems();
    setOpacity(255);
}

void SummaryNotePopUp::initConcernItems() {
    const Size size = contentSize();
    const float w = size.width, h = size.height;
    const int patient = GameSharedService::getGameInstance()->patientId;

    // The tap target is a fully transparent copy of the page picture, laid over the centre of the
    // note above the rows and stamps.
    auto exit = MenuItemImage::create("book.png", "book.png");
    if (exit) {
        exit->setTarget(this, &SummaryNotePopUp::exitClick);
        exit->setOpacity(0);
        exitItem_ = exit.get();
        auto menu = Menu::create({exit});
        menu->setPosition(w / 2, h / 2);
        addChild(menu, 31);
    }

    // A missing picture leaves a null entry, which keeps label n at index n - 1.
    for (int n = 1; n <= 9; ++n) itemLabels_.push_back(Sprite::create(std::to_string(n) + ".png"));
    const int rows = (patient == 1 || patient == 2) ? 7 : 9;
    for (int row = 1; row <= rows; ++row) {
        const int label = labelOfRow(row, patient);
        if (label >= 1 && itemLabels_[size_t(label - 1)]) {
            Sprite* l = itemLabels_[size_t(label - 1)].get();
            l->setPosition(0.54f * w, rowHeight(row) * h);
            addChild(RefPtr<Node>(l), 0);
        }
        char name[16];
        // Two digits name the row number's picture, one digit the label's: row 3 uses 03.png,
        // label 3 uses 3.png.
        std::snprintf(name, sizeof name, "%02d.png", row);
        if (auto number = Sprite::create(name)) {
            // Row 6's number sits a little lower than its label.
            number->setPosition(0.2f * w, (row == 6 ? 0.40f : rowHeight(row)) * h);
            addChild(number, 3);
        }
    }
    showZhangZi(GameSharedService::getGameInstance()->stepIndex);
}

// Stamps rows n down to 1, so a step of 3 stamps rows 3, 2 and 1. Zero or less stamps nothing.
void SummaryNotePopUp::showZhangZi(int n) {
    if (n >= 10) n = 9;
    const int patient = GameSharedService::getGameInstance()->patientId;
    for (int row = n; row >= 1; --row) showSummaryResult(row, gradeOfRow(row, patient));
}

void SummaryNotePopUp::showSummaryResult(int row, int grade) {
    if (row < 1 || row > 9) return;
    // Row 1 gets the done stamp whatever grade the caller passes.
    auto stamp = Sprite::create(stampFile(row == 1 ? 0 : grade));
    if (!stamp) return;
    stamp->setPosition(0.8f * contentSize().width, rowHeight(row) * contentSize().height);
    addChild(stamp, 8);
}

void SummaryNotePopUp::exitClick(Node*) {
    // Blocks a second tap while the next screen is being fetched; goOn() enables the item again if
    // none arrives.
    if (exitItem_) exitItem_->setEnabled(false);
    AudioEngine::instance().playEffect("sub_button.wav");
    const GameScreen next = GameSharedService::getGameInstance()->nextScreen();
    if (sceneSource()) {
        goOn(sceneSource()(next));
    } else {
        ScreenTable::showWhenLoaded(*this, next, [this](RefPtr<Scene> scene) { goOn(std::move(scene)); });
    }
}

void SummaryNotePopUp::goOn(RefPtr<Scene> scene) {
    if (!scene) {
        // The way on is not built yet: the note stays, and can be tapped again.
        if (exitItem_) exitItem_->setEnabled(true);
        return;
    }
    // The examination is done: a game cut short from here on goes on with the next one.
    GameProgress::keep();
    // The removal below comes last because it may release the note, after which no member may be
    // used.
    Director::instance().replaceScene(TransitionSlideInR::create(0.2f, scene));
    // The pop-up's own removal also takes its background sprite, wherever that lives.
    if (auto* pop = dynamic_cast<JWUI::JWPopLayer*>(parent()))
        pop->removeFromParent();
    else if (Node* holder = parent())
        holder->removeFromParent(true);
}
