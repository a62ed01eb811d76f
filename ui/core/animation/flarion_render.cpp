// The render thread's half of the animation layer: one displayed frame.

#include <algorithm>
#include <cmath>

#include "ui/core/animation/flarion_impl.h"

namespace Flarion {

// Uses the fixed-function matrix, so the projection, the camera and the Translatef calls made
// below move textured quads and custom drawings alike.
const char* const FlarionImpl::kVertexShaderSource =
    "\n"
    "\t#version 110\n"
    "\n"
    "\t// vertex attribs (input)\n"
    "\tattribute vec2 vertexPosition;\n"
    "\tattribute vec2 vertexTexCoord;\n"
    "\t// varyings (output to frag shader)\n"
    "\tvarying vec2 texCoord;\n"
    "\n"
    "\tvoid main()\n"
    "\t{\n"
    "\t\ttexCoord = vertexTexCoord;\n"
    "\t\tgl_Position = gl_ModelViewProjectionMatrix * vec4(vertexPosition, 0.0, 1.0);\n"
    "\t}\n"
    "\t";

// mod wraps the shifted coordinate back into the picture, which gives the wrap-around scroll. With
// a view size of 0.5 and an origin of 0.4, coordinate 0.2 becomes 0.6 and wraps to 0.1. GLSL's mod
// also brings negative sums back into range: -0.1 becomes 0.4.
const char* const FlarionImpl::kFragmentShaderSource =
    "\n"
    "\t#version 110\n"
    "\n"
    "\tuniform sampler2D texture;\n"
    "\tuniform vec2 viewOriginTex;\n"
    "\tuniform vec2 viewSizeTex;\n"
    "\tvarying vec2 texCoord;\n"
    "\n"
    "\tvoid main()\n"
    "\t{\n"
    "\t\tgl_FragColor = texture2D(texture, mod(texCoord + viewOriginTex, viewSizeTex));\n"
    "\t}\n"
    "\t";

namespace {

using RenderState = FlarionImpl::RenderState;
// One value per pixel column of the graph, which spans x from 10 to 410.
constexpr size_t kStatisticsLength = 400;

// Returns 0 on failure with the shader object already deleted, so the caller only has to delete
// non-zero results.
GLuint CompileShader(const GLTable& gl, GLenum type, const char* source) {
    GLuint shader = gl.CreateShader(type);
    if (shader == 0)
        return 0;
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint status = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Stores the program only after a successful link. On any failure s.program stays 0, RenderFrame
// shows the cleared frame without layers, and the next frame tries again.
void BuildProgram(RenderState& s) {
    const GLTable& gl = s.gl;
    const GLuint vertex = CompileShader(gl, GL_VERTEX_SHADER, FlarionImpl::kVertexShaderSource);
    const GLuint fragment = CompileShader(gl, GL_FRAGMENT_SHADER, FlarionImpl::kFragmentShaderSource);
    // One of the two may have compiled; it is deleted here, or each retry would leak a shader.
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0)
            gl.DeleteShader(vertex);
        if (fragment != 0)
            gl.DeleteShader(fragment);
        return;
    }
    GLuint program = gl.CreateProgram();
    if (program == 0) {
        gl.DeleteShader(vertex);
        gl.DeleteShader(fragment);
        return;
    }
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    // GL keeps a deleted shader alive while it is attached, so from here on deleting the program
    // is enough to free both.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    gl.LinkProgram(program);
    GLint status = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        gl.DeleteProgram(program);
        return;
    }
    s.program = program;
    // Uniform1i acts on the current program, so this must come first. The program also stays
    // current for later frames, which is why drawing code that switches to program 0 has to switch
    // back.
    gl.UseProgram(program);
    s.locations.vertexPosition = gl.GetAttribLocation(program, "vertexPosition");
    s.locations.vertexTexCoord = gl.GetAttribLocation(program, "vertexTexCoord");
    s.locations.viewSizeTex = gl.GetUniformLocation(program, "viewSizeTex");
    s.locations.viewOriginTex = gl.GetUniformLocation(program, "viewOriginTex");
    gl.Uniform1i(gl.GetUniformLocation(program, "texture"), 0);
}

