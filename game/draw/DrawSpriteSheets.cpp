// Loading and dropping the drawing board's sheets.
#include "game/draw/DrawSpriteSheets.h"

#include "engine/render/texture_cache.h"
#include "engine/scene/sprite_frame.h"

using namespace engine;

namespace LiradoDraw {

// Fills and empties the caches for the sheets in kPlists; unload drops frames before textures,
// because a cached frame keeps its texture in use.
bool DrawSpriteSheets::load() {
    bool all = true;
    // The call stands left of &&, so it runs even after an earlier sheet has failed.
    for (std::string_view plist : kPlists) all = SpriteFrameCache::instance().addFramesFromFile(plist) && all;
    return all;
}

void DrawSpriteSheets::unload() {
    SpriteFrameCache& frames = SpriteFrameCache::instance();
    for (std::string_view plist : kPlists) frames.removeFramesFromFile(plist);
    frames.removeUnusedFrames();
    TextureCache::instance().removeUnused();
}

}  // namespace LiradoDraw
