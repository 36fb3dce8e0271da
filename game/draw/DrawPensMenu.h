// The pens menu: the pen kinds, a size slider with a preview dab, and the chosen kind's colours.
// It works on a copy of the board's pen settings: choosing a kind tells the board at once (its
// pen button follows), the slider only changes the copy, and tapping a colour tells the board
// and closes the menu. On closing the board takes the copy and makes the brush.
#pragma once

#include "engine/ui/control_slider.h"
#include "game/draw/DrawMenuLayer.h"
#include "game/draw/DrawPenTypeSegmentedControl.h"
#include "game/draw/DrawPensListLayer.h"

namespace LiradoDraw {

class DrawPensMenu : public DrawMenuLayer {
public:
    // The board's pen settings; the defaults are those it opens with.
    struct DataControl {
        int penType = 0;
        int normalPenColorIndex = 3;
        int lightPenColorIndex = 6;
        int doubleColorPenColorIndex = 3;
        int chalkPenColorIndex = 1;
        float normalPenScale = 1.0f;
        float lightPenScale = 0.5f;
        float doubleColorPenScale = 0.5f;
        float chalkPenScale = 1.0f;
        float randomColorPenScale = 1.0f;
        bool operator==(const DataControl&) const = default;

        // The chosen kind's colour index (the colour pen has none: 0) and its brush scale.
        int colorIndex() const;
        float scale() const;
        float& scale();
    };

    static engine::RefPtr<DrawPensMenu> create();
    bool init() override;

    // The title keys: the menu's when it is made, when it opens on a kind (setDataControl),
    // and when the child switches to a kind.
    static const char* madeTitle();
    // The panel's picture, which the board waits for before making the menu ahead.
    static const char* panelPicture();
    static const char* openingTitle(int penType);
    static const char* switchedTitle(int penType);

    virtual const DrawSelector& getPenStyleChangedSelector() const { return penStyleChangedSelector_; }
    virtual void setPenStyleChangedSelector(DrawSelector selector) { penStyleChangedSelector_ = std::move(selector); }
    virtual DrawPenTypeSegmentedControl* getPenTypeSegmentedControl() const { return penTypeSegmentedControl_; }
    virtual engine::ControlSlider* getPenWidthSlider() const { return penWidthSlider_; }
    virtual engine::Sprite* getPenWidthIndicator() const { return penWidthIndicator_; }
    virtual DrawPensListLayer* getDrawPensListLayer() const { return drawPensListLayer_; }

    // Shows the settings and works on a copy of them from now on.
    void setDataControl(const DataControl& data);
    const DataControl& getDataControl() const { return data_; }

    // A kind's brush scale from the slider's value, the value from the scale, and the scale the
    // preview dab is shown at: the highlighter and the two-colour pen draw with dabs twice the
    // size, so they range over half the scales and preview at twice theirs.
    static float scaleForValue(int penType, float value);
    static float valueForScale(int penType, float scale);
    static float previewScale(int penType, float scale);

    void penWidthSliderValueChangedCallback(engine::Node* sender);
    void penTypeSegmentedControlValueChangedCallback(engine::Node* control);
    void drawPensListLayerValueChangedCallback(engine::Node* list);

protected:
    DrawPensMenu() = default;

private:
    // Shows the chosen kind's colours and size.
    void showPenType();
    void tintSegments();
    // The size preview's dab in the chosen kind's colour.
    void showPreviewColor();

    DrawSelector penStyleChangedSelector_;
    // Children of the panel, which owns them.
    DrawPenTypeSegmentedControl* penTypeSegmentedControl_ = nullptr;
    engine::ControlSlider* penWidthSlider_ = nullptr;
    engine::Sprite* penWidthIndicator_ = nullptr;
    DrawPensListLayer* drawPensListLayer_ = nullptr;
    DataControl data_;
};

}  // namespace LiradoDraw