// Collects pointers to the map nodes, which stay valid until their own entry is erased, so this
// must run after each creation or deletion. The sort is stable and animations go in first: at
// equal zOrder an overlay lies above an animation, and within one map the higher id lies on top.
void RebuildDrawOrder(RenderState& s) {
    s.drawOrder.clear();
    for (auto& [id, item] : s.animations)
        s.drawOrder.push_back(&item);
    for (auto& [id, item] : s.overlays)
        s.drawOrder.push_back(&item);
    std::stable_sort(s.drawOrder.begin(), s.drawOrder.end(),
                     [](const LayerItem* a, const LayerItem* b) { return a->zOrder < b->zOrder; });
    ++s.drawOrderBuilds;
}

// Paints the whole buffer in one random opaque shade of blue, so that each uploaded area shows up
// on screen. The real pixels are lost, so it must only get a buffer that is about to be uploaded
// and released.
void Flash(RenderState& s, PixelBuffer& buffer) {
    if (buffer.pixels == nullptr || buffer.width <= 0 || buffer.height <= 0)
        return;
    // A linear congruential step; the unsigned overflow is intended, and the upper bits are used
    // because the low ones repeat quickly. The blue value lies between 50 and 254: v = 300 gives
    // 300 % 205 = 95, so 145.
    s.randomState = s.randomState * 214013u + 2531011u;
    const uint32_t v = (s.randomState >> 16) & 32767u;
    const uint32_t colour = 0xFF000000u | (50u + v % 205u);
    // The buffer's own rows: rowLength apart, width pixels each, never past the last row's width.
    for (int32_t y = 0; y < buffer.height; ++y)
        std::fill_n(buffer.pixels + static_cast<ptrdiff_t>(y) * buffer.rowLength, buffer.width, colour);
}

// Returns the item's quad, creating one if the item is empty or holds a custom drawing, which is
// destroyed. The reference is valid until the holder is replaced.
TextureQuad& QuadFor(RenderState& s, LayerItem& item) {
    if (item.holder)
        if (auto* quad = std::get_if<std::unique_ptr<TextureQuad>>(&*item.holder))
            return **quad;
    item.holder.emplace(std::make_unique<TextureQuad>(s.gl, s.locations));
    return *std::get<std::unique_ptr<TextureQuad>>(*item.holder);
}

// Replaces the item's whole picture. fromFrame tells animation frames from handle updates: a
// frame's image starts unscrolled, while a handle update has already stored its own offset in
// ApplyOverlayUpdate, and resetting it here would lose it.
void ApplyImage(RenderState& s, LayerItem& item, PixelBuffer buffer, bool fromFrame) {
    if (fromFrame)
        item.scrollOffset = {};
    TextureQuad& quad = QuadFor(s, item);
    quad.Resize(buffer.width, buffer.height);
    if (s.flashUpdates.load(std::memory_order_relaxed) != 0 && IsUsable(buffer))
        Flash(s, buffer);
    quad.Upload(buffer, {0, 0});
}  // the buffer's owner goes here

// Patches rectangles of the existing picture in the order given, so where they overlap the later
// one wins. The offset is taken only from frames: HandlePartial has already stored the one from a
// handle, and a later update in the same drain may have replaced it since.
void ApplyPartial(RenderState& s, LayerItem& item, PartialUpdate update, bool fromFrame) {
    if (fromFrame && update.scrollOffset)
        item.scrollOffset = *update.scrollOffset;
    if (!item.holder || !std::holds_alternative<std::unique_ptr<TextureQuad>>(*item.holder))
        return;  // no picture to patch: a later full image replaces it anyway
    TextureQuad& quad = *std::get<std::unique_ptr<TextureQuad>>(*item.holder);
    for (RegionUpdate& region : update.regions) {
        if (s.flashUpdates.load(std::memory_order_relaxed) != 0 && IsUsable(region.buffer))
            Flash(s, region.buffer);
        quad.Upload(region.buffer, region.position);
    }
}

// Replacing a picture with a custom drawing destroys its quad here, so this has to run with the
// context current.
void ApplyContent(RenderState& s, LayerItem& item, LayerContent content, bool fromFrame) {
    if (auto* buffer = std::get_if<PixelBuffer>(&content))
        ApplyImage(s, item, std::move(*buffer), fromFrame);
    else
        item.holder.emplace(std::move(std::get<CustomOpenGLFrame>(content)));
}

