// A picture inside a texture (an atlas entry), and the cache of frames loaded from atlas
// property lists written by our asset packer.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/render/texture.h"

namespace engine {

class SpriteFrame : public RefCounted {
public:
    // `rect` is in points with its origin at the texture's top-left corner, sized as the picture
    // stands upright; a rotated frame is stored turned 90 degrees clockwise and so occupies
    // rect.height x rect.width. `offset` moves the trimmed picture from the centre of the
    // untrimmed one (points, y up); `originalSize` is the untrimmed size (empty: the rect's).
    static RefPtr<SpriteFrame> create(RefPtr<Texture> texture, Rect rect, bool rotated = false, Vec2 offset = {},
                                      Size originalSize = {});

    Texture* texture() const { return texture_.get(); }
    Rect rect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    Vec2 offset() const { return offset_; }
    Size originalSize() const { return originalSize_; }

private:
    SpriteFrame() = default;
    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

class SpriteFrameCache {
public:
    static SpriteFrameCache& instance();

    // Loads every frame of an atlas list (a resource name) and its texture. False, with one log
    // line naming the file and the fault, when it is missing, not XML or has no frames.
    bool addFramesFromFile(std::string_view plistName);
    // Null, with one log line naming the frame, when no loaded list has it.
    RefPtr<SpriteFrame> frame(std::string_view name) const;
    bool hasFrame(std::string_view name) const;
    void addFrame(std::string name, RefPtr<SpriteFrame> frame);
    void removeFramesFromFile(std::string_view plistName);
    // Drops frames nothing else holds.
    void removeUnusedFrames();
    void removeAll();
    size_t count() const { return frames_.size(); }

private:
    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
    // Which names each list brought, to remove them again.
    std::unordered_map<std::string, std::vector<std::string>> namesByFile_;
};

}  // namespace engine
