// A picture nodes can be drawn into (the drawing board, snapshots): a framebuffer of
// points x density pixels, shown through its own sprite and readable as an upright image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

namespace engine {

// A rectangle of a picture's pixels: x from the left, y from the bottom (GL's rows).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    size_t bytes() const { return empty() ? 0 : size_t(width) * size_t(height) * 4; }
    bool operator==(const PixelRect&) const = default;
};

class RenderTexture : public Node {
public:
    // Null, with one log line, when the size is empty or the framebuffer cannot be made.
    static RefPtr<RenderTexture> create(float widthPoints, float heightPoints);

    // Between begin and end, nodes visited with Renderer::current() draw into this picture; its
    // world is the picture's own points, origin bottom-left. Usable inside a frame: the target
    // drawn to before is put back at end().
    void begin();
    void beginWithClear(Color4F color);
    void end();
    // Clears to a straight-alpha colour, inside or outside begin/end.
    void clear(Color4F color);

    // Shows the picture upright; the node's content size is the picture's size in points.
    Sprite* sprite() const { return sprite_.get(); }
    Texture* texture() const { return texture_.get(); }

    // Row 0 is the top. Pixels are premultiplied, as drawn.
    Image readPixels() const;
    // The pixels of `rect` (inside the picture) as GL keeps them: rows bottom to top, 4 bytes a
    // pixel, premultiplied; into `out`, resized to fit.
    void readPixels(PixelRect rect, std::vector<uint8_t>& out) const;
    // Replaces the pixels of `rect` with `pixels`, laid out as readPixels gives them.
    void writePixels(PixelRect rect, const uint8_t* pixels);
    // The whole picture as a pixel rectangle.
    PixelRect pixelBounds() const;

    // Straight alpha with alpha; composed over black without. False, with one log line, on failure.
    bool saveToPNG(const std::string& path, bool withAlpha) const;

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

private:
    RefPtr<Texture> texture_;
    RefPtr<Sprite> sprite_;
    bool drawing_ = false;
};

}  // namespace engine
