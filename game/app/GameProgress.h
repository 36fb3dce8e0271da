// The game in progress, kept in the writable folder so that a game cut short (a flat battery, a
// closed window, an app the system ended in the background) goes on where it stopped: the state
// as the last notebook page left it, and the drawing on the result picture beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/user_defaults.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "game/app/GameSharedService.h"

class GameProgress {
public:
    static constexpr const char* kFileName = "GameProgress.txt";
    static constexpr const char* kDrawingFileName = "GameProgress-drawing.png";
    // The first line of the file; a file of a later version is a newer game's and is not read.
    static constexpr engine::UserDefaults::Format kFormat{"eyeclinic-progress", 1};

    // What is kept: the game state a finished examination leaves.
    struct Record {
        int patientId = 0;
        int stepIndex = 1;
        int myopiaCheckResult = GameSharedService::kNotPlayed;
        int numberCheckResult = GameSharedService::kNotPlayed;
        int fruitCheckResult = GameSharedService::kNotPlayed;
        int instrumentCheckResult = GameSharedService::kNotPlayed;
        GameSharedService::Dressing dressing;
    };

    static Record of(const GameSharedService& game);
    // Sets the game going on from the record; the music switch stays as it is.
    static void apply(const Record& record, GameSharedService& game);
    static std::string textOf(const Record& record);
    // The record in a file's text; nullopt, with the fault, when it is not a whole record of a
    // game this one can go on with (a patient, a step with a screen after it, grades it knows).
    static std::optional<Record> parse(std::string_view text, std::string& fault);

    // A notebook page closed: the shared state is written as the progress, on the picture
    // saver's worker so that the tap does not wait for the disk. False when there is no game to
    // keep. A write that fails says so in one log line once it is known (the old progress then
    // stays); keepNow tries again.
    static bool keep();
    // The app is paused or quits: the progress kept last and the drawing on the open board are
    // written again now, and waited for.
    static void keepNow();
    // The kept record, or nullopt. A damaged, foreign or newer game's file is set aside with one
    // log line naming it, and the game starts anew.
    static std::optional<Record> load();
    // A new game, or a finished one: the progress and its drawing are gone (from the disk once
    // the saver's worker has removed them, after what it was writing; load knows at once).
    static void forget();
    // The screen the kept game goes on with, the shared state set from the record: the
    // examination after the last one finished, or the result with the face dressed again and the
    // drawing put back. Null, with the state as it was, when there is nothing to go on with.
    static engine::RefPtr<engine::Scene> resume();

    // The drawing board's picture, written beside the record on the picture saver's worker.
    static void keepDrawing(engine::Image picture);
    // While a board is open: what keeps its picture now (keepNow calls it); empty once it closes.
    static void setDrawingKeeper(std::function<void()> keepDrawingNow);
    // The kept drawing, for the result picture; null when there is none or it cannot be read.
    static engine::RefPtr<engine::Sprite> loadDrawing();

    static std::filesystem::path file();
    static std::filesystem::path drawingFile();
};