// Takes over the plain values at once but only stores the content, which Drain uploads after the
// queue is empty. Of several images sent between two displayed frames, only the last one costs an
// upload.
void ApplyOverlayUpdate(LayerItem& item, OverlayUpdate& update) {
    if (update.content) {
        item.pendingContent = std::move(update.content);
        item.pendingPartials.clear();  // the new picture overwrites them
    }
    if (update.position)
        item.position = *update.position;
    if (update.visible)
        item.visible = *update.visible;
    if (update.zOrder)
        item.zOrder = *update.zOrder;
    if (update.scrollOffset)
        item.scrollOffset = *update.scrollOffset;
}

void HandleUpdate(RenderState& s, std::map<int32_t, LayerItem>& items, int32_t id, OverlayUpdate& update) {
    auto found = items.find(id);
    // An unknown id is ignored.
    if (found == items.end())
        return;
    const float zBefore = found->second.zOrder;
    ApplyOverlayUpdate(found->second, update);
    // Sorting is needed only when the value really changed; an update that repeats the same zOrder
    // leaves the order alone.
    if (found->second.zOrder != zBefore)
        RebuildDrawOrder(s);
}

// Stores the scroll offset now and the regions for Drain. Unlike full images, partial updates pile
// up in order, because each one may cover a different area.
void HandlePartial(std::map<int32_t, LayerItem>& items, int32_t id, PartialUpdate& update) {
    auto found = items.find(id);
    if (found == items.end())
        return;
    if (update.scrollOffset)
        found->second.scrollOffset = *update.scrollOffset;
    found->second.pendingPartials.push_back(std::move(update));
}

// Applies one command to the stored state without uploading pixels. Images, regions and frame sets
// are only parked here for Drain and RenderFrame.
void HandleCommand(RenderState& s, RenderCommand& command) {
    std::visit(
        [&s]<typename C>(C& c) {
            if constexpr (std::is_same_v<C, UpdateBackgroundCommand>) {
                // A full background covers whatever regions were waiting. Regions that come later
                // in the queue are kept and patched onto the new image.
                s.pendingBackgroundRegions.clear();
                s.pendingBackground = std::move(c.buffer);
            } else if constexpr (std::is_same_v<C, UpdatePartialBackgroundCommand>) {
                s.pendingBackgroundRegions.push_back(std::move(c.region));
            } else if constexpr (std::is_same_v<C, CreateOverlayCommand>) {
                if (s.overlays.contains(c.id))
                    return;
                LayerItem& item = s.overlays[c.id];
                item.position = c.position;
                item.visible = c.visible;
                item.zOrder = c.zOrder;
                item.pendingContent = std::move(c.content);
                RebuildDrawOrder(s);
            } else if constexpr (std::is_same_v<C, UpdateOverlayCommand>) {
                HandleUpdate(s, s.overlays, c.id, c.update);
            } else if constexpr (std::is_same_v<C, PartialUpdateOverlayCommand>) {
                HandlePartial(s.overlays, c.id, c.update);
            } else if constexpr (std::is_same_v<C, UpdateAnimationCommand>) {
                HandleUpdate(s, s.animations, c.id, c.update);
            } else if constexpr (std::is_same_v<C, PartialUpdateAnimationCommand>) {
                HandlePartial(s.animations, c.id, c.update);
            } else if constexpr (std::is_same_v<C, DeleteOverlayCommand>) {
                // drawOrder still points at the erased item, so it has to be rebuilt before
                // anything reads it.
                if (s.overlays.erase(c.id) != 0)
                    RebuildDrawOrder(s);
            } else if constexpr (std::is_same_v<C, CreateAnimationCommand>) {
                if (s.animations.contains(c.id))
                    return;
                // Inserts a default item. It has no holder, so it is skipped in drawing until its
                // first content arrives.
                s.animations[c.id];
                // The first animation after none: the rate controller starts afresh and not from
                // the state of an earlier run.
                if (s.animations.size() == 1)
                    s.controller->Reset();
                RebuildDrawOrder(s);
            } else if constexpr (std::is_same_v<C, DeleteAnimationCommand>) {
                if (s.animations.erase(c.id) != 0)
                    RebuildDrawOrder(s);
            } else if constexpr (std::is_same_v<C, QueueAnimationFrameCommand>) {
                // Only lined up here; RenderFrame decides how many sets to apply, after all
                // commands are in.
                s.frameSets.push_back(std::move(c.frames));
            }
        },
        command);
}

