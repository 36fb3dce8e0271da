// Particle birth, motion and drawing, and finding the emitter's picture: a resource, embedded
// base64 gzip PNG data, or a soft dot made here.
#include "engine/scene/particle_system.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"

namespace engine {
namespace {

constexpr float kDegrees = float(M_PI) / 180.f;
// Lifetimes summed from frame deltas land a hair either side of zero.
constexpr float kTimeEpsilon = 1e-5f;
// Inflated pictures larger than this are refused: a broken stream must not eat memory.
constexpr size_t kMostPictureBytes = 16u << 20;

// Gathers six bits per symbol and writes three bytes for every four symbols: "TWFu" is 19, 22, 5,
// 46, which packs to 0x4D616E, "Man". Whitespace is skipped, '=' ends the data, and any other
// character gives null. Empty text gives an empty vector, not null.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
        else if (ch == '+') v = 62;
        else if (ch == '/') v = 63;
        else if (ch == '=') break;
        else if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') continue;
        else return std::nullopt;
        bits = (bits << 6) | uint32_t(v);
        if (++count == 4) {
            out.push_back(uint8_t(bits >> 16)), out.push_back(uint8_t(bits >> 8)), out.push_back(uint8_t(bits));
            bits = 0, count = 0;
        }
    }
    // A lone symbol left over carries six bits, too few for a byte. Two carry 12 bits and give one
    // byte, three carry 18 and give two; the spare low bits are dropped. "TQ" is 1232, and 1232 >>
    // 4 is 77, 'M'.
    if (count == 1) return std::nullopt;
    if (count == 2) out.push_back(uint8_t(bits >> 4));
    if (count == 3) out.push_back(uint8_t(bits >> 10)), out.push_back(uint8_t(bits >> 2));
    return out;
}

// Gzip or zlib streams (zlib tells them apart by their header).
std::optional<std::vector<uint8_t>> inflateBytes(const std::vector<uint8_t>& in) {
    // Zeroed so that zlib uses its own allocator.
    z_stream z{};
    // 15 is the largest window size, and the added 32 turns on the header detection.
    if (inflateInit2(&z, 15 + 32) != Z_OK) return std::nullopt;
    // The cast only satisfies zlib's field type; inflate does not write to its input.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    std::vector<uint8_t> out(std::max<size_t>(in.size() * 4, 4096));
    int status = Z_OK;
    while (status == Z_OK) {
        // A full buffer doubles until it reaches the limit. Breaking out there leaves status at
        // Z_OK, which the test after the loop treats as failure.
        if (z.total_out == out.size()) {
            if (out.size() >= kMostPictureBytes) break;
            out.resize(std::min(out.size() * 2, kMostPictureBytes));
        }
        // Worked out afresh on each round, because resize may have moved the storage.
        z.next_out = out.data() + z.total_out;
        z.avail_out = uInt(out.size() - z.total_out);
        // A stream cut short ends the loop as well: once no more progress can be made, inflate
        // returns Z_BUF_ERROR.
        status = inflate(&z, Z_NO_FLUSH);
    }
    const size_t produced = z.total_out;
    // Comes before the status test so that zlib's state is released on failure too.
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    // Trims the unused tail, so the size is that of the picture data alone.
    out.resize(produced);
    return out;
}

// The length test must come first, or std::equal would read past the end of a short buffer.
bool isPNG(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

// The picture inside textureImageData, or a reason why there is none.
std::optional<Image> embeddedImage(const std::string& data, const std::string& name, std::string& fault) {
    std::optional<std::vector<uint8_t>> bytes = decodeBase64(data);
    if (!bytes) {
        fault = "textureImageData is not base64";
        return std::nullopt;
    }
    // Compression is optional: data that already starts with the PNG signature is used as it is,
    // and only the rest goes through inflateBytes.
    if (!isPNG(*bytes)) {
        bytes = inflateBytes(*bytes);
        if (!bytes) {
            fault = "textureImageData is not gzip or zlib data";
            return std::nullopt;
        }
    }
    if (!isPNG(*bytes)) {
        fault = "textureImageData holds no PNG (only PNG pictures are read)";
        return std::nullopt;
    }
    // The decoder's own complaint would be a second line; this one says it all.
    const LogSink previous = setLogSink([](LogLevel, std::string_view) {});
    std::optional<Image> image = Image::decodePNG(*bytes, name);
    // Put back straight after decoding, whether it worked or not, so that later messages are not
    // swallowed.
    setLogSink(previous);
    if (!image) fault = "textureImageData holds a broken PNG";
    return image;
}

// Draws a white disc that fades from the middle to nothing at the rim.
Image softDot() {
    constexpr int kSize = 32;
    Image img = Image::blank(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres mapped to -1..1: x = 0 gives -0.96875 and x = 16 gives 0.03125, so the
            // dot is symmetric about the middle of the picture.
            const float dx = (float(x) + 0.5f) / kSize * 2 - 1, dy = (float(y) + 0.5f) / kSize * 2 - 1;
            // Corners lie farther than 1 from the centre; the clamp makes them fully clear instead
            // of letting the square below turn a negative value positive.
            const float fall = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            // Squaring softens the edge: halfway out, 0.5 * 0.5 * 255 rounds to 64, and the four
            // middle pixels reach 233.
            const auto a = uint8_t(std::lround(255 * fall * fall));
            img.setPixel(x, y, {a, a, a, a});
        }
    }
    // Every pixel holds its alpha in all four channels, which is white already multiplied by
    // alpha, so the flag has to say so.
    img.premultiplied = true;
    return img;
}

