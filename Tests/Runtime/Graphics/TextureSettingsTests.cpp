// The texture base: sampler records sent to the device under the caps and the process-wide
// anisotropy state, the global setters, the texture registry and identifier cleanup, the stored
// sampler settings, and the asynchronous upload request of a streamed texture.
#include <algorithm>
#include <gtest/gtest.h>

#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/MipMap.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace TextureSettingsTestsDetail
{
// Checks how stored sampler settings turn into the record a device receives, and how process-wide
// state changes that record or makes live textures send it again. A test sets caps or globals,
// triggers an apply, an upload or a cleanup, and then reads the calls kept by the recording
// device. Those calls pile up until ClearCalls, so counts are meaningful just from the last clear
// on, while Last gives the newest call whatever came before. Caps, anisotropy mode, quality and
// the colour space query may be left changed, since the fixture resets them. The stored form is
// covered by writing an older layout and reading it into the current settings.
const char* const kMirrorOnceWarning = "Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode "
                                       "instead, check SystemInfo.supportsTextureWrapMirrorOnce before using.\n";

// The old stored layout: one wrap mode for every axis.
struct OldTextureSettings
{
    // Filter, anisotropy and bias must come back unchanged from a read into the current settings;
    // the wrap mode is the one value that gets spread.
    int32_t m_FilterMode = 2;
    int32_t m_Aniso = 3;
    float m_MipBias = 0.5f;
    int32_t m_WrapMode = 1;
    // Names the current class, so the stored tree counts as an older form of it and not as some
    // unrelated type.
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The current settings are stored as version 2, so version 1 marks data in which a single
        // m_WrapMode stands for U, V and W.
        transfer.SetVersion(1);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// Passed by address as the colour space query. Returning 1 lets a texture's own colour space
// through to the device; 0 from the function below holds it back.
int LinearSpace()
{
    return 1;
}
int GammaSpace()
{
    return 0;
}
// Sends one settings block per row through Apply. A row changes the caps and the global mode as
// well as the settings, so it states all of its inputs and does not lean on the row before.
TEST_F(TextureTest, SamplerRecordsFollowTheDeviceAndTheGlobalAnisotropy)
{
    struct Case
    {
        const char* what;
        int filter, aniso, wrapU, wrapV, wrapW;
        bool mips;
        int dimension;
        bool nonPowerOfTwo;
        // Level 1 is restricted non-power-of-two support and 2 is full support. Mode 0 turns
        // anisotropy off, 1 leaves it to the texture, 2 forces it.
        int npotLevel, anisoMode;
        int wantFilter, wantAniso, wantU, wantV, wantW;
    };
    // The anisotropy rows follow from the limits of the mode. Mode 2 has 9 and 16, so 1 is raised
    // to 9, 12 passes and 20 is cut to 16; mode 0 has 1 and 1, so 8 becomes 1. Point filtering
    // overrides this and sends 1 even when the texture asks for 8.
    const Case cases[] = {
        {"trilinear without levels is bilinear", 2, 1, 0, 0, 0, false, 2, false, 2, 1, 1, 1, 0, 0, 0},
        {"trilinear with levels", 2, 1, 0, 0, 0, true, 2, false, 2, 1, 2, 1, 0, 0, 0},
        {"anisotropy 0 is 1", 1, 0, 0, 0, 0, false, 2, false, 2, 1, 1, 1, 0, 0, 0},
        {"point filtering is never anisotropic", 0, 8, 0, 0, 0, false, 2, false, 2, 1, 0, 1, 0, 0, 0},
        {"per texture keeps 8", 1, 8, 0, 0, 0, false, 2, false, 2, 1, 1, 8, 0, 0, 0},
        {"off limits to 1", 1, 8, 0, 0, 0, false, 2, false, 2, 0, 1, 1, 0, 0, 0},
        {"forced raises 1 to 9", 1, 1, 0, 0, 0, false, 2, false, 2, 2, 1, 9, 0, 0, 0},
        {"forced keeps 12", 1, 12, 0, 0, 0, false, 2, false, 2, 2, 1, 12, 0, 0, 0},
        {"forced caps 20 at 16", 1, 20, 0, 0, 0, false, 2, false, 2, 2, 1, 16, 0, 0, 0},
        {"restricted NPOT clamps a 2D texture on every axis", 1, 1, 0, 2, 0, false, 2, true, 1, 1, 1, 1, 1, 1, 1},
        {"restricted NPOT keeps a cube's wraps", 1, 1, 0, 2, 0, false, 4, true, 1, 1, 1, 1, 0, 2, 0},
        {"restricted NPOT keeps a volume's wraps", 1, 1, 2, 0, 2, false, 3, true, 1, 1, 1, 1, 2, 0, 2},
        {"full NPOT keeps a 2D texture's wraps", 1, 1, 0, 2, 0, false, 2, true, 2, 1, 1, 1, 0, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().npotSupport = c.npotLevel;
        // Forced because many rows repeat the current mode, and an unforced call with the same
        // mode does nothing. This way the limits are set afresh for the row.
        Texture::SetGlobalAnisoMode(c.anisoMode, true);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        settings.m_MipBias = 0.25f;
        settings.m_WrapU = c.wrapU;
        settings.m_WrapV = c.wrapV;
        settings.m_WrapW = c.wrapW;
        // Drops the calls of earlier rows, without which the count of exactly one would fail from
        // the second row on.
        device.ClearCalls();
        // Settings hold no size or level count, so the caller passes the dimension, whether there
        // are levels and whether a side is not a power of two. The identifier 77 is arbitrary and
        // is looked for in the first integer of the call.
        settings.Apply(&device, TextureID(77), c.dimension, c.mips, 0, kShadowSamplingNone, c.nonPowerOfTwo);
        ASSERT_EQ(device.Count(kGfxSlotSetTextureParams), 1u);
        const RecordedGfxCall& call = device.Last(kGfxSlotSetTextureParams);
        EXPECT_EQ(call.ints[0], 77);
        const GfxTextureParams p = ParamsOf(call);
        EXPECT_EQ(p.textureDimension, c.dimension);
        EXPECT_EQ(p.filterMode, c.wantFilter);
        EXPECT_EQ(p.anisotropy, c.wantAniso);
        EXPECT_EQ(p.wrapU, c.wantU);
        EXPECT_EQ(p.wrapV, c.wantV);
        EXPECT_EQ(p.wrapW, c.wantW);
        // 0.25 has an exact float form, so plain equality is enough.
        EXPECT_EQ(p.mipBias, 0.25f);
        EXPECT_EQ(p.hasMipMaps, c.mips ? 1 : 0);
        // The first row shows the difference: filter 2 is sent as 1, but the settings keep 2, so
        // the same texture can be trilinear once it has levels.
        EXPECT_EQ(settings.m_FilterMode, c.filter) << "the stored settings are not changed";
    }
}

TEST_F(TextureTest, ANonPowerOfTwoTextureIsClampedAndColourSpaceReachesTheDeviceOnlyInLinear)
{
    // One side is enough to trigger the clamp: 100 is not a power of two although 64 is.
    GetGraphicsCaps().npotSupport = 1;
    Texture2D* texture = Make(100, 64);
    // The texture's own colour space stays 1 through both halves of the test, so the query alone
    // decides what is sent.
    texture->SetStoredColorSpaceNoApply(1);
    SetActiveColorSpaceQuery(&GammaSpace);
    device.ClearCalls();
    texture->ApplySettings();
    GfxTextureParams p = ParamsOf(device.Last(kGfxSlotSetTextureParams));
    EXPECT_EQ(p.wrapU, kTexWrapClamp);
    EXPECT_EQ(p.wrapV, kTexWrapClamp);
    EXPECT_EQ(p.wrapW, kTexWrapClamp);
    EXPECT_EQ(p.colorSpace, 0);
    texture->UploadTexture();
    // The seventh integer of an upload call holds flags, so the sRGB bit is masked out and the
    // others are ignored.
    EXPECT_EQ(device.Last(kGfxSlotUploadTexture2D).ints[6] & kUploadTextureSRGB, 0);

    // Sampler record and upload flag must switch together, or the device would treat the same
    // texture in two ways.
    SetActiveColorSpaceQuery(&LinearSpace);
    texture->ApplySettings();
    EXPECT_EQ(ParamsOf(device.Last(kGfxSlotSetTextureParams)).colorSpace, 1);
    texture->UploadTexture();
    EXPECT_EQ(device.Last(kGfxSlotUploadTexture2D).ints[6] & kUploadTextureSRGB, kUploadTextureSRGB);
}

// Two axes ask for mirror once, yet an Apply logs one message, so two calls give two entries. The
// message is not held back after its first use.
TEST_F(TextureTest, MirrorOnceWithoutSupportWarnsOnEveryApplyAndSendsMirror)
{
    GLTextureSettings settings;
    // V keeps its default and must arrive as repeat, which shows that the replacement is made per
    // axis.
    settings.m_WrapU = kTexWrapMirrorOnce;
    settings.m_WrapW = kTexWrapMirrorOnce;
    {
        GetGraphicsCaps().hasMirrorOnceWrap = false;
        LogCapture log;
        settings.Apply(&device, TextureID(5), 2, false, 0, 2, false);
        settings.Apply(&device, TextureID(5), 2, false, 0, 2, false);
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[1].message, kMirrorOnceWarning);
        const GfxTextureParams p = ParamsOf(device.Last(kGfxSlotSetTextureParams));
        EXPECT_EQ(p.wrapU, kTexWrapMirror);
        EXPECT_EQ(p.wrapV, kTexWrapRepeat);
        EXPECT_EQ(p.wrapW, kTexWrapMirror);
    }
    GetGraphicsCaps().hasMirrorOnceWrap = true;
    LogCapture log;
    settings.Apply(&device, TextureID(5), 2, false, 0, 2, false);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(ParamsOf(device.Last(kGfxSlotSetTextureParams)).wrapU, kTexWrapMirrorOnce);
}

TEST_F(TextureTest, GlobalAnisotropyModesSetTheLimitsAndReapplyEveryLiveTexture)
{
    {
        LogCapture log;
        // Limits outside 1 to 16 are stored as given and reported, one message for each: the
        // getters return 0 and 20, not 1 and 16.
        Texture::SetGlobalAnisoLimits(0, 20);
        EXPECT_EQ(TextureAnisoGlobals::GetUserMinAniso(), 0);
        EXPECT_EQ(TextureAnisoGlobals::GetUserMaxAniso(), 20);
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "gUserMinAniso < 1");
        EXPECT_EQ(log.Entries()[1].message, "gUserMaxAniso > 16");
    }
    Texture2D* a = Make(4, 4);
    Texture2D* b = Make(8, 8);
    const struct
    {
        // Mode 1 spans the full range, which leaves a texture's own level in force; mode 2 lifts
        // the lower limit to 9.
        int mode, minimum, maximum;
    } modes[] = {{0, 1, 1}, {1, 1, 16}, {2, 9, 16}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.mode);
        device.ClearCalls();
        // Force can stay false because each row's mode differs from the one before it. The limits
        // change first-hand and the live textures are sent again in the same call.
        Texture::SetGlobalAnisoMode(m.mode, false);
        EXPECT_EQ(TextureAnisoGlobals::GetUserMinAniso(), m.minimum);
        EXPECT_EQ(TextureAnisoGlobals::GetUserMaxAniso(), m.maximum);
        std::vector<int64_t> applied;
        for (const RecordedGfxCall& call : Calls(kGfxSlotSetTextureParams))
            applied.push_back(call.ints[0]);
        std::sort(applied.begin(), applied.end());
        std::vector<int64_t> expected{a->GetTextureID().m_ID, b->GetTextureID().m_ID};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(applied, expected) << "each live texture once, in no particular order";
    }
    device.ClearCalls();
    Texture::SetGlobalAnisoMode(2, false);
    EXPECT_EQ(device.Count(kGfxSlotSetTextureParams), 0u) << "the same mode without force changes nothing";
}

