// OpenGL ES surfaces of a display on Mesa's surfaceless EGL display (skipped when none opens).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Classes/ContextAutoRestore.h"
#include "Classes/Ondrel/CVTextureCache.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSAssertionHandler.h"
#include "Tests/Classes/DisplayTestSupport.h"

namespace
{
// Gives the tests a main display on a real context. A test that wants the plain surface device
// must clear useRecordingDevice before MainES3, because Select reads the flag while it installs
// the device.
class GlesSurfaceTest : public DisplayFixture
{
protected:
    // The main display on ES 3 at 1334 x 750 (667 x 375 points at scale 2).
    DisplayConnection* MainES3()
    {
        // Null tells the caller that the interface is unavailable, so each test checks the result
        // with ONDREL_REQUIRE_GL before touching the display.
        if (!Select(apiOpenGLES3))
            return nullptr;
        return MakeMainDisplay(667.0, 375.0, 2.0);
    }
    // A width and height of -1 mean the screen's own size, so Params() on the main display renders
    // at 1334 x 750. The other defaults ask for no multisampling, a depth and stencil buffer, and
    // no texture cache.
    static RenderingSurfaceParams Params(int samples = 0, int width = -1, int height = -1, int noDepth = 0, int cache = 0)
    {
        RenderingSurfaceParams params;
        params.sampleCount = samples;
        params.renderWidth = width;
        params.renderHeight = height;
        params.disableDepthAndStencil = noDepth;
        params.useTextureCache = cache;
        return params;
    }
};

#define ONDREL_REQUIRE_GL(condition) ONDREL_EXPECT_GL_CONTEXT(condition)

// The tolerance of 1 absorbs the rounding of colours to bytes: 0.25 * 255 is 63.75, 0.5 * 255 is
// 127.5 and may land on 127 or 128, and 0.75 * 255 is 191.25.
void ExpectPixelNear(const uint8_t rgba[4], int r, int g, int b, int a)
{
    EXPECT_NEAR(rgba[0], r, 1);
    EXPECT_NEAR(rgba[1], g, 1);
    EXPECT_NEAR(rgba[2], b, 1);
    EXPECT_NEAR(rgba[3], a, 1);
}
} // namespace

TEST_F(GlesSurfaceTest, ES3MultisampledScreenResolvesIntoTheSystemFramebuffer)
{
    useRecordingDevice = false;
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    const GlesSurfaceCaps& caps = GetGlesSurfaceCaps();
    EXPECT_TRUE(caps.discardSupported && caps.multisampleSupported && caps.packedDepthStencilSupported);
    main->RecreateSurface(Params(4));
    OndrelDisplaySurfaceGLES* surface = main->SurfaceGLES();
    ASSERT_EQ(surface->creationFailed, 0);
    EXPECT_EQ(surface->systemWidth, 1334u);
    EXPECT_EQ(surface->systemHeight, 750u);
    EXPECT_EQ(surface->colorFormat, kGlesColorFormatRGBA8);
    EXPECT_EQ(surface->depthFormat, kGlesDepthFormatPacked);
    // Rendering at the screen's own size needs no separate target. Zero here means that none was
    // made, and the multisampled framebuffer is resolved straight into the system one.
    EXPECT_EQ(surface->targetFramebuffer, 0u);
    EXPECT_NE(surface->msaaFramebuffer, 0u);
    EXPECT_EQ(surface->resolvedColorBuffer, nullptr);
    EXPECT_EQ(surface->targetColorTexture, 0u) << "no copy to the screen";
    EXPECT_EQ(surface->renderColorBuffer->samples, 4);

    // The colour is put into the multisampled framebuffer and read from the system one, so it can
    // arrive there only through the resolve done by Present.
    Clear(surface, surface->msaaFramebuffer, 0.25f, 0.5f, 0.75f, 1.0f);
    main->Present();
    uint8_t pixel[4] = {};
    ReadPixel(surface, surface->systemFramebuffer, 700, 400, pixel);
    ExpectPixelNear(pixel, 64, 128, 191, 255);
    EXPECT_EQ(surface->layer->PresentedFrames(), 1u);
}

