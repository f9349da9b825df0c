// The Metal display surfaces on the Metal stand-in, with a recording surface device: formats and
// usages, proxies, off-screen and multisample targets, sample-count fallback, the frame's late
// drawable acquisition, the compatibility methods and the Metal texture cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Classes/Ondrel/CVTextureCache.h"
#include "Classes/Ondrel/MetalHelper.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Metal/CAMetalLayer.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"
#include "Tests/Classes/DisplayTestSupport.h"

namespace
{
// Besides its own checks, each test here must end without a Metal validation error and with as
// many live Metal objects as it started with.
class MetalSurfaceTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // Counted before Metal is selected and initialised, so whatever those steps and the test
        // create has to be gone again when TearDown compares.
        m_LiveBefore = MTLLiveObjectTotal();
        ResetMTLValidationErrorCount();
        ASSERT_TRUE(Select(apiMetal));
        InitRenderingMTL();
    }
    // The base TearDown runs before the live objects are counted, because it lets go of the
    // display and its surface. A test that keeps a Metal reference of its own beyond its body
    // would fail the count.
    void TearDown() override
    {
        EXPECT_EQ(MTLValidationErrorCount(), 0);
        DisplayFixture::TearDown();
        // These settings are static and outlive the fixture, so they are undone here; otherwise
        // the methods added by the compatibility test would still answer in the tests after it.
        MTLDevice::AddSupportsTextureSampleCountMethod(nullptr);
        MTLTextureDescriptor::AddUsageAccessors(false);
        ResetMTLStandInProfile();
        EXPECT_EQ(MTLLiveObjectTotal(), m_LiveBefore) << MTLDescribeLiveObjects();
    }

    /// The main display, 64 × 32 pixels, with its surface made for the parameters.
    OndrelDisplaySurfaceMTL* MakeSurface(const RenderingSurfaceParams& params)
    {
        // 32 by 16 points at scale 2 give the 64 by 32 pixels. The returned surface belongs to the
        // display, so the pointer must not be used after DisplayManager::ResetInstance.
        DisplayConnection* main = MakeMainDisplay(32, 16, 2);
        main->RecreateSurface(params);
        return main->SurfaceMTL();
    }

    int m_LiveBefore = 0;
};
} // namespace

TEST_F(MetalSurfaceTest, LayerAndProxiesTakeTheFormatOfTheColourSettings)
{
    struct Row
    {
        int wide, srgb;
        uint32_t format;
        const char* space;
    };
    // In both pairs the srgb flag raises the format by one. It changes the colour space only
    // together with wide colour: the two normal rows share "sRGB", the two wide rows differ.
    const Row rows[] = {{0, 0, 80, "sRGB"}, {0, 1, 81, "sRGB"}, {1, 0, 554, "extendedSRGB"}, {1, 1, 555, "extendedLinearSRGB"}};
    for (const Row& row : rows)
    {
        RenderingSurfaceParams params;
        params.wideColor = row.wide;
        params.srgb = row.srgb;
        params.metalFramebufferOnly = 1;
        OndrelDisplaySurfaceMTL* surface = MakeSurface(params);
        ASSERT_NE(surface, nullptr);
        CAMetalLayer* layer = surface->layer.Get();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->PixelFormat(), row.format);
        EXPECT_EQ(surface->colorFormat, row.format);
        EXPECT_STREQ(layer->BackgroundColorSpace(), row.space);
        EXPECT_EQ(layer->BackgroundColor()[3], 1.0);
        EXPECT_TRUE(layer->DrawsAsynchronously());
        EXPECT_FALSE(layer->PresentsWithTransaction());
        EXPECT_TRUE(layer->FramebufferOnly());
        EXPECT_EQ(layer->Device(), surface->device.Get());
        // The proxies stand in for the screen until a drawable is acquired, so their format and
        // size have to equal the layer's.
        for (const NSRef<MTLTexture>& proxy : surface->proxyTextures)
        {
            ASSERT_TRUE(proxy);
            EXPECT_EQ(proxy->PixelFormat(), row.format);
            EXPECT_EQ(proxy->Width(), 64u);
            EXPECT_EQ(proxy->Height(), 32u);
            EXPECT_EQ(proxy->Usage(), 5u);
        }
        // A new surface starts counting at 0; the test of the late acquisition relies on the first
        // frame using proxyTextures[0].
        EXPECT_EQ(surface->proxyCounter.load(), 0);
        EXPECT_EQ(surface->proxySlots[2].load(), -1);
        // Depth and stencil are two separate textures with a format each, not one combined
        // texture.
        ASSERT_TRUE(surface->depthTexture && surface->stencilTexture);
        EXPECT_EQ(surface->depthTexture->PixelFormat(), 252u);
        EXPECT_EQ(surface->stencilTexture->PixelFormat(), 253u);
        EXPECT_EQ(surface->depthTexture->Usage(), 4u);
        EXPECT_EQ(surface->stencilTexture->Usage(), 4u);
        // Drops the display with its surface so that the next row builds a new one from its own
        // parameters.
        DisplayManager::ResetInstance();
    }
}

