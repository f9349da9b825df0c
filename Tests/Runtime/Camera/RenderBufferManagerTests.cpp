/*
 * Checks how a pool of temporary render textures answers requests: which descriptions it
 * normalises or refuses, when a released texture is handed out again, how free textures age, and
 * what happens when a device or a texture goes away underneath it. The fixture puts a pool on a
 * recording device with fixed caps, screen size and camera, so the expected sizes are plain
 * numbers. The tests request and release textures, then compare pointers, pool counts, recorded
 * device calls and the captured log. The colour space is a global that the fixture resets before
 * each test.
 */
#include "Runtime/Camera/RenderBufferManager.h"

#include <climits>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

// Scripts hand their description over as a whole: both sides must lay it out alike.
#define ONDREL_SAME_OFFSET(native, managed) \
    static_assert(offsetof(RenderTextureDescriptor, native) == offsetof(OndrelEngine::RenderTextureDescriptor, managed), #native)
ONDREL_SAME_OFFSET(width, m_Width);
ONDREL_SAME_OFFSET(height, m_Height);
ONDREL_SAME_OFFSET(antiAliasing, m_MsaaSamples);
ONDREL_SAME_OFFSET(volumeDepth, m_VolumeDepth);
// The two sides name this field differently, as they do depthFormat and m_DepthIndex below. The
// assertion compares the position alone, so a rename on one side is harmless but a reordering
// stops the build.
ONDREL_SAME_OFFSET(bindMS, m_MipCount);
ONDREL_SAME_OFFSET(colorFormat, m_ColorFormat);
ONDREL_SAME_OFFSET(depthFormat, m_DepthIndex);
ONDREL_SAME_OFFSET(dimension, m_Dimension);
ONDREL_SAME_OFFSET(shadowSamplingMode, m_ShadowSamplingMode);
ONDREL_SAME_OFFSET(vrUsage, m_VrUsage);
ONDREL_SAME_OFFSET(flags, m_Flags);
ONDREL_SAME_OFFSET(memoryless, m_Memoryless);
// The offsets alone would miss a field appended to just one side; the equal size catches that.
static_assert(sizeof(RenderTextureDescriptor) == sizeof(OndrelEngine::RenderTextureDescriptor));
#undef ONDREL_SAME_OFFSET

namespace
{
// The query is installed as a plain function pointer and cannot reach the fixture, so the value it
// reports has to live outside the class.
int g_PoolColorSpace = 0;
int PoolColorSpace()
{
    return g_PoolColorSpace;
}

// A pool of its own on a recording device, a 1024 x 768 screen and a current camera over it.
class RenderBufferManagerTest : public CameraTest::CameraFixture
{
public:
    // The device and the caps are global. SetGfxDevice returns the previous device, and the caps
    // are copied before two limits are overwritten, so that TearDown can put both back. The limits
    // decide which requests are refused: with 16384 as the largest size, 16385 fails on any
    // machine.
    void SetUp() override
    {
        CameraFixture::SetUp();
        m_Screen.width = 1024;
        m_Screen.height = 768;
        m_SavedDevice = SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        GetGraphicsCaps().maxAntiAliasingSamples = 8;
        g_PoolColorSpace = 0;
        SetActiveColorSpaceQuery(&PoolColorSpace);
        m_Camera = MakeCamera("camera");
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    // The pool is emptied first, while m_Device is still the current device, so its textures are
    // given up on the device that made them. The base fixture, set up first, is taken down last.
    void TearDown() override
    {
        m_Pool.Cleanup();
        SetActiveColorSpaceQuery(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_SavedDevice);
        CameraFixture::TearDown();
    }

    static RenderTextureDescriptor Desc(int width, int height, int colorFormat = 0, uint32_t flags = 0)
    {
        RenderTextureDescriptor desc;
        desc.width = width;
        desc.height = height;
        desc.colorFormat = colorFormat;
        desc.flags = flags;
        return desc;
    }
    // Takes the description by value, so what the pool writes back while normalising is lost.
    // Tests that check the normalised fields call m_Pool.GetTempBuffer with a variable of their
    // own.
    RenderTexture* Get(RenderTextureDescriptor desc) { return m_Pool.GetTempBuffer(desc); }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    GraphicsCaps m_SavedCaps;
    Camera* m_Camera = nullptr;
    RenderBufferManager m_Pool;
};
} // namespace

TEST_F(RenderBufferManagerTest, RequestsAreNormalised)
{
    const struct
    {
        // A width of zero or less makes both sides relative to the camera: a negative value
        // divides, anything else counts as 1. So {-3, 100} gives 1024 / 3 = 341 and the full 768,
        // not 100. The quotient never drops below 1, as 1024 / 5000 shows, and INT_MIN is in the
        // table because its negation does not fit an int.
        int width, height;
        int wantWidth, wantHeight; // 0: refused
    } kSizes[] = {{0, 512, 1024, 768}, {-2, -2, 512, 384}, {-3, 100, 341, 768}, {256, 256, 256, 256}, {INT_MIN, -1, 1, 768},
        {-5000, 0, 1, 768}, {100000, 64, 0, 0}, {64, 16385, 0, 0}};
    for (const auto& c : kSizes)
    {
        RenderTextureDescriptor desc = Desc(c.width, c.height);
        RenderTexture* texture = m_Pool.GetTempBuffer(desc);
        // A refused request yields no texture, so the sizes in the description are not looked at
        // for these rows.
        if (c.wantWidth == 0)
        {
            EXPECT_EQ(texture, nullptr) << c.width << "x" << c.height;
            continue;
        }
        ASSERT_NE(texture, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(desc.width, c.wantWidth) << c.width;
        EXPECT_EQ(desc.height, c.wantHeight) << c.height;
        EXPECT_EQ(texture->GetWidth(), c.wantWidth);
        EXPECT_EQ(texture->GetHeight(), c.wantHeight);
    }

    // A 1000-pixel-wide camera divided by 3.
    m_Screen.width = 1000;
    // The screen was narrowed after the camera was made, so 333 also shows that the size is read
    // at the time of the request.
    RenderTextureDescriptor third = Desc(-3, 10);
    ASSERT_NE(m_Pool.GetTempBuffer(third), nullptr);
    EXPECT_EQ(third.width, 333);

    // Impossible requests: null, without a message.
    m_Log.Clear();
    // Each request from here on has one fault, and the fields are repaired in between. The 128
    // cube succeeds, which shows that the dimension itself was not the reason for the two refusals
    // before it.
    RenderTextureDescriptor cube = Desc(100, 100);
    cube.dimension = 4;
    EXPECT_EQ(Get(cube), nullptr) << "not a power of two";
    cube.width = cube.height = 0;
    EXPECT_EQ(Get(cube), nullptr) << "relative cube";
    cube.width = cube.height = 128;
    EXPECT_NE(Get(cube), nullptr);
    RenderTextureDescriptor bad = Desc(64, 64);
    bad.antiAliasing = 0;
    EXPECT_EQ(Get(bad), nullptr);
    bad.antiAliasing = 1000000;
    EXPECT_EQ(Get(bad), nullptr);
    // Back to a valid sample count, so that the negative depth is the sole reason for the refusal.
    bad.antiAliasing = 1;
    bad.volumeDepth = -4;
    EXPECT_EQ(Get(bad), nullptr);
    GetRenderManager().SetCurrentCamera(nullptr);
    EXPECT_EQ(Get(Desc(0, 0)), nullptr) << "relative size without a camera";
    EXPECT_TRUE(m_Log.Entries().empty());

    // sRGB only in linear space, and not for the default HDR format (9 resolves to 2 here).
    const struct
    {
        // The flag is dropped in colour spaces 0 and -1 whatever the format. In space 1 it stays
        // for format 0 and for 7, which resolves to 0, and goes for 2 and for 9. The mip map flag
        // is sent along to show that the neighbouring bits survive.
        int colorSpace, format;
        bool keep;
    } kSRGB[] = {{0, 0, false}, {-1, 0, false}, {1, 0, true}, {1, 2, false}, {1, 9, false}, {1, 7, true}};
    for (const auto& c : kSRGB)
    {
        g_PoolColorSpace = c.colorSpace;
        RenderTextureDescriptor desc = Desc(32, 32, c.format, kRTDescSRGB | kRTDescMipMap);
        ASSERT_NE(m_Pool.GetTempBuffer(desc), nullptr);
        EXPECT_EQ((desc.flags & kRTDescSRGB) != 0, c.keep) << c.colorSpace << " format " << c.format;
        EXPECT_NE(desc.flags & kRTDescMipMap, 0u);
    }
}

TEST_F(RenderBufferManagerTest, ReleasedTexturesAreReusedByMatchingRequests)
{
    RenderTexture* first = Get(Desc(64, 64));
    RenderTexture* second = Get(Desc(64, 64));
    ASSERT_TRUE(first && second && first != second);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 64x64");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 64x64");
    // Released in the opposite order to creation, so that taking the earliest released can be told
    // apart from taking the earliest created.
    m_Pool.ReleaseTempBuffer(second);
    m_Pool.ReleaseTempBuffer(first);
    EXPECT_EQ(Get(Desc(64, 64)), second) << "the earlier released is taken";
    EXPECT_EQ(Get(Desc(64, 64)), first);
    m_Pool.ReleaseTempBuffer(first);

    // Bits outside the match mask and the shadow sampling mode do not prevent reuse.
    RenderTextureDescriptor loose = Desc(64, 64, 0, kRTDescMipMap | kRTDescGenerateMips | kRTDescRenderedUpsideDown);
    loose.shadowSamplingMode = 0;
    EXPECT_EQ(Get(loose), first);
    m_Pool.ReleaseTempBuffer(first);

    // The default format is its own key: 7 and what it resolves to (0) do not meet.
    RenderTexture* byDefault = Get(Desc(64, 64, kRTFormatDefault));
    EXPECT_NE(byDefault, first);
    m_Pool.ReleaseTempBuffer(byDefault);
    EXPECT_EQ(Get(Desc(64, 64, 0)), first);
    EXPECT_EQ(Get(Desc(64, 64, kRTFormatDefault)), byDefault);
    const struct
    {
        // Each row differs from the free 64x64 texture in one property that is part of the key:
        // height, colour format, random write or dynamic scale. The texture is released just
        // before the loop, because a taken one could not be matched anyway.
        RenderTextureDescriptor desc;
    } kMisses[] = {{Desc(64, 32)}, {Desc(64, 64, 1)}, {Desc(64, 64, 0, kRTDescRandomWrite)}, {Desc(64, 64, 0, kRTDescDynamicScale)}};
    m_Pool.ReleaseTempBuffer(first);
    for (const auto& miss : kMisses)
    {
        RenderTexture* other = Get(miss.desc);
        EXPECT_NE(other, first);
        m_Pool.ReleaseTempBuffer(other);
    }
    // Two textures at the start, one for the default format and four misses make 7; the reuses in
    // between add nothing. The next texture created is therefore number 8, as its name shows
    // below.
    EXPECT_EQ(m_Pool.GetCreatedCount(), 7) << "names count creations";

    // Made on first use: no surfaces; reuse discards the contents.
    const size_t surfacesBefore = m_Device.Count(kGfxSlotCreateRenderColorSurface);
    RenderTexture* lazy = Get(Desc(16, 16, 0, kRTDescCreatedOnFirstUse));
    ASSERT_NE(lazy, nullptr);
    EXPECT_FALSE(lazy->IsCreated());
    EXPECT_EQ(m_Device.Count(kGfxSlotCreateRenderColorSurface), surfacesBefore);
    // Created by hand, so that there are contents to discard when the texture is reused.
    lazy->Create();
    m_Pool.ReleaseTempBuffer(lazy);
    EXPECT_EQ(Get(Desc(16, 16, 0, kRTDescCreatedOnFirstUse)), lazy);
    EXPECT_EQ(m_Device.Count(kGfxSlotDiscardContents), 2u) << "colour and the depth placeholder";
    EXPECT_STREQ(lazy->GetName(), "TempBuffer 8 16x16");
}

TEST_F(RenderBufferManagerTest, AgingAndReleaseErrors)
{
    RenderTexture* texture = Get(Desc(8, 8));
    // The frame moves on once between creation and release. If the age counted from creation, the
    // texture would already be gone at F + 15 and the loop would report it.
    m_Pool.GarbageCollect(15);
    const int released = m_Pool.GetFrame();
    m_Pool.ReleaseTempBuffer(texture);
    // GarbageCollect itself advances the frame, which is what ends this loop. At F + 15 the age
    // equals the limit of 15 and the texture still lives; one more call makes it 16.
    while (m_Pool.GetFrame() < released + 15)
    {
        m_Pool.GarbageCollect(15);
        EXPECT_EQ(m_Pool.GetFreeCount(), 1u) << "alive at " << m_Pool.GetFrame() - released;
    }
    m_Pool.GarbageCollect(15);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u) << "destroyed at F + 16";

    // After a scene load every free texture goes at once; taken ones stay.
    RenderTexture* a = Get(Desc(8, 8));
    RenderTexture* b = Get(Desc(8, 8));
    RenderTexture* kept = Get(Desc(8, 8));
    m_Pool.ReleaseTempBuffer(a);
    m_Pool.ReleaseTempBuffer(b);
    // The limit of 0 follows the same rule: the call advances the frame, the age becomes 1 and
    // exceeds 0, so textures released just before it are destroyed.
    m_Pool.GarbageCollect(0);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u);
    EXPECT_EQ(m_Pool.GetTakenCount(), 1u);

    // Null is ignored; a second release, or a texture from elsewhere, is reported each time.
    m_Log.Clear();
    m_Pool.ReleaseTempBuffer(nullptr);
    EXPECT_TRUE(m_Log.Entries().empty());
    m_Pool.ReleaseTempBuffer(kept);
    m_Pool.ReleaseTempBuffer(kept);
    RenderTexture* stranger = RenderTexture::CreateFromCode(0);
    m_Pool.ReleaseTempBuffer(stranger);
    // The pool refused this texture and did not take it over, so the test still has to destroy it.
    // The free count of 1 below is the other texture, entered once despite its two releases.
    DestroyObjectHighLevel(stranger, true);
    EXPECT_EQ(m_Log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 2u);
    EXPECT_EQ(m_Log.Entries().size(), 2u);
    EXPECT_EQ(m_Pool.GetFreeCount(), 1u);
}

