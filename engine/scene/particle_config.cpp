// Reading particle property lists with pugixml: one dictionary of <key> followed by its value.
// Every fault inside the file is gathered into a single log line.
#include "engine/scene/particle_config.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// More than any effect needs; keeps a broken file from asking for gigabytes.
constexpr int kMostParticles = 10000;

// A closed list, because the number comes from a file and goes on to GL as it stands.
// Constant-colour factors and arbitrary numbers fall to the default: 770 (GL_SRC_ALPHA) passes, 2
// does not.
bool allowedBlendFactor(long v) {
    switch (v) {
        case GL_ZERO: case GL_ONE: case GL_SRC_COLOR: case GL_ONE_MINUS_SRC_COLOR: case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA: case GL_DST_ALPHA: case GL_ONE_MINUS_DST_ALPHA: case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR: case GL_SRC_ALPHA_SATURATE:
            return true;
        default:
            return false;
    }
}

// Indexes one <dict> by key, then hands out typed values. The getters share one contract: an
// absent key leaves `out` alone silently, a bad value leaves it alone and adds a fault. That is
// how the defaults already in the config survive.
class Reader {
public:
    Reader(pugi::xml_node dict, std::vector<std::string>& faults) : faults_(faults) {
        // A key's value is the next element after it.
        for (pugi::xml_node n = dict.first_child(); n; n = n.next_sibling()) {
            // Value elements and whitespace text are passed over here; a value is reached only
            // through the key before it.
            if (std::string_view(n.name()) != "key") continue;
            pugi::xml_node value = n.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            // A key at the very end with no element after it, as in a cut-short file, is not
            // stored and so counts as absent. When a key occurs twice the later value wins.
            if (value) values_[n.child_value()] = value;
        }
    }

    bool has(const char* key) const { return values_.count(key) != 0; }

