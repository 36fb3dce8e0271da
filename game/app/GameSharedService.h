// The state of the game in progress, carried from screen to screen: the patient, how far the
// examinations have come, the grades, the music switch and the finished face and glasses.
// It also fixes each patient's sequence of examinations.
#pragma once

#include "engine/core/ref.h"
#include "engine/scene/node.h"

// Every screen the game can show.
enum class GameScreen {
    None,
    GameStart,
    SelectBaby,
    CleanEye,
    EyeDrops,
    CheckMyopia,
    InstrumentCheck,
    NumberCheck,
    FruitCheck,
    MachineCheck,
    Optometry,
    OranamentEye,
    Display,
    // Pushed over the result by its draw button.
    Draw,
};

class GameSharedService : public engine::RefCounted {
public:
    static constexpr int kNotPlayed = -10;

    static GameSharedService* getGameInstance();

    bool musicOn = true;
    int patientId = 0;
    int stepIndex = 1;
    int fruitCheckResult = kNotPlayed;
    int numberCheckResult = kNotPlayed;
    int myopiaCheckResult = kNotPlayed;
    int instrumentCheckResult = kNotPlayed;
    // Counted references: storing a node drops the old one.
    engine::RefPtr<engine::Node> glassesNode;
    engine::RefPtr<engine::Node> faceNode;

    // What the child chose in the last examination, handed over with the face and glasses, so
    // that a game resumed at the result can dress the face again.
    struct Dressing {
        int lens = 0;     // the lens picture's number, 1..20; 0 for none
        int glasses = 0;  // the glasses picture's number, 1..20; 0 for none
        // Where the glasses were left, and whether up on the face (else lying on the table).
        engine::Vec2 glassesAt;
        bool glassesWorn = false;
    };
    Dressing dressing;

    // The replay button: everything as at the start, ready for a new game.
    void resetForReplay();

    // The picture-name prefix of a patient ("br_boy" for any id outside 1..3).
    static const char* patientPrefix(int patientId);
    // The first examination of a patient.
    static GameScreen firstExamination(int patientId);
    // The screen after the examination that recorded `stepIndex`, for `patientId`; None where the
    // sequence defines none.
    static GameScreen nextScreen(int stepIndex, int patientId);
    GameScreen nextScreen() const { return nextScreen(stepIndex, patientId); }
    // The screen that follows examination `exam` in `patientId`'s sequence; None when the exam
    // is not in it.
    static GameScreen screenAfter(GameScreen exam, int patientId);

private:
    GameSharedService() = default;
};
