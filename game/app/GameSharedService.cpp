// The shared state and the examination sequences.
#include "game/app/GameSharedService.h"

#include <array>

namespace {

using S = GameScreen;

// Rows: stepIndex 1..9. Columns: patient 1, patient 2, patients 3 and 4.
constexpr std::array<std::array<GameScreen, 3>, 9> kRoutes = {{
    {S::CheckMyopia, S::CheckMyopia, S::EyeDrops},
    {S::InstrumentCheck, S::InstrumentCheck, S::CheckMyopia},
    {S::NumberCheck, S::FruitCheck, S::InstrumentCheck},
    {S::MachineCheck, S::MachineCheck, S::NumberCheck},
    {S::Optometry, S::Optometry, S::FruitCheck},
    {S::OranamentEye, S::OranamentEye, S::MachineCheck},
    {S::Display, S::Display, S::Optometry},
    {S::None, S::None, S::OranamentEye},
    {S::Display, S::Display, S::Display},
}};

}  // namespace

GameSharedService* GameSharedService::getGameInstance() {
    // Lives for the whole process, as the game state must.
    static GameSharedService* instance = [] {
        auto* s = new GameSharedService();
        // This count is never given back here, so a RefPtr that takes the instance and lets go
        // cannot delete it.
        s->retain();
        return s;
    }();
    return instance;
}

void GameSharedService::resetForReplay() {
    patientId = 0;
    musicOn = true;
    fruitCheckResult = numberCheckResult = myopiaCheckResult = instrumentCheckResult = kNotPlayed;
    glassesNode.reset();
    faceNode.reset();
    dressing = {};
    // Steps count from 1; a 0 here would make nextScreen answer None.
    stepIndex = 1;
}

const char* GameSharedService::patientPrefix(int patientId) {
    switch (patientId) {
        case 1: return "brn_nv";
        case 2: return "hr_nv";
        case 3: return "yz_boy";
        default: return "br_boy";
    }
}

// The route table holds only what follows, so the opening examination is fixed here: patient 2
// starts at EyeDrops, which patients 3 and 4 reach from row 1.
GameScreen GameSharedService::firstExamination(int patientId) {
    return patientId == 2 ? GameScreen::EyeDrops : GameScreen::CleanEye;
}

GameScreen GameSharedService::nextScreen(int stepIndex, int patientId) {
    if (stepIndex < 1 || stepIndex > int(kRoutes.size())) return GameScreen::None;
    // Any id but 1 and 2, a reset game's 0 included, reads the third column.
    const int column = patientId == 1 ? 0 : patientId == 2 ? 1 : 2;
    return kRoutes[size_t(stepIndex - 1)][size_t(column)];
}

// Walks the sequence from its first examination. For patient 1, CheckMyopia fails at k = 1
// (CleanEye), matches at k = 2, and row 2 gives InstrumentCheck.
GameScreen GameSharedService::screenAfter(GameScreen exam, int patientId) {
    // The k-th examination of the sequence records stepIndex k when it is done.
    GameScreen at = firstExamination(patientId);
    for (int k = 1; k <= int(kRoutes.size()); ++k) {
        if (at == exam) return nextScreen(k, patientId);
        at = nextScreen(k, patientId);
        // Patient 1 reaches Display from row 7, so rows 8 and 9 are not walked, and asking what
        // follows Display gives None.
        if (at == GameScreen::None || at == GameScreen::Display) break;
    }
    return GameScreen::None;
}
