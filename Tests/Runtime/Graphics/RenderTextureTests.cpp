// Render textures on the recording device: the defaults and memory estimate, Create against caps
// profiles (refusals, halving, samples, which surface carries which identifier and flags), the
// frozen setters, release and mip generation, binding as the active target (mips, load actions,
// setup flags, resolve, viewport, projection flip), and the stored form.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace RenderTextureTestsDetail
{
// Gives each test a device that can do nearly everything, so a test turns off just the capability
// it is about. The fixture owns the textures made through MakeRT and destroys them after the test.
class RenderTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // This is a reference to the shared capabilities, so the writes here and in the tests take
        // effect at once for the code being tested.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.hasNativeDepthTexture = true;
        caps.hasNativeShadowMaps = true;
        caps.has3DTextures = caps.has3DAndArrayTextures = true;
        caps.hasRenderTo3D = true;
        caps.hasCubemapArrayTextures = true;
        caps.maxRandomWrites = 8;
        // Starting with each format supported means a refusal in a test comes from the entry that
        // test cleared.
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
    }
    void TearDown() override
    {
        // Nothing may be active when the textures go: releasing the active one logs a warning and
        // rebinds the back buffer. The base class is torn down last, after the textures have gone.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : m_RenderTextures)
            DestroyObjectHighLevel(texture, true);
        TextureTest::TearDown();
    }
    // Returns a texture that is described but has no surfaces yet; Create makes them, or the first
    // SetActive does. It is recorded before its size is set, and the caller must not destroy it.
    RenderTexture* MakeRT(int width = 256, int height = 256)
    {
        RenderTexture* texture = RenderTexture::CreateFromCode(0);
        m_RenderTextures.push_back(texture);
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }
    std::vector<RenderTexture*> m_RenderTextures;
};

// Keeps the order of logging, so one comparison with an expected list checks the wording, the
// order and the number of messages.
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const CapturedLog& entry : log.Entries())
        out.push_back(entry.message);
    return out;
}

TEST_F(RenderTextureTest, ANewTextureHasTheDefaultDescriptionAndEstimatesItsMemory)
{
    RenderTexture* texture = MakeRT();
    const RenderTextureDescriptor& d = texture->GetDescriptor();
    EXPECT_EQ(d.width, 256);
    EXPECT_EQ(d.height, 256);
    EXPECT_EQ(d.antiAliasing, 1);
    EXPECT_EQ(d.volumeDepth, 1);
    EXPECT_EQ(d.colorFormat, 0);
    EXPECT_EQ(d.depthFormat, 2);
    EXPECT_EQ(d.dimension, 2);
    EXPECT_EQ(d.shadowSamplingMode, 2);
    // Of the two bits set, 0x2 is automatic mip generation. Bit 0x1, which gives the texture mips,
    // is clear, so a new texture generates nothing until mips are turned on.
    EXPECT_EQ(d.flags, 0x82u);
    EXPECT_EQ(texture->GetWrapModeU(), kTexWrapClamp);
    // The second identifier exists before Create and must differ from the texture's own, because a
    // sampleable depth surface is registered under it.
    EXPECT_NE(texture->GetSecondaryTextureID().m_ID, 0u);
    EXPECT_NE(texture->GetSecondaryTextureID().m_ID, texture->GetOwnTextureID().m_ID);
    EXPECT_FALSE(texture->IsCreated());

    // With native depth textures a depth colour format costs nothing, so the capability is off for
    // the table and on again for the check after it.
    GetGraphicsCaps().hasNativeDepthTexture = false;
    const struct
    {
        int width, height, slices, format, depth, dimension;
        bool mips;
        // Worked sizes: format 0 takes 4 bytes a pixel and format 11 takes 16; depth format 1
        // takes 2 bytes and depth format 2 takes 4. The cube is 256 * 16 * 6 + 256 * 2 = 25088.
        // Mips add 1024 / 3 = 341 in integer division, 1365 in total.
        int64_t want;
    } cases[] = {
        {16, 16, 1, 0, 0, 2, false, 16 * 16 * 4},
        {16, 16, 1, 0, 2, 2, false, 16 * 16 * 4 + 16 * 16 * 4},
        {16, 16, 1, 11, 1, 4, false, 16 * 16 * 16 * 6 + 16 * 16 * 2},      // cube: colour × 6, depth once
        {16, 16, 3, 0, 2, 5, false, 16 * 16 * 4 * 3 + 16 * 16 * 4},        // array: colour × slices
        {16, 16, 1, 0, 0, 2, true, 16 * 16 * 4 + 16 * 16 * 4 / 3},         // mips add a third
        {8, 8, 1, 1, 0, 2, false, 8 * 8 * 4},                              // depth colour without native depth
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderTexture::EstimateMemorySize(c.width, c.height, c.slices, c.format, c.depth, c.dimension, c.mips), c.want)
            << c.format << " " << c.dimension;
    GetGraphicsCaps().hasNativeDepthTexture = true;
    EXPECT_EQ(RenderTexture::EstimateMemorySize(8, 8, 1, 1, 0, 2, false), 0) << "native depth: no colour bytes";

    texture->SetAntiAliasing(2);
    // The texture has not been created, so this figure comes from its description: 262144 bytes of
    // colour plus the same of depth, doubled for two samples, is 1048576.
    EXPECT_EQ(texture->GetRuntimeMemorySize(), size_t(2 * (256 * 256 * 4 + 256 * 256 * 4))) << "times anti-aliasing";
}

