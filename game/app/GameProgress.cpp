// The progress file: the settings file's lines under a first line of its own ("eyeclinic-progress"
// and a version), written atomically; the drawing beside it as a PNG with alpha.
#include "game/app/GameProgress.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/image_saver.h"
#include "engine/render/texture.h"
#include "game/app/ScreenTable.h"
#include "game/exams/OranamentEyeScene.h"
#include "game/screens/DisplayScene.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Values = UserDefaults::Values;

// Far above what a record takes; a bigger file is not ours.
constexpr size_t kMostFileBytes = 64 << 10;
constexpr int kGlassesCount = 20, kLensCount = 20;
// Glasses are left somewhere on the 320 x 480 design frame; a little beyond its edge at most.
constexpr float kFarthestGlasses = 1000;

// The integer fields of a record, by key, with what they may hold: a number from `lowest` to
// `highest`, or for a grade 0 to 3 or "not played".
struct IntField {
    const char* key;
    int GameProgress::Record::*field;
    int lowest, highest;
    bool grade;
};
using R = GameProgress::Record;
// clang-format off
constexpr IntField kIntFields[] = {
    {"patient", &R::patientId, 1, 4, false},
    {"step", &R::stepIndex, 1, 9, false},
    {"myopia", &R::myopiaCheckResult, 0, 3, true},
    {"number", &R::numberCheckResult, 0, 3, true},
    {"fruit", &R::fruitCheckResult, 0, 3, true},
    {"instrument", &R::instrumentCheckResult, 0, 3, true},
};
// clang-format on

bool holds(const IntField& f, int value) {
    return (value >= f.lowest && value <= f.highest) || (f.grade && value == GameSharedService::kNotPlayed);
}

template <class T>
const T* valueOf(const Values& values, const char* key) {
    const auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}

// The last record written or gone on with; none once forgotten.
std::optional<GameProgress::Record> kept;
std::function<void()> drawingKeeper;
// Writes and removals of the progress files handed to the saver's worker and not done yet, and
// whether the last of them forgets the game: until they are done the files are not what they
// will be.
int filesPending = 0;
bool forgottenLast = false;
// Forgettings so far: a drawing asked for before the last one belongs to a game let go.
int forgettings = 0;

void fileDone(bool) { --filesPending; }

// The disk's part happens on the saver's worker, after every file asked for before.
void write(const GameProgress::Record& record) {
    ++filesPending;
    forgottenLast = false;
    ImageSaver::instance().write(GameProgress::textOf(record), GameProgress::file(), fileDone);
}

void removeFile(const fs::path& path) {
    ++filesPending;
    forgottenLast = true;
    ImageSaver::instance().remove(path, fileDone);
}

// Until every save asked for so far (and any a result asks for in turn) is written.
void finishSaves() {
    do {
        ImageSaver::instance().finish();
    } while (ImageSaver::instance().pending() > 0);
}

// A game in progress is one with a patient and a screen to go on to.
bool inProgress(const GameSharedService& game) {
    return game.patientId >= 1 && game.patientId <= 4 &&
           GameSharedService::nextScreen(game.stepIndex, game.patientId) != GameScreen::None;
}

}  // namespace

fs::path GameProgress::file() {
    return FileUtils::instance().writableFolder() / kFileName;
}
fs::path GameProgress::drawingFile() {
    return FileUtils::instance().writableFolder() / kDrawingFileName;
}

GameProgress::Record GameProgress::of(const GameSharedService& game) {
    return {game.patientId,         game.stepIndex,        game.myopiaCheckResult,
            game.numberCheckResult, game.fruitCheckResult, game.instrumentCheckResult,
            game.dressing};
}

void GameProgress::apply(const Record& record, GameSharedService& game) {
    const bool music = game.musicOn;
    game.resetForReplay();
    game.musicOn = music;
    game.patientId = record.patientId;
    game.stepIndex = record.stepIndex;
    game.myopiaCheckResult = record.myopiaCheckResult;
    game.numberCheckResult = record.numberCheckResult;
    game.fruitCheckResult = record.fruitCheckResult;
    game.instrumentCheckResult = record.instrumentCheckResult;
    game.dressing = record.dressing;
}

std::string GameProgress::textOf(const Record& record) {
    Values values;
    for (const IntField& f : kIntFields) values.emplace(f.key, record.*f.field);
    values.emplace("lens", record.dressing.lens);
    values.emplace("glasses", record.dressing.glasses);
    values.emplace("glassesX", record.dressing.glassesAt.x);
    values.emplace("glassesY", record.dressing.glassesAt.y);
    values.emplace("glassesWorn", record.dressing.glassesWorn);
    return UserDefaults::textOf(values, kFormat);
}