TEST_F(TextureTest, GlobalTextureQualityReuploadsReloadableTexturesOnlyWhenItChanges)
{
    // The texture needs levels, because a lower quality uploads from a smaller one.
    Texture2D* texture = Make(64, 64, kTexFormatRGBA32, Texture2D::kMipmapMask);
    texture->UploadTexture();
    device.ClearCalls();
    // Quality is already 0, so nothing at all may reach the device, even with the second argument
    // true.
    Texture::SetGlobalTextureQuality(0, true);
    EXPECT_TRUE(device.GetCalls().empty());
    Texture::SetGlobalTextureQuality(1, true);
    EXPECT_EQ(Texture::GetGlobalTextureQuality(), 1);
    // The device texture is deleted before the smaller one replaces it. One quality step halves
    // the side of 64 to 32.
    EXPECT_EQ(device.Count(kGfxSlotDeleteTexture), 1u);
    ASSERT_EQ(device.Count(kGfxSlotUploadTexture2D), 1u);
    EXPECT_EQ(device.Last(kGfxSlotUploadTexture2D).ints[2], 32) << "uploaded again one level down";
}

TEST_F(TextureTest, SettersApplyOnlyWhatChanged)
{
    Texture2D* texture = Make(4, 4);
    device.ClearCalls();
    // These three values are the ones a new texture already has, so a setter that sent without
    // comparing would show up in the count.
    texture->SetFilterMode(kTexFilterBilinear);
    texture->SetAnisoLevel(1);
    texture->SetWrapMode(kTexWrapRepeat);
    EXPECT_EQ(device.Count(kGfxSlotSetTextureParams), 0u);
    // Writing through GetSettings sends nothing by itself. U and W still match the requested mode,
    // so a setter that compared U alone would miss the change.
    texture->GetSettings().m_WrapV = kTexWrapClamp;
    texture->SetWrapMode(kTexWrapRepeat);
    ASSERT_EQ(device.Count(kGfxSlotSetTextureParams), 1u) << "only V differed";
    EXPECT_EQ(ParamsOf(device.Last(kGfxSlotSetTextureParams)).wrapV, kTexWrapRepeat);
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetUsageMode(2);
    texture->SetStoredColorSpace(1);
    // Counted from the single clear above: one call for the wrap mode and one each for filter,
    // usage mode and colour space.
    EXPECT_EQ(device.Count(kGfxSlotSetTextureParams), 4u);
}