TEST_F(GlesSurfaceTest, SmallerTargetsAreCopiedToTheScreen)
{
    useRecordingDevice = false;
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    for (int samples : {0, 4})
    {
        SCOPED_TRACE(samples);
        // 667 x 375 is half the screen each way, so drawing goes to a target that is then scaled
        // up. With 4 samples a resolve into that target comes before the copy.
        main->RecreateSurface(Params(samples, 667, 375));
        OndrelDisplaySurfaceGLES* surface = main->SurfaceGLES();
        ASSERT_EQ(surface->creationFailed, 0);
        EXPECT_NE(surface->targetFramebuffer, 0u);
        EXPECT_EQ(surface->msaaFramebuffer != 0, samples == 4);
        EXPECT_EQ(surface->resolvedColorBuffer != nullptr, samples == 4);
        ASSERT_NE(surface->systemColorBuffer, nullptr);
        // Clears the framebuffer that a frame would be drawn into: the multisampled one where it
        // exists, otherwise the target.
        Clear(surface, surface->msaaFramebuffer != 0 ? surface->msaaFramebuffer : surface->targetFramebuffer, 0.25f, 0.5f, 0.75f, 1.0f);
        // Black goes in first, so a copy that does not happen leaves black behind instead of a
        // colour that could pass by chance.
        Clear(surface, surface->systemFramebuffer, 0.0f, 0.0f, 0.0f, 1.0f);
        PreparePresentGLES(surface);
        uint8_t pixel[4] = {};
        // The point (1000, 600) lies outside 667 x 375. It holds the colour only if the target is
        // stretched over the whole screen; an unscaled copy into the corner would leave it black.
        ReadPixel(surface, surface->systemFramebuffer, 1000, 600, pixel);
        ExpectPixelNear(pixel, 64, 128, 191, 255);
    }
}

TEST_F(GlesSurfaceTest, RecreationMatrixOfAnOpenGLESRecord)
{
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    const SurfaceRecreation first = main->RecreateSurface(Params());
    EXPECT_TRUE(first.system && first.target && first.depth && first.handles);
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call but not after it.
    UpdateDisplayList(std::vector<void*>{UIScreen::MainScreen()}.data(), 1);
    struct Row
    {
        const char* what;
        RenderingSurfaceParams params;
        bool system, target, depth, handles;
    };
    // Each row starts from the surface the row before it left, so the order matters. Going from 0
    // to 4 samples rebuilds target and depth, since both must have the same sample count. Turning
    // the cache on replaces the colour target but keeps the depth buffer. The system flag is false
    // throughout because the layer keeps its size.
    const Row kRows[] = {
        {"unchanged", Params(), false, false, false, false},
        {"depth flag only", Params(0, -1, -1, 1), false, false, true, false},
        {"samples", Params(4, -1, -1, 1), false, true, true, true},
        {"target", Params(4, 640, 360, 1), false, true, true, true},
        {"same target again", Params(4, 640, 360, 1), false, false, false, false},
        {"cache", Params(4, 640, 360, 1, 1), false, true, false, true},
        {"back to the screen", Params(), false, true, true, true},
    };
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.what);
        // Settles a size left stale by the previous recreation, so that the count taken next
        // starts from a fresh list.
        GetDisplay(0);
        const int queries = sizeQueries;
        const SurfaceRecreation done = main->RecreateSurface(row.params);
        EXPECT_EQ(done.system, row.system);
        EXPECT_EQ(done.target, row.target);
        EXPECT_EQ(done.depth, row.depth);
        EXPECT_EQ(done.handles, row.handles);
        EXPECT_EQ(main->SurfaceGLES()->creationFailed, 0);
        GetDisplay(0);
        // This holds for the unchanged rows too: the next GetDisplay asks for the size once more
        // even when all four flags are false.
        EXPECT_EQ(sizeQueries, queries + 1) << "each recreation marks the display's sizes stale";
    }
    // Without multisample support any request is stored as 0 samples.
    GetGlesSurfaceCaps().multisampleSupported = false;
    main->RecreateSurface(Params(4));
    EXPECT_EQ(main->Surface()->sampleCount, 0);
    EXPECT_EQ(main->SurfaceGLES()->msaaFramebuffer, 0u);
}

