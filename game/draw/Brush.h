// What a finger paints on the drawing canvas: a brush only holds settings (kind, size, colours or
// stamp name); DrawPenCanvas turns them into dab sprites and paints with those.
#pragma once

#include <string>

#include "engine/core/color.h"
#include "engine/core/ref.h"

namespace LiradoDraw {

class Brush : public engine::RefCounted {
public:
    // The kind codes, as the drawing scene's pen choices number them.
    static constexpr int kNormalPen = 0;
    static constexpr int kLightPen = 1;
    static constexpr int kDoubleColorPen = 2;
    static constexpr int kChalkPen = 3;
    static constexpr int kRandomColorPen = 4;
    static constexpr int kStamp = 5;
    static constexpr int kEraser = 6;

    // Size factor of every dab sprite of the brush.
    float getScale() const { return scale_; }
    void setScale(float scale) { scale_ = scale; }
    int getBrushType() const { return brushType_; }

protected:
    explicit Brush(int brushType) : brushType_(brushType) {}

private:
    float scale_ = 1.0f;
    const int brushType_;
};

// The pencil.
class NormalPen : public Brush {
public:
    static engine::RefPtr<NormalPen> create() { return engine::RefPtr<NormalPen>(new NormalPen()); }
    engine::Color3B getColor() const { return color_; }
    void setColor(engine::Color3B color) { color_ = color; }

private:
    NormalPen() : Brush(kNormalPen) {}
    engine::Color3B color_;
};

// The highlighter: a faint wide glow, the main colour and a white core.
class LightPen : public Brush {
public:
    static engine::RefPtr<LightPen> create() { return engine::RefPtr<LightPen>(new LightPen()); }
    engine::Color3B getMainColor() const { return mainColor_; }
    void setMainColor(engine::Color3B color) { mainColor_ = color; }
    engine::Color3B getShadowColor() const { return shadowColor_; }
    void setShadowColor(engine::Color3B color) { shadowColor_ = color; }
    engine::Color3B getCenterColor() const { return centerColor_; }
    void setCenterColor(engine::Color3B color) { centerColor_ = color; }

private:
    LightPen() : Brush(kLightPen) {}
    engine::Color3B mainColor_, shadowColor_, centerColor_;
};

// An outline in one colour around an inside in another.
class DoubleColorPen : public Brush {
public:
    static engine::RefPtr<DoubleColorPen> create() { return engine::RefPtr<DoubleColorPen>(new DoubleColorPen()); }
    engine::Color3B getOutsideColor() const { return outsideColor_; }
    void setOutsideColor(engine::Color3B color) { outsideColor_ = color; }
    engine::Color3B getInsideColor() const { return insideColor_; }
    void setInsideColor(engine::Color3B color) { insideColor_ = color; }

private:
    DoubleColorPen() : Brush(kDoubleColorPen) {}
    engine::Color3B outsideColor_, insideColor_;
};

class ChalkPen : public Brush {
public:
    static engine::RefPtr<ChalkPen> create() { return engine::RefPtr<ChalkPen>(new ChalkPen()); }
    engine::Color3B getColor() const { return color_; }
    void setColor(engine::Color3B color) { color_ = color; }

private:
    ChalkPen() : Brush(kChalkPen) {}
    engine::Color3B color_;
};

// A pen whose colour changes at random with every move.
class RandomColorPen : public Brush {
public:
    static engine::RefPtr<RandomColorPen> create() { return engine::RefPtr<RandomColorPen>(new RandomColorPen()); }

private:
    RandomColorPen() : Brush(kRandomColorPen) {}
};

// One picture where the finger comes down.
class Stamp : public Brush {
public:
    static engine::RefPtr<Stamp> create() { return engine::RefPtr<Stamp>(new Stamp()); }
    // A sprite-frame name (a loose picture of that name serves as well).
    std::string getFileName() const { return fileName_; }
    void setFileName(const std::string& fileName) { fileName_ = fileName; }

private:
    Stamp() : Brush(kStamp) {}
    std::string fileName_;
};

class Eraser : public Brush {
public:
    static engine::RefPtr<Eraser> create() { return engine::RefPtr<Eraser>(new Eraser()); }

private:
    Eraser() : Brush(kEraser) {}
};

}  // namespace LiradoDraw