TEST_F(MetalSurfaceTest, TargetsAreMadeOnlyForASmallerTargetTheCacheOrMultisampling)
{
    struct Row
    {
        int width, samples, cache;
        bool target, msaa;
        const char* targetLabel;
        uint32_t targetWidth;
    };
    const Row rows[] = {
        {-1, 0, 0, false, false, "", 0},             // the screen's size: rendered straight into the drawable
        {32, 0, 0, true, false, "targetColorRT", 32}, // smaller: a target of the rendering size
        {-1, 0, 1, true, false, "targetColorRT", 64}, // the texture cache: a target over a pixel buffer
        {-1, 4, 0, true, true, "", 64},               // multisampled: the resolve target has no label
    };
    for (const Row& row : rows)
    {
        RenderingSurfaceParams params;
        params.renderWidth = row.width;
        // 32 by 16 is half the screen's 64 by 32 in each direction; -1 asks for the screen's size
        // in both.
        params.renderHeight = row.width > 0 ? 16 : -1;
        params.sampleCount = row.samples;
        params.useTextureCache = row.cache;
        OndrelDisplaySurfaceMTL* surface = MakeSurface(params);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(bool(surface->targetColorTexture), row.target) << row.width << " " << row.samples << " " << row.cache;
        EXPECT_EQ(bool(surface->targetMSAATexture), row.msaa);
        if (surface->targetColorTexture)
        {
            // The label tells the cases apart: with multisampling the same member is the texture
            // that samples are resolved into, and it stays unlabelled.
            EXPECT_EQ(surface->targetColorTexture->Label(), row.targetLabel);
            EXPECT_EQ(surface->targetColorTexture->Width(), row.targetWidth);
        }
        if (surface->targetMSAATexture)
        {
            EXPECT_EQ(surface->targetMSAATexture->Label(), "targetAAColorRT");
            EXPECT_EQ(surface->targetMSAATexture->TextureType(), uint32_t(MTLTextureType2DMultisample));
        }
        // The video texture cache and the pixel buffer come as a pair, and only when the
        // parameters ask for the cache.
        EXPECT_EQ(surface->videoTextureCache != nullptr, row.cache != 0);
        EXPECT_EQ(surface->pixelBuffer != nullptr, row.cache != 0);
        DisplayManager::ResetInstance();
    }
    // Checked after the last reset. The CoreVideo objects have live counts of their own, which the
    // fixture's Metal object count is not asked about.
    EXPECT_EQ(CVPixelBuffer::LiveCount(), 0);
    EXPECT_EQ(CVMetalTexture::LiveCount(), 0);
    EXPECT_EQ(CVMetalTextureCache::LiveCount(), 0);
}