TEST_F(TextureTest, OldSettingsWithOneWrapModeLoadItOnEveryAxis)
{
    OldTextureSettings old;
    StoredObject stored = Store(old);
    GLTextureSettings settings;
    CheckedRead(stored.tree, stored.bytes, settings);
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_Aniso, 3);
    EXPECT_EQ(settings.m_MipBias, 0.5f);
    EXPECT_EQ(settings.m_WrapU, 1);
    EXPECT_EQ(settings.m_WrapV, 1);
    EXPECT_EQ(settings.m_WrapW, 1);

    GLTextureSettings current;
    // Three different modes, so a reader that copied one axis to the others would be caught.
    current.m_WrapU = 0;
    current.m_WrapV = 3;
    current.m_WrapW = 2;
    StoredObject now = Store(current);
    GLTextureSettings back;
    CheckedRead(now.tree, now.bytes, back);
    EXPECT_EQ(now.tree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(back.m_WrapV, 3);
    EXPECT_EQ(back.m_WrapW, 2);
}

TEST_F(TextureTest, UploadsRegisterTheirIdentifiersAndCleanupRemovesAndFreesThem)
{
    // With restricted support the 100 by 60 texture ends up with two identifiers and the 16 by 16
    // one with a single one, which makes the 3 registered below.
    GetGraphicsCaps().npotSupport = 1;
    Texture2D* padded = Make(100, 60, kTexFormatRGB24, Texture2D::kMipmapMask);
    Texture2D* plain = Make(16, 16);
    // Creating a texture registers nothing; its identifiers enter the registry at upload.
    EXPECT_EQ(Texture::GetRegisteredTextureCount(), 0u);
    padded->UploadTexture();
    plain->UploadTexture();
    const TextureID own = padded->GetOwnTextureID();
    const TextureID second = padded->GetSecondTextureID();
    EXPECT_EQ(Texture::FindTextureByID(own), padded);
    EXPECT_EQ(Texture::FindTextureByID(second), padded);
    EXPECT_EQ(Texture::FindTextureByID(plain->GetTextureID()), plain);
    EXPECT_EQ(Texture::GetRegisteredTextureCount(), 3u);

    // Binds the texture in the shared properties so that cleanup has a reference to clear. Left
    // alone, the sheet would go on naming a freed identifier.
    InitSharedPassContext();
    FastTexturePropertyName name;
    name.Init("_TextureCleanupTex");
    GetSharedPassContext()->properties.SetTexture(name, padded);
    device.ClearCalls();
    padded->CleanupOnMainThread();
    EXPECT_EQ(Texture::FindTextureByID(own), nullptr);
    EXPECT_EQ(Texture::FindTextureByID(second), nullptr);
    EXPECT_EQ(padded->GetOwnTextureID(), TextureID());
    EXPECT_EQ(padded->GetSecondTextureID(), TextureID());
    std::vector<int64_t> freed;
    for (const RecordedGfxCall& call : Calls(kGfxSlotFreeTextureID))
        freed.push_back(call.ints[0]);
    // Compared unsorted: the second identifier is freed before the texture's own.
    EXPECT_EQ(freed, (std::vector<int64_t>{second.m_ID, own.m_ID}));
    EXPECT_EQ(device.Count(kGfxSlotDeleteTexture), 2u) << "both device textures go";
    const ShaderPropertySheet& sheet = GetSharedPassContext()->properties;
    EXPECT_EQ(sheet.GetTextureValue(sheet.FindTexturePropertyOffset(name.name)).texID, TextureID());
    // This test made the context, and the fixture does not remove it. It has to go after the last
    // use of sheet, which refers into it.
    CleanupSharedPassContext();

    device.ClearCalls();
    plain->SetName("named");
    ASSERT_EQ(device.Count(kGfxSlotSetTextureName), 1u);
    EXPECT_EQ(std::string(device.Last(kGfxSlotSetTextureName).bytes.begin(), device.Last(kGfxSlotSetTextureName).bytes.end()), "named");
    padded->SetName("gone");
    EXPECT_EQ(device.Count(kGfxSlotSetTextureName), 1u) << "no identifier, nothing to rename";
}

