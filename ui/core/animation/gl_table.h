/*
 * Keeps the list of entry points once, as a macro that applies another macro X to each row, and
 * builds the struct of function pointers from it. Since the list stays defined after this header,
 * code that fills or records the table can expand it again with its own X and cannot fall out of
 * step with the members. A new entry point therefore takes one new row and no change to the
 * struct. Parameter lists carry their own parentheses so that their commas do not split the row
 * into more macro arguments.
 */
#pragma once

// The OpenGL entry points the animation layer's renderer calls, in one table: the platform fills it from its
// loader, tests fill it with recorders. Only types and constants come from the GL headers; nothing here
// links OpenGL. Perspective and LookAt take GLU's signatures (the perspective debug view).

#include <GL/gl.h>
#include <GL/glext.h>

namespace Flarion {

// X(member, return type, parameters, name in the GL or GLU library)
#define VN_GL_ENTRY_POINTS(X)                                                                                   \
    X(GetString, const GLubyte*, (GLenum), "glGetString")                                                      \
    X(Viewport, void, (GLint, GLint, GLsizei, GLsizei), "glViewport")                                          \
    X(GetIntegerv, void, (GLenum, GLint*), "glGetIntegerv")                                                    \
    X(ClearColor, void, (GLfloat, GLfloat, GLfloat, GLfloat), "glClearColor")                                  \
    X(Clear, void, (GLbitfield), "glClear")                                                                    \
    X(MatrixMode, void, (GLenum), "glMatrixMode")                                                              \
    X(LoadIdentity, void, (), "glLoadIdentity")                                                                \
    X(Ortho, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble), "glOrtho")                    \
    X(PushMatrix, void, (), "glPushMatrix")                                                                    \
    X(PopMatrix, void, (), "glPopMatrix")                                                                      \
    X(Translatef, void, (GLfloat, GLfloat, GLfloat), "glTranslatef")                                           \
    X(PixelZoom, void, (GLfloat, GLfloat), "glPixelZoom")                                                      \
    X(Enable, void, (GLenum), "glEnable")                                                                      \
    X(Disable, void, (GLenum), "glDisable")                                                                    \
    X(BlendFunc, void, (GLenum, GLenum), "glBlendFunc")                                                        \
    X(Color4f, void, (GLfloat, GLfloat, GLfloat, GLfloat), "glColor4f")                                        \
    X(Begin, void, (GLenum), "glBegin")                                                                        \
    X(End, void, (), "glEnd")                                                                                  \
    X(Vertex2f, void, (GLfloat, GLfloat), "glVertex2f")                                                        \
    X(TexCoord2f, void, (GLfloat, GLfloat), "glTexCoord2f")                                                    \
    X(PushAttrib, void, (GLbitfield), "glPushAttrib")                                                          \
    X(PopAttrib, void, (), "glPopAttrib")                                                                      \
    X(LineWidth, void, (GLfloat), "glLineWidth")                                                               \
    X(PointSize, void, (GLfloat), "glPointSize")                                                               \
    X(GenTextures, void, (GLsizei, GLuint*), "glGenTextures")                                                  \
    X(DeleteTextures, void, (GLsizei, const GLuint*), "glDeleteTextures")                                      \
    X(BindTexture, void, (GLenum, GLuint), "glBindTexture")                                                    \
    X(TexParameteri, void, (GLenum, GLenum, GLint), "glTexParameteri")                                         \
    X(TexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*),          \
      "glTexImage2D")                                                                                          \
    X(TexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*),       \
      "glTexSubImage2D")                                                                                       \
    X(PixelStorei, void, (GLenum, GLint), "glPixelStorei")                                                     \
    X(DrawElements, void, (GLenum, GLsizei, GLenum, const void*), "glDrawElements")                            \
    X(GenBuffers, void, (GLsizei, GLuint*), "glGenBuffers")                                                    \
    X(DeleteBuffers, void, (GLsizei, const GLuint*), "glDeleteBuffers")                                        \
    X(BindBuffer, void, (GLenum, GLuint), "glBindBuffer")                                                      \
    X(BufferData, void, (GLenum, GLsizeiptr, const void*, GLenum), "glBufferData")                             \
    X(BufferSubData, void, (GLenum, GLintptr, GLsizeiptr, const void*), "glBufferSubData")                     \
    X(CreateShader, GLuint, (GLenum), "glCreateShader")                                                        \
    X(ShaderSource, void, (GLuint, GLsizei, const GLchar* const*, const GLint*), "glShaderSource")             \
    X(CompileShader, void, (GLuint), "glCompileShader")                                                        \
    X(GetShaderiv, void, (GLuint, GLenum, GLint*), "glGetShaderiv")                                            \
    X(DeleteShader, void, (GLuint), "glDeleteShader")                                                          \
    X(CreateProgram, GLuint, (), "glCreateProgram")                                                            \
    X(AttachShader, void, (GLuint, GLuint), "glAttachShader")                                                  \
    X(LinkProgram, void, (GLuint), "glLinkProgram")                                                            \
    X(GetProgramiv, void, (GLuint, GLenum, GLint*), "glGetProgramiv")                                          \
    X(DeleteProgram, void, (GLuint), "glDeleteProgram")                                                        \
    X(UseProgram, void, (GLuint), "glUseProgram")                                                              \
    X(GetAttribLocation, GLint, (GLuint, const GLchar*), "glGetAttribLocation")                                \
    X(GetUniformLocation, GLint, (GLuint, const GLchar*), "glGetUniformLocation")                              \
    X(Uniform1i, void, (GLint, GLint), "glUniform1i")                                                          \
    X(Uniform2f, void, (GLint, GLfloat, GLfloat), "glUniform2f")                                               \
    X(EnableVertexAttribArray, void, (GLuint), "glEnableVertexAttribArray")                                    \
    X(DisableVertexAttribArray, void, (GLuint), "glDisableVertexAttribArray")                                  \
    X(VertexAttribPointer, void, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*),                     \
      "glVertexAttribPointer")                                                                                 \
    X(Perspective, void, (GLdouble, GLdouble, GLdouble, GLdouble), "gluPerspective")                           \
    X(LookAt, void, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble), \
      "gluLookAt")