TEST_F(MetalSurfaceTest, UnsupportedSampleCountsFallBackToFour)
{
    MTLStandInProfile profile;
    // The profile has to be in place before the surface is made, because the sample count is
    // settled then: 8 is not among 1 and 4, so 4 is used.
    profile.sampleCounts = {1, 4};
    SetMTLStandInProfile(profile);
    RenderingSurfaceParams params;
    params.sampleCount = 8;
    OndrelDisplaySurfaceMTL* surface = MakeSurface(params);
    ASSERT_TRUE(surface->targetMSAATexture && surface->depthTexture && surface->stencilTexture);
    EXPECT_EQ(surface->targetMSAATexture->SampleCount(), 4u);
    // Metal needs the same sample count on all attachments of a render pass, so depth and stencil
    // must follow the colour target to 4 rather than keep the requested 8.
    EXPECT_EQ(surface->depthTexture->SampleCount(), 4u);
    EXPECT_EQ(surface->stencilTexture->SampleCount(), 4u);
    EXPECT_EQ(surface->depthTexture->TextureType(), uint32_t(MTLTextureType2DMultisample));
}

TEST_F(MetalSurfaceTest, AFrameAcquiresItsDrawableOnlyWhenTheScreenIsFirstDrawn)
{
    OndrelDisplaySurfaceMTL* surface = MakeSurface(RenderingSurfaceParams());
    CAMetalLayer* layer = surface->layer.Get();
    StartFrameRenderingMTL(surface);
    EXPECT_EQ(surface->drawableTexture.Get(), surface->proxyTextures[0].Get());
    EXPECT_EQ(layer->DrawablesInFlight(), 0) << "no drawable before the screen is bound";
    // The lookup gives the texture to draw into and a back reference to the display surface. With
    // that reference the device can ask for the drawable at the moment it binds the screen.
    const MetalSurfaceTextures screen = device.GetMetalSurface(surface->renderColorBuffer);
    EXPECT_EQ(screen.texture, surface->proxyTextures[0].Get()) << "rendered straight into the screen";
    EXPECT_EQ(screen.displaySurface, surface);
    EXPECT_EQ(device.GetMetalSurface(surface->systemColorBuffer).displaySurface, surface);

    // The device binds the screen: the drawable is taken once, as late as that.
    MTLTexture* drawable = AcquireNextDrawable(static_cast<OndrelDisplaySurfaceMTL*>(screen.displaySurface));
    ASSERT_NE(drawable, nullptr);
    // A second request in the same frame returns the drawable already held; taking another would
    // raise the number in flight to 2.
    EXPECT_EQ(AcquireNextDrawable(surface), drawable);
    EXPECT_EQ(layer->DrawablesInFlight(), 1);
    EXPECT_EQ(surface->drawableTexture.Get(), drawable);
    EXPECT_EQ(drawable->Width(), 64u);
    EXPECT_EQ(AcquireNextDrawable(nullptr), nullptr);

    // Ending the frame releases both the drawable and its texture, so the next frame starts from a
    // proxy again.
    EndFrameRenderingMTL(surface);
    EXPECT_FALSE(surface->drawable);
    EXPECT_FALSE(surface->drawableTexture);

    // A starved layer keeps the proxy.
    StartFrameRenderingMTL(surface);
    // With no drawable to be had the call returns null but leaves the proxy in drawableTexture, so
    // the frame still has a texture to render into.
    layer->SetForceNoDrawable(true);
    EXPECT_EQ(AcquireNextDrawable(surface), nullptr);
    EXPECT_EQ(surface->drawableTexture.Get(), surface->proxyTextures[0].Get());
    PresentMTL(surface); // nothing to present
    EndFrameRenderingMTL(surface);
}

TEST_F(MetalSurfaceTest, AFrameBeforeTheSystemSurfaceDropsCameraTargetsAndBindsNothing)
{
    DisplayConnection* main = MakeMainDisplay(32, 16, 2);
    // InitRendering without RecreateSurface leaves the surface without its system colour buffer,
    // which is the state this test needs.
    main->InitRendering();
    OndrelDisplaySurfaceMTL* surface = main->SurfaceMTL();
    // Forgets the calls made during setup; the comparison below is of the whole trace, so a single
    // further device call in StartFrameRenderingMTL would fail it.
    device.trace.clear();
    StartFrameRenderingMTL(surface);
    EXPECT_EQ(device.trace, (std::vector<std::string>{"DropCameraTargets"}));
    EXPECT_FALSE(surface->drawableTexture);
    EXPECT_EQ(surface->systemColorBuffer, nullptr);
}

