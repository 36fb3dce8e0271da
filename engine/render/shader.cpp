// Shader compilation and linking with the driver's message in the log.
#include "engine/render/shader.h"

#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {

// Builds a GL program in steps that each stop at the first failure: compile the vertex shader,
// compile the fragment shader, then link. A zero shader name stands for failure between the steps,
// and the caller of create() gets null. The driver's message is fetched before the failed object
// is deleted, since it goes with the object.
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing zero byte, and is 0 when there is no message. One
    // byte is kept at least, and the loop below trims it away.
    std::string text(size_t(length > 1 ? length : 1), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, text.data())
            : glGetShaderInfoLog(object, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
    return text;
}

GLuint compile(const char* name, GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        logError("shader %s: %s shader does not compile: %s", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                 infoLog(shader, false).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::unique_ptr<ShaderProgram> ShaderProgram::create(const char* name, const char* vertexSource,
                                                     const char* fragmentSource,
                                                     std::span<const char* const> attributes) {
    const GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = vs ? compile(name, GL_FRAGMENT_SHADER, fragmentSource) : 0;
    if (!fs) {
        // The vertex shader may have compiled before the fragment shader failed, so it is released
        // here.
        if (vs) glDeleteShader(vs);
        return nullptr;
    }
    std::unique_ptr<ShaderProgram> p(new ShaderProgram());
    p->id_ = glCreateProgram();
    glAttachShader(p->id_, vs);
    glAttachShader(p->id_, fs);
    // Slots take effect only at the next link, so they are bound before it.
    for (size_t i = 0; i < attributes.size(); ++i) glBindAttribLocation(p->id_, GLuint(i), attributes[i]);
    glLinkProgram(p->id_);
    // Attached shaders are only marked for deletion and go with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p->id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        logError("shader %s: does not link: %s", name, infoLog(p->id_, true).c_str());
        // Leaving here destroys `p`, whose destructor deletes the program.
        return nullptr;
    }
    return p;
}

ShaderProgram::~ShaderProgram() {
    if (id_) glDeleteProgram(id_);
}

}  // namespace engine