TEST_F(RenderBufferManagerTest, PlainParametersBuildTheDescription)
{
    // Linear space, because otherwise normalisation would strip the sRGB flag before the flags are
    // compared.
    g_PoolColorSpace = 1;
    const struct
    {
        // Creation flags are translated, not copied. 0x1 and 0x20 select dimensions 4 and 5 and
        // leave the flags at 0x82, while the five bits of the last row, 0x5E together, turn 0x82
        // into 0x4F2. A readWrite of 2 instead of 1 adds 0x4.
        uint32_t creationFlags;
        int readWrite;
        int dimension;
        uint32_t flags;
    } kCases[] = {{0, 1, 2, 0x82}, {0, 2, 2, 0x86}, {0x1, 1, 4, 0x82}, {0x20, 1, 5, 0x82}, {0x2 | 0x4 | 0x10 | 0x40 | 0x8, 1, 2, 0x4F2}};
    for (const auto& c : kCases)
    {
        // The textures are not given back inside the loop, so no case can be answered with one
        // made for an earlier case.
        RenderTexture* texture = m_Pool.GetTempBuffer(64, 64, 1, 0, c.creationFlags, c.readWrite, 1);
        ASSERT_NE(texture, nullptr) << c.creationFlags;
        EXPECT_EQ(texture->GetDescriptor().dimension, c.dimension) << c.creationFlags;
        EXPECT_EQ(texture->GetDescriptor().flags, c.flags) << c.creationFlags;
        EXPECT_EQ(texture->GetDescriptor().shadowSamplingMode, 2);
        EXPECT_EQ(texture->GetDescriptor().depthFormat, 1);
    }
}