TEST_F(GlesSurfaceTest, ThousandUnchangedFramesRecreateNothing)
{
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    main->RecreateSurface(Params(4, 667, 375));
    // The first creation makes surfaces of its own, so the search below starts at the calls
    // recorded after it.
    const size_t calls = device.trace.size();
    int recreated = 0;
    for (int frame = 0; frame < 1000; ++frame)
    {
        main->Present();
        const SurfaceRecreation done = main->RecreateSurface(Params(4, 667, 375));
        // Each flag adds 0 or 1, so a single rebuild of any part in any of the 1000 frames makes
        // the sum differ from 0.
        recreated += done.system + done.target + done.depth + done.handles;
    }
    EXPECT_EQ(recreated, 0);
    for (size_t i = calls; i < device.trace.size(); ++i)
    {
        EXPECT_EQ(device.trace[i].find("NewSurface"), std::string::npos) << device.trace[i];
    }
}

TEST_F(GlesSurfaceTest, RequestedResolutionTakesEffectAfterTheNextPresent)
{
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    main->RecreateSurface(Params());
    main->RequestRenderingResolution(CGSize{640.0, 360.0});
    // The request is only noted here. The surface keeps its 1334 pixels until Present, so a frame
    // already being drawn does not change size halfway.
    EXPECT_EQ(main->Surface()->targetWidth, 1334u);
    main->Present();
    EXPECT_EQ(main->Surface()->targetWidth, 640u);
    EXPECT_EQ(main->Surface()->targetHeight, 360u);
    EXPECT_EQ(main->RequestedRenderingSize().width, 640.0);
    EXPECT_EQ(main->RequestedRenderingSize().height, 360.0);
}

TEST_F(GlesSurfaceTest, NoDepthStencilGivesADummyDepthHandle)
{
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    main->RecreateSurface(Params(0, -1, -1, 1));
    OndrelDisplaySurfaceGLES* surface = main->SurfaceGLES();
    // No renderbuffer exists in OpenGL ES, yet the engine still needs a depth handle, because
    // SetFramebufferSurfaces is given a colour and a depth handle together.
    EXPECT_EQ(surface->depthRenderbuffer, 0u);
    ASSERT_NE(surface->renderDepthBuffer, nullptr);
    const std::string depth = device.Label(surface->renderDepthBuffer);
    for (const std::string& call : device.trace)
    {
        // A search from the right that starts at position 0 can match only at the beginning, which
        // makes this a prefix test.
        if (call.rfind("WrapGLES", 0) == 0)
        {
            EXPECT_EQ(call.find(" " + depth), std::string::npos) << "the depth handle wraps nothing: " << call;
        }
    }
    // Order of the engine handles: colour over the system renderbuffer, then the depth dummy.
    EXPECT_NE(std::find(device.trace.begin(), device.trace.end(), "SetFramebufferSurfaces " + std::to_string(surface->systemFramebuffer) + " " +
                                                                        device.Label(surface->renderColorBuffer) + " " + depth),
        device.trace.end());
}

TEST_F(GlesSurfaceTest, ES2QueriesItsThreeExtensions)
{
    useRecordingDevice = false;
    ONDREL_REQUIRE_GL(Select(apiOpenGLES2));
    // ES 3 has these three abilities in its core, while ES 2 gets them from extensions, so here
    // each one depends on what the driver lists.
    const GlesSurfaceCaps& caps = GetGlesSurfaceCaps();
    EXPECT_TRUE(caps.discardSupported);
    EXPECT_FALSE(caps.multisampleSupported) << "Mesa has no APPLE multisample extension";
    EXPECT_TRUE(caps.packedDepthStencilSupported);
    DisplayConnection* main = MakeMainDisplay(80.0, 60.0, 2.0);
    main->RecreateSurface(Params(4));
    // The request for 4 samples is lowered to 0 and is not treated as a failure; the surface is
    // still created whole.
    EXPECT_EQ(main->Surface()->sampleCount, 0);
    EXPECT_EQ(main->SurfaceGLES()->depthFormat, kGlesDepthFormatPacked);
    EXPECT_EQ(main->SurfaceGLES()->creationFailed, 0);
}