TEST_F(MetalSurfaceTest, AnOffScreenTargetIsCopiedToTheDrawableAtPresent)
{
    RenderingSurfaceParams params;
    params.renderWidth = 32;
    params.renderHeight = 16;
    OndrelDisplaySurfaceMTL* surface = MakeSurface(params);
    StartFrameRenderingMTL(surface);
    // The render handle now leads to the 32 by 16 target. As it has no back reference, binding it
    // does not take a drawable; that waits for the copy.
    EXPECT_EQ(device.GetMetalSurface(surface->renderColorBuffer).texture, surface->targetColorTexture.Get());
    EXPECT_EQ(device.GetMetalSurface(surface->renderColorBuffer).displaySurface, nullptr) << "the target has no back reference";
    device.trace.clear();
    InstallMetalDisplayShell(true); // the copy asks the display side for the drawable
    PreparePresentMTL(surface);
    // Taken away again at once, as only the copy needs it; the drawable stays with the surface
    // until the frame ends.
    InstallMetalDisplayShell(false);
    ASSERT_TRUE(surface->drawable) << "the copy acquires the drawable";
    EXPECT_EQ(device.lastBlitSource, surface->targetColorTexture.Get());
    EXPECT_EQ(device.lastBlitScreen, surface->drawable->Texture());
    // Once the copy holds the drawable, the system buffer no longer points back to the surface.
    EXPECT_EQ(device.GetMetalSurface(surface->systemColorBuffer).displaySurface, nullptr) << "the back reference is cleared";
    EndFrameRenderingMTL(surface);
}

TEST_F(MetalSurfaceTest, CompatibilityMethodsAnswerOneAndFourOnDevicesWithoutThem)
{
    MTLStandInProfile profile;
    profile.answersSampleCounts = false;
    profile.textureDescriptorHasUsage = false;
    SetMTLStandInProfile(profile);
    NSRef<MTLDevice> metal = MakeNSRef<MTLDevice>();
    // Confirms that both methods are really absent first, so that the answers after the
    // installation can only come from the added ones.
    EXPECT_FALSE(metal->RespondsToSelector("supportsTextureSampleCount:"));
    EXPECT_FALSE(MakeNSRef<MTLTextureDescriptor>()->RespondsToSelector("usage"));
    InstallMetalCompatibilityMethods(metal.Get());
    EXPECT_TRUE(metal->RespondsToSelector("supportsTextureSampleCount:"));
    // Runs through 0 and the counts in between as well: the added method accepts exactly 1 and 4,
    // and 4 is also the count the surfaces fall back to.
    for (int count = 0; count <= 8; ++count)
        EXPECT_EQ(metal->SupportsTextureSampleCount(count), count == 1 || count == 4) << count;
    auto descriptor = MakeNSRef<MTLTextureDescriptor>();
    EXPECT_TRUE(descriptor->RespondsToSelector("usage"));
    descriptor->usage = 5;
    EXPECT_EQ(descriptor->EffectiveUsage(), 0u) << "setUsage: does nothing, usage answers 0";

    // A device that answers itself keeps its own answers.
    ResetMTLStandInProfile();
    // The added method is removed first, or the device would go on giving its answers. The same
    // device object then answers for 2, which the added method refuses, so the second installation
    // has replaced nothing.
    MTLDevice::AddSupportsTextureSampleCountMethod(nullptr);
    InstallMetalCompatibilityMethods(metal.Get());
    EXPECT_TRUE(metal->SupportsTextureSampleCount(2));
}

