// The title screen: the game's title drops in from the top, with the start button, the music
// switch, the add-to-home-screen button and the maker's badge.
#pragma once

#include "engine/scene/sprite.h"
#include "engine/ui/control_button.h"
#include "engine/ui/menu_item.h"
#include "game/support/JWKeyPadScence.h"

class PN_GameStart : public JWGameScene {
public:
    static constexpr int kStartTag = 1001;
    static constexpr int kGoOnTag = 1002;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<PN_GameStart> create();
    bool init() override;

    // A button was tapped: the start button (tag 1001) goes on to the patient selection.
    void menuCallback(engine::Node* sender);
    // The go-on button (or the patient's face beside it): the kept game goes on where it stopped.
    void goOnCallback(engine::Node* sender);
    // The music switch: turns the background music off or on again.
    void musicCallback(engine::Node* sender);
    void addToScreen();
    void openmoxelClick();

    engine::Layer* titleLayer() const { return titleLayer_; }
    engine::Layer* startLayer() const { return startLayer_; }
    engine::Sprite* titleSprite() const { return titleSprite_; }
    engine::MenuItemSprite* startItem() const { return startItem_; }
    engine::MenuItemSprite* soundItem() const { return soundItem_; }
    // Null when there is no game to go on with.
    engine::MenuItemSprite* goOnItem() const { return goOnItem_; }
    engine::MenuItemSprite* goOnFaceItem() const { return goOnFaceItem_; }
    engine::ControlButton* badgeButton() const { return badgeButton_; }

private:
    PN_GameStart() = default;
    void addTitle();
    void addMusicSwitch();
    void addStartButton();
    void addGoOnButton();
    void addHomeScreenButton();
    void addBadge();

    engine::Size designSize_;
    // Children of this layer (or of its region layers), alive as long as it is.
    engine::Layer* titleLayer_ = nullptr;
    engine::Layer* startLayer_ = nullptr;
    engine::Sprite* titleSprite_ = nullptr;
    engine::MenuItemSprite* startItem_ = nullptr;
    engine::MenuItemSprite* soundItem_ = nullptr;
    engine::MenuItemSprite* goOnItem_ = nullptr;
    engine::MenuItemSprite* goOnFaceItem_ = nullptr;
    engine::ControlButton* badgeButton_ = nullptr;
};
