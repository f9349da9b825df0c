// Read-back, grab, depth resolve, mip generation and program names of the OpenGL ES device on
// Mesa: multisampled targets compared with the same scene drawn single-sampled, grab rectangles
// clipped at both surfaces, and mip level 1 against the box average of level 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Tests/Runtime/GfxDevice/GLES/DrawsGLESTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using GfxDeviceGLESTesting::ColorLayout;
using GfxDeviceGLESTesting::ColorVertex;
using GfxDeviceGLESTesting::kColorChannels;
using GfxDeviceGLESTesting::ReadDrawShader;
using ScriptingTestHarness::LogEntryCapture;

// Draws one small scene of two overlapping triangles on a real GL device and compares, pixel by
// pixel, what the device's resolve, grab and mip paths give back. A scene test first calls
// StartScene, which builds the program, vertex buffer and declaration that Draw relies on and
// opens the frame. Surfaces come from Surface, get their content from DrawScene or Fill, and are
// read through Contents; these last three change the active target, so the order of calls decides
// what a grab copies. The expected pixels come from a single-sampled rendering, from the source
// surface itself or from a formula.
constexpr int kSize = 64;

// Owns the surfaces its tests use: a test takes them from Surface and never destroys them, so one
// that stops at a failed ASSERT leaves none behind.
class ReadbackGLESMesa : public GfxDeviceGLESTesting::DrawProgramsGLESMesa
{
protected:
    void TearDown() override
    {
        // The back buffer becomes the target first, so that no surface is destroyed while it is
        // still bound. The device is null when the start failed, and then there is nothing to
        // undo.
        if (device != nullptr)
            device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
        if (device != nullptr)
            for (RenderSurfaceBase*& surface : m_Surfaces)
                device->DestroyRenderSurface(surface);
        m_Surfaces.clear();
        // The base class goes last, because the loop above still needs the device.
        GfxDeviceGLESTesting::DrawProgramsGLESMesa::TearDown();
    }

    bool StartScene()
    {
        if (!Start(kGfxRendererOpenGLES3x, kSize))
            return false;
        Program(ReadDrawShader("FlatColor300.glsl"));
        // Red at depth 0.5 behind green at depth 0.2, most of the target left clear.
        const ColorVertex vertices[12] = {{-0.8f, -0.8f, 0.5f, 255, 0, 0, 255}, {0.6f, -0.7f, 0.5f, 255, 0, 0, 255},
            {-0.2f, 0.7f, 0.5f, 255, 0, 0, 255}, {0.1f, 0.2f, 0.2f, 0, 255, 0, 255}, {0.9f, 0.1f, 0.2f, 0, 255, 0, 255},
            {0.5f, 0.9f, 0.2f, 0, 255, 0, 255},
            // A white quad at depth 0.35, for depth tests against the scene.
            {-1, -1, 0.35f, 255, 255, 255, 255}, {1, -1, 0.35f, 255, 255, 255, 255}, {1, 1, 0.35f, 255, 255, 255, 255},
            {-1, -1, 0.35f, 255, 255, 255, 255}, {1, 1, 0.35f, 255, 255, 255, 255}, {-1, 1, 0.35f, 255, 255, 255, 255}};
        // One buffer serves both draws: vertices 0 to 5 are the red and green triangles, 6 to 11
        // the white quad, so Draw(0) gives the scene and Draw(6) the quad.
        m_Vertices = Buffer(kGfxBufferTargetVertex, vertices, sizeof(vertices), sizeof(ColorVertex));
        m_Declaration = device->GetVertexDeclaration(ColorLayout());
        device->BeginFrame();
        return true;
    }