TEST_F(RenderBufferManagerTest, TexturesOfAnEarlierDeviceNeverReachIt)
{
    RenderTexture* texture = Get(Desc(8, 8));
    RenderTexture* taken = Get(Desc(4, 4));
    ASSERT_TRUE(texture && taken);
    m_Pool.ReleaseTempBuffer(texture);
    RecordingGfxDevice next;
    SetGfxDevice(&next);
    const size_t destroyedBefore = m_Device.Count(kGfxSlotDestroyRenderSurface);
    // This request is the first contact with the pool after the switch, and both effects checked
    // below are in place once it returns. It asks for the size of the free texture, which would
    // match if it were still pooled.
    RenderTexture* fresh = Get(Desc(8, 8));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsCreated());
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u) << "the free texture of the old device is dropped";
    EXPECT_FALSE(taken->IsCreated()) << "a taken one forgets its surfaces";
    m_Pool.ReleaseTempBuffer(taken);
    EXPECT_EQ(Get(Desc(4, 4)), taken);
    EXPECT_TRUE(taken->IsCreated()) << "made again on the new device when reused";
    // The old device may be gone by the time its textures are dropped, so it must not receive a
    // destroy call for them.
    EXPECT_EQ(m_Device.Count(kGfxSlotDestroyRenderSurface), destroyedBefore);
    // The second device is a local and dies before TearDown runs. The pool has to be emptied while
    // that device is still current, and the fixture's device put back before the scope ends.
    m_Pool.Cleanup();
    SetGfxDevice(&m_Device);
}