// Works in two stages: first it empties the queue into the pending fields, then it uploads what is
// left there, so superseded images never reach GL. Needs the context current.
void Drain(RenderState& s) {
    while (auto command = s.queue->Dequeue())
        HandleCommand(s, *command);

    if (s.pendingBackground) {
        s.keptBackground = std::move(s.pendingBackground);  // the one kept before is released here
        // Moving from an optional leaves it engaged. Without the reset, the emptied buffer would
        // replace the background on the next frame.
        s.pendingBackground.reset();
        if (!s.backgroundQuad)
            s.backgroundQuad = std::make_unique<TextureQuad>(s.gl, s.locations);
        s.backgroundQuad->Resize(s.keptBackground->width, s.keptBackground->height);
        s.backgroundQuad->Upload(*s.keptBackground, {0, 0});
    }
    // Regions that arrive before any full background have nothing to patch and are dropped. Once a
    // background is kept, its quad exists too.
    for (RegionUpdate& region : s.pendingBackgroundRegions)
        if (s.keptBackground)
            s.backgroundQuad->Upload(region.buffer, region.position);
    s.pendingBackgroundRegions.clear();

    for (auto* items : {&s.overlays, &s.animations}) {
        for (auto& [id, item] : *items) {
            if (item.pendingContent) {
                LayerContent content = std::move(*item.pendingContent);
                // As with the background, the moved-from optional must be cleared, or the emptied
                // content would be applied again.
                item.pendingContent.reset();
                ApplyContent(s, item, std::move(content), false);
            }
            // The partials come after the full image, since those still waiting were sent later
            // than it; ApplyOverlayUpdate cleared the older ones.
            for (PartialUpdate& partial : item.pendingPartials)
                ApplyPartial(s, item, std::move(partial), false);
            item.pendingPartials.clear();
        }
    }
}

// Applies one step to all animations it names. An animation without an entry, or an entry without
// content or position, keeps what it had.
void ApplyFrameSet(RenderState& s, FrameSet frames) {
    for (auto& [id, frame] : frames) {
        auto found = s.animations.find(id);
        // A set may have been requested before its animation was deleted. Ids are handed out in
        // rising order, so such an entry does not hit a newer animation.
        if (found == s.animations.end())
            continue;
        LayerItem& item = found->second;
        if (frame.content) {
            std::visit(
                [&]<typename C>(C& content) {
                    if constexpr (std::is_same_v<C, PixelBuffer>)
                        ApplyImage(s, item, std::move(content), true);
                    else if constexpr (std::is_same_v<C, CustomOpenGLFrame>)
                        item.holder.emplace(std::move(content));
                    else
                        ApplyPartial(s, item, std::move(content), true);
                },
                *frame.content);
        }
        if (frame.position)
            item.position = *frame.position;
    }
}

// The holder must be set. A quad that has no size yet counts as 0 by 0, and a custom drawing's
// size loses its fraction.
UI::Size ItemSize(const LayerItem& item) {
    if (const auto* quad = std::get_if<std::unique_ptr<TextureQuad>>(&*item.holder)) {
        const auto& size = (*quad)->GetSize();
        return size ? UI::Size{size->width, size->height} : UI::Size{};
    }
    const auto& frame = std::get<CustomOpenGLFrame>(*item.holder);
    return {static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height)};
}