TEST_F(RenderTextureTest, CreateChecksTheDescriptionAgainstTheDevice)
{
    // One attempt to create a texture: prepare changes a fresh 256 x 256 texture or the
    // capabilities, and null leaves both alone. A case may succeed and still expect messages, when
    // Create corrects the description instead of refusing it.
    struct Case
    {
        const char* what;
        std::function<void(RenderTexture&, GraphicsCaps&)> prepare;
        bool created;
        std::vector<std::string> messages;
    };
    const std::string f = "RenderTexture.Create failed: ";
    // Dimension 3 is a volume, 4 a cube, 5 a 2D array and 6 a cube array. The 200 x 200 cube is
    // square and fails only on the power of two. The 300-wide texture is refused for size because
    // only powers of two are halved to fit. A maximum of 2 is refused outright, as halving stops
    // at 4.
    const Case cases[] = {
        {"zero width", [](RenderTexture& t, GraphicsCaps&) { t.SetWidth(0); }, false, {f + "width & height must be larger than 0"}},
        {"cube 256 x 128", [](RenderTexture& t, GraphicsCaps&) { t.SetDimension(4), t.SetHeight(128); }, false,
            {f + "cube maps must be power of two and width must match height"}},
        {"cube 200 x 200", [](RenderTexture& t, GraphicsCaps&) { t.SetDimension(4), t.SetWidth(200), t.SetHeight(200); }, false,
            {f + "cube maps must be power of two and width must match height"}},
        {"npot too large", [](RenderTexture& t, GraphicsCaps& c) { t.SetWidth(300), c.maxRenderTextureSize = 128; }, false,
            {f + "requested size is too large."}},
        {"tiny device maximum", [](RenderTexture&, GraphicsCaps& c) { c.maxRenderTextureSize = 2; }, false,
            {f + "maxRenderTextureSize(2) is too small"}},
        {"format", [](RenderTexture& t, GraphicsCaps& c) { t.SetColorFormat(11), c.supportsRenderTextureFormat[11] = false; }, false,
            {f + "format unsupported - 11."}},
        {"random write",
            [](RenderTexture& t, GraphicsCaps& c) {
                // The description is copied, changed and set back whole, so the format and the
                // flag arrive together.
                RenderTextureDescriptor d = t.GetDescriptor();
                d.colorFormat = 11;
                d.flags |= kRTDescRandomWrite;
                t.SetRenderTextureDesc(d);
                // Format 11 stays supported as a render target; clearing only this entry makes the
                // random-write check the one that refuses.
                c.supportsRandomWriteOnRenderTextureFormat[11] = false;
            },
            false, {f + "format unsupported for random writes - 11."}},
        {"npot", [](RenderTexture& t, GraphicsCaps& c) { t.SetWidth(100), c.npotRenderTextureSupport = 0; }, false,
            {f + "non-power-of-two sizes not supported."}},
        {"cube", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(4), c.hasRenderToCubemap = false; }, false, {f + "cubemap not supported."}},
        {"cube array", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(6), c.hasCubemapArrayTextures = false; }, false,
            {f + "CubeArray textures are not supported."}},
        {"2D array", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(5), c.has3DAndArrayTextures = false; }, false,
            {f + "2DArray textures are not supported."}},
        {"volume", [](RenderTexture& t, GraphicsCaps& c) { t.SetDimension(3), c.hasRenderTo3D = false; }, false, {f + "volume texture not supported."}},
        {"device refusal", nullptr, false, {"RenderTexture.Create failed"}},
        {"memoryless colour with random write",
            [](RenderTexture& t, GraphicsCaps&) {
                auto d = t.GetDescriptor();
                d.flags |= kRTDescRandomWrite;
                // Random write and memoryless colour exclude each other. Create drops the
                // memoryless part, warns and goes on, so this case counts as created.
                d.memoryless = 1;
                t.SetRenderTextureDesc(d);
            },
            true,
            {"RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding RenderTextureMemoryles.Color."}},
        {"shadow map without depth",
            [](RenderTexture& t, GraphicsCaps&) { t.SetColorFormat(3), t.SetDepthFormat(0); }, true,
            {"RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer."}},
        {"plain", nullptr, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case alters the shared capabilities and the later ones rely on the fixture's
        // values. A maximum of 2 left behind would make the plain case fail.
        ScopedGraphicsCaps savedCaps;
        RenderTexture* texture = MakeRT();
        if (c.prepare)
            c.prepare(*texture, GetGraphicsCaps());
        // Only this case makes the device itself fail. It is picked by its label, so the text here
        // and in the table must stay the same. The switch is cleared right after Create so that
        // later textures get their surfaces.
        device.SetFailSurfaceCreation(std::string(c.what) == "device refusal");
        const size_t before = device.Count(kGfxSlotCreateColorRenderSurfacePlatform);
        // Capturing starts after prepare, so only what Create logs is compared.
        LogCapture log;
        EXPECT_EQ(texture->Create(), c.created);
        device.SetFailSurfaceCreation(false);
        EXPECT_EQ(Messages(log), c.messages);
        for (const CapturedLog& entry : log.Entries())
            if (entry.message.rfind("RenderTexture.Create", 0) == 0)
            {
                // Messages from Create must name the texture they concern. The prefix test lets
                // entries from other sources pass unchecked.
                EXPECT_EQ(entry.instanceID, texture->GetInstanceID());
            }
        EXPECT_EQ(texture->IsCreated(), c.created);
        // Reads as: both surfaces are null exactly when creation failed. A failure half way must
        // therefore not leave one of them on the texture.
        EXPECT_EQ(texture->m_ColorSurface == nullptr && texture->m_DepthSurface == nullptr, !c.created) << "nothing left behind";
        // The device refusal is left out because there the attempt does reach the device. The
        // other failures have to be found before a colour surface is requested.
        if (!c.created && std::string(c.what) != "device refusal")
        {
            EXPECT_EQ(device.Count(kGfxSlotCreateColorRenderSurfacePlatform), before) << "refused before any surface";
        }
    }

    // A power of two above the maximum is halved until it fits, never below 4.
    GetGraphicsCaps().maxRenderTextureSize = 512;
    // Both sides are halved together until the larger fits: 2048 x 1024, then 1024 x 512, then 512
    // x 256. The reduced size is written back to the texture, which is why the getters show it.
    RenderTexture* big = MakeRT(2048, 1024);
    EXPECT_TRUE(big->Create());
    EXPECT_EQ(big->GetWidth(), 512);
    EXPECT_EQ(big->GetHeight(), 256);
    GetGraphicsCaps().maxRenderTextureSize = 4;
    // 16 halves to 8 and then to 4. The height of 2 is already below the lower limit and comes out
    // as 4, so the result is not in the proportion asked for.
    RenderTexture* narrow = MakeRT(16, 2);
    EXPECT_TRUE(narrow->Create());
    EXPECT_EQ(narrow->GetWidth(), 4);
    EXPECT_EQ(narrow->GetHeight(), 4);
}

