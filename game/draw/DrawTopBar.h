// The drawing board's top bar: back, pen, stamp and eraser, then undo and redo. The pen button
// shows the chosen pen kind in its colour, the stamp button the chosen stamp, the active tool's
// button its selected look, and undo or redo with nothing to do a dimmed arrow.
#pragma once

#include "engine/scene/layer.h"
#include "engine/ui/control_button.h"

// A tool button with two looks only, normal and selected: a touch never shows a highlighted look.
class DrawTopBarButton : public engine::ControlButton {
public:
    static engine::RefPtr<DrawTopBarButton> create();

    // The touch is tracked as usual, but the look stays normal or selected.
    void setHighlighted(bool on) override;

protected:
    DrawTopBarButton() = default;
};

namespace LiradoDraw {

class DrawTopBar : public engine::Layer {
public:
    enum SelectedButtonType : int { kNoButton = -1, kPenButton = 0, kStampButton = 1, kEraserButton = 2 };

    static engine::RefPtr<DrawTopBar> create(float width, float height);
    virtual bool initWithWidthAndHeight(float width, float height);

    engine::ControlButton* getBackButton() const { return backButton_; }
    engine::ControlButton* getPenButton() const { return penButton_; }
    engine::ControlButton* getStampButton() const { return stampButton_; }
    engine::ControlButton* getEraserButton() const { return eraserButton_; }
    engine::ControlButton* getUndoButton() const { return undoButton_; }
    engine::ControlButton* getRedoButton() const { return redoButton_; }
    // Enabled when there is something to undo or redo; disabled they look dimmed and take no touch.
    void setUndoEnabled(bool on);
    void setRedoEnabled(bool on);

    SelectedButtonType getSelectedButtonType() const { return selectedButtonType_; }
    // Shows the button of `type` selected and the one selected before normal.
    void setSelectedButtonType(SelectedButtonType type);
    // The indexes only store; the buttons show them at their next reload.
    int getPenTypeSelectedIndex() const { return penTypeSelectedIndex_; }
    void setPenTypeSelectedIndex(int index) { penTypeSelectedIndex_ = index; }
    int getPenColorSelectedIndex() const { return penColorSelectedIndex_; }
    void setPenColorSelectedIndex(int index) { penColorSelectedIndex_ = index; }
    int getStampSelectedIndex() const { return stampSelectedIndex_; }
    void setStampSelectedIndex(int index) { stampSelectedIndex_ = index; }

    // Each builds its button anew (its old one removed) from the settings stored now. A frame
    // that cannot be had is left out (one log line): the button still works, just plainer.
    void reloadBackButton();
    void reloadPenButton();
    void reloadStampButton();
    void reloadEraserButton();
    void reloadUndoButtons();

protected:
    DrawTopBar() = default;

private:
    engine::ControlButton* buttonOfType(int type) const;
    // Puts `button` in the place of `slot`'s old button, at `x` design points from the left.
    void place(engine::RefPtr<engine::ControlButton> button, engine::ControlButton*& slot, float x);
    // A tool button with its normal and selected looks, selected when `type` is the chosen tool,
    // put in `slot`'s place.
    // An arrow button, pressed in while held and dimmed while disabled (as it starts).
    void placeArrow(const char* arrow, engine::ControlButton*& slot, float x);
    void placeTool(SelectedButtonType type, engine::ControlButton*& slot, float x,
                   engine::RefPtr<engine::Scale9Sprite> normal, engine::RefPtr<engine::Scale9Sprite> selected);

    // Children of the bar, which owns them.
    engine::ControlButton* backButton_ = nullptr;
    engine::ControlButton* penButton_ = nullptr;
    engine::ControlButton* stampButton_ = nullptr;
    engine::ControlButton* eraserButton_ = nullptr;
    engine::ControlButton* undoButton_ = nullptr;
    engine::ControlButton* redoButton_ = nullptr;
    SelectedButtonType selectedButtonType_ = kNoButton;
    int penTypeSelectedIndex_ = 0;
    int penColorSelectedIndex_ = 0;
    int stampSelectedIndex_ = 0;
};

}  // namespace LiradoDraw
