// A decoded video frame on its way to the screen: the loader's BGRA pixel buffer goes into a
// Texture2D through the playback's blitter, the texture uploads on the OpenGL ES device over Mesa,
// and a 1:1 textured quad reads back what ffmpeg's own decode of the clip shows.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Audio/Public/video/AVFoundationMediaLoader.h"
#include "Modules/Audio/Public/video/PixelBufferBlitter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Runtime/GfxDevice/GLES/BlitterGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Support/VideoTestClips.h"

namespace VideoFrameTextureGLESTestsDetail
{
constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

double StillClock()
{
    return 0.0;
}

class VideoFrameTextureMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    bool Start()
    {
        if (!StartDevice(kGfxRendererOpenGLES3x, kWidth, kHeight))
            return false;
        m_Previous = SetGfxDevice(device);
        m_Classes = std::make_unique<RegisteredClassesScope>();
        Texture::InitializeClass();
        SetMainThreadID();
        m_OwnsFileSystem = GetFileSystemPtr() == nullptr;
        if (m_OwnsFileSystem)
            CreateFileSystem();
        AVPlayer::SetClock(&StillClock);
        return true;
    }
    void TearDown() override
    {
        if (m_Loader)
        {
            m_Loader->StopOutput();
            m_Loader->Close();
            m_Loader = NSRef<AVFoundationMediaLoader>();
            Pump([] { return false; }, 0.05);
        }
        blitter.Release();
        if (m_Classes != nullptr)
        {
            AVPlayer::SetClock(nullptr);
            if (m_OwnsFileSystem)
                DestroyFileSystem();
            if (m_Texture != nullptr)
                DeleteObjectInternal(m_Texture);
            Texture::CleanupClass();
            m_Classes.reset();
            SetGfxDevice(m_Previous);
        }
        GfxDeviceGLESMesa::TearDown();
    }
    static bool Pump(const std::function<bool()>& condition, double limit = 10.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            NSRunLoop::Main().RunOnce(NSDefaultRunLoopMode, NSRunLoop::Main().Now() + 0.005);
        }
        return true;
    }
    // Frame `index` of the clip as the loader gives it.
    NSRef<CVPixelBuffer> Frame(const std::string& clip, int64_t index)
    {
        if (!m_Loader)
        {
            m_Loader = MakeNSRef<AVFoundationMediaLoader>(&m_Priv, false);
            m_Priv.loader = m_Loader.Get();
            EXPECT_TRUE(m_Loader->OpenWithFile(core::string(clip.c_str()), 0, 0));
            EXPECT_TRUE(Pump([&] { return m_Loader->IsReady(); }));
        }
        return m_Loader->CopyPixelBufferForItemTime(CMTimeMake(index, 25));
    }
    Texture2D* Texture()
    {
        if (m_Texture == nullptr)
            m_Texture = RegisteredClassesScope::Produce<Texture2D>(ClassType::Texture2D);
        return m_Texture;
    }
    // The texture drawn 1:1 over the back buffer and read back (rows from the bottom of the
    // screen), turned into BGRA rows from the top, the order of the pixel buffers and of ffmpeg's
    // frames: an upright texture gives the frame as it was decoded.
    std::vector<uint8_t> ReadBack(TextureID texture)
    {
        EXPECT_TRUE(blitter.Init(*device, 1, false));
        device->SetViewport(RectInt{0, 0, kWidth, kHeight});
        blitter.DrawFullTexture(*device, texture);
        const std::vector<uint8_t> rgba = Screenshot(0, 0, kWidth, kHeight);
        std::vector<uint8_t> bgra(rgba.size());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* from = rgba.data() + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
                uint8_t* to = bgra.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = from[3];
            }
        return bgra;
    }

    BlitterGLES blitter;
    PlayerPriv m_Priv;
    AVFoundationVideoPlayback m_Playback;

private:
    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<RegisteredClassesScope> m_Classes;
    Texture2D* m_Texture = nullptr;
    NSRef<AVFoundationMediaLoader> m_Loader;
    bool m_OwnsFileSystem = false;
};

TEST_F(VideoFrameTextureMesa, AFrameBlittedIntoATexture2DReadsBackAsFFmpegDecodedIt)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    std::string error;
    const std::string clip = VideoTestClipPath(VideoTestClip::kMP4, &error);
    ASSERT_FALSE(clip.empty()) << error;
    std::vector<uint8_t> reference;
    ASSERT_TRUE(DecodeReferenceFrames(clip, reference));
    m_Priv.playback = &m_Playback;
    m_Priv.blitter.texture = Texture();
    // An 8 x 8 RGBA texture the owner had before: the first frame makes it the frame's size and format.
    ASSERT_TRUE(Texture()->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1, 0, kTexDim2D));

    device->BeginFrame();
    for (int64_t index : {12, 49})
    {
        SCOPED_TRACE(index);
        NSRef<CVPixelBuffer> frame = Frame(clip, index);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(m_Priv.blitter.Blit(*frame));
        EXPECT_EQ(Texture()->GetDataWidth(), kWidth);
        EXPECT_EQ(Texture()->GetDataHeight(), kHeight);
        EXPECT_EQ(Texture()->GetTextureFormat(), kTexFormatBGRA32);
        EXPECT_TRUE(Texture()->IsUploaded());
        EXPECT_EQ(gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const std::vector<uint8_t> readBack = ReadBack(Texture()->GetTextureID());
        const FrameDifference difference = CompareBGRA(reference.data() + static_cast<size_t>(index) * kPixels * 4, readBack.data(), kPixels, 2);
        EXPECT_LE(difference.pixelsBeyond, kPixels / 200) << "largest difference " << difference.largest;
    }
    device->EndFrame();

    // Without a texture nothing is drawn into and the owner hears why.
    PixelBufferBlitter none;
    NSRef<CVPixelBuffer> frame = Frame(clip, 0);
    ASSERT_TRUE(frame);
    ScriptingTestHarness::LogEntryCapture log;
    EXPECT_FALSE(none.Blit(*frame));
    EXPECT_EQ(log.Count("Video frame has no texture to go into."), 1u);
}
} // namespace VideoFrameTextureGLESTestsDetail