TEST_F(RenderTextureTest, SamplesFollowTheDeviceMasksAndSurfacesCarryTheirIdentifiersAndFlags)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasMultiSample = true;
    // Bit n of a mask stands for n samples, and the request falls to the highest supported count
    // not above it. 0b10110 allows 1, 2 and 4, so 8 becomes 4. 0b00010 allows only 1. With each
    // bit set, 100 is held at 32.
    const struct
    {
        int antiAliasing;
        uint64_t mask;
        int want;
    } sampleCases[] = {{8, 0b10110, 4}, {8, 0b00010, 1}, {100, ~uint64_t{0}, 32}, {4, 0b10110, 4}};
    for (const auto& c : sampleCases)
    {
        SCOPED_TRACE(c.antiAliasing);
        // The colour masks carry the case's value in each entry, whichever one the format and
        // usage select. The depth masks allow any count, so the colour mask alone decides the
        // result.
        for (auto& row : caps.renderTextureSampleCounts)
            for (uint64_t& m : row)
                m = c.mask;
        for (uint64_t& m : caps.depthSampleCounts)
            m = ~uint64_t{0};
        RenderTexture* texture = MakeRT(64, 64);
        // Mips are requested on purpose, to see them dropped when more than one sample remains and
        // kept when the count falls to 1.
        texture->SetMipMap(true);
        texture->SetAntiAliasing(c.antiAliasing);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(texture->m_ColorSurface->samples, c.want);
        EXPECT_EQ(texture->m_DepthSurface->samples, c.want);
        EXPECT_EQ(texture->HasMipMap(), c.want == 1) << "multisampling turns mips off";
        if (c.want > 1)
        {
            // A pure multisampled buffer; the single-sample resolve target carries the id.
            ASSERT_NE(texture->m_ResolveSurface, nullptr);
            EXPECT_EQ(texture->m_ResolveSurface->samples, 1);
            EXPECT_EQ(texture->m_ResolveSurface->textureID.m_ID, texture->GetOwnTextureID().m_ID);
            EXPECT_EQ(texture->m_ColorSurface->textureID.m_ID, 0u);
        }
    }

    // Identifiers and flag words of the plain cases.
    RenderTexture* plain = MakeRT(64, 64);
    ASSERT_TRUE(plain->Create());
    EXPECT_EQ(plain->m_ColorSurface->textureID.m_ID, plain->GetOwnTextureID().m_ID);
    // These are the surface's flags, a different set of bits from the description's: the
    // description holds 0x82 while the depth surface beside this one has 0.
    EXPECT_EQ(plain->m_ColorSurface->flags, 0x80u) << "auto mips";
    EXPECT_EQ(plain->m_DepthSurface->textureID.m_ID, plain->GetSecondaryTextureID().m_ID) << "sampleable depth";
    EXPECT_TRUE(plain->HasSampleableDepth());
    EXPECT_EQ(plain->m_DepthSurface->flags, 0u);
    // Either surface leads back to the texture, and so does the secondary identifier, so code
    // holding only a surface or a depth id can find its owner.
    EXPECT_EQ(RenderTexture::FindBySurface(plain->m_ColorSurface), plain);
    EXPECT_EQ(RenderTexture::FindBySurface(plain->m_DepthSurface), plain);
    EXPECT_EQ(Texture::FindTextureByID(plain->GetSecondaryTextureID()), plain);

    RenderTexture* shadow = MakeRT(64, 64);
    // Colour format 3 is the shadow map, whose content is the depth. Its depth surface therefore
    // takes the texture's own identifier, and sampling the texture samples depth.
    shadow->SetColorFormat(3);
    ASSERT_TRUE(shadow->Create());
    EXPECT_EQ(shadow->m_ColorSurface->textureID.m_ID, 0u) << "depth colour: no colour id";
    EXPECT_EQ(shadow->m_ColorSurface->flags & 0x40u, 0x40u);
    EXPECT_EQ(shadow->m_DepthSurface->textureID.m_ID, shadow->GetOwnTextureID().m_ID);
    EXPECT_EQ(shadow->m_DepthSurface->flags, 0x8u);
    // A new texture's description holds mode 2, but the created shadow map reports 0.
    EXPECT_EQ(shadow->GetShadowSamplingMode(), 0);

    RenderTexture* flagged = MakeRT(64, 64);
    RenderTextureDescriptor d = flagged->GetDescriptor();
    // The flags are assigned and not added, so the default 0x2 is cleared and the colour surface
    // below has no 0x80.
    d.flags = kRTDescRandomWrite | kRTDescCreationFlag40;
    d.depthFormat = 0;
    d.vrUsage = 1;
    flagged->SetRenderTextureDesc(d);
    ASSERT_TRUE(flagged->Create());
    EXPECT_EQ(flagged->m_ColorSurface->flags, 0x10u | 0x8000u | 0x200u);
    // A depth surface is made even with depth format 0, and its flags are checked apart from the
    // colour surface's. Both carry 0x8000 and 0x200; the remaining bits differ.
    EXPECT_EQ(flagged->m_DepthSurface->flags, 0x20u | 0x8000u | 0x1000u | 0x40u | 0x200u);
}