TEST_F(GlesSurfaceTest, TextureCacheCyclesLeaveNoCoreVideoObjectAlive)
{
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    // The counts cover the whole process, so they are compared with a starting value and not with
    // zero.
    const int buffers = CVPixelBuffer::LiveCount(), textures = CVOpenGLESTexture::LiveCount(), caches = CVOpenGLESTextureCache::LiveCount();
    // The second cycle shows that the cache can be built again after a release and that nothing
    // piles up.
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        main->RecreateSurface(Params(0, -1, -1, 0, 1));
        EXPECT_EQ(CVPixelBuffer::LiveCount(), buffers + 1);
        EXPECT_EQ(CVOpenGLESTexture::LiveCount(), textures + 1);
        EXPECT_EQ(CVOpenGLESTextureCache::LiveCount(), caches + 1);
        EXPECT_NE(main->SurfaceGLES()->targetFramebuffer, 0u) << "the cache always renders through a target";
        // Dropping the cache must free its objects during this call, because the counts are read
        // straight after it and not at teardown.
        main->RecreateSurface(Params());
        EXPECT_EQ(CVPixelBuffer::LiveCount(), buffers);
        EXPECT_EQ(CVOpenGLESTexture::LiveCount(), textures);
        EXPECT_EQ(CVOpenGLESTextureCache::LiveCount(), caches);
    }
}

TEST_F(GlesSurfaceTest, CoreVideoTexturesHoldTheirPixelsAndFailuresAnswerTheirStatus)
{
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    main->RecreateSurface(Params());
    // The constant is the four characters BGRA packed into one number, 0x42475241.
    EXPECT_EQ(kCVPixelFormatType_32BGRA, 1111970369u);
    NSObject* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    NSObject* bufferObject = CreateCVPixelBuffer(2, 1);
    auto* buffer = dynamic_cast<CVPixelBuffer*>(bufferObject);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->PixelFormat(), kCVPixelFormatType_32BGRA);
    // Two pixels in the order blue, green, red, alpha. The first has blue 10 and red 30, so
    // reading it back as RGBA must give 30, 20, 10, 255.
    const uint8_t bgra[8] = {10, 20, 30, 255, 200, 150, 100, 255};
    std::copy(bgra, bgra + 8, buffer->BaseAddress());
    NSObject* texture = CreateCVTextureFromImage(cache, buffer, 2, 1);
    ASSERT_NE(texture, nullptr);
    const unsigned name = GetGLTextureFromCVTextureCache(texture);
    ASSERT_NE(name, 0u);
    {
        ContextAutoRestore restore(GetMainDisplayGLESContext());
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        uint8_t rgba[8] = {};
        // One row of two RGBA pixels is 8 bytes, a multiple of the default pack alignment of 4, so
        // no padding is written past the array.
        glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glDeleteFramebuffers(1, &framebuffer);
        EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{30, 20, 10, 255, 100, 150, 200, 255}));
    }
    // A pixel buffer that could not be made reaches the texture call as null: its status, no texture.
    testing::internal::CaptureStdout();
    NSObject* none = CreateCVPixelBufferTexture(cache, 0, 0, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetLastCVTextureStatus(), kCVReturnInvalidArgument);
    EXPECT_NE(printed.find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"), std::string::npos) << printed;
    // The Create functions leave these objects to the caller. The texture goes first, since it was
    // made from the buffer and the cache.
    CFRelease(texture);
    CFRelease(bufferObject);
    CFRelease(cache);
}