TEST_F(RenderBufferManagerTest, AReusedTextureComesBackWithFreshSamplingAndOrientation)
{
    RenderTexture* texture = Get(Desc(64, 32));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    // Each setting gets a value other than the one expected after reuse, so an untouched field
    // would fail the checks.
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->GetSettings().m_Aniso = 9;
    texture->GetSettings().m_MipBias = 2.5f;
    texture->SetWrapMode(kTexWrapRepeat);
    // A negative height in the texel size marks a texture stored upside down.
    texture->SetTexelSize(Vector2f(1.0f / 64, -1.0f / 32));
    m_Pool.ReleaseTempBuffer(texture);
    ASSERT_EQ(Get(Desc(64, 32)), texture);
    const GLTextureSettings& s = texture->GetSettings();
    EXPECT_EQ(s.m_FilterMode, kTexFilterBilinear);
    EXPECT_EQ(s.m_Aniso, 0);
    EXPECT_EQ(s.m_MipBias, 0.0f);
    EXPECT_EQ(s.m_WrapU, kTexWrapClamp);
    EXPECT_EQ(s.m_WrapV, kTexWrapClamp);
    EXPECT_EQ(s.m_WrapW, kTexWrapClamp);
    EXPECT_GT(texture->GetTexelSize().y, 0.0f) << "stored upright again";
}