TEST_F(RenderTextureTest, SettersRefuseOnceCreatedAndValidateTheirValues)
{
    RenderTexture* texture = MakeRT(64, 64);
    {
        // Invalid values are refused before creation too. Each call logs one message, in the order
        // of the calls, and leaves the old value in place. The multisample binding is refused
        // because the texture was made a cube just before.
        LogCapture log;
        texture->SetAntiAliasing(0);
        texture->SetColorFormat(28);
        texture->SetDepthFormat(3);
        texture->SetDimension(7);
        RenderTexture* cube = MakeRT(64, 64);
        cube->SetDimension(4);
        cube->SetBindTextureMS(true);
        EXPECT_EQ(Messages(log), (std::vector<std::string>{"Invalid antiAliasing value (must be at least 1)", "Invalid RenderTextureFormat!",
                                     "Invalid DepthBufferFormat!",
                                     "Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)",
                                     "Invalid operation for this texture type"}));
        EXPECT_EQ(texture->GetDescriptor().antiAliasing, 1);
        EXPECT_EQ(texture->GetDimension(), 2);
    }
    ASSERT_TRUE(texture->Create());
    // This has to be a copy. GetDescriptor returns a reference to the live description, and
    // comparing that with itself would find no change.
    const RenderTextureDescriptor before = texture->GetDescriptor();
    // The second member is the wording the setter puts into its message. The values passed to the
    // single-field setters differ from the current ones, for instance width 32 against 64, so a
    // setter that logged but still wrote would fail the comparison after the loop.
    const struct
    {
        std::function<void(RenderTexture&)> set;
        const char* what;
    } refusals[] = {
        {[](RenderTexture& t) { t.SetWidth(32); }, "width"},
        {[](RenderTexture& t) { t.SetHeight(32); }, "height"},
        {[](RenderTexture& t) { t.SetAntiAliasing(2); }, "anti-aliasing"},
        {[](RenderTexture& t) { t.SetVolumeDepth(3); }, "volume depth"},
        {[](RenderTexture& t) { t.SetColorFormat(2); }, "color format"},
        {[](RenderTexture& t) { t.SetDepthFormat(1); }, "depth format"},
        {[](RenderTexture& t) { t.SetMipMap(true); }, "mipmap mode"},
        {[](RenderTexture& t) { t.SetAutoGenerateMips(false); }, "mipmap generation"},
        {[](RenderTexture& t) { t.SetSRGBReadWrite(true); }, "sRGB mode"},
        {[](RenderTexture& t) { t.SetUseDynamicScale(true); }, "dynamic scaling"},
        {[](RenderTexture& t) { t.SetBindTextureMS(true); }, "bind as Texture2DMS"},
        {[](RenderTexture& t) { t.SetDimension(3); }, "dimension"},
        {[](RenderTexture& t) { t.SetRenderTextureDesc(RenderTextureDescriptor()); }, "render texture desc"},
    };
    for (const auto& r : refusals)
    {
        // A fresh capture for each setter keeps the messages apart, so each one must log exactly
        // one.
        LogCapture log;
        r.set(*texture);
        EXPECT_EQ(Messages(log), std::vector<std::string>{std::string("Setting ") + r.what + " of already created render texture is not supported!"});
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
    }
    // Comparing bytes covers the whole description, including fields for which no setter is called
    // here.
    EXPECT_EQ(std::memcmp(&before, &texture->GetDescriptor(), sizeof(before)), 0) << "nothing changed";

    RenderTexture* shadow = MakeRT(64, 64);
    shadow->SetColorFormat(3);
    ASSERT_TRUE(shadow->Create());
    LogCapture log;
    // The sampling mode is the exception to the refusals above: it may change on a created texture
    // and logs nothing.
    shadow->SetShadowSamplingMode(1);
    EXPECT_EQ(shadow->GetShadowSamplingMode(), 1) << "allowed at any time";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(RenderTextureTest, ReleaseOfTheActiveTextureWarnsAndMipGenerationIsChecked)
{
    RenderTexture* texture = MakeRT(64, 64);
    // Textures other tests keep (a pool's, say) stay in the total.
    const int64_t others = RenderTexture::GetTotalMemoryEstimate();
    LogCapture log;
    // The four calls to GenerateMips walk through its checks in turn: no surface yet, no mips,
    // mips made automatically, and then accepted. Since setters refuse on a created texture, each
    // change of settings needs a Release before it and a Create after it. Those releases log
    // nothing, as the texture is not active.
    texture->GenerateMips();
    ASSERT_TRUE(texture->Create());
    texture->GenerateMips();
    texture->Release();
    texture->SetMipMap(true);
    texture->Create();
    texture->GenerateMips();
    texture->Release();
    texture->SetAutoGenerateMips(false);
    texture->Create();
    texture->GenerateMips(); // reaches the device without a message
    EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                 "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.",
                                 "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).",
                                 "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                                 "autoGenerateMips to false to disable that behavior).",
                             }));
    // The three earlier messages are removed so that the next comparison sees only the warning
    // from Release.
    log.Clear();
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    // Releasing the active texture is allowed: it warns, binds the back buffer and frees the
    // surfaces.
    texture->Release();
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Releasing render texture that is set to be RenderTexture.active!"});
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface()) << "the back buffer is active again";
    EXPECT_FALSE(texture->IsCreated());
    // Each Create in this test has been matched by a Release, so the total must be back where it
    // began.
    EXPECT_EQ(RenderTexture::GetTotalMemoryEstimate(), others);
}

