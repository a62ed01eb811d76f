#pragma once

// One image on the graphics card: a power-of-two texture holding a logical image in its top-left corner,
// drawn as two triangles through the layer's program, with wrap-around scroll. Every call with the layer's
// context current on the render thread; an abandoned quad (the context is gone) makes no GL call at all.

#include <array>
#include <cstdint>
#include <optional>

#include "ui/core/animation/render_command.h"
#include "ui/core/animation/gl_table.h"

namespace Flarion {

/// The program's attribute and uniform locations.
struct ProgramLocations {
    GLint vertexPosition = -1;
    GLint vertexTexCoord = -1;
    GLint viewOriginTex = -1;
    GLint viewSizeTex = -1;
};

class TextureQuad {
public:
    struct QuadSize {
        int32_t width = 0;
        int32_t height = 0;
        int32_t textureWidth = 0;
        int32_t textureHeight = 0;
        float s = 0.0f;
        float t = 0.0f;
    };

    /// Generates the texture and both buffers and uploads the six indices.
    TextureQuad(const GLTable& gl, const ProgramLocations& locations);
    ~TextureQuad();
    TextureQuad(const TextureQuad&) = delete;  // two holders would delete the GL names twice
    TextureQuad& operator=(const TextureQuad&) = delete;

    /// The smallest power of two not below the value (1 for 0 and below).
    [[nodiscard]] static int32_t TextureSide(int32_t logical) noexcept;

    /// Logical size w x h; the texture is reallocated only when its power-of-two size changes.
    void Resize(int32_t width, int32_t height);
    /// Writes buffer at origin, wrapping around the right and bottom edges, in at most four pieces. A buffer
    /// that is unusable, or whose origin lies outside the image, is dropped; one larger than the image is
    /// cut to it, so nothing is read past the buffer or written past the image.
    void Upload(const PixelBuffer& buffer, UI::Point origin);
    /// At (x, y) in GL coordinates (y upwards, the quad hanging below it), shifted by scrollOffset.
    void Draw(float x, float y, UI::Point scrollOffset);

    [[nodiscard]] const std::optional<QuadSize>& GetSize() const noexcept { return size; }
    /// The context is gone: the destructor must not touch GL.
    void Abandon() noexcept { abandoned = true; }

private:
    const GLTable& gl;
    bool abandoned = false;
    GLuint texture = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    ProgramLocations locations;
    std::array<GLfloat, 8> positions{};
    std::array<GLfloat, 8> texCoords{};
    static constexpr std::array<GLuint, 6> kIndices{0, 2, 1, 0, 3, 2};
    std::optional<QuadSize> size;
};

}  // namespace Flarion
