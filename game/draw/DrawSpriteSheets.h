// The drawing board's sprite sheets in one place: the board adds their frames when it opens and
// removes them when it closes, so nothing of the board stays in the caches.
#pragma once

#include <array>
#include <string_view>

namespace LiradoDraw {

class DrawSpriteSheets {
public:
    // The menus' parts, the top bar and its pen icons, and the stamps.
    static constexpr std::array<std::string_view, 3> kPlists{
        "DrawResources/ui/common.plist", "DrawResources/ui/draw.plist", "DrawResources/stamp/stamp.plist"};

    // Adds every sheet's frames to the sprite-frame cache; false when one could not be loaded
    // (the cache logs which and why; the others are loaded all the same).
    static bool load();
    // Removes the sheets' frames, then the frames and textures nothing holds any more.
    static void unload();
};

}  // namespace LiradoDraw