    // The surface is remembered for TearDown. Without a texture it gets a default TextureID and
    // cannot be sampled later. The flags reach colour surfaces only; the depth call passes 0 in
    // their place.
    RenderSurfaceBase* Surface(bool color, int samples, uint32_t flags = 0, bool texture = true)
    {
        const TextureID id = texture ? device->CreateTextureID() : TextureID();
        RenderSurfaceBase* surface = color ? device->CreateRenderColorSurface(id, kSize, kSize, samples, 1, 0, 0, flags)
                                           : device->CreateRenderDepthSurface(id, kSize, kSize, samples, 1, 2, 0, 0);
        m_Surfaces.push_back(surface);
        return surface;
    }

    // Draws two triangles, six vertices from firstVertex on, into whatever target and state are
    // current.
    void Draw(int firstVertex)
    {
        // The 16 has to equal sizeof(ColorVertex), the stride StartScene gave the buffer.
        VertexStreamSource stream{m_Vertices, 16};
        DrawBuffersRange range;
        range.firstVertex = static_cast<uint32_t>(firstVertex);
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, 2, &stream, 1, &range, 1, m_Declaration, kColorChannels);
    }

    // The two triangles into the target, over a cleared colour and depth.
    void DrawScene(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        device->SetRenderTargets(InitRenderTargetSetup(color, depth));
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        // A GL clear is limited by the scissor box, so the scissor goes off before the clear;
        // otherwise old pixels outside the box would survive.
        device->DisableScissor();
        device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
        PlainDrawState();
        // Green is both nearer than red and later in the buffer, so it ends on top even when the
        // depth surface is null, as in the clipping test.
        Draw(0);
    }

    // Leaves the surface bound as the target. A caller that wants to grab from another surface
    // afterwards has to bind that one again.
    std::vector<uint8_t> Contents(RenderSurfaceBase* color, int width = kSize, int height = kSize)
    {
        device->SetRenderTargets(InitRenderTargetSetup(color, nullptr));
        return Screenshot(0, 0, width, height);
    }

    // Clears the colour only and leaves the surface bound. It does not touch the scissor, so it
    // counts on DrawScene having turned it off.
    void Fill(RenderSurfaceBase* color, const ColorRGBAf& value)
    {
        device->SetRenderTargets(InitRenderTargetSetup(color, nullptr));
        device->SetViewport(RectInt{0, 0, kSize, kSize});
        device->Clear(kGfxClearColor, value, 1.0f, 0);
    }

    GfxBuffer* m_Vertices = nullptr;
    void* m_Declaration = nullptr;
    // Everything Surface handed out, in order of creation, until TearDown destroys it.
    std::vector<RenderSurfaceBase*> m_Surfaces;
};

// Whether two frames agree within 2 wherever the single-sampled frame is flat around a pixel
// (edges may differ: there the multisampled frame blends), and differ at some edge.
void ExpectResolvedLike(const std::vector<uint8_t>& resolved, const std::vector<uint8_t>& single, int size, const char* what)
{
    // Both images are indexed with the same offsets below, so their sizes must match. A failed
    // ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(resolved.size(), single.size()) << what;
    int interiorMismatches = 0, blendedEdges = 0;
    // Four bytes a pixel, rows without padding: with size 64, channel 1 of pixel (3, 2) is byte (2
    // * 64 + 3) * 4 + 1 = 525.
    const auto at = [&](const std::vector<uint8_t>& image, int x, int y, int c) { return image[(static_cast<size_t>(y) * size + x) * 4 + c]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // A pixel counts as an edge when any of its eight neighbours in the single-sampled
            // image has another red, green or blue value, however small the difference.
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx)
                {
                    // Clamping makes a pixel at the border compare with itself instead of reading
                    // outside the image.
                    const int nx = std::clamp(x + dx, 0, size - 1), ny = std::clamp(y + dy, 0, size - 1);
                    for (int c = 0; c < 3; ++c)
                        edge = edge || at(single, nx, ny, c) != at(single, x, y, c);
                }
            bool differs = false;
            for (int c = 0; c < 4; ++c)
                differs = differs || std::abs(at(resolved, x, y, c) - at(single, x, y, c)) > 2;
            // The same difference is an error inside a flat area and a sign of blending at an
            // edge, so the two are counted apart: the first must be zero, the second must not.
            if (differs && !edge)
                ++interiorMismatches;
            if (differs && edge)
                ++blendedEdges;
        }
    EXPECT_EQ(interiorMismatches, 0) << what;
    EXPECT_GT(blendedEdges, 0) << what << ": no edge was blended, so nothing was multisampled";
}