// Passes the picture together with a function that can make the same picture again and depends on
// nothing outside itself.
RefPtr<Texture> softDotTexture() {
    return Texture::createFromImage(softDot(), 1, [] { return std::optional<Image>(softDot()); });
}

// Keeps the slash so that a file name can be appended directly: "fx/fire.plist" gives "fx/", and a
// name without a folder gives an empty string.
std::string folderOf(std::string_view name) {
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// A picture always; when it is the dot, `fault` says why, unless the loader has already logged a
// broken file.
RefPtr<Texture> textureFor(const ParticleConfig& config, const std::string& plistName, std::string& fault) {
    // Tries the named file first, then the embedded data, then the dot.
    const std::string& file = config.textureFileName;
    if (!file.empty()) {
        // Pictures sit beside their list, or are named from the resource root.
        for (const std::string& candidate : {folderOf(plistName) + file, file}) {
            // The first candidate that exists settles the matter, even when loading it fails: then
            // the dot is returned with `fault` still empty.
            if (!TextureCache::instance().hasPicture(candidate)) continue;
            RefPtr<Texture> t = TextureCache::instance().textureForFile(candidate);
            return t ? t : softDotTexture();
        }
    }
    // Provisional: embedded data that decodes clears it, embedded data that fails replaces it with
    // its own reason.
    fault = file.empty() ? "no textureFileName" : "textureFileName \"" + file + "\" not found";
    if (!config.textureImageData.empty()) {
        // A copy, because the function below captures it by value and may be called after the
        // config is gone.
        const std::string data = config.textureImageData;
        std::optional<Image> image = embeddedImage(data, plistName, fault);
        if (image) {
            fault.clear();
            return Texture::createFromImage(*image, 1, [data, plistName] {
                std::string ignored;
                return embeddedImage(data, plistName, ignored);
            });
        }
    } else if (!file.empty()) {
        fault += " and no textureImageData";
    }
    fault += ", using a soft dot";
    return softDotTexture();
}

// All that was wrong with one list, in one line.
void logFaults(const std::string& name, const std::vector<std::string>& faults) {
    if (faults.empty()) return;
    std::string line;
    for (const std::string& f : faults) line += (line.empty() ? "" : "; ") + f;
    logWarning("particles \"%s\": %s", name.c_str(), line.c_str());
}

// Colours are premultiplied at the vertex and textures on load, so a straight-alpha source factor
// becomes ONE: (SRC_ALPHA, ONE) is additive, (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) normal.
BlendFunc blendFor(const ParticleConfig& c) {
    // Only the source factor is changed; the destination and all other source factors pass through
    // untouched.
    return {c.blendSource == GL_SRC_ALPHA ? GLenum(GL_ONE) : c.blendSource, c.blendDestination};
}

// draw turns channels into bytes, which needs them within 0..1.
Color4F clamped(Color4F c) {
    return {std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f), std::clamp(c.b, 0.f, 1.f), std::clamp(c.a, 0.f, 1.f)};
}

// r, g, b and a are random factors from -1 to 1, one for each channel, so the channels vary
// independently. Base 0.9 with variance 0.2 and factor 1 gives 1.1, held at 1.
Color4F varied(Color4F base, Color4F variance, float r, float g, float b, float a) {
    return clamped({base.r + variance.r * r, base.g + variance.g * g, base.b + variance.b * b, base.a + variance.a * a});
}

// The counter is shared by all systems and starts at the same value in every run, so systems
// created in the same order get the same seeds.
uint32_t nextDefaultSeed() {
    static uint32_t counter = 0;
    // Systems made one after another still get unrelated sequences.
    return (++counter) * 0x9E3779B9u ^ 0x85EBCA6Bu;
}

}  // namespace