TEST_F(TextureTest, AStreamedTexturePacksItsSettingsIntoItsUploadRequest)
{
    // A full chain for 64 by 32 has 7 levels. Asking for 5 makes a request that ignored the stored
    // count visible in both the packed value and the data size.
    Texture2D* texture = Make(64, 32, kTexFormatRGBA32, Texture2D::kMipmapMask, 5);
    texture->GetStreamData().path = "archive:/streamed.resS";
    texture->GetStreamData().offset = 128;
    GLTextureSettings& s = texture->GetSettings();
    s.m_Aniso = 9;
    s.m_FilterMode = kTexFilterTrilinear;
    s.m_WrapU = 1;
    s.m_WrapV = 2;
    s.m_WrapW = 3;
    texture->SetUsageMode(6);
    texture->CreateAsyncUploadRequest(kUploadTextureDataByReference, 0);
    const AsyncUploadRequest* request = texture->GetAsyncUploadRequest();
    ASSERT_NE(request, nullptr);
    // The settings share one 32-bit word: level count in bits 0 to 7, anisotropy in 8 to 13,
    // filter in 14 to 17, usage mode in 18 to 21, and the wraps for U, V and W in two bits each
    // from bit 25. Two bits hold modes 0 to 3, so a further wrap mode would spill into its
    // neighbour.
    const uint32_t packed = request->packedSettings;
    EXPECT_EQ(packed & 0xFFu, 5u);
    EXPECT_EQ((packed >> 8) & 0x3Fu, 9u);
    EXPECT_EQ((packed >> 14) & 0xFu, 2u);
    EXPECT_EQ((packed >> 18) & 0xFu, 6u);
    EXPECT_EQ((packed >> 22) & 0x7u, 2u);
    EXPECT_EQ((packed >> 25) & 0x3u, 1u);
    EXPECT_EQ((packed >> 27) & 0x3u, 2u);
    EXPECT_EQ((packed >> 29) & 0x3u, 3u);
    EXPECT_EQ(request->fileOffset, 128u);
    // Five levels have 2048 + 512 + 128 + 32 + 8 = 2728 pixels, at four bytes each.
    EXPECT_EQ(request->dataSize, CalculateMipMapChainSize(64, 32, kTexFormatRGBA32, 5));
    EXPECT_EQ(request->texture, texture);

    Texture2D* orphan = Make(8, 8);
    orphan->GetStreamData().path = "archive:/streamed.resS";
    LogCapture log;
    // A stream path without loaded data is reported once and is not fatal; the texture stays valid
    // for the fixture to delete.
    orphan->AfterLoad(0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "No texture data available. Please mark the texture readable or don't instantiate it.");
    EXPECT_EQ(orphan->GetPixelData(), nullptr) << "a streamed texture keeps no CPU copy";
}
} // namespace TextureSettingsTestsDetail