// Joins x, y, width and height into one string, so a failed comparison prints the whole rectangle.
std::string ViewportText(const RecordingGfxDevice& device)
{
    const RectInt r = device.GetViewport();
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " + std::to_string(r.height);
}

// Reads the most recent render target setup from the bytes the device recorded for that call.
// Something must have been bound before it is used, and the result shows only the last bind.
const RenderTargetSetup& LastSetup(const RecordingGfxDevice& device)
{
    return *reinterpret_cast<const RenderTargetSetup*>(device.Last(kGfxSlotSetRenderTargetsImpl).bytes.data());
}

TEST_F(RenderTextureTest, SetActiveBindsMipsLoadActionsAndResolvesLeftTargets)
{
    RenderTexture* mipped = MakeRT(16, 16);
    mipped->SetMipMap(true);
    RenderTexture* plain = MakeRT(16, 16);
    // A 16 x 16 texture has levels 0 to 4, so level 5 is held at 4 and the viewport shrinks to 1 x
    // 1. The texture without mips has only level 0 and keeps its full viewport. Neither was
    // created beforehand; SetActive does that.
    RenderTexture::SetActive(mipped, 5);
    EXPECT_EQ(LastSetup(device).mipLevel, 4);
    EXPECT_EQ(ViewportText(device), "0 0 1 1");
    RenderTexture::SetActive(plain, 5);
    EXPECT_EQ(LastSetup(device).mipLevel, 0);
    EXPECT_EQ(ViewportText(device), "0 0 16 16");

    // Load actions: flag 0x4 means "don't care" whatever is pending; pending actions are consumed.
    plain->m_ColorSurface->loadAction = kGfxLoadActionClear;
    plain->m_ColorSurface->storeAction = 1;
    RenderTexture::SetActive(plain, 0, -1, 0, kRTActivateDontLoadColor);
    EXPECT_EQ(LastSetup(device).colorLoadAction[0], 2);
    EXPECT_EQ(LastSetup(device).colorStoreAction[0], 1);
    EXPECT_EQ(plain->m_ColorSurface->loadAction, 0);
    EXPECT_EQ(plain->m_ColorSurface->storeAction, 0);

    // Setup flags from caller flags.
    for (uint32_t f : {0x0u, 0x4u, 0x8u, 0x10u, 0x20u, 0x2Cu, 0x3Fu, 0xFFu})
    {
        RenderTexture::SetActive(plain, 0, -1, 0, f);
        // Bits 4 and 5 stay where they are, bits 2 and 3 move to 0 and 1, bit 1 moves to 3, and
        // bits 0, 6 and 7 are dropped. So 0x2C gives 0x20 | 3 = 0x23, and 0x3F and 0xFF both give
        // 0x30 | 3 | 8 = 0x3B.
        EXPECT_EQ(LastSetup(device).flags, (((f >> 4) << 4) & 0x3F) | ((f >> 2) & 3) | ((f << 2) & 8)) << f;
    }

    // A 4-sample texture left for another target is resolved, unless asked not to or bound directly.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasMultiSample = true;
    RenderTexture* msaa = MakeRT(16, 16);
    msaa->SetAntiAliasing(4);
    RenderTexture::SetActive(msaa);
    ASSERT_EQ(msaa->m_ColorSurface->samples, 4);
    // Counted while the multisampled texture is bound, so the next bind should add exactly one
    // resolve, from its colour surface to its resolve surface. The second round passes the flag
    // that suppresses it, and the count stays the same.
    size_t resolves = device.Count(kGfxSlotResolveColorSurface);
    RenderTexture::SetActive(plain);
    EXPECT_EQ(device.Count(kGfxSlotResolveColorSurface), resolves + 1);
    EXPECT_EQ(device.Last(kGfxSlotResolveColorSurface).pointers, (std::vector<const void*>{msaa->m_ColorSurface, msaa->m_ResolveSurface}));
    RenderTexture::SetActive(msaa);
    RenderTexture::SetActive(plain, 0, -1, 0, kRTActivateNoAutoResolve);
    EXPECT_EQ(device.Count(kGfxSlotResolveColorSurface), resolves + 1);

    // A texture that cannot be created binds the back buffer.
    RenderTexture* broken = MakeRT(0, 16);
    LogCapture log;
    RenderTexture::SetActive(broken);
    EXPECT_EQ(LastSetup(device).color[0], device.GetBackBufferColorSurface());

    // Too many colour surfaces are refused.
    RenderSurfaceBase* colors[9] = {};
    RenderTexture::SetActiveMRT(9, colors, nullptr, nullptr, 0, -1, 0, 0);
    EXPECT_EQ(log.Count("SetActiveMRT: too many color surfaces (9)"), 1u);

    // Devices sampling top-down flip the projection of flipped targets, never of the back buffer.
    caps.usesTopDownTextureCoords = true;
    RenderTexture::SetActive(plain);
    EXPECT_TRUE(device.GetInvertProjectionMatrix());
    RenderTexture::SetActive(nullptr);
    EXPECT_FALSE(device.GetInvertProjectionMatrix());

    // Two colour targets: both bound, a null entry as the back buffer's, the first one's size.
    RenderTexture* wide = MakeRT(32, 8);
    // SetActiveMRT takes surfaces and not textures, so the texture must be created first; before
    // that its surface pointer is null.
    ASSERT_TRUE(wide->Create());
    RenderSurfaceBase* pair[2] = {wide->m_ColorSurface, nullptr};
    // The owners run parallel to the surfaces, with null at the same index for the back buffer's
    // entry.
    RenderTexture* owners[2] = {wide, nullptr};
    // The depth surface belongs to a 16 x 16 texture while the first colour target is 32 x 8. The
    // viewport follows the colour target.
    RenderTexture::SetActiveMRT(2, pair, plain->m_DepthSurface, owners, 0, -1, 0, 0);
    EXPECT_EQ(LastSetup(device).colorCount, 2);
    EXPECT_EQ(LastSetup(device).color[0], wide->m_ColorSurface);
    EXPECT_EQ(LastSetup(device).color[1], device.GetBackBufferColorSurface());
    EXPECT_EQ(LastSetup(device).depth, plain->m_DepthSurface);
    EXPECT_EQ(ViewportText(device), "0 0 32 8");
}

