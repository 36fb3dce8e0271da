// The last examination: dressing the patient. Two tools open a pop-up grid of contact-lens colours
// or of glasses; a lens colours both eyes, glasses are dragged up from the table onto the face.
// Next hands the finished face and the glasses over for the result screen.
#pragma once

#include <string>

#include "engine/ui/menu_item.h"
#include "game/app/GameSharedService.h"
#include "game/exams/ExamScene.h"
#include "game/support/JWScrollView.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/VLTouchableSprite.h"

class OranamentEyeScene : public ExamScene, public VLTouchableSpriteDelegate, public JWScrollViewDelegate {
public:
    static constexpr int kLensToolTag = 5000;
    static constexpr int kGlassesToolTag = 5001;
    static constexpr int kLensCellTagBase = 10000;
    static constexpr int kGlassesCellTagBase = 20000;
    // selectedTool values.
    static constexpr int kNoTool = -100, kLensTool = 1, kGlassesTool = 2;
    // Glasses dropped below this height (a fraction of the design height) go back to the table.
    static constexpr float kWearLine = 0.31f;
    static constexpr float kOnTableScale = 0.6f;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<OranamentEyeScene> create();
    bool init() override;

    void selectToolMenuItemMenuCallFunc(engine::Node* button);
    void selectCellInScrollItemMenuCallFunc(engine::Node* cell);
    void onNextButtonClick(engine::Node* sender);

    int numberOfCellInScrollView(JWScrollView* view) override;
    int numberOfCellInARow(JWScrollView* view) override;
    engine::Size sizeOfCellInScrollView(JWScrollView* view) override;
    engine::RefPtr<engine::MenuItem> itemInScrollViewAtIndex(JWScrollView* view, int index) override;

    void didStartMovingSprite(VLTouchableSprite* sprite) override;
    void didMoveSprite(VLTouchableSprite* sprite) override;
    void didEndMovingSprite(VLTouchableSprite* sprite) override;

    void onExit() override;

    // Where new glasses lie on the table, in playLayer.
    static engine::Vec2 glassesHome();
    // A game resumed after this examination: the finished face and the glasses it handed over,
    // made again from the shared state's patient and dressing into its faceNode and glassesNode.
    static void dressAgain(GameSharedService& game);

    // What tests and the scripted player's checks read.
    engine::Layer* menuLayer() const { return menuLayer_.get(); }
    engine::Layer* noteLayer() const { return noteLayer_.get(); }
    engine::Sprite* tableSprite() const { return tableSprite_; }
    engine::MenuItem* lensToolItem() const { return lensToolItem_; }
    engine::MenuItem* glassesToolItem() const { return glassesToolItem_; }
    engine::MenuItem* nextItem() const { return nextItem_; }
    VLTouchableSprite* glassesSprite() const { return glassesSprite_.get(); }
    int selectedTool() const { return selectedTool_; }

protected:
    OranamentEyeScene() = default;
    ~OranamentEyeScene() override;

private:
    // Dressed: the way on is shown and the step recorded.
    void showNext();
    void putGlassesOnTable();
    int patientId_ = 0;
    engine::RefPtr<engine::Layer> noteLayer_, menuLayer_;
    // Children of the layers, which the scene keeps alive.
    engine::MenuItem* lensToolItem_ = nullptr;
    engine::MenuItem* glassesToolItem_ = nullptr;
    engine::MenuItem* nextItem_ = nullptr;

    // The grid the pressed tool opens.
    int cellCount_ = 0;
    int cellsPerRow_ = 1;
    engine::Size cellSize_;
    std::string cellImageFormat_;
    int cellTagBase_ = 0;

    // Kept counted: the result screen may take the sprite over from playLayer.
    engine::RefPtr<VLTouchableSprite> glassesSprite_;
    // The numbers of the lens and glasses pictures chosen last; 0 before any.
    int lens_ = 0;
    int glasses_ = 0;
    int selectedTool_ = kNoTool;
};