std::optional<GameProgress::Record> GameProgress::parse(std::string_view text, std::string& fault) {
    const std::optional<Values> values = UserDefaults::parseText(text, kFormat, fault);
    if (!values) return std::nullopt;
    const auto refuse = [&fault](std::string why) -> std::optional<Record> {
        fault = std::move(why);
        return std::nullopt;
    };
    Record record;
    for (const IntField& f : kIntFields) {
        const int* v = valueOf<int>(*values, f.key);
        if (!v) return refuse(std::string("no whole number \"") + f.key + "\"");
        if (!holds(f, *v)) {
            return refuse(std::string("\"") + f.key + "\" is " + std::to_string(*v) +
                          ", which no game records");
        }
        record.*f.field = *v;
    }
    if (GameSharedService::nextScreen(record.stepIndex, record.patientId) == GameScreen::None) {
        return refuse("step " + std::to_string(record.stepIndex) + " has no screen after it for patient " +
                      std::to_string(record.patientId));
    }
    const int* lens = valueOf<int>(*values, "lens");
    const int* glasses = valueOf<int>(*values, "glasses");
    const float* x = valueOf<float>(*values, "glassesX");
    const float* y = valueOf<float>(*values, "glassesY");
    const bool* worn = valueOf<bool>(*values, "glassesWorn");
    if (!lens || !glasses || !x || !y || !worn) return refuse("the lenses and glasses are not all there");
    if (*lens < 0 || *lens > kLensCount || *glasses < 0 || *glasses > kGlassesCount) {
        return refuse("lens " + std::to_string(*lens) + " or glasses " + std::to_string(*glasses) +
                      " out of range");
    }
    if (!std::isfinite(*x) || !std::isfinite(*y) || std::fabs(*x) > kFarthestGlasses ||
        std::fabs(*y) > kFarthestGlasses) {
        return refuse("the glasses lie far off the picture");
    }
    record.dressing = {*lens, *glasses, {*x, *y}, *worn};
    return record;
}

bool GameProgress::keep() {
    const GameSharedService& game = *GameSharedService::getGameInstance();
    if (!inProgress(game)) return false;
    kept = of(game);
    write(*kept);
    return true;
}

void GameProgress::keepNow() {
    if (drawingKeeper) drawingKeeper();
    if (kept) write(*kept);
    finishSaves();
}

std::optional<GameProgress::Record> GameProgress::load() {
    // A game let go is gone, whether or not the disk has caught up; one just kept is read once
    // it is written.
    if (filesPending > 0 && forgottenLast) return std::nullopt;
    if (filesPending > 0) finishSaves();
    const fs::path path = file();
    std::string fault;
    const auto bytes = readWholeFile(path, kMostFileBytes, fault);
    if (!bytes) {
        if (errno == ENOENT) return std::nullopt;
        logWarning("progress file %s cannot be read (%s); %s; the game starts anew", path.c_str(),
                   std::strerror(errno), setFileAside(path).c_str());
        return std::nullopt;
    }
    std::optional<Record> record =
        parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), fault);
    if (!record) {
        logWarning("progress file %s is not one to go on with (%s); %s; the game starts anew", path.c_str(),
                   fault.c_str(), setFileAside(path).c_str());
        return std::nullopt;
    }
    return record;
}

void GameProgress::forget() {
    kept.reset();
    ++forgettings;
    // In the saver's queue, so a drawing still being written lands before its removal.
    for (const fs::path& path : {file(), drawingFile()}) removeFile(path);
}

RefPtr<Scene> GameProgress::resume() {
    const std::optional<Record> record = load();
    if (!record) return nullptr;
    GameSharedService& game = *GameSharedService::getGameInstance();
    const Record before = of(game);
    apply(*record, game);
    const GameScreen next = game.nextScreen();
    if (next == GameScreen::Display) OranamentEyeScene::dressAgain(game);
    RefPtr<Scene> scene = ScreenTable::sceneFor(next);
    if (!scene) {
        apply(before, game);
        return nullptr;
    }
    kept = record;
    if (next != GameScreen::Display) return scene;
    for (const RefPtr<Node>& child : scene->children()) {
        auto* result = dynamic_cast<DisplayScene*>(child.get());
        if (!result) continue;
        if (RefPtr<Sprite> drawing = loadDrawing()) result->showKeptDrawing(drawing.get());
        break;
    }
    return scene;
}

void GameProgress::keepDrawing(Image picture) {
    ++filesPending;
    forgottenLast = false;
    ImageSaver::instance().save(std::move(picture), drawingFile(), true, [asked = forgettings](bool saved) {
        fileDone(saved);
        // Drawn on after the result was saved (which forgot the game): it is kept again.
        if (saved && !kept && asked == forgettings) keep();
    });
}

void GameProgress::setDrawingKeeper(std::function<void()> keepDrawingNow) {
    drawingKeeper = std::move(keepDrawingNow);
}

RefPtr<Sprite> GameProgress::loadDrawing() {
    const fs::path path = drawingFile();
    std::error_code ec;
    if (!fs::exists(path, ec)) return nullptr;
    std::string fault;
    const std::optional<Image> picture = Image::loadPNG(path.string(), fault);
    if (!picture) {
        logWarning("progress: the drawing %s cannot be read (%s); %s; the result shows without it",
                   path.c_str(), fault.c_str(), setFileAside(path).c_str());
        return nullptr;
    }
    // Drawn at the render textures' density, so its pixels come back as the same points.
    RefPtr<Texture> texture =
        Texture::createFromDecodedFile(path.string(), *picture, float(FileUtils::instance().density()));
    return texture ? Sprite::createWithTexture(texture) : nullptr;
}
