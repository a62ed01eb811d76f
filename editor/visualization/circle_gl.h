#pragma once

// The fixed-function OpenGL entry points the circle visualization draws with (immediate mode, one-
// dimensional evaluators, compatibility profile), gathered in one table so that tests can put a recorder in
// place of a context. Whichever thread has the context current.

#include <optional>

#include <GL/gl.h>

namespace UI {

struct CircleGL {
    void (*Clear)(GLbitfield);
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Enable)(GLenum);
    void (*Disable)(GLenum);
    void (*BlendFunc)(GLenum, GLenum);
    void (*PushMatrix)();
    void (*PopMatrix)();
    void (*Scalef)(GLfloat, GLfloat, GLfloat);
    void (*Rotatef)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*Translatef)(GLfloat, GLfloat, GLfloat);
    void (*Color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
    void (*LineWidth)(GLfloat);
    void (*Begin)(GLenum);
    void (*End)();
    void (*Vertex3f)(GLfloat, GLfloat, GLfloat);
    void (*TexCoord2f)(GLfloat, GLfloat);
    void (*TexEnvi)(GLenum, GLenum, GLint);
    void (*Map1f)(GLenum, GLfloat, GLfloat, GLint, GLint, const GLfloat*);
    void (*EvalCoord1f)(GLfloat);
    void (*GenTextures)(GLsizei, GLuint*);
    void (*BindTexture)(GLenum, GLuint);
    void (*TexParameteri)(GLenum, GLenum, GLint);
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    void (*Scissor)(GLint, GLint, GLsizei, GLsizei);
};

/// Every entry point through the platform's getter (eglGetProcAddress, glXGetProcAddress); none when one
/// is missing.
[[nodiscard]] std::optional<CircleGL> LoadCircleGL(void* (*getter)(const char* name));

}  // namespace UI
