// A linked GL program from vertex and fragment source, with its attributes bound to fixed slots.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/render/gl.h"

namespace engine {

class ShaderProgram {
public:
    // Attribute i of `attributes` is bound to slot i. Null, with one log line, on a compile or link error.
    static std::unique_ptr<ShaderProgram> create(const char* name, const char* vertexSource,
                                                 const char* fragmentSource, std::span<const char* const> attributes);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    // After a lost context the name is gone: drop it without deleting.
    void forget() { id_ = 0; }

private:
    ShaderProgram() = default;
    GLuint id_ = 0;
};

}  // namespace engine