TEST_F(RenderBufferManagerTest, ATextureDestroyedElsewhereLeavesThePool)
{
    RenderTexture* taken = Get(Desc(16, 16));
    RenderTexture* free = Get(Desc(8, 8));
    ASSERT_TRUE(taken && free);
    m_Pool.ReleaseTempBuffer(free);
    ASSERT_EQ(m_Pool.GetFreeCount(), 1u);
    DestroyObjectHighLevel(free, true);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u) << "a destroyed free texture is never handed out";
    DestroyObjectHighLevel(taken, true);
    EXPECT_EQ(m_Pool.GetTakenCount(), 0u);
    // Same description as the destroyed free texture: a stale entry would match here and return a
    // dangling pointer.
    RenderTexture* fresh = Get(Desc(8, 8));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsCreated());
    m_Pool.ReleaseTempBuffer(fresh);
    m_Pool.GarbageCollect(0);
    EXPECT_EQ(m_Pool.GetFreeCount(), 0u);
}

TEST_F(RenderBufferManagerTest, StereoHoldersReportMisuseAndShareOneTextureUnlessTheEyesRenderApart)
{
    m_Log.Clear();
    StereoRenderTexture holder;
    holder.Release(m_Pool);
    EXPECT_EQ(m_Log.Count("Can't release a temp StereoRenderTexture that is not allocated."), 1u);
    EXPECT_TRUE(holder.IsEmpty());

    RenderTextureDescriptor shared = Desc(64, 64);
    shared.vrUsage = 2;
    holder.Allocate(shared, m_Pool);
    ASSERT_FALSE(holder.IsEmpty());
    EXPECT_EQ(holder.GetEyeTexture(1), holder.GetEyeTexture(0)) << "usage 2: one texture for both eyes";
    RenderTexture* first = holder.left;
    // A second Allocate must not replace the textures: the holder would lose the pointers it needs
    // to give the first ones back.
    holder.Allocate(shared, m_Pool);
    EXPECT_EQ(m_Log.Count("StereoRenderTexture already allocated."), 1u);
    EXPECT_EQ(holder.left, first) << "the first textures stay";
    holder.Release(m_Pool);
    EXPECT_TRUE(holder.IsEmpty());
    EXPECT_FALSE(holder.allocated);

    RenderTextureDescriptor apart = Desc(64, 64);
    apart.vrUsage = 1;
    holder.Allocate(apart, m_Pool);
    ASSERT_NE(holder.right, nullptr);
    EXPECT_NE(holder.GetEyeTexture(1), holder.GetEyeTexture(0));
    holder.Release(m_Pool);
    // One message came from releasing the empty holder and one from the double allocation; the two
    // proper releases were silent.
    EXPECT_EQ(m_Log.Entries().size(), 2u) << "no other message";
}