    // Accepts <real>, <integer>, <true/> and <false/>; the booleans become 1 and 0.
    void number(const char* key, float& out) {
        const auto it = values_.find(key);
        if (it == values_.end()) return;
        const std::string_view type = it->second.name();
        const char* text = it->second.child_value();
        if (type == "true" || type == "false") {
            out = type == "true" ? 1.f : 0.f;
            return;
        }
        char* end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so a stale value
        // would condemn a good number.
        errno = 0;
        const float v = std::strtof(text, &end);
        while (end && (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t')) ++end;
        // Each test catches something else: end == text an empty value, a character left over
        // "12px", errno "1e50", and isfinite the "nan" and "inf" that strtof itself accepts.
        if ((type != "real" && type != "integer") || end == text || *end != '\0' || errno != 0 || !std::isfinite(v)) {
            faults_.push_back(std::string(key) + " is not a number");
            return;
        }
        out = v;
    }
    // Reads through the float version, so "250.6" gives 251. When the key is absent or bad, the
    // old value makes the round trip through float and comes back unchanged as long as it is below
    // 2^24.
    void number(const char* key, int& out) {
        float v = float(out);
        number(key, v);
        // The clamp comes before the rounding so that the result fits an int; a file saying 1e20
        // gives 1000000000 and is left to the caller's range check.
        out = int(std::lround(std::clamp(v, -1e9f, 1e9f)));
    }
    // An empty <string> is a valid value and yields an empty text.
    void text(const char* key, std::string& out) {
        const auto it = values_.find(key);
        if (it == values_.end()) return;
        if (std::string_view(it->second.name()) != "string") {
            faults_.push_back(std::string(key) + " is not a string");
            return;
        }
        out = it->second.child_value();
    }
    // Four separate keys make one colour: "startColor" reads startColorRed, startColorGreen and so
    // on. A missing or bad channel keeps its own default while the others are still taken.
    void color(const char* prefix, Color4F& out) {
        const std::string p(prefix);
        number((p + "Red").c_str(), out.r);
        number((p + "Green").c_str(), out.g);
        number((p + "Blue").c_str(), out.b);
        number((p + "Alpha").c_str(), out.a);
    }
    // The current factor is the starting value, so an absent or unreadable key checks the default,
    // which passes, and adds no second fault.
    void blend(const char* key, GLenum& out) {
        int v = int(out);
        number(key, v);
        if (!allowedBlendFactor(v)) {
            faults_.push_back(std::string(key) + " " + std::to_string(v) + " is not a blend factor");
            return;
        }
        out = GLenum(v);
    }

private:
    // The nodes are handles into the parsed document, which must therefore outlive the Reader.
    std::unordered_map<std::string, pugi::xml_node> values_;
    // The same vector that readDictionary appends to, so faults stand in the order they were
    // found.
    std::vector<std::string>& faults_;
};

// Overwrites the defaults in `c` key by key, then repairs values that cannot be used. The range
// checks must stay after the reads, since they judge the final values, defaults included.
void readDictionary(Reader& r, ParticleConfig& c, std::vector<std::string>& faults) {
    std::string missing;
    // Only these four are reported when absent; the rest keep their defaults without a word.
    for (const char* key : {"maxParticles", "particleLifespan", "duration", "emitterType"}) {
        if (!r.has(key)) missing += std::string(missing.empty() ? "" : ", ") + key;
    }
    if (!missing.empty()) faults.push_back("missing " + missing + " (defaults used)");

    r.number("maxParticles", c.maxParticles);
    r.number("duration", c.duration);
    // Read into a plain int first, so an unknown number such as 7 never becomes an EmitterType;
    // the config then keeps its default type.
    int type = int(c.emitterType);
    r.number("emitterType", type);
    if (type == 0 || type == 1) {
        c.emitterType = ParticleConfig::EmitterType(type);
    } else {
        faults.push_back("emitterType " + std::to_string(type) + " is neither 0 (gravity) nor 1 (radial)");
    }
    r.number("angle", c.angle);
    r.number("angleVariance", c.angleVariance);
    r.number("speed", c.speed);
    r.number("speedVariance", c.speedVariance);
    r.number("particleLifespan", c.particleLifespan);
    r.number("particleLifespanVariance", c.particleLifespanVariance);
    r.number("gravityx", c.gravity.x);
    r.number("gravityy", c.gravity.y);
    r.number("radialAcceleration", c.radialAcceleration);
    r.number("radialAccelVariance", c.radialAccelVariance);
    r.number("tangentialAcceleration", c.tangentialAcceleration);
    r.number("tangentialAccelVariance", c.tangentialAccelVariance);
    r.number("sourcePositionx", c.sourcePosition.x);
    r.number("sourcePositiony", c.sourcePosition.y);
    r.number("sourcePositionVariancex", c.sourcePositionVariance.x);
    r.number("sourcePositionVariancey", c.sourcePositionVariance.y);
    r.number("startParticleSize", c.startSize);
    r.number("startParticleSizeVariance", c.startSizeVariance);
    r.number("finishParticleSize", c.finishSize);
    r.number("finishParticleSizeVariance", c.finishSizeVariance);
    r.number("rotationStart", c.rotationStart);
    r.number("rotationStartVariance", c.rotationStartVariance);
    r.number("rotationEnd", c.rotationEnd);
    r.number("rotationEndVariance", c.rotationEndVariance);
    r.color("startColor", c.startColor);
    r.color("startColorVariance", c.startColorVariance);
    r.color("finishColor", c.finishColor);
    r.color("finishColorVariance", c.finishColorVariance);
    r.blend("blendFuncSource", c.blendSource);
    r.blend("blendFuncDestination", c.blendDestination);
    r.number("maxRadius", c.maxRadius);
    r.number("maxRadiusVariance", c.maxRadiusVariance);
    r.number("minRadius", c.minRadius);
    r.number("minRadiusVariance", c.minRadiusVariance);
    r.number("rotatePerSecond", c.rotatePerSecond);
    r.number("rotatePerSecondVariance", c.rotatePerSecondVariance);
    r.text("textureFileName", c.textureFileName);
    r.text("textureImageData", c.textureImageData);

    // Zero is allowed and gives an emitter without particles. 20000 is reported and cut to 10000.
    if (c.maxParticles < 0 || c.maxParticles > kMostParticles) {
        faults.push_back("maxParticles " + std::to_string(c.maxParticles) + " is out of range");
        c.maxParticles = std::clamp(c.maxParticles, 0, kMostParticles);
    }
    // ParticleSystem::setConfig divides by the lifespan to get its emission rate, so zero or less
    // is replaced by one second.
    if (c.particleLifespan <= 0) {
        faults.push_back("particleLifespan must be positive");
        c.particleLifespan = 1;
    }
    // Any other negative length, such as -2, also means endless. It is folded into kForever
    // because ParticleSystem::update compares with that exact value.
    if (c.duration < 0 && c.duration != ParticleConfig::kForever) c.duration = ParticleConfig::kForever;
}

}  // namespace

// When the inner parse returns null it has logged its own line and added no faults, so each call
// logs at most one line.
std::optional<ParticleConfig> ParticleConfig::parse(std::string_view text, const std::string& name) {
    std::vector<std::string> faults;
    std::optional<ParticleConfig> config = parse(text, name, faults);
    if (!faults.empty()) {
        std::string line;
        for (const std::string& f : faults) line += (line.empty() ? "" : "; ") + f;
        logWarning("particles \"%s\": %s", name.c_str(), line.c_str());
    }
    return config;
}

std::optional<ParticleConfig> ParticleConfig::parse(std::string_view text, const std::string& name,
                                                    std::vector<std::string>& faults) {
    // Declared before the Reader, which holds handles into it. The child() calls below can be
    // chained because pugixml gives an empty node for a missing child.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    const pugi::xml_node dict = doc.child("plist").child("dict");
    if (!parsed) {
        // A file cut short still holds the keys before the cut; pugixml keeps what it read.
        if (!dict) {
            // Nothing usable was read before the error, so this is refused rather than turned into
            // a default emitter.
            logWarning("particles \"%s\": not a property list (%s at byte %td)", name.c_str(), parsed.description(),
                       parsed.offset);
            return std::nullopt;
        }
        faults.push_back(std::string("broken XML at byte ") + std::to_string(parsed.offset) + " (" +
                         parsed.description() + "), read up to there");
    } else if (!doc.child("plist")) {
        // Well-formed XML of some other kind is refused; a <plist> without a <dict> is accepted
        // below with the defaults.
        logWarning("particles \"%s\": not a property list (no <plist> element)", name.c_str());
        return std::nullopt;
    }
    ParticleConfig config;
    if (!dict) {
        faults.push_back("the property list holds no <dict>, a default emitter is used");
        return config;
    }
    Reader reader(dict, faults);
    readDictionary(reader, config, faults);
    return config;
}

// On null `faults` is left as it was passed in, since neither way of failing adds to it.
std::optional<ParticleConfig> ParticleConfig::load(std::string_view name, std::vector<std::string>& faults) {
    const std::optional<std::string> text = FileUtils::instance().readText(name);
    if (!text) return std::nullopt;
    return parse(*text, std::string(name), faults);
}

}  // namespace engine
