// The scripted player on the patient selection: picks the patient it was told to, then taps next.
#include <string>

#include "game/app/GameSharedService.h"
#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

namespace {

bool onSelection(const Autoplayer& p) { return p.find("select_name.png") != nullptr; }

Autoplayer::Outcome pickPatient(Autoplayer& p) {
    // The title banner drops in first.
    p.wait(1.0f);
    const int patient = p.options().patient;
    engine::Node* card = p.find("select" + std::to_string(patient) + ".png");
    if (!card) return Autoplayer::Outcome::Failed;
    p.tap(card);
    engine::Node* next = nullptr;
    if (!p.waitUntil([&] { return p.find("ui_dgt.png") && (next = p.find("next_1.png")); }, 1)) {
        return Autoplayer::Outcome::Failed;
    }
    p.wait(0.3f);  // the check mark fades in
    p.tap(next);
    if (p.waitUntil([&] { return !onSelection(p); }, 2)) return Autoplayer::Outcome::Next;
    // Staying is right only while the patient's first examination is not built yet.
    return ScreenTable::isBuilt(GameSharedService::firstExamination(patient)) ? Autoplayer::Outcome::Failed
                                                                              : Autoplayer::Outcome::End;
}

}  // namespace

void registerPN_SelectBabyMove() { Autoplayer::addMove({"PN_SelectBaby", onSelection, pickPatient}); }
