/*
 * Keeps one picture in a texture and draws it as a quad, reaching GL through the table it is
 * given. The constructor makes the names and buffer storage but leaves size empty, and Upload and
 * Draw do nothing until Resize has set it. Resize writes the geometry, Upload changes only pixels,
 * and Draw turns the scroll offset into texture units from the stored size. Buffer bindings go
 * back to 0 after use, while the texture stays bound.
 */
#include "ui/core/animation/texture_quad.h"

#include <algorithm>

namespace Flarion {

TextureQuad::TextureQuad(const GLTable& glIn, const ProgramLocations& locationsIn) : gl(glIn), locations(locationsIn) {
    gl.GenTextures(1, &texture);
    gl.GenBuffers(1, &vertexBuffer);
    gl.GenBuffers(1, &indexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices.data(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // Reserves room for both arrays, positions first and texture coordinates behind them. Null
    // data leaves it unfilled until Resize writes it.
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(positions) + sizeof(texCoords), nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

TextureQuad::~TextureQuad() {
    if (abandoned)
        return;
    gl.DeleteTextures(1, &texture);
    gl.DeleteBuffers(1, &vertexBuffer);
    gl.DeleteBuffers(1, &indexBuffer);
}

int32_t TextureQuad::TextureSide(int32_t logical) noexcept {
    int32_t side = 1;
    // 1 << 30 is the largest power of two an int32_t holds, so doubling cannot overflow: 300 gives
    // 512, 256 stays 256, and anything above 2^30 gives 2^30.
    while (side < logical && side < (1 << 30))
        side *= 2;
    return side;
}

void TextureQuad::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    QuadSize next{width, height, TextureSide(width), TextureSide(height), 0.0f, 0.0f};
    // The share of the texture the picture fills: 300 x 200 lies in 512 x 256, so s is about 0.586
    // and t about 0.781. A side of 0 still has a texture side of 1, so this never divides by zero.
    next.s = static_cast<float>(width) / static_cast<float>(next.textureWidth);
    next.t = static_cast<float>(height) / static_cast<float>(next.textureHeight);
    // Going from 300 to 400 wide stays at 512, so the texture and its pixels survive and only the
    // geometry changes. After a reallocation the pixels are undefined until uploaded again.
    const bool reallocate = !size || size->textureWidth != next.textureWidth ||
                            size->textureHeight != next.textureHeight;
    size = next;

    const auto w = static_cast<GLfloat>(width);
    const auto h = static_cast<GLfloat>(height);
    // Corners run bottom left, top left, top right, bottom right, matching kIndices. The texture
    // coordinates use the same order, with t = 0 at the top because row 0 of the picture is stored
    // there.
    positions = {0, -h, 0, 0, w, 0, w, -h};
    texCoords = {0, next.t, 0, 0, next.s, 0, next.s, next.t};
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, sizeof(positions), positions.data());
    gl.BufferSubData(GL_ARRAY_BUFFER, sizeof(positions), sizeof(texCoords), texCoords.data());
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);

    if (reallocate) {
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, next.textureWidth, next.textureHeight, 0, GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    }
}

void TextureQuad::Upload(const PixelBuffer& buffer, UI::Point origin) {
    if (!size || !IsUsable(buffer))
        return;
    const int32_t W = size->width;
    const int32_t H = size->height;
    const int32_t x0 = origin.x;
    const int32_t y0 = origin.y;
    if (x0 < 0 || y0 < 0 || x0 >= W || y0 >= H)
        return;
    // A buffer wider or taller than the image would wrap onto itself; only one image's worth is written.
    const int32_t bw = std::min(buffer.width, W);
    const int32_t bh = std::min(buffer.height, H);
    // Splits the buffer at the image's right and bottom edges. A 30 x 20 buffer at (80, 90) in a
    // 100 x 100 image gives w1 = 20, w2 = 10, h1 = 10, h2 = 10, and the pieces land at (80, 90),
    // (0, 90), (80, 0) and (0, 0).
    const int32_t w1 = std::min(W - x0, bw);
    const int32_t h1 = std::min(H - y0, bh);
    const int32_t w2 = bw - w1;
    const int32_t h2 = bh - h1;

    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Makes GL step a full source row at a time, so a narrow piece is read in place. The setting
    // belongs to the context and is reset below, or later uploads would use this stride.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, buffer.rowLength);
    const auto piece = [&](int32_t fromColumn, int32_t fromRow, int32_t w, int32_t h, int32_t x, int32_t y) {
        if (w <= 0 || h <= 0)
            return;
        const uint32_t* first = buffer.pixels + static_cast<ptrdiff_t>(fromRow) * buffer.rowLength + fromColumn;
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, first);
    };
    piece(0, 0, w1, h1, x0, y0);
    piece(w1, 0, w2, h1, 0, y0);
    piece(0, h1, w1, h2, x0, 0);
    piece(w1, h1, w2, h2, 0, 0);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void TextureQuad::Draw(float x, float y, UI::Point scrollOffset) {
    if (!size)
        return;
    gl.PushMatrix();
    gl.Translatef(x, y, 0.0f);
    gl.Enable(GL_TEXTURE_2D);
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Divided by the texture's side, not the picture's: 128 pixels in a 512-wide texture are 0.25.
    gl.Uniform2f(locations.viewOriginTex, static_cast<float>(scrollOffset.x) / static_cast<float>(size->textureWidth),
                 static_cast<float>(scrollOffset.y) / static_cast<float>(size->textureHeight));
    gl.Uniform2f(locations.viewSizeTex, size->s, size->t);
    const auto position = static_cast<GLuint>(locations.vertexPosition);
    const auto texCoord = static_cast<GLuint>(locations.vertexTexCoord);
    gl.EnableVertexAttribArray(position);
    gl.EnableVertexAttribArray(texCoord);
    gl.VertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // With a vertex buffer bound, the pointer is a byte offset: texture coordinates start after
    // the 32 bytes of positions.
    gl.VertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(sizeof(positions)));
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    gl.DisableVertexAttribArray(position);
    gl.DisableVertexAttribArray(texCoord);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.Disable(GL_TEXTURE_2D);
    gl.PopMatrix();
}

}  // namespace Flarion
