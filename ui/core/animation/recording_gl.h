/*
 * Lets drawing code run in a test without a graphics context and shows afterwards what it asked
 * for. The constructor fills a GLTable with one Recorder instantiation per entry point. Each of
 * these finds its recorder through the static active pointer, since a plain function pointer
 * carries no object, then appends a GLCall and makes up an answer. Code under test gets Table();
 * the test then reads calls or CallsOf().
 */
#pragma once

// A GL table whose every entry point records its call: names are handed out from 1, shaders compile and
// programs link unless told otherwise, locations are 0 to 3. One recorder is active at a time (tests).

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "ui/core/animation/gl_table.h"

namespace Flarion::Testing {

enum class GLFunction {
#define VN_GL_FUNCTION_ENUM(member, result, parameters, name) member,
    VN_GL_ENTRY_POINTS(VN_GL_FUNCTION_ENUM)
#undef VN_GL_FUNCTION_ENUM
};

struct GLCall {
    GLFunction function;
    std::vector<double> numbers;     // the arithmetic arguments, in order
    std::vector<const void*> data;   // the pointer arguments, in order
};

class RecordingGL {
public:
    RecordingGL();
    ~RecordingGL();
    RecordingGL(const RecordingGL&) = delete;
    RecordingGL& operator=(const RecordingGL&) = delete;

    [[nodiscard]] const GLTable& Table() const noexcept { return table; }
    [[nodiscard]] std::vector<GLCall> CallsOf(GLFunction function) const;
    // Forgets the calls but not nextName, so names handed out later still differ from earlier
    // ones.
    void Clear() { calls.clear(); }

    std::vector<GLCall> calls;
    // Answers every GetShaderiv and GetProgramiv, whichever parameter is queried.
    bool compileSucceeds = true;
    GLuint nextName = 1;

    static RecordingGL* active;

private:
    GLTable table;
};

namespace Detail {

template <typename T>
void Collect(GLCall& call, T value) {
    // The branch is taken at compile time because each cast compiles only for its own kind of
    // argument. A pointer is kept as an address, so the record holds no copy of what it pointed
    // to.
    if constexpr (std::is_pointer_v<T>)
        call.data.push_back(reinterpret_cast<const void*>(value));
    else
        call.numbers.push_back(static_cast<double>(value));
}

// F gives entry points with the same signature separate functions, so each knows which call to
// record.
template <GLFunction F, typename Signature>
struct Recorder;

template <GLFunction F, typename R, typename... A>
struct Recorder<F, R (*)(A...)> {
    static R Call(A... args) {
        RecordingGL& gl = *RecordingGL::active;
        GLCall call{F, {}, {}};
        (Collect(call, args), ...);
        // Recorded before the answer is chosen, so the location below already counts this call: a
        // first call asking for a location gets 1 % 4 = 1.
        gl.calls.push_back(call);
        auto tuple = std::make_tuple(args...);
        if constexpr (F == GLFunction::GenTextures || F == GLFunction::GenBuffers) {
            // Textures, buffers, shaders and programs draw on one counter, so a name is never
            // shared between kinds.
            for (GLsizei i = 0; i < std::get<0>(tuple); ++i)
                std::get<1>(tuple)[i] = gl.nextName++;
        } else if constexpr (F == GLFunction::GetShaderiv || F == GLFunction::GetProgramiv) {
            *std::get<2>(tuple) = gl.compileSucceeds ? GL_TRUE : GL_FALSE;
        }
        if constexpr (F == GLFunction::CreateShader || F == GLFunction::CreateProgram)
            return gl.nextName++;
        else if constexpr (F == GLFunction::GetString)
            return reinterpret_cast<const GLubyte*>("2.1 Recording");
        else if constexpr (F == GLFunction::GetAttribLocation || F == GLFunction::GetUniformLocation)
            return static_cast<GLint>(gl.calls.size() % 4);
        else if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

}  // namespace Detail

inline RecordingGL* RecordingGL::active = nullptr;

inline RecordingGL::RecordingGL() {
#define VN_GL_RECORDER(member, result, parameters, name) \
    table.member = &Detail::Recorder<GLFunction::member, decltype(table.member)>::Call;
    VN_GL_ENTRY_POINTS(VN_GL_RECORDER)
#undef VN_GL_RECORDER
    active = this;
}

inline RecordingGL::~RecordingGL() { active = nullptr; }

inline std::vector<GLCall> RecordingGL::CallsOf(GLFunction function) const {
    std::vector<GLCall> found;
    for (const GLCall& call : calls)
        if (call.function == function)
            found.push_back(call);
    return found;
}

}  // namespace Flarion::Testing
