/*
 * Runs both halves of the animation layer on one thread, without a GL context, a real timer or a
 * real clock. Calls on the layer and its handles put commands into a queue, RenderFrame drains it,
 * and the results are read from the render state or from the GL calls that RecordingGL has noted.
 * Nothing reaches the render state until a test asks for a frame, so the order of updates and
 * frames inside a test matters. Weak pointers on the pixel memory show when a buffer has been let
 * go. The queue, the texture quad and the rate controller are also driven alone.
 */
#include "ui/core/animation/flarion_impl.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ui/core/animation/recording_gl.h"

namespace Flarion {
namespace {

using Testing::GLFunction;
using Testing::RecordingGL;

// A pixel buffer whose owner the test can watch.
struct OwnedPixels {
    // Empty in what MakePixels returns; a test that must read the pixels after the layer drops
    // them has to lock watch first.
    std::shared_ptr<std::vector<uint32_t>> memory;
    // Expires when the last owner of the pixels lets go, and does not itself keep them alive.
    std::weak_ptr<void> watch;
    PixelBuffer buffer;
};

// A rowLength of 0 means tightly packed rows. A value below the width is taken as given, which
// yields a buffer too small for its stated size.
OwnedPixels MakePixels(int32_t width, int32_t height, uint32_t colour = 0xFF808080u, int32_t rowLength = 0) {
    if (rowLength == 0)
        rowLength = width;
    // Gaps between rows are allocated and filled as well: 2 x 2 with a rowLength of 3 gives 6
    // pixels, and index 2 lies in the gap after the first row.
    auto memory = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(rowLength) * height, colour);
    OwnedPixels owned;
    owned.memory = memory;
    owned.watch = memory;
    owned.buffer.owner = memory;
    owned.buffer.pixels = memory->data();
    owned.buffer.width = width;
    owned.buffer.height = height;
    owned.buffer.rowLength = rowLength;
    owned.memory.reset();  // the buffer alone keeps the memory
    return owned;
}

class NullDelegate : public FlarionImpl::DrawingDelegate {
public:
    void MakeCurrent() override { ++makeCurrentCalls; }
    void Swap() override { ++swapCalls; }
    // Requests are recorded but not carried out, so the window keeps its 300 x 200 however often
    // another size is asked for.
    UI::Size GetSize() override { return size; }
    void SetSize(UI::Size requested) override { sizeRequests.push_back(requested); }

    UI::Size size{300, 200};
    std::vector<UI::Size> sizeRequests;
    int makeCurrentCalls = 0;
    int swapCalls = 0;
};

class CountingRenderer : public FlarionInterface::AnimationRenderer {
public:
    // Notes the time step and hands back an empty frame set, so the length of steps is the number
    // of requests made.
    FrameSet Render(float dt) override {
        steps.push_back(dt);
        return {};
    }
    std::vector<float> steps;
};

// A layer on a manual clock and a captured timer, drawing through the recording table.
class LayerFixture : public ::testing::Test {
protected:
    LayerFixture()
        : layer(
              [this](std::function<void()> tick, float period) {
                  // Keeping the callback instead of running a timer lets a test decide when a tick
                  // happens; moving now beforehand decides how much time it sees.
                  timerTick = std::move(tick);
                  timerPeriod = period;
                  return std::shared_ptr<void>(std::make_shared<int>(0));
              },
              [this] { return now; }, 60.0f, gl.Table()) {}

    FlarionImpl::RenderState& Render() { return layer.GetRenderState(); }
    void Frame() { FlarionImpl::RenderFrame(Render(), delegate); }
    void Post(RenderCommand command) { ASSERT_TRUE(Render().queue->Enqueue(std::move(command))); }
    // Counts by emptying the queue, so a Frame after it finds none of these commands.
    size_t QueuedCommands() {
        size_t n = 0;
        while (Render().queue->Dequeue())
            ++n;
        return n;
    }

