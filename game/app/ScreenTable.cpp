// Screen factories by name. A screen that does not exist yet has no entry.
#include "game/app/ScreenTable.h"

#include <array>

#include "engine/core/log.h"
#include "game/exams/CheckMyopiaScene.h"
#include "game/exams/CleanEyeScene.h"
#include "game/exams/InstrumentCheckScene.h"
#include "game/exams/MachineCheckScene.h"
#include "game/exams/NumberCheckScene.h"
#include "game/exams/OptometryScene.h"
#include "game/screens/DisplayScene.h"
#include "game/screens/PN_GameStart.h"
#include "game/screens/PN_SelectBaby.h"

namespace {

struct Entry {
    GameScreen screen;
    const char* name;
    engine::RefPtr<engine::Scene> (*scene)();
};

constexpr std::array<Entry, 13> kScreens = {{
    {GameScreen::None, "None", nullptr},
    {GameScreen::GameStart, "PN_GameStart", &PN_GameStart::scene},
    {GameScreen::SelectBaby, "PN_SelectBaby", &PN_SelectBaby::scene},
    {GameScreen::CleanEye, "CleanEyeScene", &CleanEyeScene::scene},
    {GameScreen::EyeDrops, "EyeDropsScene", nullptr},
    {GameScreen::CheckMyopia, "CheckMyopiaScene", &CheckMyopiaScene::scene},
    {GameScreen::InstrumentCheck, "InstrumentCheckScene", &InstrumentCheckScene::scene},
    {GameScreen::NumberCheck, "NumberCheckScene", &NumberCheckScene::scene},
    {GameScreen::FruitCheck, "FruitCheckScene", nullptr},
    {GameScreen::MachineCheck, "MachineCheckScene", &MachineCheckScene::scene},
    {GameScreen::Optometry, "OptometryScene", &OptometryScene::scene},
    {GameScreen::OranamentEye, "OranamentEyeScene", nullptr},
    {GameScreen::Display, "DisplayScene", DisplayScene::sceneFromGameState},
}};

const Entry& entryFor(GameScreen screen) {
    for (const Entry& e : kScreens) {
        if (e.screen == screen) return e;
    }
    return kScreens[0];
}

}  // namespace

engine::RefPtr<engine::Scene> ScreenTable::sceneFor(GameScreen screen) {
    const Entry& e = entryFor(screen);
    if (!e.scene) {
        engine::logWarning("screen %s is not built yet", e.name);
        return nullptr;
    }
    return e.scene();
}

bool ScreenTable::isBuilt(GameScreen screen) { return entryFor(screen).scene != nullptr; }

const char* ScreenTable::nameOf(GameScreen screen) { return entryFor(screen).name; }