TEST_F(GlesSurfaceTest, PresentSendsTheRenderbufferToTheLayerAndFrameDumpsAreWritten)
{
    useRecordingDevice = false;
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    main->RecreateSurface(Params());
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char root[] = "/tmp/ondrel-frames-XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    // The folder is made with the ones above it.
    const std::string folder = std::string(root) + "/a/b";
    // An interval of 2 over four presents writes frames 2 and 4. Frame 1 is checked below to have
    // no file.
    SetEAGLFrameDump(2, folder);
    for (int frame = 0; frame < 4; ++frame)
        PresentGLES(main->SurfaceGLES());
    SetEAGLFrameDump(0, "");
    EXPECT_EQ(main->SurfaceGLES()->layer->PresentedFrames(), 4u);
    const std::string second = folder + "/frame-000002.png";
    const std::string fourth = folder + "/frame-000004.png";
    FILE* file = std::fopen(second.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    unsigned char signature[8] = {};
    EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
    std::fclose(file);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the letter P is the
    // second byte.
    EXPECT_EQ(signature[1], 'P');
    EXPECT_EQ(access((folder + "/frame-000001.png").c_str(), F_OK), -1);
    EXPECT_EQ(access((second + ".part").c_str(), F_OK), -1) << "written under its own name by a rename";
    std::remove(second.c_str());
    std::remove(fourth.c_str());

    // A folder that cannot be made (a file stands there) is one line, and dumping stops.
    static std::vector<std::string> lines;
    // The list is static so that the captureless sink can reach it, and it therefore has to be
    // emptied in case the test runs again in the same process.
    lines.clear();
    SetNSLogSink([](const char* line) { lines.push_back(line); });
    const std::string blocked = std::string(root) + "/a/b/file";
    FILE* blocker = std::fopen(blocked.c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    // With an interval of 1 each of the three presents is due for a dump, so a single logged line
    // proves that dumping stopped after the first failure.
    SetEAGLFrameDump(1, blocked + "/frames");
    for (int frame = 0; frame < 3; ++frame)
        PresentGLES(main->SurfaceGLES());
    SetEAGLFrameDump(0, "");
    SetNSLogSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Frame dump: cannot make the folder \"" + blocked + "/frames\" (Not a directory); no further frames are dumped", 0), 0u)
        << lines[0];
    // Removal goes from the inside out, because rmdir takes away only empty folders.
    std::remove(blocked.c_str());
    rmdir(folder.c_str());
    rmdir((std::string(root) + "/a").c_str());
    rmdir(root);
}

TEST_F(GlesSurfaceTest, ALayerWithoutPixelsGetsNoStorageAndIsNotPresented)
{
    DisplayConnection* main = MainES3();
    ONDREL_REQUIRE_GL(main != nullptr);
    static int reports = 0;
    // A static keeps its value between runs in one process, so it is set to zero here as well.
    reports = 0;
    SetNSLogSink([](const char* line) {
        if (std::string(line).find("has no pixels") != std::string::npos)
            ++reports;
    });
    main->View()->SetFrame(CGRect{{0, 0}, {0, 0}});
    // The second attempt fails in the same way and must add no second report.
    for (int attempt = 0; attempt < 2; ++attempt)
        main->RecreateSurface(Params());
    SetNSLogSink(nullptr);
    // The same pointer is read again after the repair below, which relies on RecreateSurface
    // updating the record in place.
    OndrelDisplaySurfaceGLES* surface = main->SurfaceGLES();
    EXPECT_EQ(reports, 1) << "reported once";
    EXPECT_EQ(surface->creationFailed, 1);
    main->Present();
    EXPECT_EQ(surface->layer->PresentedFrames(), 0u) << "nothing is presented from a failed surface";
    // The screen gets its size back: the surface is whole again.
    main->View()->SetFrame(CGRect{{0, 0}, {40, 30}});
    main->RecreateSurface(Params());
    EXPECT_EQ(surface->creationFailed, 0);
    main->Present();
    // The count starts with the layer, so 1 also confirms that the earlier Present on the failed
    // surface was not counted.
    EXPECT_EQ(surface->layer->PresentedFrames(), 1u);
}
