// The pens menu's row of five pen-kind buttons. The chosen kind's button is disabled: it shows
// its chosen look (a larger icon on a pressed segment) and takes no touches. A button chooses on
// touch down, and the icons carry each kind's colours.
#pragma once

#include <array>

#include "engine/core/color.h"
#include "engine/scene/sprite.h"
#include "game/draw/DrawSelector.h"
#include "game/draw/ZTMenuControlButton.h"

namespace LiradoDraw {

class DrawPenTypeSegmentedControl : public engine::Node {
public:
    static constexpr engine::Size kSize{264, 54};
    static constexpr float kNormalIconScale = 0.58f, kSelectedIconScale = 0.82f;

    static engine::RefPtr<DrawPenTypeSegmentedControl> create();
    bool init() override;

    virtual int getSelectedIndex() const { return selectedIndex_; }
    // Enables the previous kind's button and disables (chooses) button `index`.
    virtual void setSelectedIndex(int index);
    virtual engine::RefCounted* getListener() const { return listener_.get(); }
    virtual void setListener(engine::RefCounted* listener) { listener_ = listener; }
    virtual const DrawSelector& getValueChangedSelector() const { return valueChangedSelector_; }
    virtual void setValueChangedSelector(DrawSelector selector) { valueChangedSelector_ = std::move(selector); }

    virtual ZTPlusControlButton* getNormalPenButton() const { return buttons_[0]; }
    virtual ZTPlusControlButton* getLightPenButton() const { return buttons_[1]; }
    virtual ZTPlusControlButton* getDoubleColorPenButton() const { return buttons_[2]; }
    virtual ZTPlusControlButton* getChalkPenButton() const { return buttons_[3]; }
    virtual ZTPlusControlButton* getRandomColorPenButton() const { return buttons_[4]; }
    // The button of a pen kind (0..4), or null.
    ZTPlusControlButton* buttonOfKind(int kind) const;

    // The tintable icon layers of the normal (N) and the chosen (D) look.
    virtual engine::Sprite* getNormalPenColorSprN() const { return normalPenColorSpr_[kN]; }
    virtual engine::Sprite* getNormalPenColorSprD() const { return normalPenColorSpr_[kD]; }
    virtual engine::Sprite* getLightPenColorSprN() const { return lightPenColorSpr_[kN]; }
    virtual engine::Sprite* getLightPenColorSprD() const { return lightPenColorSpr_[kD]; }
    virtual engine::Sprite* getLightPenLightSprN() const { return lightPenLightSpr_[kN]; }
    virtual engine::Sprite* getLightPenLightSprD() const { return lightPenLightSpr_[kD]; }
    virtual engine::Sprite* getDoubleColorPenColor1SprN() const { return doubleColorPenColor1Spr_[kN]; }
    virtual engine::Sprite* getDoubleColorPenColor1SprD() const { return doubleColorPenColor1Spr_[kD]; }
    virtual engine::Sprite* getDoubleColorPenColor2SprN() const { return doubleColorPenColor2Spr_[kN]; }
    virtual engine::Sprite* getDoubleColorPenColor2SprD() const { return doubleColorPenColor2Spr_[kD]; }
    virtual engine::Sprite* getChalkPenColorSprN() const { return chalkPenColorSpr_[kN]; }
    virtual engine::Sprite* getChalkPenColorSprD() const { return chalkPenColorSpr_[kD]; }

    // Tint both looks of a kind's icon.
    void setNormalPenColor(engine::Color3B color);
    void setLightPenColor(engine::Color3B color);
    void setDoubleColorPenColor(engine::Color3B first, engine::Color3B second);
    void setChalkPenColor(engine::Color3B color);

    void segButtonPressedCallback(engine::Node* sender);

protected:
    DrawPenTypeSegmentedControl() = default;

private:
    static constexpr int kN = 0, kD = 1;
    using Looks = std::array<engine::Sprite*, 2>;

    int selectedIndex_ = -1;
    engine::WeakPtr<engine::RefCounted> listener_;
    DrawSelector valueChangedSelector_;
    // Children of the control, which owns them.
    std::array<ZTPlusControlButton*, 5> buttons_{};
    Looks normalPenColorSpr_{}, lightPenColorSpr_{}, lightPenLightSpr_{}, doubleColorPenColor1Spr_{},
        doubleColorPenColor2Spr_{}, chalkPenColorSpr_{};
};

}  // namespace LiradoDraw