// Supplies the type name under which ObjectTransferVia stores and reads the real texture. It
// matches the type string of the hand-written record below, so the two can stand in for each
// other.
struct RenderTextureName
{
    static constexpr const char* kTypeName = "RenderTexture";
};

// A stored RenderTexture record, field by field, so a test can leave fields out.
struct StoredRenderTexture
{
    // When false the last two fields are left out of the record, which is how the test produces
    // data without them.
    bool withVolumeAndDimension = true;
    // The defaults describe a new 64 x 32 texture, so an unchanged record can be compared with
    // what the class writes.
    int32_t width = 64, height = 32, antiAliasing = 1, depthFormat = 2, colorFormat = 0;
    bool mipMap = false, generateMips = true, sRGB = false, dynamicScale = false, bindMS = false;
    GLTextureSettings settings;
    int32_t dimension = 2, volumeDepth = 1;

    static const char* GetTypeString() { return "RenderTexture"; }
    template<class T>
    void Transfer(T& t)
    {
        // No test varies these three, so they are local. They still have to equal what the source
        // texture writes, since the comparison is byte for byte.
        std::string name = "Stored";
        int32_t fallback = 4;
        bool downscale = false;
        t.Transfer(name, "m_Name");
        t.Transfer(fallback, "m_ForcedFallbackFormat");
        t.Transfer(downscale, "m_DownscaleFallback");
        // The single bool leaves the position unaligned, so padding is needed before the next
        // integers. The five bools further down need the same.
        t.Align();
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(antiAliasing, "m_AntiAliasing");
        t.Transfer(depthFormat, "m_DepthFormat");
        t.Transfer(colorFormat, "m_ColorFormat");
        t.Transfer(mipMap, "m_MipMap");
        t.Transfer(generateMips, "m_GenerateMips");
        t.Transfer(sRGB, "m_SRGB");
        t.Transfer(dynamicScale, "m_UseDynamicScale");
        t.Transfer(bindMS, "m_BindMS");
        t.Align();
        t.Transfer(settings, "m_TextureSettings");
        // Leaving the fields out changes the type description as well as the bytes, so the reader
        // finds no such fields and keeps its own values.
        if (withVolumeAndDimension)
        {
            t.Transfer(dimension, "m_Dimension");
            t.Transfer(volumeDepth, "m_VolumeDepth");
        }
    }
};

