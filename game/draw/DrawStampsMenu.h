// The stamps menu: the 24 stamps in a grid, the current one marked. Tapping another tells the
// board (its stamp button follows) and closes the menu; the board then makes that stamp's brush.
#pragma once

#include "game/draw/DrawMenuLayer.h"
#include "game/draw/DrawStampsListLayer.h"

namespace LiradoDraw {

class DrawStampsMenu : public DrawMenuLayer {
public:
    static engine::RefPtr<DrawStampsMenu> create();
    bool init() override;
    static const char* title();
    static const char* panelPicture();

    virtual const DrawSelector& getStampChangedSelector() const { return stampChangedSelector_; }
    virtual void setStampChangedSelector(DrawSelector selector) { stampChangedSelector_ = std::move(selector); }
    virtual int getSelectedIndex() const { return selectedIndex_; }
    // Marks stamp `index` in the grid.
    virtual void setSelectedIndex(int index);
    virtual DrawStampsListLayer* getDrawStampsListLayer() const { return drawStampsListLayer_; }

    void drawStampsListLayerValueChangedCallback(engine::Node* list);

protected:
    DrawStampsMenu() = default;

private:
    DrawSelector stampChangedSelector_;
    int selectedIndex_ = 0;
    // A child of the panel, which owns it.
    DrawStampsListLayer* drawStampsListLayer_ = nullptr;
};

}  // namespace LiradoDraw