TEST_F(ReadbackGLESMesa, GrabAndReadBackOfAMultisampledTargetGiveTheResolvedImage)
{
    ONDREL_EXPECT_GL_CONTEXT(StartScene());
    // Multisampling without automatic resolve is what makes the device resolve explicitly, which
    // is the path under test.
    ASSERT_TRUE(GetGraphicsCaps().hasMultiSample);
    ASSERT_FALSE(GetGraphicsCaps().hasMultiSampleAutoResolve);
    RenderSurfaceBase* singleColor = Surface(true, 1);
    RenderSurfaceBase* singleDepth = Surface(false, 1, 0, false);
    DrawScene(singleColor, singleDepth);
    // Taken before the multisampled surfaces exist; this is the reference for the read-back and
    // the whole grab.
    const std::vector<uint8_t> single = Contents(singleColor);

    RenderSurfaceBase* color = Surface(true, 4);
    RenderSurfaceBase* depth = Surface(false, 4, 0, false);
    // Storage creation may lower the sample count, so the count is checked before the images are.
    ASSERT_EQ(color->samples, 4);

    // Read-back resolves first (GL cannot read a multisampled framebuffer).
    DrawScene(color, depth);
    std::vector<uint8_t> readBack(static_cast<size_t>(kSize) * kSize * 4);
    // The image only refers to the vector's memory, with rows of 64 * 4 = 256 bytes, so the
    // read-back lands in readBack.
    ImageRef image(kSize, kSize, kSize * 4, kTexFormatRGBA32, readBack.data());
    ASSERT_TRUE(device->ReadbackImage(image, RectInt{0, 0, kSize, kSize}, 0, 0));
    ExpectResolvedLike(readBack, single, kSize, "read-back");

    // The whole target resolves straight into the destination; a part goes through a resolved copy.
    RenderSurfaceBase* whole = Surface(true, 1);
    // A grab copies from the active target, which is still the multisampled one DrawScene bound.
    device->GrabIntoRenderTexture(whole, nullptr, RectInt{0, 0, kSize, kSize});
    RenderSurfaceBase* part = Surface(true, 1);
    // Blue does not occur in the scene, so any pixel the grab leaves alone can be recognised. Fill
    // also changes the target, hence the new binding before the grab.
    Fill(part, ColorRGBAf(0, 0, 1, 1));
    device->SetRenderTargets(InitRenderTargetSetup(color, depth));
    device->GrabIntoRenderTexture(part, nullptr, RectInt{16, 8, 32, 40});
    ExpectResolvedLike(Contents(whole), single, kSize, "whole grab");
    // The part is the same resolve's pixels, moved to (0, 0), over the destination's blue.
    const std::vector<uint8_t> partPixels = Contents(part);
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t blue[4] = {0, 0, 255, 255};
            // The grabbed part starts at (16, 8): pixel (0, 0) must equal read-back pixel (16, 8),
            // and the last one, (31, 39), must equal (47, 47). Beyond 32 x 40 the blue must
            // remain.
            const uint8_t* want = x < 32 && y < 40 ? &readBack[(static_cast<size_t>(y + 8) * kSize + x + 16) * 4] : blue;
            wrong += std::memcmp(&partPixels[(static_cast<size_t>(y) * kSize + x) * 4], want, 4) != 0 ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0) << "part grab";
    // GL keeps an error until it is asked for, so one check at the end can cover the calls of the
    // whole test.
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ReadbackGLESMesa, DepthResolvedFromAMultisampledTargetHidesWhatTheSceneHides)
{
    ONDREL_EXPECT_GL_CONTEXT(StartScene());
    // The scene's depth, then a quad between the triangles' depths tested against it: the quad
    // shows where the depth is the red triangle's or the clear value, not where it is green's.
    const auto quadOver = [&](RenderSurfaceBase* sceneDepth, RenderSurfaceBase* testDepth) {
        // The attachments of a framebuffer need the same sample count, so the colour surface
        // follows the depth surface.
        RenderSurfaceBase* color = Surface(true, sceneDepth->samples);
        DrawScene(color, sceneDepth);
        // With the same surface for both, the scene's own depth is tested directly; that run is
        // the reference for the resolved one.
        if (testDepth != sceneDepth)
            device->ResolveDepthIntoTexture(sceneDepth, testDepth);
        RenderSurfaceBase* target = Surface(true, 1);
        device->SetRenderTargets(InitRenderTargetSetup(target, testDepth));
        // Only the colour is cleared: clearing the depth too would wipe out the values under test.
        device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        PlainDrawState();
        GfxDepthState noWrite;
        // The quad is tested against the depth but must not change it. This state is set after
        // PlainDrawState so that it is the one in force for the draw.
        noWrite.depthFunction = 2;
        noWrite.depthWrite = 0;
        device->SetDepthState(device->CreateDepthState(noWrite));
        Draw(6);
        return Contents(target);
    };
    RenderSurfaceBase* singleDepth = Surface(false, 1);
    const std::vector<uint8_t> single = quadOver(singleDepth, singleDepth);
    // The scene is drawn with 4 samples and its depth resolved into a single-sampled texture,
    // which the quad is then tested against.
    const std::vector<uint8_t> resolved = quadOver(Surface(false, 4, 0, false), Surface(false, 1));
    int agree = 0, shown = 0;
    for (size_t i = 0; i < single.size(); i += 4)
    {
        // One channel is enough, since the target holds only the black clear colour and the white
        // quad: 255 means the quad shows, 0 that it is hidden.
        agree += single[i] == resolved[i] ? 1 : 0;
        shown += single[i] == 255 ? 1 : 0;
    }
    // The green triangle covers 0.3 of the 4 square units of clip space, about 307 of 4096 pixels,
    // so roughly 3789 should show.
    EXPECT_GT(shown, kSize * kSize / 2) << "the quad shows over the clear depth and the red triangle";
    EXPECT_LT(shown, kSize * kSize) << "the green triangle hides part of it";
    // Allows 2 * 64 = 128 pixels to differ, so at least 3968 of 4096 must agree.
    EXPECT_GE(agree, kSize * kSize - 2 * kSize) << "only edge pixels may differ";
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ReadbackGLESMesa, GrabRectanglesAreClippedToBothSurfaces)
{
    ONDREL_EXPECT_GL_CONTEXT(StartScene());
    RenderSurfaceBase* source = Surface(true, 1);
    DrawScene(source, nullptr);
    const std::vector<uint8_t> scene = Contents(source);
    struct Case
    {
        RectInt requested;
        RectInt copied; // source rectangle that lands at (0, 0); empty when nothing is copied
    };
    // In the first case x runs from -8 to 23 and y from -4 to 27, which leaves 24 x 28 pixels. In
    // the second, 64 - 48 = 16 columns and 64 - 40 = 24 rows remain. The last three miss the
    // surface or have no width. What remains always lands at (0, 0), not at its offset within the
    // request.
    const Case cases[] = {
        {{-8, -4, 32, 32}, {0, 0, 24, 28}},
        {{48, 40, 32, 32}, {48, 40, 16, 24}},
        {{10, 10, 200, 5}, {10, 10, 54, 5}},
        {{70, 0, 8, 8}, {0, 0, 0, 0}},
        {{0, 0, 0, 16}, {0, 0, 0, 0}},
        {{-40, -40, 20, 20}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A new blue destination for each case, so that pixels from an earlier grab cannot pass
        // for this one's.
        RenderSurfaceBase* destination = Surface(true, 1);
        Fill(destination, ColorRGBAf(0, 0, 1, 1));
        // Fill has bound the destination, and the grab reads from the active target.
        device->SetRenderTargets(InitRenderTargetSetup(source, nullptr));
        LogEntryCapture log;
        device->GrabIntoRenderTexture(destination, nullptr, c.requested);
        const bool nothing = c.copied.width == 0;
        EXPECT_EQ(log.Count("holds no pixel of the 64 x 64 render target; nothing is copied"), nothing ? 1u : 0u)
            << c.requested.x << "," << c.requested.y;
        const std::vector<uint8_t> pixels = Contents(destination);
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
                // For the empty cases the width is 0, so no pixel is inside and the whole
                // destination must still be blue.
                const bool inside = x < c.copied.width && y < c.copied.height;
                const uint8_t marker[4] = {0, 0, 255, 255};
                const uint8_t* want = inside ? &scene[(static_cast<size_t>(y + c.copied.y) * kSize + x + c.copied.x) * 4] : marker;
                wrong += std::memcmp(p, want, 4) != 0 ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << "grab of (" << c.requested.x << ", " << c.requested.y << ", " << c.requested.width << " x "
                            << c.requested.height << ")";
    }
    // Read-back refuses what lies outside the target.
    std::vector<uint8_t> pixels(16 * 16 * 4);
    ImageRef image(16, 16, 64, kTexFormatRGBA32, pixels.data());
    LogEntryCapture log;
    // Columns 56 to 71 reach past the last column, 63. Unlike a grab, a read-back is not clipped:
    // it fails as a whole and logs one message.
    EXPECT_FALSE(device->ReadbackImage(image, RectInt{56, 0, 16, 16}, 0, 0));
    EXPECT_EQ(log.Count("Reading pixels out of bounds of the current active render texture"), 1u);
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ReadbackGLESMesa, MipLevelOneIsTheBoxAverageOrTheFallbackForUnfilterableFormats)
{
    ONDREL_EXPECT_GL_CONTEXT(StartScene());
    // Neighbouring texels get clearly different values, so an average can be told from a copied
    // texel. In channel 0 the first 2 x 2 block is 0, 37, 91 and 128, with the sum 256 and the
    // mean 64.
    const auto texel = [](int x, int y, int c) { return static_cast<uint8_t>((x * 37 + y * 91 + c * 53) & 255); };
    std::vector<uint8_t> levelZero(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int c = 0; c < 4; ++c)
                levelZero[(static_cast<size_t>(y) * kSize + x) * 4 + c] = texel(x, y, c);
    enum Expect
    {
        kBoxAverage,
        // The fallback may pick any one of the four source texels, so the test does not fix which.
        kOneOfTheFour,
        kUntouched
    };
    struct Case
    {
        const char* what;
        uint32_t usageCleared; // format usage bits taken away
        Expect expect;
    };
    const Case cases[] = {{"filterable", 0, kBoxAverage}, {"not filterable", 2, kOneOfTheFour}, {"neither", 2 | 16, kUntouched}};
    for (const Case& c : cases)
    {
        // The message is logged once per set, so the set is emptied to let each case report on its
        // own.
        ClearLogMessageOnceSet();
        RenderSurfaceBase* surface = Surface(true, 1, kSurfaceFlagMipmapped);
        const int format = static_cast<RenderSurfaceGLES*>(surface)->graphicsFormat;
        const uint32_t usage = GetGraphicsCaps().formatUsage[format];
        device->UploadTextureSubData2D(surface->textureID, levelZero.data(), levelZero.size(), 0, RectInt{0, 0, kSize, kSize}, kTexFormatRGBA32);
        // The bits are taken away only around GenerateMips: the upload before it sees the real
        // capabilities, and they are put back before any check, since the table is shared by the
        // whole device.
        GetGraphicsCaps().formatUsage[format] = usage & ~c.usageCleared;
        LogEntryCapture log;
        device->GenerateMips(surface);
        GetGraphicsCaps().formatUsage[format] = usage;
        EXPECT_EQ(log.Count("the mip levels are left as they are"), c.expect == kUntouched ? 1u : 0u) << c.what;
        RenderTargetSetup levelOne = InitRenderTargetSetup(surface, nullptr);
        // Level 1 is bound as the target itself, so the read-back sees its 32 x 32 texels
        // directly.
        levelOne.mipLevel = 1;
        device->SetRenderTargets(levelOne);
        const std::vector<uint8_t> pixels = Screenshot(0, 0, kSize / 2, kSize / 2);
        int wrong = 0;
        for (int y = 0; y < kSize / 2; ++y)
            for (int x = 0; x < kSize / 2; ++x)
                for (int ch = 0; ch < 4; ++ch)
                {
                    const int value = pixels[(static_cast<size_t>(y) * (kSize / 2) + x) * 4 + ch];
                    // Texel (x, y) of level 1 covers a 2 x 2 block of level 0: (5, 3) covers (10,
                    // 6), (11, 6), (10, 7) and (11, 7).
                    const int a = texel(2 * x, 2 * y, ch), b = texel(2 * x + 1, 2 * y, ch), d = texel(2 * x, 2 * y + 1, ch),
                              e = texel(2 * x + 1, 2 * y + 1, ch);
                    bool good = false;
                    // Comparing four times the value with the sum avoids a division. For the sum
                    // 256, a value of 65 is off by 4 and passes, while 66 is off by 8 and fails.
                    if (c.expect == kBoxAverage)
                        good = std::abs(value * 4 - (a + b + d + e)) <= 4 + 2; // within 1 of the mean, rounding either way
                    else if (c.expect == kOneOfTheFour)
                        good = value == a || value == b || value == d || value == e;
                    else
                        good = value == 0;
                    wrong += good ? 0 : 1;
                }
        EXPECT_EQ(wrong, 0) << c.what;
    }
    // Null and placeholder surfaces generate nothing and report nothing.
    LogEntryCapture log;
    device->GenerateMips(nullptr);
    device->GenerateMips(Surface(true, 1, kSurfaceFlagNoStorage));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ReadbackGLESMesa, AProgramNameLabelsItsGLProgramWhereLabelsExist)
{
    ONDREL_EXPECT_GL_CONTEXT(Start(kGfxRendererOpenGLES3x, 16));
    GpuProgram* program = Program(ReadDrawShader("FlatColor300.glsl"));
    const GLuint name = static_cast<GlslGpuProgramGLES*>(program)->GetProgramName();
    ASSERT_NE(name, 0u);
    // Reads the label back from GL. The length starts at 0, so the result is an empty string when
    // GL returns nothing.
    const auto label = [&] {
        char text[64] = {};
        GLsizei length = 0;
        device->GetWrapper().GetObjectLabel(2, name, sizeof(text), &length, text);
        return std::string(text, static_cast<size_t>(length));
    };
    LogEntryCapture log;
    device->SetGpuProgramName(program, "Water (pass 0)");
    // The expectation follows the capability, so the test holds on drivers with and without
    // labels.
    EXPECT_EQ(label(), GetGraphicsCaps().gles.hasDebugLabel ? "Water (pass 0)" : "");
    // Without labels (scripted) the call does nothing; null arguments are ignored.
    const bool hadLabels = GetGraphicsCaps().gles.hasDebugLabel;
    GetGraphicsCaps().gles.hasDebugLabel = false;
    device->SetGpuProgramName(program, "Other");
    device->SetGpuProgramName(nullptr, "Other");
    device->SetGpuProgramName(program, nullptr);
    // Put back before the checks, so the changed capability does not outlast the three calls it is
    // meant for.
    GetGraphicsCaps().gles.hasDebugLabel = hadLabels;
    EXPECT_EQ(label(), hadLabels ? "Water (pass 0)" : "");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