TEST_F(RenderTextureTest, TheStoredFormKeepsTheDescriptionAndItsOtherFlagBits)
{
    // The class writes what the record above describes, field for field.
    RenderTexture* source = MakeRT(64, 32);
    // The name is part of the bytes and must be the one the record uses.
    source->SetName("Stored");
    ObjectTransferVia<RenderTextureName> via{source};
    StoredObject written = Store(via);
    StoredRenderTexture expected;
    // A new render texture clamps on the three axes, so the record's settings are changed to say
    // the same.
    expected.settings.m_WrapU = expected.settings.m_WrapV = expected.settings.m_WrapW = kTexWrapClamp;
    EXPECT_EQ(written.bytes, Store(expected).bytes);

    // Missing volume depth and dimension keep the defaults; anti-aliasing 64 is 32 after load.
    StoredRenderTexture old;
    old.withVolumeAndDimension = false;
    // 64 lies above the limit of 32 on purpose, to tell the plain read from the correction made
    // after it.
    old.antiAliasing = 64;
    old.mipMap = true;
    old.generateMips = false;
    old.sRGB = true;
    StoredObject stored = Store(old);
    RenderTexture* loaded = MakeRT();
    RenderTextureDescriptor d = loaded->GetDescriptor();
    // The target starts with bits 3 and 7, which the stored fields do not describe, and with bit
    // 1, which the record turns off. That shows loading replaces bits 0, 1 and 2 and leaves the
    // others: 0x8A becomes 0x8D.
    d.flags = 0x8 | 0x80 | 0x2;
    loaded->SetRenderTextureDesc(d);
    ObjectTransferVia<RenderTextureName> into{loaded};
    CheckedRead(stored.tree, stored.bytes, into);
    // Reading alone keeps the stored 64; it is AfterLoad that brings it down to 32.
    EXPECT_EQ(loaded->GetDescriptor().antiAliasing, 64);
    EXPECT_EQ(loaded->GetDimension(), 2);
    EXPECT_EQ(loaded->GetVolumeDepth(), 1);
    EXPECT_EQ(loaded->GetCreationFlags(), 0x8u | 0x80u | 0x1u | 0x4u) << "bits 3 and 7 kept, 0, 1 and 2 stored";
    loaded->AfterLoad(0);
    EXPECT_EQ(loaded->GetDescriptor().antiAliasing, 32);

    // Enumerations a file may hold are refused by Create with its messages, nothing left behind.
    StoredRenderTexture bad;
    // 40 and 9 are outside the values the setters accept, but a read goes past the setters, so
    // later steps have to cope with them.
    bad.colorFormat = 40;
    bad.dimension = 9;
    bad.width = -3;
    StoredObject badStored = Store(bad);
    RenderTexture* badTexture = MakeRT();
    ObjectTransferVia<RenderTextureName> badInto{badTexture};
    CheckedRead(badStored.tree, badStored.bytes, badInto);
    // AfterLoad raises the width from -3 to 1 and does not reject the format; that is left to
    // Create.
    badTexture->AfterLoad(0);
    EXPECT_EQ(badTexture->GetWidth(), 1) << "sizes below 1 are clamped at load";
    LogCapture log;
    EXPECT_FALSE(badTexture->Create());
    // The format is checked first and ends the attempt, so the dimension of 9 brings no second
    // message.
    EXPECT_EQ(Messages(log), std::vector<std::string>{"RenderTexture.Create failed: format unsupported - 40."});
    EXPECT_FALSE(badTexture->IsCreated());
}
} // namespace RenderTextureTestsDetail