TEST_F(RenderBufferManagerTest, HandOutAndReturnHintTheSurfaces)
{
    // Lists the first pointer of each recorded call to one slot in call order, so the comparisons
    // below check the order, colour before depth, as well as the surfaces.
    const auto hinted = [&](int slot) {
        std::vector<const void*> surfaces;
        for (const RecordedGfxCall& call : m_Device.GetCalls())
            if (call.slot == slot)
                surfaces.push_back(call.pointers[0]);
        return surfaces;
    };
    RenderTextureDescriptor multisampled = Desc(32, 32);
    // Four samples give the texture a resolve surface next to its colour surface, so both kinds of
    // hint can be seen.
    multisampled.antiAliasing = 4;
    RenderTexture* texture = Get(multisampled);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->m_ColorSurface && texture->m_ResolveSurface && texture->m_DepthSurface);
    const std::vector<const void*> colorAndDepth{texture->m_ColorSurface, texture->m_DepthSurface};
    const std::vector<const void*> resolve{texture->m_ResolveSurface};
    EXPECT_EQ(hinted(kGfxSlotOnAcquireTemporarySurface), colorAndDepth);
    EXPECT_EQ(hinted(kGfxSlotOnAcquireTemporaryResolveSurface), resolve);
    // The last call in this slot is the one for the depth surface, so these are its arguments.
    EXPECT_EQ(m_Device.Last(kGfxSlotOnAcquireTemporarySurface).ints, (std::vector<int64_t>{0, 1, 0}));
    EXPECT_EQ(m_Device.Last(kGfxSlotOnAcquireTemporaryResolveSurface).ints, (std::vector<int64_t>{0, 0, 1, 0}));
    EXPECT_EQ(m_Device.Count(kGfxSlotOnReleaseTemporarySurface), 0u);

    m_Pool.ReleaseTempBuffer(texture);
    EXPECT_EQ(hinted(kGfxSlotOnReleaseTemporarySurface), colorAndDepth);
    EXPECT_EQ(hinted(kGfxSlotOnReleaseTemporaryResolveSurface), resolve);
    EXPECT_EQ(m_Device.Last(kGfxSlotOnReleaseTemporarySurface).ints, (std::vector<int64_t>{0}));

    // Reuse hints again; a texture made on first use has no surfaces to hint; a refused release
    // hints nothing.
    m_Device.ClearCalls();
    ASSERT_EQ(Get(multisampled), texture);
    EXPECT_EQ(m_Device.Count(kGfxSlotOnAcquireTemporarySurface), 2u);
    RenderTexture* lazy = Get(Desc(16, 16, 0, kRTDescCreatedOnFirstUse));
    ASSERT_NE(lazy, nullptr);
    m_Pool.ReleaseTempBuffer(lazy);
    m_Pool.ReleaseTempBuffer(lazy);
    EXPECT_EQ(m_Device.Count(kGfxSlotOnAcquireTemporarySurface), 2u);
    EXPECT_EQ(m_Device.Count(kGfxSlotOnReleaseTemporarySurface), 0u);
    EXPECT_EQ(m_Log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1u);
}
