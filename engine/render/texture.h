// A GL texture with its size in pixels and points, and what it was made from, so it can be
// made again after the GL context is lost.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/render/gl.h"
#include "engine/render/image.h"

namespace engine {

class Texture : public RefCounted {
public:
    // Makes the picture again after a lost context (for textures not made from a file).
    using Reloader = std::function<std::optional<Image>()>;

    // Loads a PNG by full path; premultiplied on load. Null, with one log line, on failure.
    static RefPtr<Texture> createFromFile(const std::string& path, float density);
    // The same for a file already decoded (on a loader's thread): only the upload happens here.
    static RefPtr<Texture> createFromDecodedFile(const std::string& path, const Image& image, float density);
    // Premultiplies the pixels first unless the image says they are.
    static RefPtr<Texture> createFromImage(const Image& image, float density, Reloader reloader = {});
    // Blank (transparent) texture with a framebuffer to draw into.
    static RefPtr<Texture> createRenderTarget(int widthPixels, int heightPixels, float density);

    GLuint id() const { return id_; }
    // Zero unless this is a render target.
    GLuint framebuffer() const { return framebuffer_; }
    bool isRenderTarget() const { return renderTarget_; }
    Size pixelSize() const { return {float(width_), float(height_)}; }
    // Pixels divided by the density the texture was loaded at.
    Size size() const { return Size{float(width_), float(height_)} / density_; }
    float density() const { return density_; }
    // The file it was loaded from, or "none".
    const std::string& source() const { return source_; }

    // Linear filtering (the default) or nearest texel.
    void setSmooth(bool smooth);

    // Makes the GL objects again in the current context. The old names died with the old
    // context, so they are forgotten rather than deleted. Render targets come back blank.
    bool reload();
    // Every texture alive in the process, cached or not.
    static void reloadAllLive();
    static size_t liveCount();
    // Their pixels at 4 bytes each: the texture memory a benchmark reports.
    static size_t liveBytes();

protected:
    Texture();
    ~Texture() override;

private:
    bool upload(const Image* image);
    void applyFilter() const;

    GLuint id_ = 0;
    GLuint framebuffer_ = 0;
    int width_ = 0, height_ = 0;
    float density_ = 1;
    bool renderTarget_ = false;
    bool smooth_ = true;
    std::string source_ = "none";
    Reloader reloader_;
};

}  // namespace engine
