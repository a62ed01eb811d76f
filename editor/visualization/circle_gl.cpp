/*
 * Resolves the OpenGL entry points by name through a getter the caller supplies and returns the
 * filled table only when no lookup gave null.
 */
#include "editor/visualization/circle_gl.h"

namespace UI {
namespace {

template <class F>
bool Load(void* (*getter)(const char*), const char* name, F& slot) {
    // The cast gives the untyped address whatever signature the slot has, so a name paired with
    // the wrong slot still compiles; name and slot have to be matched by hand.
    slot = reinterpret_cast<F>(getter(name));
    return slot != nullptr;
}

}  // namespace

std::optional<CircleGL> LoadCircleGL(void* (*getter)(const char* name)) {
    CircleGL gl{};
    // The chain stops at the first null and leaves the later slots null from the initialisation
    // above. That partly filled table never leaves this function.
    const bool complete =
        Load(getter, "glClear", gl.Clear) && Load(getter, "glClearColor", gl.ClearColor) &&
        Load(getter, "glEnable", gl.Enable) && Load(getter, "glDisable", gl.Disable) &&
        Load(getter, "glBlendFunc", gl.BlendFunc) && Load(getter, "glPushMatrix", gl.PushMatrix) &&
        Load(getter, "glPopMatrix", gl.PopMatrix) && Load(getter, "glScalef", gl.Scalef) &&
        Load(getter, "glRotatef", gl.Rotatef) && Load(getter, "glTranslatef", gl.Translatef) &&
        Load(getter, "glColor4f", gl.Color4f) && Load(getter, "glLineWidth", gl.LineWidth) &&
        Load(getter, "glBegin", gl.Begin) && Load(getter, "glEnd", gl.End) &&
        Load(getter, "glVertex3f", gl.Vertex3f) && Load(getter, "glTexCoord2f", gl.TexCoord2f) &&
        Load(getter, "glTexEnvi", gl.TexEnvi) && Load(getter, "glMap1f", gl.Map1f) &&
        Load(getter, "glEvalCoord1f", gl.EvalCoord1f) && Load(getter, "glGenTextures", gl.GenTextures) &&
        Load(getter, "glBindTexture", gl.BindTexture) && Load(getter, "glTexParameteri", gl.TexParameteri) &&
        Load(getter, "glTexImage2D", gl.TexImage2D) && Load(getter, "glReadPixels", gl.ReadPixels) &&
        Load(getter, "glScissor", gl.Scissor);
    if (!complete) return std::nullopt;
    return gl;
}

}  // namespace UI