// Draws one item whose holder is set. Item positions count down from the top of the window while
// GL counts up from the bottom, hence H - y: in a 600 pixel high viewport, an item at y = 100 has
// its top edge at 500. counter and layers matter only in the perspective view.
void DrawItem(RenderState& s, LayerItem& item, bool perspective, int counter, int layers) {
    const GLTable& gl = s.gl;
    const float H = static_cast<float>(s.viewport.height);
    const float x = item.position.x;
    const float y = item.position.y;
    if (perspective) {
        gl.PushMatrix();
        // The outline is drawn with fixed-function colour, so the shader is switched off for it.
        // The pushed matrix stays in force until the end of the method, so the item itself is
        // lifted along with its outline.
        gl.UseProgram(0);
        const UI::Size size = ItemSize(item);
        const auto w = static_cast<float>(size.width);
        const auto h = static_cast<float>(size.height);
        // Spreads the layers evenly up to a depth of 500: with four layers the second sits at 250
        // and the topmost at 500. layers must not be 0.
        gl.Translatef(0.0f, 0.0f, static_cast<float>(counter) / static_cast<float>(layers) * 500.0f);
        gl.LineWidth(5.0f);
        gl.Color4f(0.0f, 0.0f, 1.0f, 1.0f);
        gl.Begin(GL_LINE_LOOP);
        gl.Vertex2f(x, H - y);
        gl.Vertex2f(x, H - y - h);
        gl.Vertex2f(x + w, H - y - h);
        gl.Vertex2f(x + w, H - y);
        gl.End();
        gl.UseProgram(s.program);
    }
    if (auto* quad = std::get_if<std::unique_ptr<TextureQuad>>(&*item.holder)) {
        gl.Enable(GL_BLEND);
        // The blend for premultiplied pixels: colour is added as it is, and what lies below is
        // scaled by 1 - alpha. A stored red of 0.5 with alpha 0.5 over 1.0 gives 0.5 + 0.5 * 1.0 =
        // 1.0.
        gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        (*quad)->Draw(x, H - y, item.scrollOffset);
    } else {
        auto& frame = std::get<CustomOpenGLFrame>(*item.holder);
        gl.UseProgram(0);
        gl.PushMatrix();
        // Puts the drawing's origin at its bottom left corner: viewport height 600, y = 100 and a
        // frame height of 50 give 450. The matrix is pushed around it, so the shift does not reach
        // the next layer.
        gl.Translatef(x, H - y - frame.height, 0.0f);
        if (frame.draw)
            frame.draw();
        gl.PopMatrix();
        gl.UseProgram(s.program);
    }
    if (perspective)
        gl.PopMatrix();
}

// Keeps the newest 400 values and drops the oldest.
template <typename T>
void Record(std::deque<T>& series, T value) {
    series.push_back(value);
    if (series.size() > kStatisticsLength)
        series.pop_front();
}

template <typename T>
void Plot(const GLTable& gl, const std::deque<T>& series, float H, double lo, double hi) {
    gl.Begin(GL_POINTS);
    for (size_t i = 0; i < series.size(); ++i) {
        // The oldest value at the right edge of the graph.
        const double value = static_cast<double>(series[i]);
        // Maps lo to the bottom of the panel and hi to its top, 200 pixels higher: 60 on a scale
        // from 45 to 75 lands at H - 110, halfway up. Values outside the scale are not clamped and
        // land outside the panel. Equal bounds would divide by zero, so they give the bottom line.
        const double y = hi == lo ? H - 210.0 : H - 210.0 + (value - lo) / (hi - lo) * 200.0;
        gl.Vertex2f(410.0f - static_cast<float>(i), static_cast<float>(y));
    }
    gl.End();
}

// Adds this frame's values and plots them over the layers. It uses no shader, so it also works
// when the program could not be built. The queue length is taken after this frame's sets were
// removed.
void DrawStatistics(RenderState& s, FlarionImpl::DrawingDelegate& delegate) {
    Record(s.requestedRates, static_cast<double>(s.currentFrameRate->load(std::memory_order_relaxed)));
    // Recorded only when the delegate has a measurement, so this series may be shorter than the
    // others.
    if (auto measured = delegate.GetMeasuredFrameRate())
        Record(s.measuredRates, *measured);
    Record(s.queuedCounts, static_cast<uint32_t>(s.frameSets.size()));
    if (!s.viewportKnown)
        return;
    const GLTable& gl = s.gl;
    const float H = static_cast<float>(s.viewport.height);
    gl.UseProgram(0);
    gl.Color4f(0.1f, 0.2f, 0.4f, 0.99f);
    gl.Begin(GL_QUADS);
    gl.Vertex2f(10.0f, H - 210.0f);
    gl.Vertex2f(410.0f, H - 210.0f);
    gl.Vertex2f(410.0f, H - 10.0f);
    gl.Vertex2f(10.0f, H - 10.0f);
    gl.End();
    gl.Color4f(229 / 255.0f, 127 / 255.0f, 51 / 255.0f, 1.0f);
    Plot(gl, s.measuredRates, H, 45.0, 75.0);
    gl.Color4f(229 / 255.0f, 51 / 255.0f, 76 / 255.0f, 1.0f);
    Plot(gl, s.requestedRates, H, 45.0, 75.0);
    gl.Color4f(0.2f, 0.898f, 0.898f, 1.0f);
    Plot(gl, s.queuedCounts, H, 0.0, 30.0);
    gl.UseProgram(s.program);
}

}  // namespace

