// The Texture, Texture2D and RenderTexture script API over the engine's own natives: a script-made
// texture's sizes, wrap mode and texel size, the refused sizes, the readable rule of the pixel
// calls, script floats that are not numbers reaching ReadPixels, and temporaries borrowed from and
// given back to the engine's pool, bad descriptors included.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace TextureApiTestsDetail
{
using ObjectModelTestSupport::NativeOf;
using ObjectModelTestSupport::ThrownMessage;
namespace OE = OndrelEngine;
using TextureRef = mr::Ref<OE::Texture2D>;

// These tests make textures through the script API and compare what the script reads with the
// native object behind it, reached through NativeOf. Plain names are the engine's own types, and
// the OE prefix marks the script side. Refusals are checked as text from ThrownMessage, which
// holds the exception's class and message, or "none" when nothing was thrown. Texture2D tests
// clean up by destroying each texture they can find, while RenderTexture tests swap in a recording
// device and empty the shared pool. Both clean-ups matter to later tests, which count textures or
// pool entries from zero.
class TextureApi : public ::testing::Test
{
protected:
    // Destroys the native textures themselves, since RefusedSizesThrowAndLeaveNoTexture expects a
    // search to find none and would fail on a leftover. The list is filled before anything is
    // destroyed, so the search is not disturbed by the deletions.
    void TearDown() override
    {
        dynamic_array<Object*> textures(kMemTempAlloc);
        Object::FindObjectsOfType(&ClassType::Texture2D, textures, true);
        for (Object* texture : textures)
            DestroyObjectHighLevel(texture);
    }
    ScriptHarness::Harness harness;
};

TEST_F(TextureApi, AScriptMadeTextureIsReadableAndSized)
{
    TextureRef texture = mr::New<OE::Texture2D>(8, 4);
    Texture2D* native = dynamic_cast<Texture2D*>(NativeOf(texture));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(texture->get_width(), 8);
    EXPECT_EQ(texture->get_height(), 4);
    EXPECT_EQ(native->GetTextureFormat(), kTexFormatRGBA32);
    // A full chain for 8x4 would be 8x4, 4x2, 2x1 and 1x1. The check asks only for more than one
    // level.
    EXPECT_GT(native->GetMipCount(), 1) << "the two-argument constructor asks for a chain";
    EXPECT_TRUE(native->IsReadable());
    // The texel size is one over each side: 1/8 is 0.125 and 1/4 is 0.25. The sides differ so that
    // swapped axes would show.
    const OE::Vector2 texel = texture->get_texelSize();
    EXPECT_FLOAT_EQ(texel.x, 0.125f);
    EXPECT_FLOAT_EQ(texel.y, 0.25f);

    texture->set_wrapMode(OE::TextureWrapMode::Clamp);
    EXPECT_EQ(texture->get_wrapMode(), OE::TextureWrapMode::Clamp);
    // Read from the native settings, so the script setter is shown to reach the V axis and not
    // just its own getter.
    EXPECT_EQ(native->GetSettings().m_WrapV, kTexWrapClamp);

    TextureRef flat = mr::New<OE::Texture2D>(3, 5, OE::TextureFormat::RGB24, false);
    EXPECT_EQ(dynamic_cast<Texture2D*>(NativeOf(flat))->GetMipCount(), 1);

    // A sample reaches the script as the engine takes it, u across and v up.
    uint8_t* pixels = native->GetPixelData()->GetImageData(0);
    // Level 0 takes 8 * 4 pixels of four bytes, 128 in all. The cast wraps the pattern at 256, so
    // byte 37 holds 259 - 256 = 3.
    for (int i = 0; i < 8 * 4 * 4; ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    const OE::Color color = texture->GetPixelBilinear(0.3f, 0.8f);
    const ColorRGBAf expected = native->GetPixelBilinear(0, 0.3f, 0.8f);
    // The four channels are compared exactly, without a tolerance, because both sides should be
    // the same engine sample. Vectors let one check cover them all.
    EXPECT_EQ((std::vector<float>{color.r, color.g, color.b, color.a}), (std::vector<float>{expected.r, expected.g, expected.b, expected.a}));
    EXPECT_NE(expected.r, native->GetPixelBilinear(0, 0.8f, 0.3f).r) << "the sample must tell u from v";
}

TEST_F(TextureApi, RefusedSizesThrowAndLeaveNoTexture)
{
    // Each case spoils one thing: a negative width, a width of 16385, or a format value of 999
    // with an ordinary width. The height stays 4 throughout.
    const struct
    {
        int32_t width;
        OE::TextureFormat format;
    } cases[] = {{-1, OE::TextureFormat::RGBA32}, {16385, OE::TextureFormat::RGBA32}, {4, static_cast<OE::TextureFormat>(999)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ThrownMessage([&] { mr::New<OE::Texture2D>(c.width, 4, c.format, false); }),
            "OndrelException: Failed to create texture because of invalid parameters.");
        // The constructor has thrown by now, so a texture found here would be a native object left
        // with no script owner.
        dynamic_array<Object*> textures(kMemTempAlloc);
        Object::FindObjectsOfType(&ClassType::Texture2D, textures, true);
        EXPECT_TRUE(textures.empty());
    }
    EXPECT_EQ(OE::Texture2D::get_whiteTexture().ObjectStart(), nullptr);
}

TEST_F(TextureApi, PixelCallsOnATextureThatIsNoLongerReadableThrow)
{
    TextureRef texture = mr::New<OE::Texture2D>(4, 4);
    // The name is set because the expected message quotes it.
    NativeOf(texture)->SetName("Scripted");
    // The second argument gives up the readable copy. From here on the pixel calls throw, and so
    // does another Apply.
    texture->Apply(false, true);
    const std::string notReadable = "OndrelException: Texture 'Scripted' is not readable, the texture memory can not be accessed from "
                                    "scripts. You can make the texture readable in the Texture Import Settings.";
    EXPECT_EQ(ThrownMessage([&] { texture->GetPixelBilinear(0.5f, 0.5f); }), notReadable);
    EXPECT_EQ(ThrownMessage([&] { texture->Apply(); }), notReadable);
    EXPECT_EQ(ThrownMessage([&] { texture->ReadPixels(OE::Rect(0, 0, 4, 4), 0, 0); }), notReadable);
    OE::Color out;
    // The static binding is called directly with a null reference. The text ends after the colon
    // because this exception carries an empty message.
    EXPECT_EQ(ThrownMessage([&] { OE::Texture2D::INTERNAL_CALL_GetPixelBilinear(TextureRef(), 0.5f, 0.5f, out); }), "NullReferenceException: ");
}

TEST_F(TextureApi, ReadPixelsTakesFloatsThatAreNotNumbers)
{
    TextureRef texture = mr::New<OE::Texture2D>(4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // These hold values whose plain cast to a 32-bit int is undefined in C++: NaN, the infinities,
    // and 3e9, which is past 2147483647. In the second one the right edge is also NaN, since
    // -infinity + infinity has no value.
    const OE::Rect rects[] = {OE::Rect(nan, nan, nan, nan), OE::Rect(-infinity, 0, infinity, 2), OE::Rect(0, 0, 3e9f, -3e9f)};
    // Only the absence of an exception is checked, not which pixels were read.
    for (const OE::Rect& rect : rects)
        EXPECT_EQ(ThrownMessage([&] { texture->ReadPixels(rect, 0, 0, false); }), "none");
}

// Temporaries from the process-wide pool on a recording device; every test leaves the pool empty.
class RenderTextureApi : public ::testing::Test
{
protected:
    // The caps are copied before the two limits are overwritten, so TearDown can put the whole
    // structure back.
    void SetUp() override
    {
        m_SavedDevice = SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().maxAntiAliasingSamples = 8;
    }
    // The pool is emptied while the recording device is still current, because its textures were
    // made under that device. The saved device goes back last, before m_Device is destroyed with
    // the fixture.
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_SavedDevice);
    }
    static size_t Logged(ScriptHarness::Harness& harness, const char* text) { return harness.Log().Count(text); }

    ScriptHarness::Harness harness;
    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(RenderTextureApi, AScriptBorrowsAndReturnsAPooledTexture)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool's count runs on across tests, so the name is checked relative to it: with 5 made
    // before, the texture is "TempBuffer 6 256x128".
    const int32_t createdBefore = pool.GetCreatedCount();
    mr::Ref<OE::RenderTexture> temporary = OE::RenderTexture::GetTemporary(256, 128, 24);
    ::RenderTexture* native = dynamic_cast<::RenderTexture*>(NativeOf(temporary));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(temporary->get_width(), 256);
    EXPECT_EQ(temporary->get_height(), 128);
    // The 24 depth bits asked for come back as depth format 2.
    EXPECT_EQ(native->GetDepthFormat(), 2);
    EXPECT_EQ(native->GetName(), Format("TempBuffer %d 256x128", createdBefore + 1));
    EXPECT_FALSE(native->IsCreated()) << "a script's temporary is made on first use";
    EXPECT_EQ(pool.GetTakenCount(), 1u);

    OE::RenderTexture::ReleaseTemporary(temporary);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // The returned reference is dropped, but the texture is now taken again. It is the same native
    // object, so the old reference can release it on the next line.
    EXPECT_EQ(NativeOf(OE::RenderTexture::GetTemporary(256, 128, 24)), native) << "the same description reuses it";
    OE::RenderTexture::ReleaseTemporary(temporary);

    // Null is ignored; a second release is reported, once, and changes nothing.
    OE::RenderTexture::ReleaseTemporary(mr::Ref<OE::RenderTexture>());
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    OE::RenderTexture::ReleaseTemporary(temporary);
    EXPECT_EQ(Logged(harness, "Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
    // The refused release must not add a second free entry, or the pool could lend one texture to
    // two borrowers.
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.GetTakenCount(), 0u);
}

TEST_F(RenderTextureApi, BadDescriptorsGiveNoTexture)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    const int32_t createdBefore = pool.GetCreatedCount();
    // A baseline from which each case below changes only the volume depth or the sample count, so
    // a refusal has a single cause.
    OE::RenderTextureDescriptor good{};
    good.m_Width = good.m_Height = 64;
    good.m_MsaaSamples = 1;
    good.m_VolumeDepth = 1;
    good.m_ColorFormat = 7;
    good.m_Dimension = 2;
    good.m_ShadowSamplingMode = 2;
    good.m_Flags = OE::RenderTextureDescriptor::kFlagAlways;
    const struct
    {
        int32_t volumeDepth, samples;
        const char* thrown; // by the public call, before the engine sees the request
    } cases[] = {
        {-1, 1, "ArgumentException: RenderTextureDesc volumeDepth must be greater than zero."},
        {1, 1000000, "ArgumentException: RenderTextureDesc msaaSamples must be 1, 2, 4, or 8."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.thrown);
        OE::RenderTextureDescriptor desc = good;
        desc.m_VolumeDepth = c.volumeDepth;
        desc.m_MsaaSamples = c.samples;
        mr::Ref<OE::RenderTexture> temporary;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: 0 means the message begins with the expected text, whatever follows it.
        EXPECT_EQ(ThrownMessage([&] { temporary = OE::RenderTexture::GetTemporary(desc); }).rfind(c.thrown, 0), 0u);
        // The call threw before the assignment, so the reference keeps its initial null.
        EXPECT_EQ(temporary.ObjectStart(), nullptr);
        // The same request reaching the engine directly: null, without a message.
        EXPECT_EQ(OE::RenderTexture::GetTemporary_Internal(desc).ObjectStart(), nullptr);
    }
    // Covers both routes in both cases, as the log is not cleared inside the loop.
    EXPECT_EQ(harness.Log().Entries().size(), 0u);
    EXPECT_EQ(pool.GetCreatedCount(), createdBefore) << "nothing was made or named";
    EXPECT_EQ(pool.GetTakenCount(), 0u);
}
} // namespace TextureApiTestsDetail
