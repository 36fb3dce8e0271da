// The patient selection: four patient cards; the tapped one gets a check mark and a "next"
// button appears, which stores the choice and opens that patient's first examination.
#pragma once

#include "engine/scene/sprite.h"
#include "engine/ui/menu_item.h"
#include "game/support/JWKeyPadScence.h"

class PN_SelectBaby : public JWGameScene {
public:
    // Patient n's card has the tag 100 + n.
    static constexpr int kPatientTagBase = 100;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<PN_SelectBaby> create();
    bool init() override;

    // A patient card was tapped.
    void menuCallback(engine::Node* sender);
    // Puts a new check mark on the card tapped last.
    void showCheck();
    // The next button was tapped.
    void nextScene(engine::Node* sender);

    int patientChoice() const { return patientChoice_; }
    engine::Sprite* checkMark() const { return checkMark_; }
    engine::MenuItemSprite* nextItem() const { return nextItem_; }
    engine::Layer* selectTitleLayer() const { return selectTitleLayer_; }
    engine::Layer* patientLayer() const { return patientLayer_; }
    engine::Layer* nextLayer() const { return nextLayer_; }

private:
    PN_SelectBaby() = default;
    void addTitle();
    void addPatientCards();
    void addNextButton();

    engine::Size designSize_;
    int patientChoice_ = 0;
    // The region layers belong to the scene once scene() has added them; until then the screen
    // keeps them alive.
    engine::RefPtr<engine::Layer> pendingLayers_[3];
    engine::Layer* selectTitleLayer_ = nullptr;
    engine::Layer* patientLayer_ = nullptr;
    engine::Layer* nextLayer_ = nullptr;
    // Inside the region layers, which live as long as the scene does.
    engine::MenuItem* selectedItem_ = nullptr;
    engine::Sprite* checkMark_ = nullptr;
    engine::MenuItemSprite* nextItem_ = nullptr;
};