// Faults from the list and from the picture are collected first and logged together. A missing
// picture still gives a system with the dot; null comes from a failed load or a failed init.
RefPtr<ParticleSystem> ParticleSystem::create(std::string_view plistName) {
    std::vector<std::string> faults;
    const std::optional<ParticleConfig> config = ParticleConfig::load(plistName, faults);
    if (!config) return nullptr;
    const std::string name(plistName);
    std::string fault;
    RefPtr<Texture> texture = textureFor(*config, name, fault);
    if (!fault.empty()) faults.push_back(fault);
    logFaults(name, faults);
    return make(*config, std::move(texture));
}

// A texture passed in wins over whatever picture the config names.
RefPtr<ParticleSystem> ParticleSystem::create(const ParticleConfig& config, RefPtr<Texture> texture) {
    // A config made in code without a picture asks for the dot; that is no fault.
    if (!texture && config.textureFileName.empty() && config.textureImageData.empty()) texture = softDotTexture();
    if (!texture) {
        std::string fault;
        // The label holds no slash, so folderOf gives nothing and the picture is looked up by its
        // plain name.
        texture = textureFor(config, "(in memory)", fault);
        if (!fault.empty()) logFaults("(in memory)", {fault});
    }
    return make(config, std::move(texture));
}

// Both create functions end here, with the texture already chosen.
RefPtr<ParticleSystem> ParticleSystem::make(const ParticleConfig& config, RefPtr<Texture> texture) {
    RefPtr<ParticleSystem> s(new ParticleSystem());
    if (!s->init()) return nullptr;
    s->setSeed(nextDefaultSeed());
    s->setConfig(config);
    s->texture_ = std::move(texture);
    // The source position becomes the node's own position. Particles are then placed around the
    // node's origin, which is why initParticle uses only the position's variance.
    s->setPosition(config.sourcePosition);
    return s;
}

// Can be called on a running system: living particles, elapsed time and texture are kept. Texture
// and node position are not taken from the new config.
void ParticleSystem::setConfig(const ParticleConfig& config) {
    config_ = config;
    // A config made in code has not been through the parser's range check, and the casts to size_t
    // below need a value that is not negative.
    config_.maxParticles = std::max(0, config_.maxParticles);
    // Births per second that keep the system just full: 100 particles living 2 seconds need 50 a
    // second.
    emissionRate_ = config_.particleLifespan > 0 ? float(config_.maxParticles) / config_.particleLifespan : 0;
    blend_ = blendFor(config_);
    particles_.reserve(size_t(config_.maxParticles));
    // A lower limit drops the surplus from the end of the vector at once.
    if (particles_.size() > size_t(config_.maxParticles)) particles_.resize(size_t(config_.maxParticles));
}

// Zero is swapped for a fixed number, because xorshift would stay at zero forever. The same seed
// repeats the same sequence.
void ParticleSystem::setSeed(uint32_t seed) { random_ = seed ? seed : 0x9E3779B9u; }

float ParticleSystem::random11() {
    // xorshift32: tiny, fast and the same on every platform.
    uint32_t x = random_;
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    random_ = x;
    // Keeps the top 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 up to just
    // under 2, so the result runs from -1 up to but not including 1.
    return float(x >> 8) / float(1u << 23) - 1.f;
}

// Ends only the births; living particles play out their time in update.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitDebt_ = 0;
}

// Starts again from an empty system. The random state is not rewound, so the new run differs from
// the last.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitDebt_ = 0;
    particles_.clear();
}

void ParticleSystem::setPositionType(PositionType type) {
    if (type == positionType_) return;
    // Living particles keep their place on the screen across the switch.
    const Affine now = nodeToWorldTransform();
    // `pos` is measured in the `birth` frame for Free particles and in the node's current frame
    // for Relative ones. Going to Relative takes it through the world into the node; going to Free
    // only records the present frame as `birth`.
    const Affine toNode = now.inverted();
    for (Particle& p : particles_) {
        if (type == PositionType::Relative) p.pos = toNode.apply(p.birth.apply(p.pos));
        else p.birth = now;
    }
    positionType_ = type;
}

// Null asks for the soft dot, so a system always has something to draw with after this call.
void ParticleSystem::setTexture(RefPtr<Texture> texture) { texture_ = texture ? std::move(texture) : softDotTexture(); }

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Clean-up on an earlier removal dropped the timer; a system put back carries on.
    scheduleUpdate();
}

