/*
 * Drives the functions through which the platform shell creates, binds, blits and destroys render
 * surfaces, and those that answer its questions about settings and frame statistics. A recording
 * device stands behind the surface functions and writes each call into a trace; the fixture also
 * puts its own hooks into the shell interface, and the context hooks write to that same trace, so
 * the order across both sides can be compared. A global number selects the rendering interface
 * that the shell claims to use. Everything installed here is global, so the fixture and the longer
 * tests save what they replace and put it back. The gamut test uses real player settings and
 * device profiles instead of the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/RuntimeMethods.h"
#include "Platform/Metal/MTLResources.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PresentFrameGLES.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceGlue.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalDisplay.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Support/RecordingDisplaySurfaceDevice.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
// The shell hooks below capture nothing, so what they read and write has to be global. In these
// tests 2 and 3 take the OpenGL ES paths and 4 takes the Metal one.
int g_GlueTestApi = 3;
// Points at the trace of the running test's device and is null between tests.
std::vector<std::string>* g_GlueShellTrace = nullptr;
ShellFrameStatistics g_GlueLastStatistics;
int g_GluePresents = 0;

class RenderSurfaceGlueTest : public ::testing::Test
{
protected:
    // Starts from a copy of the current shell and replaces only the entries the tests observe; the
    // rest keep working as they did. The context hooks return null, as a shell without contexts
    // would.
    void SetUp() override
    {
        m_SavedShell = GetShellInterface();
        ShellInterface shell = m_SavedShell;
        shell.OndrelSelectedRenderingAPI = [] { return g_GlueTestApi; };
        shell.NotifyPresent = [](const void* statistics) {
            // The statistics are copied during the call, so tests can read them after the caller's
            // own record is gone.
            g_GlueLastStatistics = *static_cast<const ShellFrameStatistics*>(statistics);
            ++g_GluePresents;
        };
        shell.GetEAGLContext = [] {
            g_GlueShellTrace->push_back("shell GetEAGLContext");
            return static_cast<EAGLContext*>(nullptr);
        };
        shell.InitMainDisplayRendering = [] { g_GlueShellTrace->push_back("shell InitMainDisplayRendering"); };
        shell.GetMainDisplayGLESContext = [] {
            g_GlueShellTrace->push_back("shell GetMainDisplayGLESContext");
            return static_cast<EAGLContext*>(nullptr);
        };
        shell.GetEngineGLESContext = [] {
            g_GlueShellTrace->push_back("shell GetEngineGLESContext");
            return static_cast<EAGLContext*>(nullptr);
        };
        SetShellInterface(shell);
        // The context hooks write through this pointer without checking it, so it must be set
        // before any test asks for a context.
        g_GlueShellTrace = &device.trace;
        g_GlueTestApi = 3;
        SetDisplaySurfaceDevice(&device);
        ResetScreenManagerIPhoneState();
    }
    // The trace pointer is cleared last, once the saved shell is back and no hook that uses it can
    // be reached.
    void TearDown() override
    {
        SetDisplaySurfaceDevice(nullptr);
        ResetRenderSurfaceGlueState();
        ResetScreenManagerIPhoneState();
        SetShellInterface(m_SavedShell);
        g_GlueShellTrace = nullptr;
    }

    RecordingDisplaySurfaceDevice device;
    ShellInterface m_SavedShell;
};

// Describes a surface by size and sample count and leaves the other fields at their defaults; one
// sample means no multisampling.
ShellSurfaceDesc GlueDesc(int width, int height, int samples = 1)
{
    ShellSurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.samples = samples;
    return desc;
}
} // namespace

// Follows one handle through creation, remaking and destruction.
TEST_F(RenderSurfaceGlueTest, DummySurfacesAreMadeOnlyForKnownInterfacesAndResetInPlace)
{
    // Destroying null does nothing and does not reach the device.
    DestroyRenderSurface(nullptr);
    EXPECT_TRUE(device.trace.empty());

    for (int api : {0, 1, 5})
    {
        g_GlueTestApi = api;
        EXPECT_EQ(CreateDummyRenderSurface(nullptr, true, GlueDesc(4, 4)), nullptr) << "interface " << api;
    }
    g_GlueTestApi = 2;
    RenderSurfaceBase* surface = CreateDummyRenderSurface(nullptr, true, GlueDesc(8, 6));
    ASSERT_NE(surface, nullptr);
    // Passing an existing surface remakes it in place: size, samples and the colour flag are all
    // overwritten, here from colour 8x6 to depth 3x2 with 4 samples. Callers that kept the pointer
    // can go on using it.
    RenderSurfaceBase* again = CreateDummyRenderSurface(surface, false, GlueDesc(3, 2, 4));
    EXPECT_EQ(again, surface) << "the handle keeps its identity";
    EXPECT_EQ(again->width, 3);
    EXPECT_EQ(again->height, 2);
    EXPECT_EQ(again->samples, 4);
    EXPECT_EQ(again->colorSurface, 0);
    DestroyRenderSurface(surface);
    // Only one surface is ever made. Its native part is released twice, once for the remake and
    // once on destruction, while the handle is destroyed once, at the end.
    EXPECT_EQ(device.trace, (std::vector<std::string>{"NewSurface 2 color s0", "ReleaseNativeSurface s0", "ReleaseNativeSurface s0", "DestroySurface s0"}));
    EXPECT_TRUE(device.live.empty());
}

// Setting the back buffer needs the device's thread ownership. A caller that already holds it must
// keep it, and one that does not gets it only for the length of the call.
TEST_F(RenderSurfaceGlueTest, BackBufferTakesThreadOwnershipOnlyWhenNotHeld)
{
    RenderSurfaceBase* color = CreateDummyRenderSurface(nullptr, true, GlueDesc(640, 360));
    RenderSurfaceBase* depth = CreateDummyRenderSurface(nullptr, false, GlueDesc(640, 360));
    for (bool owned : {true, false})
    {
        device.trace.clear();
        device.ownsThread = owned;
        // Here s0 is the colour surface and s1 the depth surface, by order of creation.
        SetBackBufferSurfaces(color, depth);
        std::vector<std::string> expected;
        expected.push_back(owned ? "IsThreadOwner yes" : "IsThreadOwner no");
        if (!owned)
            expected.push_back("AcquireThreadOwnership");
        expected.push_back("SetBackBuffer s0 s1");
        expected.push_back("SetActiveRenderTarget s0 s1");
        if (!owned)
            expected.push_back("ReleaseThreadOwnership");
        EXPECT_EQ(device.trace, expected);
        // Ownership ends as it began: an unconditional release would take it from the caller in
        // the first round, and a missing one would leave it held in the second.
        EXPECT_EQ(device.ownsThread, owned);
        int width = 0, height = 0;
        // The rendering size is that of the surfaces just set as back buffer.
        GetRenderingSurfaceSize(width, height);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 360);
    }
    DestroyRenderSurface(color);
    DestroyRenderSurface(depth);
}

// Covers the OpenGL ES path, with a source half the size of the destination so that the two cannot
// be confused.
TEST_F(RenderSurfaceGlueTest, BlitBindsTheDestinationAndDrawsThroughTheBlitProgram)
{
    RenderSurfaceBase* source = CreateDummyRenderSurface(nullptr, true, GlueDesc(200, 100));
    RenderSurfaceBase* color = CreateDummyRenderSurface(nullptr, true, GlueDesc(400, 200));
    RenderSurfaceBase* depth = CreateDummyRenderSurface(nullptr, false, GlueDesc(400, 200));
    device.trace.clear();
    BlitToSystemSurfaces(source, color, depth);
    EXPECT_EQ(device.trace.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and ignores the arguments behind it.
    EXPECT_EQ(device.trace[0].rfind("SetActiveRenderTarget", 0), 0u);
    EXPECT_EQ(device.trace[1].rfind("BlitGLES", 0), 0u);
    // The texel size comes from the source, 200x100, and not from the 400x200 destination.
    EXPECT_FLOAT_EQ(device.lastTexelWidth, 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(device.lastTexelHeight, 1.0f / 100.0f);
    // A missing destination is reported and nothing is drawn.
    device.trace.clear();
    // The check comes before any binding, so even the active render target stays as it was.
    BlitToSystemSurfaces(source, nullptr, depth);
    EXPECT_TRUE(device.trace.empty());
    for (RenderSurfaceBase* surface : {source, color, depth})
        DestroyRenderSurface(surface);
}

namespace
{
// The display side's drawable for the Metal blit test.
class GlueTestMetalDisplay final : public MetalDisplayInterface
{
public:
    MTLDevice* GetDisplayMetalDevice() override { return nullptr; }
    MTLCommandQueue* GetMainDisplayCommandQueue() override { return nullptr; }
    // Notes which display surface asked and hands out whatever the test has set; null plays a
    // display with no drawable left.
    MTLTexture* AcquireNextDrawable(void* displaySurface) override
    {
        asked.push_back(displaySurface);
        return drawable;
    }
    void EndFrameRendering() override {}
    void StartFrameRendering() override {}
    RenderSurfaceBase* GetMainDisplayColorSurface() override { return nullptr; }
    RenderSurfaceBase* GetMainDisplayDepthSurface() override { return nullptr; }
    void ReportFramePresent(const MetalFrameStatistics&) override {}

    MTLTexture* drawable = nullptr;
    std::vector<void*> asked;
};
} // namespace

// The blit has two choices to make. It reads the source's resolve texture rather than the
// multisampled one, and it draws to the display's drawable only if the destination refers back to
// a display surface.
TEST_F(RenderSurfaceGlueTest, MetalBlitShowsTheResolvedSourceOnTheDrawableOrTheDestinationsOwnTexture)
{
    g_GlueTestApi = 4;
    auto descriptor = MakeNSRef<MTLTextureDescriptor>();
    descriptor->usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    auto msaa = NSRef<MTLTexture>::Adopt(new MTLTexture(*descriptor));
    auto resolved = NSRef<MTLTexture>::Adopt(new MTLTexture(*descriptor));
    auto own = NSRef<MTLTexture>::Adopt(new MTLTexture(*descriptor));
    auto drawable = NSRef<MTLTexture>::Adopt(new MTLTexture(*descriptor));
    GlueTestMetalDisplay display;
    display.drawable = drawable.Get();
    // The display is a local object, so the previous interface has to be restored before the test
    // returns.
    MetalDisplayInterface* previous = SetMetalDisplayInterface(&display);

    // Four samples with a separate resolve texture. The pair is distinct so that the test can tell
    // which one was shown.
    RenderSurfaceBase* source = CreateColorRenderSurfaceMTL(nullptr, msaa.Get(), resolved.Get(), GlueDesc(200, 100, 4), nullptr);
    RenderSurfaceBase* depth = CreateDepthRenderSurfaceMTL(nullptr, own.Get(), nullptr, GlueDesc(400, 200));
    // Only the address of this is used, as the back reference the display should be asked with.
    int record = 0;
    struct Case
    {
        void* backReference;
        MTLTexture* screen;
    };
    // Without a back reference the destination's own texture is the target. With one, the drawable
    // is, even though the surface has the same texture of its own.
    for (const Case& c : {Case{nullptr, own.Get()}, Case{&record, drawable.Get()}})
    {
        RenderSurfaceBase* color = CreateColorRenderSurfaceMTL(nullptr, own.Get(), nullptr, GlueDesc(400, 200), c.backReference);
        device.trace.clear();
        display.asked.clear();
        BlitToSystemSurfaces(source, color, depth);
        EXPECT_EQ(device.blitShown, resolved.Get()) << "the resolve texture is shown";
        EXPECT_EQ(device.lastBlitSource, resolved.Get());
        EXPECT_EQ(device.lastBlitScreen, c.screen);
        // The height of a texel is negated here: -1/100 against the 1/100 of the OpenGL ES blit
        // above.
        EXPECT_FLOAT_EQ(device.lastTexelHeight, -1.0f / 100.0f) << "flipped on Metal";
        if (c.backReference != nullptr)
        {
            // The display was asked once, with exactly the pointer given when the surface was
            // made.
            EXPECT_EQ(display.asked, (std::vector<void*>{&record}));
            EXPECT_EQ(device.GetMetalSurface(color).displaySurface, nullptr) << "the back reference is cleared";
        }
        else
            EXPECT_TRUE(display.asked.empty());
        EXPECT_EQ(device.trace.back(), "BlitMetal");
        DestroyRenderSurface(color);
    }
    // No drawable to be had: nothing is drawn.
    display.drawable = nullptr;
    // The back reference is set but the display returns null. The blit is then left out and does
    // not fall back to the surface's own texture.
    RenderSurfaceBase* color = CreateColorRenderSurfaceMTL(nullptr, own.Get(), nullptr, GlueDesc(400, 200), &record);
    device.trace.clear();
    BlitToSystemSurfaces(source, color, depth);
    EXPECT_NE(device.trace.back(), "BlitMetal");
    for (RenderSurfaceBase* surface : {source, color, depth})
        DestroyRenderSurface(surface);
    SetMetalDisplayInterface(previous);
}

// On OpenGL ES the finish must come before the drop, so that work still using the targets is
// complete when they go. Metal drops them directly. Null surfaces are accepted on both paths.
TEST_F(RenderSurfaceGlueTest, DroppingCameraTargetsFinishesGLWorkFirstOnOpenGLES)
{
    for (int api : {2, 3, 4})
    {
        g_GlueTestApi = api;
        device.trace.clear();
        DropCameraTargetsOnSurfaces(nullptr, nullptr);
        const std::vector<std::string> gles{"Finish", "DropCameraTargets"};
        const std::vector<std::string> metal{"DropCameraTargets"};
        EXPECT_EQ(device.trace, api == 4 ? metal : gles) << "interface " << api;
    }
}

// These run with no quality settings and no wide-colour support, so they show the answers given
// when nothing has been set up.
TEST_F(RenderSurfaceGlueTest, SettingsAnswers)
{
    EXPECT_EQ(GetAntiAliasingSamples(), 0) << "no quality settings";
    // Gamut 0 needs nothing from the device, 3 needs wide-colour support, and 1 is refused.
    EXPECT_TRUE(IsColorGamutSupported(0));
    EXPECT_FALSE(IsColorGamutSupported(3)) << "no wide-colour device support";
    EXPECT_FALSE(IsColorGamutSupported(1));
    EXPECT_EQ(GetRenderingAPI(), 3);
    // The answer comes from the device's extension list. A null name counts as an extension that
    // is not there.
    device.extensions = {"GL_EXT_discard_framebuffer"};
    EXPECT_TRUE(GLESHasExtension("GL_EXT_discard_framebuffer"));
    EXPECT_FALSE(GLESHasExtension("GL_APPLE_framebuffer_multisample"));
    EXPECT_FALSE(GLESHasExtension(nullptr));
}

// The view draws in wide colour when the gamut in use is the wide one: the first listed gamut the
// device supports, not the first listed.
TEST(RenderSurfaceGlueGamut, WideColourFollowsTheActiveGamut)
{
    // Declared first so that the class registration exists before the settings object is made and
    // still exists when it is deleted.
    RegisteredClassesScope classes;
    ASSERT_TRUE(classes.IsIndexed());
    PlayerSettings* settings = RegisteredClassesScope::Produce<PlayerSettings>(ClassType::PlayerSettings);
    settings->Reset();
    SetGameManager(kPlayerSettingsIndex, settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedWideColor = caps.hasWideColor;
    // A row is wide only if 3 is the first gamut the device supports. {3, 0} on a narrow device
    // skips 3 and settles on 0, while {0, 3} stops at 0 even where 3 would work. An empty list is
    // not wide.
    const struct
    {
        std::vector<int32_t> gamuts;
        bool deviceWide;
        bool want;
    } rows[] = {
        {{3, 0}, false, false}, // wide listed first, but the device cannot show it
        {{3, 0}, true, true},
        {{0, 3}, true, false},
        {{}, true, false},
    };
    for (const auto& row : rows)
    {
        DeviceProfile profile = DeviceProfile::Defaults();
        profile.wideColorDisplay = row.deviceWide;
        SetDeviceProfile(profile);
        // The answer is cached in several places: method slots, device information and the active
        // gamut. All are cleared for each row; otherwise the second row, which has the same gamuts
        // on a wide device, could repeat the first row's answer.
        RuntimeMethodSlotBase::ResetAll();
        ResetDeviceInfoCaches();
        caps.hasWideColor = row.deviceWide;
        settings->m_ColorGamuts = row.gamuts;
        ResetActiveColorGamutCache();
        EXPECT_EQ(IsWideColorGamut(), row.want) << row.gamuts.size() << " gamuts, wide device " << row.deviceWide;
    }
    caps.hasWideColor = savedWideColor;
    ResetDeviceProfile();
    RuntimeMethodSlotBase::ResetAll();
    ResetDeviceInfoCaches();
    ResetActiveColorGamutCache();
    // The settings are taken out of the manager table before they are deleted, so the table is not
    // left pointing at freed memory.
    SetGameManager(kPlayerSettingsIndex, nullptr);
    DeleteObjectInternal(settings);
}

// Follows the context start-up and then the two ways by which a frame's statistics reach the
// shell.
TEST_F(RenderSurfaceGlueTest, ContextInitialisationRunsItsStepsInOrder)
{
    // The result reports that no main context was found, yet the remaining steps run all the same,
    // as the trace shows. Shell and device entries share one trace, which fixes the device's step
    // after the shell's.
    EXPECT_FALSE(InitializeContextGLES()) << "the shell had no main context";
    EXPECT_EQ(device.trace, (std::vector<std::string>{"shell GetEAGLContext", "shell InitMainDisplayRendering", "shell GetMainDisplayGLESContext",
                                "shell GetEngineGLESContext", "OnContextInitialised"}));
    device.statistics.drawCalls = 7;
    device.statistics.triangles = 12;
    // The set-up does not reset this counter, so it is zeroed here to keep presents from earlier
    // tests out of the count.
    g_GluePresents = 0;
    PresentFrameStatistics();
    EXPECT_EQ(g_GluePresents, 1);
    EXPECT_EQ(g_GlueLastStatistics.drawCalls, 7);
    EXPECT_EQ(g_GlueLastStatistics.triangles, 12);

    // The OpenGL ES device's present without a test hook hands the frame to the shell, once.
    GfxDevice* gles = RecordingGfxDevice::Create(kGfxRendererOpenGLES3x);
    // Clearing the hook exposes the path normally taken; the earlier hook goes back right after
    // the present.
    const PresentFrameGLESHook previous = SetPresentFrameGLESHook(nullptr);
    device.statistics.drawCalls = 3;
    // The record passed in is a default one, but the shell must see the 3 draw calls held by the
    // display surface device, so the numbers come from there and not from the argument.
    PresentFrameGLES(*gles, PresentFrameStatsGLES());
    SetPresentFrameGLESHook(previous);
    ONDREL_DELETE(gles, kMemGfxDevice);
    // One more than before: the present notifies the shell once and not twice.
    EXPECT_EQ(g_GluePresents, 2);
    EXPECT_EQ(g_GlueLastStatistics.drawCalls, 3);
}