TEST_F(MetalSurfaceTest, TheMetalTextureCacheCopiesAPixelBufferIntoATexture)
{
    NSObject* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    NSObject* pixels = nullptr;
    // Hands back two objects: the texture as the result and the pixel buffer through the pointer.
    // Each needs its own release, and the buffer stays usable after the texture is released below.
    NSObject* texture = CreateCVPixelBufferTexture(cache, 4, 2, &pixels);
    ASSERT_NE(texture, nullptr);
    auto* buffer = dynamic_cast<CVPixelBuffer*>(pixels);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->PixelFormat(), 1111970369u);
    EXPECT_TRUE(buffer->Attributes().metalCompatibility);
    CFRelease(texture);

    // 4 by 2 pixels of 4 bytes make 32 bytes. The values run from 0 to 31 * 7 = 217, so each fits
    // a byte and is unique, and a shifted or swapped pixel would show.
    for (int i = 0; i < 32; ++i)
        buffer->BaseAddress()[i] = static_cast<uint8_t>(i * 7);
    // Made only after the buffer is filled, because the texture takes a copy of the pixels at this
    // point.
    texture = CreateCVTextureFromImage(cache, pixels, 4, 2);
    MTLTexture* metal = GetMetalTextureFromCVTextureCache(texture);
    ASSERT_NE(metal, nullptr);
    EXPECT_EQ(metal->PixelFormat(), 80u);
    // The general accessor returns the Metal texture's address as an integer, not a separate
    // handle.
    EXPECT_EQ(GetTextureFromCVTexture(texture), reinterpret_cast<uintptr_t>(metal));
    uint8_t read[32] = {};
    // 16 is the length of a row in bytes, 4 pixels of 4 bytes.
    metal->GetBytes(read, 16, MTLRegionMake2D(0, 0, 4, 2), 0);
    EXPECT_EQ(std::memcmp(read, buffer->BaseAddress(), sizeof read), 0);

    testing::internal::CaptureStdout();
    // The buffer is 4 wide, so a width of 5 is refused, as is a null buffer. Both return null and
    // print a code of their own, which is why standard output is captured around them.
    EXPECT_EQ(CreateCVTextureFromImage(cache, pixels, 5, 2), nullptr);
    EXPECT_EQ(CreateCVTextureFromImage(cache, nullptr, 4, 2), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6681"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"), std::string::npos) << printed;

    FlushCVTextureCache(cache);
    // This is the second texture; the first was released above. With the buffer and the cache each
    // release matches one creation, and the three counts below reach 0.
    CFRelease(texture);
    CFRelease(pixels);
    CFRelease(cache);
    EXPECT_EQ(CVMetalTexture::LiveCount(), 0);
    EXPECT_EQ(CVMetalTextureCache::LiveCount(), 0);
    EXPECT_EQ(CVPixelBuffer::LiveCount(), 0);
}

TEST_F(MetalSurfaceTest, TheShellDrivesTheEnginesMetalDeviceThroughTheMainDisplay)
{
    OndrelDisplaySurfaceMTL* surface = MakeSurface(RenderingSurfaceParams());
    InstallMetalDisplayShell(true);
    MetalDisplayInterface* display = GetMetalDisplayInterface();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetDisplayMetalDevice(), surface->device.Get());
    EXPECT_EQ(display->GetMainDisplayCommandQueue(), surface->commandQueue.Get());
    EXPECT_EQ(display->GetMainDisplayDrawableQueue(), surface->drawableCommandQueue.Get());
    // Drawables are presented from a queue of their own, separate from the one for rendering
    // commands.
    EXPECT_NE(surface->commandQueue.Get(), surface->drawableCommandQueue.Get());
    // Through the interface the frame calls take no surface; they act on the main display's, as
    // the checks on its handles show.
    display->StartFrameRendering();
    EXPECT_EQ(display->GetMainDisplayColorSurface(), surface->renderColorBuffer);
    EXPECT_EQ(display->GetMainDisplayDepthSurface(), surface->renderDepthBuffer);
    EXPECT_NE(display->AcquireNextDrawable(surface), nullptr);
    display->EndFrameRendering();
    EXPECT_FALSE(surface->drawable);
    // The interface is global, so it is removed before the test ends and not left pointing at this
    // test's display.
    InstallMetalDisplayShell(false);
    EXPECT_EQ(GetMetalDisplayInterface(), nullptr);
}