// Fills in a new particle, with every rate stored per second. The order of the random11 calls is
// part of the result: adding, removing or moving one changes all that follows for a given seed.
void ParticleSystem::initParticle(Particle& p, const Affine& birth) {
    const ParticleConfig& c = config_;
    // A variance larger than the lifespan could give zero or less. The floor of 0.0001 seconds
    // keeps the divisions by `life` below valid.
    p.timeToLive = std::max(kTimeEpsilon * 10, c.particleLifespan + c.particleLifespanVariance * random11());
    p.birth = birth;
    p.spawn = {c.sourcePositionVariance.x * random11(), c.sourcePositionVariance.y * random11()};
    p.pos = p.spawn;

    // Drawn into named values first, because C++ does not fix the order in which function
    // arguments are evaluated, and the sequence would then depend on the compiler.
    const float r0 = random11(), g0 = random11(), b0 = random11(), a0 = random11();
    const Color4F start = varied(c.startColor, c.startColorVariance, r0, g0, b0, a0);
    const float r1 = random11(), g1 = random11(), b1 = random11(), a1 = random11();
    const Color4F finish = varied(c.finishColor, c.finishColorVariance, r1, g1, b1, a1);
    const float life = p.timeToLive;
    p.color = start;
    p.deltaColor = {(finish.r - start.r) / life, (finish.g - start.g) / life, (finish.b - start.b) / life,
                    (finish.a - start.a) / life};

    const float startSize = std::max(0.f, c.startSize + c.startSizeVariance * random11());
    // With kSameAsStart the finish variance is ignored and no random number is drawn, so the
    // particle keeps exactly the size it was born with.
    const float finishSize = c.finishSize == ParticleConfig::kSameAsStart
                                 ? startSize
                                 : std::max(0.f, c.finishSize + c.finishSizeVariance * random11());
    p.size = startSize;
    // From 16 to 4 over 2 seconds gives -6 a second.
    p.deltaSize = (finishSize - startSize) / life;

    const float rotStart = c.rotationStart + c.rotationStartVariance * random11();
    const float rotEnd = c.rotationEnd + c.rotationEndVariance * random11();
    p.rotation = rotStart;
    p.deltaRotation = (rotEnd - rotStart) / life;

    const float angle = (c.angle + c.angleVariance * random11()) * kDegrees;
    // The two kinds fill different fields, and advance reads them by the same emitterType.
    if (c.emitterType == ParticleConfig::EmitterType::Gravity) {
        const float speed = c.speed + c.speedVariance * random11();
        p.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
        p.radialAccel = c.radialAcceleration + c.radialAccelVariance * random11();
        p.tangentialAccel = c.tangentialAcceleration + c.tangentialAccelVariance * random11();
        return;
    }
    p.angle = angle;
    p.radius = c.maxRadius + c.maxRadiusVariance * random11();
    const float endRadius = c.minRadius + c.minRadiusVariance * random11();
    p.deltaRadius = (endRadius - p.radius) / life;
    // Multiplied by kDegrees, so the value held is radians per second, matching `angle`.
    p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVariance * random11()) * kDegrees;
    // Set here as well as in advance, because a newborn is drawn once before its first advance.
    p.pos = p.spawn + Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
}