// A table starts with null in each slot, and calling through a null pointer is undefined
// behaviour, so whoever fills it must set an entry before the renderer calls it. The struct has no
// flag that tells whether it is complete; a filler that expands the same list can check each
// pointer as it goes. The members are plain pointers: copying a table copies addresses, and
// destroying it releases nothing. Members follow the order of the rows, so assigning them by name
// survives a reordering, while positional initialisation does not.
struct GLTable {
// Pastes the columns into a pointer declaration. The Viewport row becomes void(*Viewport)(GLint,
// GLint, GLsizei, GLsizei) = nullptr; and the End row, with its empty list, void(*End)() =
// nullptr;. The result column stands in front of the declarator, so a pointer type such as const
// GLubyte* works there as it is, whereas a function pointer type would need an alias first. The
// name column is accepted because X receives four arguments, but it is not used here; it is meant
// for an expansion that looks functions up by their library name.
#define VN_GL_TABLE_MEMBER(member, result, parameters, name) result(*member) parameters = nullptr;
    // No semicolon follows, because the member macro ends each declaration with its own. The
    // helper macro is undefined right after this one use, so it does not leak into the files that
    // include the header, while the list itself remains available to them. A row whose types the
    // GL headers do not declare fails to compile here; GLchar, GLsizeiptr and GLintptr are among
    // those that come from glext.h.
    VN_GL_ENTRY_POINTS(VN_GL_TABLE_MEMBER)
#undef VN_GL_TABLE_MEMBER
};

}  // namespace Flarion
