/*
 * Runs the device on a GLES 3 context and checks how render target setups become cached GL
 * framebuffers, and when those framebuffers are cleared, reused and deleted. A test starts the
 * device, calls Settle so that start-up work stays out of the counts, then switches targets and
 * compares counted GL calls, pixels, log entries and cache sizes. Counts add up from the last time
 * CountedCalls was emptied, so where a test empties the list decides what its numbers mean.
 * Surfaces have to go before EndFrame closes the frame that Settle opened.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/EGL/EAGLContext.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using ScriptingTestHarness::LogEntryCapture;
using GfxDeviceGLESTesting::CountedCalls;
using GfxDeviceGLESTesting::CountOf;

// Adds to the device fixture the surfaces and target switches that the tests share. The tests own
// what Color and Depth return and pass it to DestroyRenderSurface.
class FramebufferGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // Opens the frame that the test itself ends. The clear leaves the back buffer black, which
    // later pixel checks rely on, and it runs before the counters are attached, so a test that
    // follows starts from zero.
    void Settle()
    {
        device->BeginFrame();
        device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        GfxDeviceGLESTesting::CountStateCalls(gl());
        CountedCalls().clear();
    }
    // With texture set, the surface gets a fresh texture ID; without it, the default TextureID
    // leaves the surface with no texture of its own. The resolve test depends on this difference.
    RenderSurfaceBase* Color(bool texture, uint32_t flags = 0, int size = 16)
    {
        return device->CreateRenderColorSurface(texture ? device->CreateTextureID() : TextureID(), size, size, 1, 1, 0, 0, flags);
    }
    // Matches the default size of Color, so that the two can be attached to one framebuffer.
    RenderSurfaceBase* Depth(int size = 16) { return device->CreateRenderDepthSurface(TextureID(), size, size, 1, 1, 2, 0, 0); }
    // Tests call this before they destroy a surface that is still the target, because destroying
    // an active target logs a warning and switches targets by itself.
    void BackToBackBuffer()
    {
        device->SetRenderTargets(InitRenderTargetSetup(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()));
    }
};

// The cache key is the content of the setup, not its address: two separate setups with equal
// fields find one framebuffer, while another slice or face needs its own.
TEST_F(FramebufferGLESMesa, SetupsNamingTheSameSurfacesShareAFramebuffer)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    RenderSurfaceBase* color = Color(false);
    RenderSurfaceBase* depth = Depth();
    FramebufferGLES& framebuffers = device->GetCurrentFramebuffer();
    const RenderTargetSetup a = InitRenderTargetSetup(color, depth);
    RenderTargetSetup b = InitRenderTargetSetup(color, depth);
    // The first lookup generates the framebuffer and the second finds it in the cache, so the two
    // together cost one glGenFramebuffers call.
    const GLContextObjectGLES shared = framebuffers.GetFramebuffer(a);
    EXPECT_EQ(framebuffers.GetFramebuffer(b), shared);
    EXPECT_EQ(CountOf("glGenFramebuffers"), 1u);
    b.depthSlice = 1;
    EXPECT_NE(framebuffers.GetFramebuffer(b), shared);
    // Copying a puts the slice back, so the cubemap face is the only difference left and the new
    // framebuffer can't be put down to the slice.
    b = a;
    b.cubemapFace = 2;
    EXPECT_NE(framebuffers.GetFramebuffer(b), shared);
    // One call for the shared setup, one for the slice and one for the face make three.
    EXPECT_EQ(CountOf("glGenFramebuffers"), 3u);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    device->EndFrame();
}

// A colour surface without storage must not be attached or drawn to, yet its depth partner still
// has to give a complete framebuffer.
TEST_F(FramebufferGLESMesa, APlaceholderColourGivesADepthOnlyFramebuffer)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    RenderSurfaceBase* placeholder = Color(false, kSurfaceFlagNoStorage);
    RenderSurfaceBase* depth = Depth();
    device->SetRenderTargets(InitRenderTargetSetup(placeholder, depth));
    // White is chosen against the black that Settle left behind: had this clear reached the back
    // buffer, its first byte would read 255 below.
    device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    EXPECT_EQ(Integer(GL_DRAW_BUFFER0), GL_NONE);
    // Starts at -1 because GL_NONE is 0; a query that failed and wrote nothing would otherwise
    // pass as an empty attachment.
    GLint type = -1;
    gl().glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_NONE);
    EXPECT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The colour clear was skipped: the back buffer is still black.
    BackToBackBuffer();
    EXPECT_EQ(backBuffer->ReadPixels()[0], 0);
    device->DestroyRenderSurface(placeholder);
    device->DestroyRenderSurface(depth);
    device->EndFrame();
}

// Covers two savings: a repeated setup costs no GL call, and a clear that covers the whole target
// takes the place of the clear that a don't-care load would need.
TEST_F(FramebufferGLESMesa, SettingTheSameTargetTwiceIssuesNothingAndDontCareLoadsClearOnce)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    RenderSurfaceBase* color = Color(false);
    RenderSurfaceBase* depth = Depth();
    const RenderTargetSetup setup = InitRenderTargetSetup(color, depth);
    device->SetRenderTargets(setup);
    // Read after the first switch, so only the repeated one could raise it.
    const int changes = device->GetRenderTargetChangeCount();
    CountedCalls().clear();
    device->SetRenderTargets(setup);
    EXPECT_TRUE(CountedCalls().empty());
    EXPECT_EQ(device->GetRenderTargetChangeCount(), changes);
    BackToBackBuffer();

    // Don't-care loads that the capabilities clear: a full clear right after the switch is the only one.
    GetGraphicsCaps().gles.clearDontCareAttachments = true;
    // With invalidation off and clearing on, a don't-care load can be seen as a glClear.
    GetGraphicsCaps().gles.invalidateDontCareAttachments = false;
    color->loadAction = kGfxLoadActionDontCare;
    depth->loadAction = kGfxLoadActionDontCare;
    device->SetRenderTargets(setup);
    // Drops the calls made by the switch, so the count below covers only what happens inside
    // Clear.
    CountedCalls().clear();
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(CountOf("glClear"), 1u);
    // Without the covering clear the don't-care load clears by itself.
    BackToBackBuffer();
    color->loadAction = kGfxLoadActionDontCare;
    device->SetRenderTargets(setup);
    // An 8 by 8 viewport covers a quarter of the 16 by 16 target, so the requested clear no longer
    // reaches every pixel and can't stand in for the load clear.
    device->SetViewport(RectInt{0, 0, 8, 8});
    CountedCalls().clear();
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // One glClear for the load and one for the request. Both come after the list was emptied, so
    // the load clear is held back until Clear and isn't issued by SetRenderTargets or SetViewport.
    EXPECT_EQ(CountOf("glClear"), 2u);

    BackToBackBuffer();
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    device->EndFrame();
}

// The setup is refused as a whole before it reaches GL: there is one log entry, no counted call,
// and the earlier target stays active.
TEST_F(FramebufferGLESMesa, ADepthSurfaceInAColourSlotBindsNothing)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    RenderSurfaceBase* depth = Depth();
    LogEntryCapture log;
    RenderTargetSetup setup = InitRenderTargetSetup(depth, nullptr);
    device->SetRenderTargets(setup);
    EXPECT_EQ(log.Count("SetRenderTargets: Cannot set a depth surface as a color render target"), 1u);
    EXPECT_TRUE(CountedCalls().empty());
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    device->DestroyRenderSurface(depth);
    device->EndFrame();
}

// Destroying the bound surface must also remove the framebuffer that names it, or the cache would
// keep an entry for a surface that is gone.
TEST_F(FramebufferGLESMesa, DestroyingTheActiveTargetFallsBackToTheBackBuffer)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    RenderSurfaceBase* color = Color(true);
    device->SetRenderTargets(InitRenderTargetSetup(color, nullptr));
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // Taken after the clear has used the target, so the number includes the framebuffer made for
    // this surface and must drop by exactly one.
    const size_t cached = device->GetCurrentFramebuffer().GetCachedFramebufferCount();
    LogEntryCapture log;
    device->DestroyRenderSurface(color);
    EXPECT_EQ(log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1u);
    EXPECT_EQ(device->GetCurrentFramebuffer().GetCachedFramebufferCount(), cached - 1);
    EXPECT_EQ(CountOf("glDeleteFramebuffers"), 1u);
    // No SetRenderTargets call comes between the destruction and this clear. Green in the back
    // buffer therefore shows that the device switched targets on its own.
    device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    const std::vector<uint8_t> pixels = backBuffer->ReadPixels();
    EXPECT_EQ(pixels[1], 255);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("destroy", __FILE__, __LINE__));
    device->EndFrame();
}

// A display's surface going away: its own framebuffer leaves the cache but stays (the display
// deletes it); one the device made for the surface is deleted; a target naming it falls back.
TEST_F(FramebufferGLESMesa, AForgottenDisplaySurfaceKeepsTheDisplaysFramebuffer)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    GLEntryPointsGLES& gl = device->GetWrapper().gl;
    GLWrapperGLES& wrapper = device->GetWrapper();
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    // The binding is put back after the attachment is made, so the wrapper and the device go on
    // with the framebuffer they had before.
    const GLContextObjectGLES previous = wrapper.GetFramebufferBinding(0);
    GLContextObjectGLES framebuffer = wrapper.GenFramebuffer();
    const GLuint name = framebuffer.name;
    wrapper.BindFramebuffer(0, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    wrapper.BindFramebuffer(0, previous);
    // The surface is filled in by hand around the test's own renderbuffer, so the test also has to
    // free the surface, the framebuffer and the renderbuffer itself.
    RenderSurfaceGLES* display = static_cast<RenderSurfaceGLES*>(device->AllocRenderSurface(true));
    display->width = display->height = 16;
    display->samples = display->dimension = display->mipCount = 1;
    display->graphicsFormat = 8;
    display->buffer = renderbuffer;
    FramebufferGLES& framebuffers = device->GetCurrentFramebuffer();
    // Registered under the setup without depth. The same surface paired with a depth surface is a
    // different key, which is why the device makes a second framebuffer for it below.
    framebuffers.RegisterFramebuffer(InitRenderTargetSetup(display, nullptr), name, framebuffer.context);
    RenderSurfaceBase* depth = Depth();
    device->SetRenderTargets(InitRenderTargetSetup(display, depth)); // one the device makes
    device->Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // Counts both framebuffers that name the display surface, the registered one and the device's
    // own.
    const size_t cached = framebuffers.GetCachedFramebufferCount();
    CountedCalls().clear();

    framebuffers.ForgetDisplaySurface(*display);
    // Both entries leave the cache, but only the device's own framebuffer is deleted, hence two
    // fewer entries against one glDeleteFramebuffers call.
    EXPECT_EQ(framebuffers.GetCachedFramebufferCount(), cached - 2);
    EXPECT_EQ(CountOf("glDeleteFramebuffers"), 1u);
    EXPECT_TRUE(::glIsFramebuffer(name));
    device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(backBuffer->ReadPixels()[1], 255) << "the target fell back to the back buffer";
    EXPECT_TRUE(device->GetWrapper().CheckErrors("forget", __FILE__, __LINE__));

    device->DestroyRenderSurface(depth);
    device->DeallocRenderSurface(display);
    // The cache has already let go of this framebuffer, so deleting it here is the only deletion
    // it gets.
    wrapper.DeleteFramebuffer(framebuffer, wrapper.GetFramebufferBinding(0));
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    device->EndFrame();
}

// Framebuffer names belong to one context even inside a share group. Deleting another context's
// name from the master could hit an unrelated master framebuffer, so such deletions wait in a
// queue.
TEST_F(FramebufferGLESMesa, AnotherContextDeletesItsFramebuffersWhenItBecomesCurrent)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    EAGLContext* master = EAGLContext::CurrentContext();
    ASSERT_NE(master, nullptr);
    // Joining the master's share group lets the second context use the texture that was created
    // under the master.
    NSRef<EAGLContext> second = EAGLContext::InitWithAPI(3, master->Sharegroup());
    ASSERT_NE(second.Get(), nullptr);

    RenderSurfaceBase* color = Color(true);
    const RenderTargetSetup setup = InitRenderTargetSetup(color, nullptr);
    // The second context binds the surface in a framebuffer of its own.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second.Get()));
    // The device is told after the EAGL switch, because the value passed is whatever context is
    // current at that moment.
    device->SetActiveContext(GetCurrentGLContext());
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // This reference is used again while the master is current, so it must keep naming the second
    // context's framebuffers after the switch.
    FramebufferGLES& secondFramebuffers = device->GetCurrentFramebuffer();
    const size_t secondCached = secondFramebuffers.GetCachedFramebufferCount();

    // Destroyed while the master is current: the second context's objects stay for now.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(master));
    device->SetActiveContext(GetCurrentGLContext());
    // The list isn't emptied again in this test, so the zero below and the later one are read from
    // the same running count.
    CountedCalls().clear();
    device->DestroyRenderSurface(color);
    EXPECT_EQ(CountOf("glDeleteFramebuffers"), 0u);
    EXPECT_EQ(secondFramebuffers.GetCachedFramebufferCount(), secondCached);
    EXPECT_GT(secondFramebuffers.GetQueuedDeletionCount(), 0u);

    // Current again: they go, and the second context draws into its back buffer.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(second.Get()));
    device->SetActiveContext(GetCurrentGLContext());
    // Making the context active is enough to run the queue; no draw or target change is needed
    // first.
    EXPECT_EQ(CountOf("glDeleteFramebuffers"), 1u);
    EXPECT_EQ(secondFramebuffers.GetCachedFramebufferCount(), secondCached - 1);
    EXPECT_EQ(secondFramebuffers.GetQueuedDeletionCount(), 0u);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("second context", __FILE__, __LINE__));

    // The frame was begun with the master current, so it's also ended there.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(master));
    device->SetActiveContext(GetCurrentGLContext());
    device->EndFrame();
}

// Requests that can't be met as asked end in a warning: a resolve gets a log entry, and a mip
// target falls back to level 0.
TEST_F(FramebufferGLESMesa, ResolveWarningsAndRenderingToAMipWithoutSupport)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    Settle();
    RenderSurfaceBase* color = Color(true, kSurfaceFlagMipmapped, 32);
    RenderSurfaceBase* depth = Depth();
    LogEntryCapture log;
    // A depth source and a missing destination are each reported with the same text, which gives
    // the count of two.
    device->ResolveColorSurface(depth, color);
    device->ResolveColorSurface(color, nullptr);
    EXPECT_EQ(log.Count("RenderTexture: Resolving non-color surfaces."), 2u);
    device->ResolveColorSurface(color, color); // a texture source has no renderbuffer
    EXPECT_EQ(log.Count("RenderTexture: Resolving NULL buffers."), 1u);
    for (const LogEntryCapture::Entry& e : log.Entries())
        EXPECT_EQ(e.mode & kLogModeWarning, kLogModeWarning);

    // Turns the capability off by hand, so the fallback is taken whatever the driver supports.
    GetGraphicsCaps().gles.hasRenderToMipLevels = false;
    RenderTargetSetup setup = InitRenderTargetSetup(color, nullptr);
    setup.mipLevel = 1;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    EXPECT_EQ(log.Count("Warning: Rendering to mipmap levels other than zero is not supported on this device"), 1u);
    // Starts at -1 so that a failed query can't be mistaken for level 0, the expected answer.
    GLint level = -1;
    gl().glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
    EXPECT_EQ(level, 0);
    BackToBackBuffer();
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    device->EndFrame();
}
} // namespace