// Moves one living particle on by dt seconds; update has already counted down its life.
void ParticleSystem::advance(Particle& p, float dt) const {
    if (config_.emitterType == ParticleConfig::EmitterType::Gravity) {
        // Radial acceleration pushes away from the emitter; tangential turns counter-clockwise about it.
        const Vec2 radial = p.pos.normalized();
        // The radial direction turned a quarter left: (1, 0) becomes (0, 1).
        const Vec2 tangential{-radial.y, radial.x};
        const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + config_.gravity;
        // Velocity changes before position, so this step already moves with the new speed.
        p.velocity += accel * dt;
        p.pos += p.velocity * dt;
    } else {
        // The position is worked out afresh from angle and radius, so rounding in `pos` does not
        // build up.
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        p.pos = p.spawn + Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    p.color.r += p.deltaColor.r * dt, p.color.g += p.deltaColor.g * dt;
    p.color.b += p.deltaColor.b * dt, p.color.a += p.deltaColor.a * dt;
    // Rounding could carry a size that ends at zero slightly below it, which would turn the quad
    // inside out.
    p.size = std::max(0.f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
}

void ParticleSystem::emit(int count) {
    if (count <= 0) return;
    // One frame serves the whole batch. Relative particles do not use it until setPositionType
    // replaces it.
    const Affine birth = positionType_ == PositionType::Free ? nodeToWorldTransform() : Affine::identity();
    for (int i = 0; i < count; ++i) {
        particles_.emplace_back();
        initParticle(particles_.back(), birth);
    }
}

void ParticleSystem::update(float dt) {
    // The living first, so a particle born this frame starts at the emitter and lives its whole life.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= kTimeEpsilon) {
            // The last particle fills the gap, which is cheap but does not keep the order. The
            // index stays put because the one moved in has not been updated yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        advance(p, dt);
        ++i;
    }

    if (active_) {
        const bool forever = config_.duration == ParticleConfig::kForever;
        // Emits only for the part of the frame that lies within the duration: with 0.5 set, 0.45
        // elapsed and dt 0.1, that is 0.05. dt must not be negative, or the clamp's bounds would
        // be reversed.
        const float emitTime = forever ? dt : std::clamp(config_.duration - elapsed_, 0.f, dt);
        elapsed_ += dt;
        emitDebt_ += emitTime * emissionRate_;
        // Whole particles are born now and the fraction is carried over: at 50 a second and 60
        // frames, 0.83 gives none, then 1.67 gives one and leaves 0.67. The small addition lets a
        // sum of 0.99999 count as one.
        const int owed = int(emitDebt_ + 1e-4f);
        emitDebt_ -= float(owed);
        const int room = config_.maxParticles - int(particles_.size());
        emit(std::min(owed, room));
        // A full system does not save up a burst for when room appears.
        if (owed > room) emitDebt_ = 0;
        // Comes after emit so that the last stretch of the duration still gets its particles.
        if (!forever && elapsed_ + kTimeEpsilon >= config_.duration) stopSystem();
    }

    // Waits until the last particle has died. It must remain the final step, as removal may
    // release the last reference to this system.
    if (!active_ && particles_.empty() && autoRemove_ && parent()) removeFromParent(true);
}

void ParticleSystem::draw(Renderer& renderer, const Affine& toWorld) {
    if (particles_.empty() || !texture_) return;
    // Free particles were placed in the world the emitter had at their birth; this maps that world
    // onto what is drawn now (the same unless drawn into a picture of its own).
    const bool free = positionType_ == PositionType::Free;
    const Affine worldToTarget = free ? nodeToWorldTransform().inverted().followedBy(toWorld) : Affine{};
    // The node's opacity as 0..1, applied to every particle on top of its own alpha.
    const float opacityScale = float(opacity()) / 255.f;
    QuadVertices quad;
    // The whole picture, which may be a region of a sheet page.
    const Vec2 tl = texture_->textureCoordinate({0, 0});
    const Vec2 br = texture_->textureCoordinate({texture_->size().width, texture_->size().height});
    // Corner order is bottom left, bottom right, top left, top right, the same as the positions
    // below. It holds for every particle, so it is set once.
    const float uv[4][2] = {{tl.x, br.y}, {br.x, br.y}, {tl.x, tl.y}, {br.x, tl.y}};
    for (int i = 0; i < 4; ++i) quad[i].u = uv[i][0], quad[i].v = uv[i][1];
    for (const Particle& p : particles_) {
        // Free particles each go through their own birth frame, so moving the emitter does not
        // drag them along.
        const Affine frame = free ? p.birth.followedBy(worldToTarget) : toWorld;
        const Affine turn = Affine::rotation(p.rotation);
        const float half = p.size / 2;
        const Vec2 c = frame.apply(p.pos);
        // Half the width and half the height as vectors: the frame's scale and rotation apply to
        // them, its translation only to the centre.
        const Vec2 ax = frame.applyToVector(turn.applyToVector({half, 0}));
        const Vec2 ay = frame.applyToVector(turn.applyToVector({0, half}));
        // The stored colour is a running sum and may stray slightly outside 0..1.
        const Color4F col = clamped(p.color);
        const float a = col.a * opacityScale;
        // Colour is multiplied by the final alpha, as blendFor expects: red 1 at alpha 0.5 and
        // full opacity gives 128 for both red and alpha.
        const Color4B tint{uint8_t(std::lround(col.r * a * 255)), uint8_t(std::lround(col.g * a * 255)),
                           uint8_t(std::lround(col.b * a * 255)), uint8_t(std::lround(a * 255))};
        quad[0].position = c - ax - ay;
        quad[1].position = c + ax - ay;
        quad[2].position = c - ax + ay;
        quad[3].position = c + ax + ay;
        for (Vertex& v : quad) v.color = tint;
        renderer.drawQuad(*texture_, blend_, quad);
    }
}

}  // namespace engine
