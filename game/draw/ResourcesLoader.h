// The drawing board's catalogue: drawing colours, the two-colour pen's pairs, the colour pen's
// colours, one entry per colour for each pen kind's menu, and the stamp pictures. Built once from
// the tables below and never changed; reach it through ZTSingleton<ResourcesLoader>::instance().
#pragma once

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "game/draw/ZTSingleton.h"

namespace LiradoDraw {

struct NormalPenFile {
    engine::Color3B color;
};
struct LightPenFile {
    engine::Color3B color;
};
struct ChalkPenFile {
    engine::Color3B color;
};
// The two-colour pen's outline (first) and inside (second).
struct DoubleColorPenFile {
    engine::Color3B firstColor;
    engine::Color3B secondColor;
};
struct StampFile {
    // A sprite-frame name of the stamp sheet.
    std::string fileName;
};

struct ColorPair {
    engine::Color3B first;
    engine::Color3B second;
    constexpr bool operator==(const ColorPair&) const = default;
};

class ResourcesLoader {
public:
    static constexpr int kStampCount = 24;

    const std::vector<engine::Color3B>& getUsedColors() const { return usedColors_; }
    const std::vector<ColorPair>& getDoubleColors() const { return doubleColors_; }
    const std::vector<engine::Color3B>& getRandomColors() const { return randomColors_; }
    const std::vector<NormalPenFile>& getNormalPenFiles() const { return normalPenFiles_; }
    const std::vector<LightPenFile>& getLightPenFiles() const { return lightPenFiles_; }
    const std::vector<DoubleColorPenFile>& getDoubleColorPenFiles() const { return doubleColorPenFiles_; }
    const std::vector<ChalkPenFile>& getChalkPenFiles() const { return chalkPenFiles_; }
    const std::vector<StampFile>& getStampFiles() const { return stampFiles_; }

    // A colour of the colour pen's list, never the one the previous call gave.
    engine::Color3B randomColor();

private:
    friend class ZTSingleton<ResourcesLoader>;
    ResourcesLoader();

    std::vector<engine::Color3B> usedColors_;
    std::vector<ColorPair> doubleColors_;
    std::vector<engine::Color3B> randomColors_;
    std::vector<NormalPenFile> normalPenFiles_;
    std::vector<LightPenFile> lightPenFiles_;
    std::vector<DoubleColorPenFile> doubleColorPenFiles_;
    std::vector<ChalkPenFile> chalkPenFiles_;
    std::vector<StampFile> stampFiles_;
    int previousRandomIndex_ = 0;
};

}  // namespace LiradoDraw