    RecordingGL gl;
    double now = 100.0;
    std::function<void()> timerTick;
    float timerPeriod = 0.0f;
    // Declared after the recorder, the clock and the timer fields, because its constructor
    // arguments refer to them. They are thus initialised before the layer can use them and outlive
    // it at destruction.
    FlarionImpl layer;
    NullDelegate delegate;
};

// ---- the queue ----

TEST(BlockRingQueue, HoldsFiveHundredElevenPerBlockAndReusesEmptiedBlocks) {
    BlockRingQueue<int> queue;
    for (int i = 0; i < 511; ++i)
        ASSERT_TRUE(queue.Enqueue(int{i}));
    EXPECT_EQ(queue.BlockCount(), 1u);
    // Item 512 is the first that no longer fits the block of 511, so it brings in the second one.
    ASSERT_TRUE(queue.Enqueue(511));
    EXPECT_EQ(queue.BlockCount(), 2u);
    for (int i = 0; i < 88; ++i)
        ASSERT_TRUE(queue.Enqueue(512 + i));
    // 511 + 1 + 88 = 600 items were sent, 89 of them in the second block; taking them all leaves
    // both blocks empty.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(queue.Dequeue(), i);
    // The consumer now sits in the second block: a thousand more fill it and go on into the first one.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(queue.Enqueue(1000 + i));
    // 1000 items fit as 511 + 489, which needs the 89 drained slots of the second block to be
    // reused too: its 422 untouched slots and the first block would hold just 933.
    EXPECT_EQ(queue.BlockCount(), 2u) << "the emptied first block is taken again";
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(queue.Dequeue(), 1000 + i);
    EXPECT_EQ(queue.Dequeue(), std::nullopt);
}

TEST(BlockRingQueue, DropsAndCountsWhenNoBlockCanBeHadButPriorityItemsTakeTheSpare) {
    BlockRingQueue<std::unique_ptr<int>> queue;
    // Refuses any further block. The first one is there regardless, so 511 items still go in.
    queue.SetAllocationGate([] { return false; });
    for (int i = 0; i < 511; ++i)
        ASSERT_TRUE(queue.Enqueue(std::make_unique<int>(i)));
    auto lost = std::make_unique<int>(-1);
    // A refused item is reported by the return value and added to the drop count.
    EXPECT_FALSE(queue.Enqueue(std::move(lost)));
    EXPECT_EQ(queue.DroppedCount(), 1u);
    EXPECT_TRUE(queue.Enqueue(std::make_unique<int>(7), /*priority*/ true));
    size_t taken = 0;
    while (auto item = queue.Dequeue())
        ++taken;
    // 511 ordinary items and the priority one; the refused -1 never entered the queue.
    EXPECT_EQ(taken, 512u);
}

// ---- the UI-thread half ----

TEST_F(LayerFixture, CountsOverlayAndAnimationIdsApartAndSendsTheirCommandsInOrder) {
    auto first = layer.CreateOverlay();
    auto second = layer.CreateOverlay();
    auto animation = layer.CreateAnimation();
    EXPECT_EQ(animation->GetId(), 0);
    first->Update({});  // an empty update still travels
    // Letting go of a handle sends the removal command at once, without waiting for a frame.
    second.reset();
    std::vector<size_t> kinds;
    std::vector<int32_t> ids;
    while (auto command = Render().queue->Dequeue()) {
        kinds.push_back(command->index());
        std::visit([&]<typename C>(const C& c) {
            // Commands without an id member are skipped here, so ids can be shorter than kinds.
            if constexpr (requires { c.id; })
                ids.push_back(c.id);
        }, *command);
    }
    // The numbers are positions in the RenderCommand variant: two overlay creations, an animation
    // creation, an overlay update and an overlay removal. Reordering the variant's alternatives
    // changes them.
    EXPECT_EQ(kinds, (std::vector<size_t>{2, 2, 8, 3, 7}));
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(timerPeriod, 0.01f);
}

TEST_F(LayerFixture, RefusesEmptyBackgroundsAtTheQueue) {
    layer.UpdateBackground(PixelBuffer{});
    // Width 0 with height 4: one zero dimension is enough for a refusal.
    layer.UpdatePartialBackground({MakePixels(0, 4).buffer, {0, 0}});
    layer.UpdateBackground(MakePixels(2, 2).buffer);
    EXPECT_EQ(QueuedCommands(), 1u);
}

TEST_F(LayerFixture, TickRequestsEveryWholePeriodAndKeepsTheRest) {
    CountingRenderer renderer;
    layer.SetAnimationRenderer(&renderer);
    auto animation = layer.CreateAnimation();
    timerTick();  // only starts the clock
    EXPECT_TRUE(renderer.steps.empty());
    now += 0.040;
    timerTick();
    // 40 ms hold 2.4 periods of 1/60 s, hence two requests of one full period each rather than a
    // single one of 40 ms.
    ASSERT_EQ(renderer.steps.size(), 2u);
    EXPECT_FLOAT_EQ(renderer.steps[0], 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(renderer.steps[1], 1.0f / 60.0f);
    // About 6.7 ms were kept: 9.5 ms more stay below a period, 10.5 ms reach it.
    now += 0.0095;
    auto second = layer.CreateAnimation();  // a second animation leaves the clock running
    timerTick();
    EXPECT_EQ(renderer.steps.size(), 2u);
    now += 0.001;
    timerTick();
    EXPECT_EQ(renderer.steps.size(), 3u);
    EXPECT_EQ(QueuedCommands(), 2u + 3u) << "two creates and one frame set per request";

    animation.reset();
    second.reset();
    // A whole second would be worth 60 requests if an animation were still alive.
    now += 1.0;
    timerTick();
    EXPECT_EQ(renderer.steps.size(), 3u) << "no animation handle left: no request";
}

TEST_F(LayerFixture, TicksWithoutRendererQueueNoFrameSets) {
    auto animation = layer.CreateAnimation();
    timerTick();
    now += 0.5;
    layer.UpdateBackground(MakePixels(2, 2).buffer);  // a background update runs the tick too
    // The animation's creation and the background, although half a second of periods has passed.
    EXPECT_EQ(QueuedCommands(), 2u);
}

TEST_F(LayerFixture, DebugOptionsRoundTrip) {
    const auto flags = [](DebugOptions o) { return std::vector<bool>{o.showStatistics, o.perspectiveView, o.flashUpdates}; };
    EXPECT_EQ(flags(layer.GetDebugOptions()), (std::vector<bool>{false, false, false}));
    layer.SetDebugOptions({true, false, true});
    EXPECT_EQ(flags(layer.GetDebugOptions()), (std::vector<bool>{true, false, true}));
}

// ---- textures ----

TEST(TextureQuad, SizesItsTextureToPowersOfTwoAndReallocatesOnlyWhenTheyChange) {
    RecordingGL gl;
    TextureQuad quad(gl.Table(), {});
    // 300 rounds up to 512 and 200 to 256, so the image covers s = 300 / 512 = 0.5859375 and t =
    // 200 / 256 = 0.78125 of the texture.
    quad.Resize(300, 200);
    ASSERT_TRUE(quad.GetSize());
    EXPECT_EQ(quad.GetSize()->textureWidth, 512);
    EXPECT_EQ(quad.GetSize()->textureHeight, 256);
    EXPECT_FLOAT_EQ(quad.GetSize()->s, 0.5859375f);
    EXPECT_FLOAT_EQ(quad.GetSize()->t, 0.78125f);
    // 400 x 250 still rounds to 512 x 256 and keeps the storage; a width of 513 below needs 1024
    // and allocates again.
    quad.Resize(400, 250);
    EXPECT_EQ(gl.CallsOf(GLFunction::TexImage2D).size(), 1u);
    quad.Resize(513, 250);
    EXPECT_EQ(gl.CallsOf(GLFunction::TexImage2D).size(), 2u);
}

struct UploadPiece {
    // The target rectangle in the texture image, in pixels.
    int x, y, width, height;
    int column, row;  // where in the buffer the piece starts
};

struct UploadCase {
    const char* name;
    int32_t width, height, rowLength;
    UI::Point origin;
    // An empty list means that the upload must be refused as a whole.
    std::vector<UploadPiece> pieces;
};

// The image is 300 x 200. From origin (290, 190) a 30 x 20 buffer has 10 columns and 10 rows
// before the edges, so it splits into four pieces; the last takes the remaining 20 x 10 from
// column 10, row 10 and lands at (0, 0). A buffer larger than the image is cut to it instead of
// wrapping over itself.
TEST(TextureQuad, UploadsWrapAroundTheRightAndBottomEdges) {
    const UploadCase cases[] = {
        {"inside", 30, 20, 30, {10, 10}, {{10, 10, 30, 20, 0, 0}}},
        {"across both edges", 30, 20, 40, {290, 190},
         {{290, 190, 10, 10, 0, 0}, {0, 190, 20, 10, 10, 0}, {290, 0, 10, 10, 0, 10}, {0, 0, 20, 10, 10, 10}}},
        // Guard reads past the buffer and writes past the image.
        {"origin left of the image", 30, 20, 30, {-1, 0}, {}},
        {"origin below the image", 30, 20, 30, {0, 200}, {}},
        {"rows shorter than the width", 30, 20, 29, {0, 0}, {}},
        {"larger than the image", 400, 250, 400, {0, 0}, {{0, 0, 300, 200, 0, 0}}},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingGL gl;
        TextureQuad quad(gl.Table(), {});
        quad.Resize(300, 200);
        // With 29 pixels per row the memory holds 29 * 20 = 580, while a last row of 30 would end
        // at 19 * 29 + 30 = 581, one pixel past it.
        OwnedPixels pixels = MakePixels(c.width, c.height, 0, c.rowLength);
        // Drops the calls made by Resize, so that the first PixelStorei found below belongs to the
        // upload.
        gl.Clear();
        quad.Upload(pixels.buffer, c.origin);
        const auto uploads = gl.CallsOf(GLFunction::TexSubImage2D);
        ASSERT_EQ(uploads.size(), c.pieces.size());
        for (size_t i = 0; i < uploads.size(); ++i) {
            const UploadPiece& p = c.pieces[i];
            const std::vector<double> expected{GL_TEXTURE_2D, 0, double(p.x), double(p.y), double(p.width),
                                               double(p.height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
            EXPECT_EQ(uploads[i].numbers, expected) << "piece " << i;
            // Compares addresses, not contents. The last piece of the wrapping case starts at 10 *
            // 40 + 10 = 410 pixels into the buffer.
            EXPECT_EQ(uploads[i].data[0], pixels.buffer.pixels + p.row * c.rowLength + p.column);
        }
        if (!c.pieces.empty()) {
            const auto store = gl.CallsOf(GLFunction::PixelStorei);
            ASSERT_FALSE(store.empty());
            EXPECT_EQ(store[0].numbers[1], c.rowLength);
        }
    }
}

// ---- one displayed frame ----

TEST_F(LayerFixture, UploadsOnlyTheLastBackgroundOfADrainAndReleasesTheOneBefore) {
    OwnedPixels first = MakePixels(300, 200);
    OwnedPixels second = MakePixels(300, 200);
    // Taken before the buffer is moved away, since the upload is recognised by its address.
    const uint32_t* secondPixels = second.buffer.pixels;
    layer.UpdatePartialBackground({MakePixels(4, 4).buffer, {0, 0}});  // dropped: no background yet
    layer.UpdateBackground(std::move(first.buffer));
    layer.UpdateBackground(std::move(second.buffer));
    Frame();
    const auto uploads = gl.CallsOf(GLFunction::TexSubImage2D);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].data[0], secondPixels);
    EXPECT_TRUE(first.watch.expired());
    EXPECT_FALSE(second.watch.expired()) << "the kept background stays alive";
    EXPECT_EQ(delegate.swapCalls, 1);

    OwnedPixels third = MakePixels(320, 240);
    layer.UpdateBackground(std::move(third.buffer));
    Frame();
    EXPECT_TRUE(second.watch.expired());
    Frame();
    // The delegate's size never changes, so each frame that starts with a 320 x 240 background
    // asks again. The frame that drains the third background has still begun with the 300 x 200
    // one, which matches the window; hence one request after three frames.
    EXPECT_EQ(delegate.sizeRequests, (std::vector<UI::Size>{{320, 240}}))
        << "the window is asked for the background's size at the start of each frame until it has it";
}

TEST_F(LayerFixture, DrawsAnimationsUnderOverlaysOfEqualZOrderAndRebuildsOnlyOnChange) {
    // Created before the animation, so creation order alone would put it at the bottom.
    auto overlay = layer.CreateOverlay();
    auto animation = layer.CreateAnimation();
    overlay->Update({MakePixels(4, 4).buffer, Position{1, 2}, {}, {}, {}});
    animation->Update({MakePixels(4, 4).buffer, {}, {}, {}, {}});
    Frame();
    ASSERT_EQ(Render().drawOrder.size(), 2u);
    // drawOrder runs from bottom to top and points at the map entries themselves, not at copies.
    EXPECT_EQ(Render().drawOrder[0], &Render().animations.at(0));
    EXPECT_EQ(Render().drawOrder[1], &Render().overlays.at(0));
    const auto translations = gl.CallsOf(GLFunction::Translatef);
    ASSERT_EQ(translations.size(), 2u);
    // GL counts y upwards in a window 200 high, so a position of y = 2 becomes 200 - 2 = 198.
    EXPECT_EQ(translations[1].numbers, (std::vector<double>{1, 198, 0})) << "y downwards from the top";

    const uint64_t builds = Render().drawOrderBuilds;
    // Sends the z-order the overlay already has; an update that changes nothing must not cost a
    // rebuild.
    overlay->Update({{}, {}, {}, 0.0f, {}});
    Frame();
    EXPECT_EQ(Render().drawOrderBuilds, builds);
    overlay->Update({{}, {}, {}, -1.0f, {}});
    Frame();
    EXPECT_EQ(Render().drawOrder[0], &Render().overlays.at(0));
}

TEST_F(LayerFixture, KeepsFrameSetsWhileNoAnimationExistsAndDrainsTheBacklogDownToTwoHundredMs) {
    for (int i = 0; i < 20; ++i)
        Post(QueueAnimationFrameCommand{});
    Frame();
    EXPECT_EQ(Render().frameSets.size(), 20u);
    auto animation = layer.CreateAnimation();
    Frame();
    // 200 ms at 60 per second are 12 frame sets. The first frame with an animation goes from 20
    // straight down to 12, and the next one takes a single set.
    EXPECT_EQ(Render().frameSets.size(), 12u);
    Frame();
    EXPECT_EQ(Render().frameSets.size(), 11u);
}

TEST_F(LayerFixture, AnImageFromAFrameSetResetsTheScrollAndOneFromAnUpdateKeepsIt) {
    auto animation = layer.CreateAnimation();
    animation->Update({MakePixels(8, 8).buffer, {}, {}, {}, UI::Point{3, 4}});
    Frame();
    EXPECT_EQ(Render().animations.at(0).scrollOffset, (UI::Point{3, 4}));
    FrameSet frames;
    // Alternative 0 of the content is a pixel buffer.
    frames[0].content.emplace(std::in_place_index<0>, MakePixels(8, 8).buffer);
    frames[0].position = Position{5, 6};
    frames[7].position = Position{9, 9};  // no such animation: ignored
    Post(QueueAnimationFrameCommand{std::move(frames)});
    Frame();
    EXPECT_EQ(Render().animations.at(0).scrollOffset, (UI::Point{0, 0}));
    EXPECT_EQ(Render().animations.at(0).position.x, 5.0f);
    EXPECT_EQ(Render().animations.at(0).position.y, 6.0f);
}

TEST_F(LayerFixture, DeletesTexturesOfRemovedLayers) {
    {
        auto overlay = layer.CreateOverlay();
        overlay->Update({MakePixels(4, 4).buffer, {}, {}, {}, {}});
        Frame();
    }
    // The handle is gone, but its removal still waits in the queue: textures are deleted while a
    // frame is rendered, not by the handle's destructor.
    EXPECT_EQ(gl.CallsOf(GLFunction::DeleteTextures).size(), 0u);
    Frame();
    EXPECT_EQ(gl.CallsOf(GLFunction::DeleteTextures).size(), 1u);
}

TEST(FlarionImpl, MakesNoGLCallAtTeardownAndReleasesEveryBuffer) {
    RecordingGL gl;
    NullDelegate delegate;
    OwnedPixels held = MakePixels(4, 4);
    OwnedPixels queued = MakePixels(4, 4);
    // This timer factory hands back a null handle and drops the tick, so nothing but the direct
    // calls below fills the queue.
    auto layer = std::make_unique<FlarionImpl>([](auto, float) { return std::shared_ptr<void>(); },
                                               [] { return 0.0; }, 60.0f, gl.Table());
    auto overlay = layer->CreateOverlay();
    overlay->Update({std::move(held.buffer), {}, {}, {}, {}});
    layer->UpdateBackground(MakePixels(3, 3).buffer);
    FlarionImpl::RenderFrame(layer->GetRenderState(), delegate);
    overlay->Update({std::move(queued.buffer), {}, {}, {}, {}});  // still in the queue at teardown
    overlay.reset();
    // Forgets the calls of the rendered frame, so whatever is recorded from here on comes from the
    // teardown.
    gl.Clear();
    layer.reset();  // as after the context is gone
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_TRUE(held.watch.expired());
    EXPECT_TRUE(queued.watch.expired());
}

TEST_F(LayerFixture, RetriesAProgramThatFailsAndDrawsNothingTexturedMeanwhile) {
    gl.compileSucceeds = false;
    layer.UpdateBackground(MakePixels(3, 3).buffer);
    Frame();
    EXPECT_EQ(gl.CallsOf(GLFunction::DrawElements).size(), 0u);
    EXPECT_EQ(gl.CallsOf(GLFunction::CreateProgram).size(), 0u) << "no program without both shaders";
    // Both shader objects are deleted although no program came of them, so repeated attempts do
    // not pile them up.
    EXPECT_EQ(gl.CallsOf(GLFunction::DeleteShader).size(), 2u);
    gl.compileSucceeds = true;
    // No new background is sent: the kept one is drawn as soon as the program can be built.
    Frame();
    EXPECT_EQ(gl.CallsOf(GLFunction::DrawElements).size(), 1u);
}

TEST_F(LayerFixture, CallsCustomDrawingsWithTheFixedPipeline) {
    std::vector<size_t> programAtCall;
    auto overlay = layer.CreateOverlay();
    // Notes how many UseProgram calls came before the drawing, which places it within the recorded
    // sequence.
    overlay->Update({CustomOpenGLFrame{[&] { programAtCall.push_back(gl.CallsOf(GLFunction::UseProgram).size()); },
                                       10, 20},
                     Position{5, 5}, {}, {}, {}});
    Frame();
    ASSERT_EQ(programAtCall.size(), 1u);
    const auto uses = gl.CallsOf(GLFunction::UseProgram);
    // Exactly one UseProgram follows the drawing.
    ASSERT_EQ(uses.size(), programAtCall[0] + 1);
    EXPECT_EQ(uses[programAtCall[0] - 1].numbers[0], 0.0) << "program 0 while the drawing runs";
    // The height counts here as well: 200 - 5 - 20 = 175 is the lower edge of the drawing.
    EXPECT_EQ(gl.CallsOf(GLFunction::Translatef).back().numbers, (std::vector<double>{5, 175, 0}));
}

TEST_F(LayerFixture, FlashUpdatesFillsLayerImagesButNeverTheBackground) {
    layer.SetDebugOptions({false, false, true});
    OwnedPixels background = MakePixels(2, 2, 0xFF123456u);
    // Still readable after the frame because the layer keeps its background; the overlay's image
    // needs keepImage for that.
    auto* backgroundPixels = background.buffer.pixels;
    OwnedPixels image = MakePixels(2, 2, 0xFF123456u, 3);
    auto* imagePixels = image.buffer.pixels;
    const auto keepImage = image.watch.lock();  // the layer lets go of it after the upload
    layer.UpdateBackground(std::move(background.buffer));
    auto overlay = layer.CreateOverlay();
    overlay->Update({std::move(image.buffer), {}, {}, {}, {}});
    Frame();
    EXPECT_EQ(backgroundPixels[0], 0xFF123456u);
    // Pixels are 0xAARRGGBB: the fill is opaque with no red or green, and its blue, the low byte,
    // is at least 50.
    EXPECT_EQ(imagePixels[0] & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_GE(imagePixels[0] & 0xFFu, 50u);
    EXPECT_EQ(imagePixels[2], 0xFF123456u) << "the gap between rows is left alone";
}

// ---- the rate controller ----

TEST(FrameRateController, HoldsTheRateForSixtyOneFramesThenKeepsAboutFiftyMsQueued) {
    struct Case {
        const char* name;
        uint32_t queued;
        float factor;
    };
    const Case cases[] = {
        {"empty queue: 20 % more", 0, 1.2f},
        {"on target", 3, 1.0f},
        {"long queue: 20 % fewer", 30, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRateController controller(60.0f);
        EXPECT_NEAR(controller.GetCoefficient(), 1.0 - std::exp(-1.0 / 240.0), 1e-6);
        // The controller's counter runs from 0 to 60 here and has to exceed 60 before a length is
        // used, so call 62 is the first to count.
        for (int i = 0; i < 61; ++i)
            controller.Update(c.queued);
        EXPECT_EQ(controller.GetOutput(), 60.0f);
        // 5000 updates are about 21 time constants of 240, enough for the smoothed length to
        // settle on the input. The bounds are checked on the way to catch any overshoot.
        for (int i = 0; i < 5000; ++i) {
            controller.Update(c.queued);
            ASSERT_GE(controller.GetOutput(), 48.0f);
            ASSERT_LE(controller.GetOutput(), 72.0f);
        }
        EXPECT_NEAR(controller.GetOutput(), 60.0f * c.factor, 0.01f);
        controller.Reset();
        EXPECT_EQ(controller.GetOutput(), 60.0f);
    }
}

}  // namespace
}  // namespace Flarion