// The order of the steps matters: GL work needs the context, quads need the program's locations,
// commands must create animations before frame sets can reach them, and both must be applied
// before drawing. Swap comes last because it releases the context.
void FlarionImpl::RenderFrame(RenderState& s, DrawingDelegate& delegate) {
    const GLTable& gl = s.gl;
    const bool perspective = s.perspectiveView.load() != 0;

    // 1. Prepare.
    delegate.MakeCurrent();
    // Looks at the background kept from earlier frames; one that arrives in this frame's Drain is
    // measured here on the next.
    if (s.keptBackground) {
        const UI::Size wanted{s.keptBackground->width, s.keptBackground->height};
        if (delegate.GetSize() != wanted)
            delegate.SetSize(wanted);
    }
    // Read again, because a requested size may take effect later; drawing must match the size that
    // is really there.
    s.viewport = delegate.GetSize();
    s.viewportKnown = true;
    const auto width = static_cast<double>(s.viewport.width);
    const auto height = static_cast<double>(s.viewport.height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    if (perspective)
        gl.Perspective(60.0, height > 0.0 ? width / height : 1.0, 1.0, 5000.0);
    else
        gl.Ortho(0.0, width, 0.0, height, -1.0, 1.0);
    gl.Viewport(0, 0, s.viewport.width, s.viewport.height);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (perspective) {
        // Places the camera to the left and in front, looking at the centre of the window. For 800
        // by 600, d is 700, so the eye is at (-350, 300, 525) and looks at (400, 300, 0).
        const double d = (width + height) * 0.5;
        gl.LookAt(-0.5 * d, height * 0.5, 0.75 * d, width * 0.5, height * 0.5, 0.0, 0.0, 1.0, 0.0);
    } else {
        gl.PixelZoom(1.0f, -1.0f);
    }
    gl.Clear(GL_COLOR_BUFFER_BIT);

    // 2. Program.
    if (s.program == 0)
        BuildProgram(s);

    // 3. Commands.
    Drain(s);

    // 4. Animation frames.
    if (!s.animations.empty()) {
        // The controller sees the backlog before this frame takes its share. Its output becomes
        // the rate at which Tick requests new sets, which closes the loop between the two threads.
        s.controller->Update(static_cast<uint32_t>(s.frameSets.size()));
        s.currentFrameRate->exchange(s.controller->GetOutput());
        if (!s.frameSets.empty()) {
            // Applies one set per displayed frame, and more only while the backlog exceeds the
            // limit: with a limit of 12 and 15 sets waiting, three are applied. Surplus sets are
            // applied in order, not skipped, since a set may hold partial images or leave out
            // animations that an earlier set moved.
            do {
                FrameSet oldest = std::move(s.frameSets.front());
                s.frameSets.pop_front();
                ApplyFrameSet(s, std::move(oldest));
            } while (s.frameSets.size() > s.maxQueuedFrameSets);
        }
    }

    // Without a program nothing textured can be drawn; the cleared frame is shown.
    if (s.program != 0) {
        // 5. Background.
        if (s.keptBackground && s.backgroundQuad) {
            // DrawItem leaves blending on, so it has to be switched off again for the background,
            // which replaces the pixels beneath it.
            gl.Disable(GL_BLEND);
            gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
            s.backgroundQuad->Draw(0.0f, static_cast<float>(s.viewport.height), {0, 0});
        }

        // 6. Layers.
        int layers = 1;
        if (perspective)
            layers = static_cast<int>(std::count_if(s.drawOrder.begin(), s.drawOrder.end(), [](const LayerItem* i) {
                // The same condition as in the loop below, so that counter ends exactly at layers.
                // The count is needed only for the perspective view.
                return i->holder && i->visible;
            }));
        int counter = 1;
        for (LayerItem* item : s.drawOrder) {
            if (!item->holder || !item->visible)
                continue;
            DrawItem(s, *item, perspective, counter, std::max(layers, 1));
            ++counter;
        }
    }

    // 7. Statistics.
    if (s.showStatistics.load() != 0)
        DrawStatistics(s, delegate);

    // 8. Present.
    delegate.Swap();
}

}  // namespace Flarion
