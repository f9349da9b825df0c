/*
 * Runs the GLES device on Mesa and checks what it creates, clears, reads back and presents. A test
 * usually calls StartDevice, which makes the device and then its back buffer, issues frame calls,
 * and compares pixels from Screenshot or the back buffer with known values. Callbacks for device
 * events and debug messages collect into globals that the tests clear before use. The fixture
 * restores the selected API, the caps and the command line, while the tests themselves undo the
 * listener, debug callback and backend they install.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Platform/EGL/EAGLContext.h"
#include "Platform/EGL/MasterContext.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using ScriptingTestHarness::LogEntryCapture;
using GfxDeviceGLESTesting::CountedCalls;
using GfxDeviceGLESTesting::GfxDeviceGLESMesa;

std::vector<std::pair<int, int>> g_DeviceEvents; // (event, renderer)

// The renderer arrives before the event, but the pair is stored event first. Event 0 comes when a
// device starts and 1 when it stops, so a run with code 11 leaves (0, 11) and (1, 11).
void RecordDeviceEvent(void*, int renderer, int event)
{
    g_DeviceEvents.emplace_back(event, renderer);
}

std::string g_DebugMessages;

void GL_APIENTRY RecordDebugMessage(GLenum, GLenum, GLuint, GLenum, GLsizei length, const GLchar* message, const void*)
{
    g_DebugMessages.append(message, static_cast<size_t>(length));
}

// Every pixel within one step of the colour.
::testing::AssertionResult AllPixelsNear(const std::vector<uint8_t>& pixels, const uint8_t rgba[4])
{
    // Walks whole RGBA pixels, so the size must be a multiple of four; an empty vector succeeds.
    // The slack covers rounding: 0.5 * 255 is 127.5, which may be stored as 127 or 128.
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(pixels[i + c]) - int(rgba[c])) > 1)
                return ::testing::AssertionFailure() << "pixel " << i / 4 << " channel " << c << " is " << int(pixels[i + c]) << ", not "
                                                     << int(rgba[c]);
    return ::testing::AssertionSuccess();
}

// Rows are packed from y = 0 without padding: at width 64, (23, 11) is pixel 11 * 64 + 23 = 727,
// byte 2908. The coordinates must lie inside the picture, and the pointer lasts no longer than the
// vector's storage.
const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, int width, int x, int y)
{
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u;
}

TEST_F(GfxDeviceGLESMesa, CreationTableLevelsRendererCodesEventsAndTheStartLine)
{
    struct Row
    {
        int renderer;
        int api;
        int level;
        int code;
    };
    // The selected API limits what a renderer code can give. Renderer 11 reaches level 2 with API
    // 3, but API 2 lowers it to level 1 and code 8; renderer 8 stays at level 1 even with API 3.
    const Row rows[] = {{11, 3, 2, 11}, {11, 2, 1, 8}, {11, 6, 4, 11}, {8, 3, 1, 8}};
    ASSERT_TRUE(RegisterGfxDeviceEventListener(&RecordDeviceEvent));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.renderer * 100 + row.api);
        g_DeviceEvents.clear();
        SetSelectedRenderingAPI(row.api);
        GLConsoleCapture console;
        const bool started = StartDevice(row.renderer);
        // The context check below can leave the test, and the listener would then stay registered
        // for the tests that follow.
        if (!started)
            UnregisterGfxDeviceEventListener(&RecordDeviceEvent);
        ONDREL_EXPECT_GL_CONTEXT(started);
        EXPECT_EQ(device->GetNativeDeviceInfo(), row.level);
        EXPECT_EQ(device->GetRenderer(), row.code);
        EXPECT_EQ(GetCurrentGLContextLevel(), row.level);
        EXPECT_TRUE(device->IsReadyToRender());
        // OpenGL ES has no polygon mode, so the request is dropped.
        device->SetWireframe(true);
        EXPECT_FALSE(device->GetWireframe());
        if (row.level == 2)
        {
            // The handle can differ between runs, so it is taken from the live context. The
            // newline makes the match cover the whole number.
            char handle[32];
            std::snprintf(handle, sizeof(handle), "%" PRIu64 "\n", static_cast<uint64_t>(GetCurrentGLContext()));
            const std::string expected =
                std::string("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle ") + handle;
            EXPECT_NE(GLConsoleCapture::Text().find(expected), std::string::npos) << GLConsoleCapture::Text();
        }
        ASSERT_EQ(g_DeviceEvents.size(), 1u);
        EXPECT_EQ(g_DeviceEvents[0], std::make_pair(0, row.code));
        StopDevice();
        ASSERT_EQ(g_DeviceEvents.size(), 2u);
        EXPECT_EQ(g_DeviceEvents[1], std::make_pair(1, row.code));
    }
    UnregisterGfxDeviceEventListener(&RecordDeviceEvent);

    // The registered factory serves the renderer codes; the level text names the clamp.
    EXPECT_NE(GetRealGfxDeviceFactory(kGfxRendererOpenGLES3x), nullptr);
    const char* arguments[] = {"prog", "-force-clamped"};
    // The flag adds the no-extensions note to level 2. Parsing an empty command line removes it
    // again before the plain names are checked.
    ParseCommandLine(2, arguments);
    EXPECT_STREQ(GetGLContextLevelString(2), " <OpenGL ES 3.0 (no extensions)>");
    ParseCommandLine(0, nullptr);
    EXPECT_STREQ(GetGLContextLevelString(12), " <OpenGL 4.5>");
    EXPECT_STREQ(GetGLContextLevelString(0), " <OpenGL>");
}

TEST_F(GfxDeviceGLESMesa, DebugOutputReceivesTheInitMessage)
{
    MesaGLTestEnvironment::Prepare();
    // The context is made ahead of the device so that the callback is in place when device
    // creation logs its message.
    ONDREL_EXPECT_GL_CONTEXT(CreateMasterGraphicsContext(3));
    auto callback = reinterpret_cast<decltype(&::glDebugMessageCallback)>(GetGLProcAddress("glDebugMessageCallback", true));
    auto enable = reinterpret_cast<decltype(&::glEnable)>(GetGLProcAddress("glEnable"));
    ASSERT_NE(callback, nullptr);
    g_DebugMessages.clear();
    enable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback inside the GL call on the calling thread. Without it
    // the message could arrive late or while the string is being read.
    enable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    callback(&RecordDebugMessage, nullptr);
    ASSERT_TRUE(StartDevice());
    EXPECT_NE(g_DebugMessages.find("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n"), std::string::npos) << g_DebugMessages;
    callback(nullptr, nullptr);
}

// A context layer that can make no context.
class RefusingEAGLBackend final : public EAGLBackend
{
public:
    void* CreateContext(int, void*) override { return nullptr; }
    void DestroyContext(void*) override {}
    // Releasing the current context succeeds; binding one is refused.
    bool MakeCurrent(void* context) override { return context == nullptr; }
};

TEST_F(GfxDeviceGLESMesa, WithoutAContextOrAVersionNoDeviceIsMade)
{
    // Dropping the current context and the display state first makes the creation below ask the
    // backend set there.
    ClearCurrentContext();
    ReleaseGLDisplayState();
    {
        RefusingEAGLBackend refusing;
        SetEAGLBackend(&refusing);
        LogEntryCapture log;
        EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x), nullptr);
        EXPECT_EQ(log.Count("no master graphics context"), 1u);
        // A failed creation must not leave the global wrapper or device state pointing at a device
        // that does not exist.
        EXPECT_EQ(GetCurrentGLWrapper(), nullptr);
        EXPECT_EQ(GetCurrentDeviceStateGLES(), nullptr);
        // The backend is a local object, so the global pointer is cleared before it goes out of
        // scope.
        SetEAGLBackend(nullptr);
    }
    {
        // A context whose driver reports no version.
        ScriptedGLDriver driver;
        driver.nullStrings = true;
        LogEntryCapture log;
        GLConsoleCapture console;
        GfxDevice* made = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        // A null device has two possible causes. The logged no-context message means that Mesa
        // gave no context; without it the null has to come from the unreported GL version, which
        // the next checks confirm.
        ONDREL_EXPECT_GL_CONTEXT(made != nullptr || log.Count("no master graphics context") != 1u);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(log.Count("reports no GL version"), 1u);
        EXPECT_EQ(GetCurrentGLWrapper(), nullptr);
    }
    EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererMetal), nullptr);
}

TEST_F(GfxDeviceGLESMesa, ClearedFrameReadsBackAndIsPresented)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    device->EndFrame();
    device->PresentFrame();
    // 0.25, 0.5 and 0.75 times 255 are 63.75, 127.5 and 191.25, rounded here to 64, 128 and 191.
    const uint8_t expected[4] = {64, 128, 191, 255};
    const std::vector<uint8_t> pixels = Screenshot(0, 0, 320, 240);
    EXPECT_TRUE(AllPixelsNear(pixels, expected));
    ASSERT_EQ(backBuffer->PresentCount(), 1);
    EXPECT_EQ(backBuffer->LastPresented(), pixels);
    EXPECT_TRUE(device->GetWrapper().CheckErrors("frame", __FILE__, __LINE__));
}

TEST_F(GfxDeviceGLESMesa, StreamedGeometryGetsChunksAcrossFrames)
{
    // The player advances the streaming buffer every frame; chunks of the frame are given.
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    for (int frame = 0; frame < 2; ++frame)
    {
        device->BeginFrame();
        // The main thread's new frame number is handed to the device so that both move together.
        // The second round shows that chunks are still given after an advance.
        device->AdvanceDynamicVBOFrame(DynamicVBO::AdvanceMainThreadFrame());
        DynamicVBOChunkHandle chunk;
        EXPECT_TRUE(device->GetDynamicVBO().GetChunk(16, 4, 2, 6, kPrimitiveTriangles, chunk));
        EXPECT_NE(chunk.vertexPointer, nullptr);
        EXPECT_NE(chunk.indexPointer, nullptr);
        device->GetDynamicVBO().ReleaseChunk(chunk, 0, 0);
        device->EndFrame();
    }
    EXPECT_TRUE(device->GetWrapper().CheckErrors("frame", __FILE__, __LINE__));
}

TEST_F(GfxDeviceGLESMesa, ReadBackTable)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 64, 32));
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // A scissored clear changes only its rectangle.
    device->SetScissorRect(RectInt{8, 4, 16, 8});
    device->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device->DisableScissor();
    // A viewport does not limit a clear: only the scissor does.
    device->SetViewport(RectInt{40, 0, 8, 8});
    device->SetScissorRect(RectInt{40, 20, 4, 4});
    device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    device->DisableScissor();

    const std::vector<uint8_t> frame = Screenshot(0, 0, 64, 32);
    struct Probe
    {
        int x, y;
        uint8_t r, g;
    };
    // The rectangle {8, 4, 16, 8} covers x 8 to 23 and y 4 to 11, so (23, 11) is red and (24, 11)
    // stays black. The green one ends at (43, 23). (40, 0) lies in the viewport but outside the
    // scissor and must stay black.
    const Probe probes[] = {{8, 4, 255, 0}, {23, 11, 255, 0}, {24, 11, 0, 0}, {7, 4, 0, 0}, {8, 12, 0, 0}, {40, 20, 0, 255}, {43, 23, 0, 255},
        {44, 23, 0, 0}, {40, 0, 0, 0}};
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.x * 100 + p.y);
        const uint8_t* pixel = PixelAt(frame, 64, p.x, p.y);
        EXPECT_EQ(pixel[0], p.r);
        EXPECT_EQ(pixel[1], p.g);
        EXPECT_EQ(pixel[3], 255);
    }

    // ReadbackImage writes at the destination offset, rows bottom-up as read.
    std::vector<uint8_t> storage(20u * 10u * 4u, 7);
    ImageRef image(20, 10, 20 * 4, kTexFormatRGBA32, storage.data());
    // Source (6, 3) goes to (5, 6); source (8, 4) is two right and one row on, so it lands at (7,
    // 7). The storage holds 7 beforehand, a value found in neither black nor red, which tells
    // untouched bytes from written ones.
    ASSERT_TRUE(device->ReadbackImage(image, RectInt{6, 3, 4, 2}, 5, 6));
    const uint8_t* first = storage.data() + (6u * 20u + 5u) * 4u; // source (6, 3): black
    const uint8_t* inside = storage.data() + (7u * 20u + 7u) * 4u; // source (8, 4): red
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[3], 255);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(storage[(6u * 20u + 4u) * 4u], 7); // left of the offset: untouched
    EXPECT_EQ(storage[(8u * 20u + 5u) * 4u], 7); // above the two rows: untouched

    // A rectangle that does not fit the destination is refused and writes nothing.
    LogEntryCapture log;
    const std::vector<uint8_t> before = storage;
    // At offset (16, 4) the 8x8 block would need 24 columns and 12 rows of a 20x10 image. Even the
    // part that fits must not be written.
    EXPECT_FALSE(device->ReadbackImage(image, RectInt{0, 0, 8, 8}, 16, 4));
    EXPECT_EQ(log.Count("does not fit the"), 1u);
    EXPECT_EQ(storage, before);

    // A screenshot partly outside the framebuffer writes only inside the caller's buffer.
    std::vector<uint8_t> guarded(4u * 4u * 4u + 8u, 0xAB);
    // Four guard bytes sit on each side of the 64 pixel bytes. Of the 4x4 rectangle at (62, 30),
    // 2x2 pixels lie within the 64x32 framebuffer, and the call still succeeds.
    EXPECT_TRUE(device->CaptureScreenshot(guarded.data() + 4, RectInt{62, 30, 4, 4}));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(guarded[static_cast<size_t>(i)], 0xAB);
        EXPECT_EQ(guarded[guarded.size() - 1 - static_cast<size_t>(i)], 0xAB);
    }
    EXPECT_EQ(guarded[4 + 3], 255); // (62, 30) is inside
    device->EndFrame();
}

TEST_F(GfxDeviceGLESMesa, GrabIntoBackBufferDoesNothingAndOpaquePresentSetsOnlyAlpha)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(0.25f, 0.5f, 0.75f, 0.0f), 1.0f, 0);
    CountedCalls().clear();
    // The counters go in after the clear, so they see the two grabs alone.
    GfxDeviceGLESTesting::CountStateCalls(gl());
    device->GrabIntoRenderTexture(device->GetBackBufferColorSurface(), nullptr, RectInt{0, 0, 16, 16});
    device->GrabIntoRenderTexture(nullptr, nullptr, RectInt{0, 0, 16, 16});
    EXPECT_TRUE(CountedCalls().empty());
    device->EndFrame();

    // Set after EndFrame, so it affects the present and the screenshot after it. The frame was
    // cleared with alpha 0, which the present must raise to 255 without changing the colour.
    GetGraphicsCaps().gles.requiresOpaqueBackBuffer = true;
    device->PresentFrame();
    const uint8_t expected[4] = {64, 128, 191, 255};
    EXPECT_TRUE(AllPixelsNear(backBuffer->LastPresented(), expected));
    EXPECT_TRUE(AllPixelsNear(Screenshot(0, 0, 16, 16), expected));
}

TEST_F(GfxDeviceGLESMesa, PluginErrorsAreReportedAndThePluginsBindingsDoNotLinger)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 16, 16));
    GLEntryPointsGLES& g = gl();
    LogEntryCapture log;
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

    // A plug-in that binds its own program, texture and framebuffer and leaves an error.
    GLuint texture = 0, framebuffer = 0, program = g.glCreateProgram();
    g.glGenTextures(1, &texture);
    g.glGenFramebuffers(1, &framebuffer);
    device->BeginPluginRendering();
    g.glEnable(0xFFFF); // invalid enum (GL keeps the first error only)
    g.glBindTexture(GL_TEXTURE_2D, texture);
    // GL_FRAMEBUFFER binds the draw and read sides together. This framebuffer has no attachments
    // and is incomplete, so a later clear that still went to it would fail instead of turning the
    // back buffer green.
    g.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    g.glUseProgram(program);
    device->EndPluginRendering();

    bool found = false;
    // The loop passes silently when no entry matches, so found has to be checked after it.
    for (const LogEntryCapture::Entry& e : log.Entries())
        if (e.message == "OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range")
        {
            found = true;
            EXPECT_EQ(e.file, "Runtime/GfxDevice/opengles/GfxDeviceGLES");
        }
    EXPECT_TRUE(found);

    // The next clear lands on the back buffer, and a second error (negative size) is reported too.
    device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    const uint8_t green[4] = {0, 255, 0, 255};
    EXPECT_TRUE(AllPixelsNear(backBuffer->ReadPixels(), green));
    device->BeginPluginRendering();
    g.glViewport(0, 0, -1, -1);
    device->EndPluginRendering();
    EXPECT_EQ(log.Count("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_VALUE: Numeric argument out of range"), 1u);
    device->EndFrame();
    device->PresentFrame();
    EXPECT_EQ(backBuffer->PresentCount(), 1);

    g.glDeleteProgram(program);
    g.glDeleteTextures(1, &texture);
    g.glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(GfxDeviceGLESMesa, ObjectLabelsRoundTrip)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    if (!GetGraphicsCaps().gles.hasDebugLabel)
        GTEST_SKIP() << "this Mesa has no GL_EXT_debug_label";
    GLuint texture = 0;
    gl().glGenTextures(1, &texture);
    // glGenTextures reserves a name, and the object comes into being at its first bind. A label
    // needs an existing object, so the bind goes first.
    device->GetState().BindTexture(texture, GL_TEXTURE_2D, 0, -1);
    device->GetWrapper().SetObjectLabel(7, texture, "Sky Texture");
    char buffer[64];
    GLsizei length = 0;
    device->GetWrapper().GetObjectLabel(7, texture, sizeof(buffer), &length, buffer);
    EXPECT_STREQ(buffer, "Sky Texture");
    EXPECT_EQ(length, 11);
    gl().glDeleteTextures(1, &texture);
}

TEST_F(GfxDeviceGLESMesa, ThreadOwnershipAndALostContext)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice());
    const GLContextHandle master = GetCurrentGLContext();
    // A context can be current on one thread at a time, so this thread lets go before the worker
    // takes it, and the worker lets go before it ends. The join makes seen readable here.
    device->ReleaseThreadOwnership();
    EXPECT_EQ(GetCurrentGLContext(), kGLContextNone);
    GLContextHandle seen = kGLContextNone;
    std::thread worker([&] {
        device->AcquireThreadOwnership();
        seen = GetCurrentGLContext();
        device->ReleaseThreadOwnership();
    });
    worker.join();
    EXPECT_EQ(seen, master);
    device->AcquireThreadOwnership();
    EXPECT_EQ(GetCurrentGLContext(), master);

    EXPECT_TRUE(device->IsValidState());
    EXPECT_TRUE(device->HandleInvalidState());
    SetGLContextLostForTesting(true);
    // With the context marked lost, both checks must return false without making a counted GL
    // call.
    GfxDeviceGLESTesting::CountStateCalls(gl());
    CountedCalls().clear();
    EXPECT_FALSE(device->IsValidState());
    EXPECT_FALSE(device->HandleInvalidState());
    EXPECT_TRUE(CountedCalls().empty());
    // TearDown stops the device before it resets this flag, so clearing it here lets the shutdown
    // run with the context no longer marked lost.
    SetGLContextLostForTesting(false);
}

TEST_F(GfxDeviceGLESMesa, GoldenCheckerOfScissoredClears)
{
    ONDREL_EXPECT_GL_CONTEXT(StartDevice(kGfxRendererOpenGLES3x, 64, 64));
    device->BeginFrame();
    device->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
    // Cells are 8x8 pixels, and those with an odd x + y keep the grey. Red grows with x and green
    // with y, so a flipped or shifted picture differs: cell (2, 0) covers x 16 to 23 with red 2/7,
    // about 73 of 255.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2 == 0)
            {
                device->SetScissorRect(RectInt{x * 8, y * 8, 8, 8});
                device->Clear(kGfxClearColor, ColorRGBAf(x / 7.0f, y / 7.0f, 0.8f, 1.0f), 1.0f, 0);
            }
    device->DisableScissor();
    device->EndFrame();
    device->PresentFrame();
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/GLES"), "ScissoredChecker", 64, 64, backBuffer->LastPresented().data());
    EXPECT_TRUE(golden.matches) << golden.message;
}
} // namespace
