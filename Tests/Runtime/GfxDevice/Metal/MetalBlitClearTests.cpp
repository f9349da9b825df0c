/*
 * Covers the two ways the Metal device fills a target with a quad or a clear: the final blit, with
 * or without a letterbox, and Clear inside or outside an open pass. Both tests read the recorded
 * Metal commands to see what was drawn. The blit test also reads texture bytes, which show clears
 * but not quads, so it flushes and waits for the GPU first. The clear test sets up distinctive
 * state beforehand and checks that the internal quad leaves it unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Metal/MetalBlitClear.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/Metal/MetalProgramTestFixture.h"

namespace MetalBlitClearTestsDetail
{
NSRef<MTLTexture> Target(uint32_t width, uint32_t height, uint32_t format = MTLPixelFormatRGBA8Unorm)
{
    MTLTextureDescriptor d;
    d.width = width, d.height = height, d.pixelFormat = format;
    d.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
    NSRef<MTLTexture> texture = GetMetalBackendDevice()->NewTextureWithDescriptor(&d);
    // Every byte starts as 7, so a pixel that was cleared can be told from one that was left
    // alone.
    std::vector<uint8_t> sevens(texture->LevelSliceBytes(0), 7);
    texture->ReplaceRegion(MTLRegionMake2D(0, 0, width, height), 0, sevens.data(), texture->LevelRowBytes(0));
    return texture;
}
} // namespace MetalBlitClearTestsDetail

TEST_F(MetalDeviceTest, LetterboxBlitClearsTheBorderAndDrawsTheFittedRectangle)
{
    using namespace MetalBlitClearTestsDetail;
    // 1920 by 1080 scaled to a width of 1024 is 576 high; the remaining 448 rows are split into
    // two borders of 224. The second call is the same case turned on its side.
    EXPECT_EQ(FitRectKeepAspect(1920, 1080, 1024, 1024).y, 224);
    EXPECT_EQ(FitRectKeepAspect(1080, 1920, 1024, 1024).x, 224);
    GfxDeviceMetal& device = CreateDeviceWithFrame();
    const TextureID source = device.CreateTextureID(), square = device.CreateTextureID();
    device.UploadTexture2D(source, 2, nullptr, 0, 1920, 1080, kTexFormatRGBA32, 1, 0);
    device.UploadTexture2D(square, 2, nullptr, 0, 64, 64, kTexFormatRGBA32, 1, 0);
    NSRef<MTLTexture> target = Target(1024, 1024);
    MetalFinalBlit& blit = MetalFinalBlit::Get();
    // Prepare picks the target and the pipeline for its pixel format, so it comes before the blit.
    ASSERT_TRUE(blit.Prepare(target.Get()));
    BlitTextureToTarget(blit, device, source, true);
    const auto viewports = RecordedMetalCommands("setViewport");
    ASSERT_FALSE(viewports.empty());
    EXPECT_EQ(viewports.back()->args, (std::vector<int64_t>{0, 224, 1024, 576, 0, 1000}));
    EXPECT_EQ(RecordedMetalCommands("drawIndexedPrimitives").size(), 1u);
    device.Flush();
    MTLStandInWaitIdle();
    EXPECT_TRUE(target->IsDrawn()) << "the quad is recorded, not rasterised";
    target->SetDrawn(false);
    const std::vector<uint8_t> bytes = ReadTexture(target.Get());
    // The first and last pixels lie in the top and bottom borders. Opaque black there, instead of
    // 7, proves that the whole target was cleared and not just the fitted rectangle.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 255}));

    // Equal aspects, or no keep-aspect: nothing is cleared (don't care) and one format keeps one pipeline.
    NSRef<MTLTexture> other = Target(32, 32);
    const int builds = blit.GetPipelineBuildCount();
    ASSERT_TRUE(blit.Prepare(other.Get()));
    // Another texture of the same format must reuse the pipeline; the BGRA target further down
    // must add exactly one.
    EXPECT_EQ(blit.GetPipelineBuildCount(), builds);
    BlitTextureToTarget(blit, device, square, true);
    BlitTextureToTarget(blit, device, source, false);
    device.Flush();
    MTLStandInWaitIdle();
    other->SetDrawn(false);
    // Still 7 after two blits, one with equal aspects and one stretched: neither has a border, so
    // neither may clear.
    EXPECT_EQ(ReadTexture(other.Get())[0], 7);
    NSRef<MTLTexture> bgra = Target(32, 32, MTLPixelFormatBGRA8Unorm);
    blit.Prepare(bgra.Get());
    EXPECT_EQ(blit.GetPipelineBuildCount(), builds + 1);

    // A slice or level other than 0 needs a view the profile may lack.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.metal.hasTextureViewSliceLevel = 0;
    ScopedConsoleCapture console;
    blit.Blit(device, GetMetalTexture(source), 0, 1, 0, 0, false);
    EXPECT_NE(console.text.find("Metal: device doesn't support creating texture view with specific slice and level, skipping blit\n"),
        std::string::npos);
    device.DeleteTexture(source);
    device.DeleteTexture(square);
}

class MetalClearTest : public MetalProgramTest
{
};

TEST_F(MetalClearTest, ClearWithoutAPassUsesLoadActionsAndInsideOneDrawsAndRestores)
{
    GfxDeviceMetal& device = CreateDeviceWithTargets();
    device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_TRUE(MetalActiveTargets.m_PassOpen) << "the clear became the pass's load actions and left it open";
    EXPECT_EQ(device.GetCommandContext().GetPassDescriptor()->colorAttachments[0]->loadAction, uint32_t(MTLLoadActionClear));

    GpuProgramMetal* vertex = NewVertexProgram();
    GpuProgramMetal* fragment = NewFragmentProgram();
    // Programs, wireframe and a view matrix with an offset of 5 are set so that the checks at the
    // end can recognise them after the clear has used its own.
    BindPrograms(vertex, NewParameters("VGlobals", 144, 0), fragment, NewParameters("FGlobals", 16, 0));
    device.SetWireframe(true);
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(0, 3) = 5.0f;
    device.SetViewMatrix(view);
    const Matrix4x4f projection = device.GetProjectionMatrix();
    // Counts both kinds of draw call, so the test does not depend on whether the quad is drawn
    // with indices.
    const size_t draws = RecordedMetalCommands("drawPrimitives").size() + RecordedMetalCommands("drawIndexedPrimitives").size();

    device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 0.25f, 5);
    const size_t after = RecordedMetalCommands("drawPrimitives").size() + RecordedMetalCommands("drawIndexedPrimitives").size();
    EXPECT_EQ(after, draws + 1) << "one quad";
    const auto pipelines = RecordedMetalCommands("setRenderPipelineState");
    ASSERT_FALSE(pipelines.empty());
    const auto* pipeline = static_cast<const MTLRenderPipelineState*>(pipelines.back()->objects[0]);
    EXPECT_EQ(pipeline->vertexFunctionName, "mtlClearVertexShader");
    EXPECT_EQ(pipeline->fragmentFunctionName, "mtlClearFragmentShader");
    const auto references = RecordedMetalCommands("setStencilReferenceValue");
    ASSERT_FALSE(references.empty());
    EXPECT_EQ(references.back()->args[0], 5) << "the requested stencil value";
    // The quad lies at the requested depth (a quarter of the way from near -1 to far 100), and the
    // usual clear at depth 1 on the far plane.
    auto quadDepths = [] {
        std::vector<float> depths;
        auto drawn = RecordedMetalCommands("drawIndexedPrimitives");
        const auto plain = RecordedMetalCommands("drawPrimitives");
        if (drawn.empty() || (!plain.empty() && plain.back() > drawn.back()))
            drawn = plain; // the later of the two kinds (records live in one log, in order)
        if (drawn.empty() || !drawn.back()->state)
            return depths;
        for (int i = 0; i < int(kMTLMaxBufferBindings); ++i)
            if (const auto* buffer = static_cast<const MTLBuffer*>(drawn.back()->state->buffers[0][i]))
            {
                float z;
                // Reads the third float of the first vertex, 8 bytes past the binding's offset,
                // which is z when a position comes first.
                std::memcpy(&z, static_cast<const uint8_t*>(buffer->Contents()) + drawn.back()->state->bufferOffsets[0][i] + 8, 4);
                depths.push_back(z);
            }
        return depths;
    };
    const std::vector<float> quarter = quadDepths();
    // Near -1 and far 100 are 101 apart: -1 + 0.25 * 101 = 24.25, negated because the view looks
    // down negative z. The numbers are exact in floating point, so an exact search works.
    EXPECT_NE(std::find(quarter.begin(), quarter.end(), -24.25f), quarter.end());
    device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    const std::vector<float> far = quadDepths();
    EXPECT_NE(std::find(far.begin(), far.end(), -100.0f), far.end());

    // Checked after two clears inside the pass, so a state that was saved wrongly the first time
    // would show here as well.
    EXPECT_EQ(device.GetCurrentProgram(1), vertex);
    EXPECT_EQ(device.GetCurrentProgram(2), fragment);
    EXPECT_TRUE(device.GetWireframe());
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 5.0f);
    EXPECT_TRUE(std::memcmp(&device.GetProjectionMatrix(), &projection, sizeof(projection)) == 0);
}
