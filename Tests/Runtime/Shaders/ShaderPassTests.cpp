// Passes: light-mode classification, the support test, the device calls of a pass application
// (threadable device and device client, stencil on and off, overrides), and grabs with a fake
// texture pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/ScriptableRenderContext.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
using namespace ShaderPassTesting;

// Drives passes against a recording device and compares the calls, bound objects and values it saw
// with what each pass should cause. The base fixture builds passes by hand, keeps them in a list
// through Keep and releases them before the shader they were made from. The grab fixture adds a
// counting texture pool, which must be installed before a grab and emptied of grab textures before
// it is removed. Tests that go through a device client install it as the current device for a
// while and put the recording device back before they end.
class ShaderPassTest : public ShaderDeviceFixture
{
protected:
    void SetUp() override
    {
        // The base installs the device and the registries, which have to be there before a shader
        // is made.
        ShaderDeviceFixture::SetUp();
        shader = ONDREL_NEW(Shader, kMemShader)(kMemShader);
        shader->SetShaderName("Tests/Pass");
    }
    void TearDown() override
    {
        // Passes go first, then the shader, and the device last, because releasing programs calls
        // into the device.
        for (ShaderPass* pass : m_Passes)
            pass->Release();
        ONDREL_DELETE(shader, kMemShader);
        ShaderDeviceFixture::TearDown();
    }
    // Takes over the caller's one reference; TearDown releases it, so a kept pass must not be
    // released by the test.
    ShaderPass* Keep(ShaderPass* pass)
    {
        m_Passes.push_back(pass);
        return pass;
    }
    // A pass with a vertex program reading one vector and a fragment program.
    ShaderPass* VectorPass(const char* vectorName)
    {
        SerializedSubProgram record;
        record.m_GpuProgramType = 3;
        VectorParameter vector;
        vector.m_Name = vectorName;
        vector.m_Dim = 4;
        record.m_VectorParams.push_back(vector);
        // Sources 0 and 3 are what ApplyPass later reports as the channel mask: 1 << 0 | 1 << 3 =
        // 0x9.
        record.m_Channels.Bind(0, 12);
        record.m_Channels.Bind(3, 15);
        ShaderProgram* vertex = ONDREL_NEW(ShaderProgram, kMemShader)(kMemShader, 1, kShaderStageVertex);
        vertex->AddSubProgram(SubProgram::CreateFromSerialized(record, nullptr, *shader));
        // MakeNormalPass releases the programs handed to it, so vertex needs no release here.
        return Keep(MakeNormalPass({{kShaderStageVertex, vertex}, {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"f", ""}})}}));
    }
    static FastPropertyName Name(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    Shader* shader = nullptr;

private:
    std::vector<ShaderPass*> m_Passes;
};

// Temporary textures from host memory, counted.
class FakeGrabPool final : public GrabTexturePool
{
public:
    // Takes care of textures that were never handed back; Destroy leaves m_Live alone, so the loop
    // may walk it.
    ~FakeGrabPool() override
    {
        for (RenderTexture* texture : m_Live)
            Destroy(texture);
    }
    static void Destroy(RenderTexture* texture)
    {
        texture->m_ColorSurface = nullptr; // the fake's own, never the device's
        DestroyObjectHighLevel(texture, true);
    }
    // Returns null when refuse is set, and counts only the textures really made. Each texture
    // stays in m_Live until it is released.
    RenderTexture* GetTexture(int width, int height, int format, int readWrite) override
    {
        if (refuse)
            return nullptr;
        RenderTexture* texture = RenderTexture::CreateFromCode(61);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(format);
        // Only a readWrite of 1 turns sRGB off; other values leave it on.
        texture->SetSRGBReadWrite(readWrite != 1);
        // Gives each texture its own id: 500 for the first, 501 for the second.
        texture->SetOwnTextureID(TextureID(static_cast<uint32_t>(500 + gets)));
        // Surfaces are reused after eight textures: the ninth (gets = 8) shares surface 0 with the
        // first. A test that tells textures apart by surface must stay within eight.
        texture->m_ColorSurface = &surfaces[gets % 8];
        ++gets;
        m_Live.push_back(texture);
        return texture;
    }
    // The texture must be a live one of this pool, because erasing the end iterator is undefined.
    void ReleaseTexture(RenderTexture* texture) override
    {
        ++releases;
        m_Live.erase(std::find(m_Live.begin(), m_Live.end(), texture));
        // The name is copied out before Destroy ends the texture, so tests can still check it.
        released.push_back(texture->GetName());
        Destroy(texture);
    }
    int gets = 0;
    int releases = 0;
    bool refuse = false;
    std::vector<std::string> released; // names of released textures
    RenderSurfaceBase surfaces[8];

private:
    std::vector<RenderTexture*> m_Live;
};

// Grab textures are kept outside the passes and outlive a single test, so this fixture clears them
// at both ends and routes their creation to the fake pool.
class GrabPassTest : public ShaderPassTest
{
protected:
    void SetUp() override
    {
        ShaderPassTest::SetUp();
        // The fake pool makes render textures as engine objects, so the types must be registered
        // whatever ran before in this process.
        CleanupObjectClass();
        InitializeObjectClass();
        RegisterAllClasses(*GetTypeManager());
        ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
        // Starts from no remembered grabs, so that the counts in a test come from that test alone.
        ResetGrabTextures();
        SetGrabTexturePool(&pool);
        source.cameraRect = RectInt{0, 0, 64, 32};
    }
    void TearDown() override
    {
        // Must run while the pool is still installed, since the textures go back to the pool that
        // made them.
        ReleaseGrabTextures();
        SetGrabTexturePool(nullptr);
        ShaderPassTest::TearDown();
    }
    // A null name leaves the pass a default grab, which copies each time; a named one shares its
    // copy within the frame.
    ShaderPass* GrabPass(const char* textureName)
    {
        ShaderPass* pass = Keep(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindGrab));
        if (textureName != nullptr)
            pass->SetGrabTextureName(Name(textureName));
        return pass;
    }

    FakeGrabPool pool;
    GrabSource source;
};
} // namespace

TEST_F(ShaderPassTest, LightModesAndFlagsComeFromTheTags)
{
    struct Case
    {
        const char* tag;
        const char* value;
        int lightMode;
        uint8_t flags;
    };
    // Tag names and values match without regard to case. No light-mode tag means always, while an
    // unknown value such as Custom means never executed. An unknown pass flag sets no bit.
    const Case cases[] = {
        {nullptr, nullptr, kPassLightModeAlways, 0},
        {"LIGHTMODE", "forwardadd", kPassLightModeForwardAdd, 0},
        {"LightMode", "ShadowCaster", kPassLightModeShadowCaster, 0},
        {"LIGHTMODE", "Custom", kPassLightModeNeverExecuted, 0},
        {"REQUIREOPTIONS", "softvegetation", kPassLightModeAlways, ShaderPass::kFlagSoftVegetation},
        {"PassFlags", "OnlyDirectional", kPassLightModeAlways, ShaderPass::kFlagOnlyDirectional},
        {"PASSFLAGS", "none", kPassLightModeAlways, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh pass per case keeps the tags of one case from reaching the next.
        ShaderPass* pass = Keep(MakeNormalPass({}));
        if (c.tag != nullptr)
            pass->GetTags()[GetShaderTagID(c.tag)] = GetShaderTagID(c.value);
        // The tag was written straight into the map, so the classification is run by hand before
        // the results are read.
        pass->ClassifyLightMode();
        EXPECT_EQ(pass->GetLightMode(), c.lightMode) << (c.value != nullptr ? c.value : "no tag");
        EXPECT_EQ(pass->GetFlags(), c.flags) << (c.value != nullptr ? c.value : "no tag");
    }
}

TEST_F(ShaderPassTest, SupportNeedsBothProgramsBlendingAndForGrabsNpotTargets)
{
    ShaderPass* noVertex = Keep(MakeNormalPass({{kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"f", ""}})}}, "NoV"));
    ShaderPass* noFragment = Keep(MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"v", ""}})}}, "NoF"));
    ShaderPass* both = Keep(MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"v", ""}})},
        {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"f", ""}})}}));
    {
        // Each capture has a block of its own, so the text compared holds just the one warning.
        GLConsoleCapture console;
        EXPECT_FALSE(noVertex->IsSupported("Tests/Pass"));
        EXPECT_EQ(GLConsoleCapture::Text(), "WARNING: Shader Unsupported: 'Tests/Pass' - Pass 'NoV' has no vertex shader\n");
    }
    {
        GLConsoleCapture console;
        EXPECT_FALSE(noFragment->IsSupported("Tests/Pass"));
        EXPECT_EQ(GLConsoleCapture::Text(), "WARNING: Shader Unsupported: 'Tests/Pass' - Pass 'NoF' has no fragment shader\n");
    }
    EXPECT_TRUE(both->IsSupported("Tests/Pass"));
    // Only the colour operation changes on a pass that was supported a line earlier, so the
    // refusal comes from the mismatch with alpha.
    both->GetState().m_Blend[0].blendOp = ShaderStateValue(21.0f);
    EXPECT_FALSE(both->IsSupported("Tests/Pass")) << "multiply colour with add alpha";

    ShaderPass* grab = Keep(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindGrab));
    ShaderPass* used = Keep(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindUse));
    // Level 0 refuses the grab, levels 1 and 2 accept it.
    for (int npot : {0, 1, 2})
    {
        GetGraphicsCaps().npotRenderTextureSupport = npot;
        EXPECT_EQ(grab->IsSupported("Tests/Pass"), npot > 0) << npot;
    }
    // A use pass is refused although the loop left the non-power-of-two support at 2.
    EXPECT_FALSE(used->IsSupported("Tests/Pass"));
}

TEST_F(ShaderPassTest, ApplyPassMakesTheDeviceCallsInOrder)
{
    ShaderPass* pass = VectorPass("_PassColor");
    ShaderState& state = pass->GetState();
    // The fraction is cut off, not rounded: 5.9 is logged as reference 5.
    state.m_StencilRef = ShaderStateValue(5.9f);
    state.m_Culling = ShaderStateValue(1.0f);
    // Fills the cache that GetCachedStates is read from below.
    ASSERT_TRUE(state.PrepareForKey(0, nullptr, nullptr));
    ShaderPropertySheet perDraw(kMemTempAlloc);
    perDraw.SetVector(Name("_PassColor"), Vector4f(1, 2, 3, 4), 0);
    ShaderPassContext context(kMemTempAlloc);
    // The two sheets hold different values for one name, so the first component tells which was
    // read: 1 is per-draw, 5 is the pass context.
    context.properties.SetVector(Name("_PassColor"), Vector4f(5, 6, 7, 8), 0);

    const ShaderStateObjects& cached = state.GetCachedStates()[0];
    GfxBlendState overrideBlend;
    GfxStencilState overrideStencil;
    RenderStateOverride stateOverride;
    // Plain descriptions serve as the override objects; the checks compare their addresses.
    stateOverride.states.blend = reinterpret_cast<const DeviceBlendState*>(&overrideBlend);
    stateOverride.states.stencil = reinterpret_cast<const DeviceStencilState*>(&overrideStencil);
    stateOverride.stencilReference = 9;
    // The first and fourth bits select blend and stencil, so depth and raster must still come from
    // the cache.
    stateOverride.mask = RenderStateOverride::kOverrideFirst | RenderStateOverride::kOverrideFourth;

    struct Case
    {
        const char* name;
        uint8_t applyStencil;
        const ShaderPropertySheet* perDraw;
        const RenderStateOverride* stateOverride;
        std::vector<std::string> log;
        float vector0;
    };
    // These five calls open each application; only the stencil call that follows depends on the
    // case.
    const std::vector<std::string> head = {"CountPassApplication", "SetShadersThreadable", "SetBlendState", "SetDepthState", "SetRasterState"};
    auto with = [&](const char* last) {
        std::vector<std::string> log = head;
        log.push_back(last);
        return log;
    };
    // With applyStencilState at 0 only the reference reaches the device. The override brings its
    // own reference 9 in place of 5, and a null per-draw sheet lets the context's value through.
    const Case cases[] = {
        {"stencil applied", 1, &perDraw, nullptr, with("SetStencilState 5"), 1.0f},
        {"reference only", 0, &perDraw, nullptr, with("SetStencilReferenceBits 5"), 1.0f},
        {"pass context values", 1, nullptr, nullptr, with("SetStencilState 5"), 5.0f},
        {"override", 1, &perDraw, &stateOverride, with("SetStencilState 9"), 1.0f},
    };
    for (const Case& c : cases)
    {
        context.applyStencilState = c.applyStencil;
        device.log.clear();
        // Leaves a built-in transform change pending, so the zero checked after the call shows
        // that applying the pass flushed it.
        device.MarkMatrixChanges();
        SubProgram* out[kGfxShaderStageCount];
        const uint32_t channels = pass->ApplyPass(0, c.perDraw, context, shader, 3, nullptr, out, c.stateOverride);
        EXPECT_EQ(channels, 0x9u) << c.name;
        EXPECT_EQ(device.log, c.log) << c.name;
        EXPECT_EQ(device.GetMatrixChanges(), 0u) << c.name;
        ASSERT_NE(out[kShaderStageVertex], nullptr);
        EXPECT_EQ(device.boundPrograms[kShaderStageVertex], out[kShaderStageVertex]->GetGpuProgram());
        EXPECT_EQ(device.boundVectors[kShaderStageVertex][0], c.vector0) << c.name;
        // An override replaces exactly the objects whose bits are set.
        const bool overridden = c.stateOverride != nullptr;
        EXPECT_EQ(device.boundBlend, overridden ? stateOverride.states.blend : cached.blend) << c.name;
        EXPECT_EQ(device.boundRaster, cached.raster) << c.name;
        EXPECT_EQ(device.boundDepth, cached.depth) << c.name;
        // In the reference-only case no stencil object is set, and boundStencil still holds the
        // one from the case before.
        if (c.applyStencil != 0)
        {
            EXPECT_EQ(device.boundStencil, overridden ? stateOverride.states.stencil : cached.stencil) << c.name;
        }
    }

    // Without a vertex stage the result is -1 and the state is still set.
    ShaderPass* fragmentOnly = Keep(MakeNormalPass({{kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"f", ""}})}}));
    device.log.clear();
    EXPECT_EQ(fragmentOnly->ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr), 0xFFFFFFFFu);
    // The five common calls and one for stencil, although no state was prepared for this pass.
    EXPECT_EQ(device.log.size(), 6u);
    // Four cases plus this application, each counted once.
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().setPassCalls, 5);
}

// A pass whose stages have no GPU program (the null renderer makes none), applied without asking
// for the chosen programs, takes the short path of a repeated application; it must make the calls
// of the full path (which asking for the programs forces) whether its choice is remembered or made
// anew.
TEST_F(ShaderPassTest, ApplyPassWithoutProgramsOutMakesTheCallsOfTheFullPath)
{
    UseRenderer(kGfxRendererNull);
    struct Case
    {
        const char* name;
        std::vector<uint32_t> preparedKeys; // the culling of key k is k % 3
        uint32_t stateKey;
        int expectedEntry; // the cache entry whose objects are set; -1: made for the draw
        bool stencilFromProperty;
        uint8_t applyStencil;
        bool perDraw;
    };
    // Keys 3 and 7 fill entries 0 and 1 in that order, with culling 0 and 1. Key 9 was not
    // prepared and falls back to entry 0. The last two cases have no cached object to expect,
    // because nothing was prepared or because the state depends on the draw.
    const Case cases[] = {
        {"first entry's key", {3, 7}, 3, 0, false, 1, false},
        {"second entry's key", {3, 7}, 7, 1, false, 1, false},
        {"unknown key uses the first entry", {3, 7}, 9, 0, false, 1, false},
        {"only entry", {4}, 5, 0, false, 1, false},
        {"reference only", {3, 7}, 7, 1, false, 0, false},
        {"stencil reference from a property", {3}, 3, 0, true, 1, false},
        {"nothing cached", {}, 0, -1, false, 1, false},
        {"per-draw state", {3}, 3, -1, false, 1, true},
    };
    // The recording device's state objects are copies of their descriptions: states made for a
    // draw compare by contents, cached ones by address too.
    struct Outcome
    {
        uint32_t result;
        std::vector<std::string> log;
        std::vector<uint8_t> states;
        const void* raster;
        uint32_t matrixChanges;
        // The raster address is left out on purpose, since a state made for the draw may sit
        // elsewhere each time; the test checks it separately where a cached entry is expected.
        bool operator==(const Outcome& o) const
        {
            return result == o.result && log == o.log && states == o.states && matrixChanges == o.matrixChanges;
        }
    };
    // A null object adds no bytes, so a state that one path sets and the other skips makes the two
    // byte lists differ.
    auto append = [](std::vector<uint8_t>& bytes, const void* object, size_t size) {
        if (object != nullptr)
            bytes.insert(bytes.end(), static_cast<const uint8_t*>(object), static_cast<const uint8_t*>(object) + size);
    };
    const FastPropertyName cull = Name("_ShortPathCull");
    const FastPropertyName reference = Name("_ShortPathRef");
    for (const Case& c : cases)
    {
        ShaderPass* pass = Keep(MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"null v", ""}})},
            {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"null f", ""}})}}));
        ShaderState& state = pass->GetState();
        // Culling is read from a property, which lets each prepared key get a different raster
        // state.
        state.m_Culling.name = cull;
        state.m_StencilRef = ShaderStateValue(4.0f);
        if (c.stencilFromProperty)
            state.m_StencilRef.name = reference;
        ShaderPropertySheet keySheet(kMemTempAlloc);
        for (uint32_t key : c.preparedKeys)
        {
            keySheet.SetFloat(cull, static_cast<float>(key % 3), 0);
            // The order of the calls decides the entry index that the cases name.
            ASSERT_TRUE(state.PrepareForKey(key, &keySheet, nullptr)) << c.name;
        }
        if (c.perDraw)
        {
            dynamic_array<int32_t> shaderWide(kMemTempAlloc);
            // The list of shader-wide properties is empty, so the culling property can only come
            // from the draw and the state turns per-draw.
            state.CollectStateProperties(nullptr, shaderWide);
            ASSERT_TRUE(state.IsPerDraw()) << c.name;
        }
        ShaderPropertySheet perDraw(kMemTempAlloc);
        // Culling 2 matches neither cached entry, so a per-draw value that wrongly replaced a
        // cached state would show in the raster object.
        perDraw.SetFloat(cull, 2.0f, 0);
        ShaderPassContext context(kMemTempAlloc);
        context.applyStencilState = c.applyStencil;
        // Used only where the reference has a property name; 6.7 is cut to 6, against the constant
        // 4 elsewhere.
        context.properties.SetFloat(reference, 6.7f, 0);

        // Applies the pass once and gathers what the device saw. A non-null out forces the full
        // path, a null one allows the short path.
        auto apply = [&](SubProgram** out) {
            device.log.clear();
            device.MarkMatrixChanges();
            Outcome o;
            o.result = pass->ApplyPass(c.stateKey, &perDraw, context, shader, 0, nullptr, out, nullptr);
            o.log = device.log;
            // The contents are copied right after the call, while the objects are still the bound
            // ones.
            append(o.states, device.boundBlend, sizeof(GfxBlendState));
            append(o.states, device.boundDepth, sizeof(GfxDepthState));
            append(o.states, device.boundRaster, sizeof(GfxRasterState));
            append(o.states, device.boundStencil, sizeof(GfxStencilState));
            o.raster = device.boundRaster;
            // Cleared so that a later round which skips a setter shows missing bytes and does not
            // pass on the pointers of this round.
            device.boundBlend = nullptr;
            device.boundDepth = nullptr;
            device.boundRaster = nullptr;
            device.boundStencil = nullptr;
            o.matrixChanges = device.GetMatrixChanges();
            return o;
        };
        SubProgram* out[kGfxShaderStageCount];
        // Runs first because it gives the outcome to compare with and also leaves the choice that
        // the first short round finds remembered.
        const Outcome full = apply(out);
        // Confirms that the stage has a sub-program but no GPU program, the condition for the
        // short path.
        ASSERT_EQ(out[kShaderStageVertex]->GetGpuProgram(), nullptr) << c.name;
        EXPECT_EQ(full.log.back(), std::string(c.applyStencil != 0 ? "SetStencilState " : "SetStencilReferenceBits ") +
                (c.stencilFromProperty ? "6" : "4"))
            << c.name;
        // A null here, for entry -1, turns the address checks off.
        const void* expectedRaster = c.expectedEntry >= 0 ? state.GetCachedStates()[c.expectedEntry].raster : nullptr;
        if (expectedRaster != nullptr)
            EXPECT_EQ(full.raster, expectedRaster) << c.name;
        // Remembered from the full application, then chosen anew after the choices went stale.
        for (const char* round : {"remembered", "chosen anew", "remembered again"})
        {
            // Only the second round drops the choices; the third reuses what the second chose.
            if (std::strcmp(round, "chosen anew") == 0)
                InvalidateShaderProgramChoices();
            const Outcome shortPath = apply(nullptr);
            EXPECT_TRUE(shortPath == full) << c.name << ", " << round;
            if (expectedRaster != nullptr)
                EXPECT_EQ(shortPath.raster, expectedRaster) << c.name << ", " << round;
        }
    }

    // A device that is not threadable takes the full path without the programs asked for too. The
    // pass's states are made through that device, as the states a device is given always are.
    GfxDeviceClient client(false, kMemGfxDevice);
    // The real device is attached before the client becomes current, so calls passed on by the
    // client reach the recording device.
    client.AttachRealDevice(&device);
    SetGfxDevice(&client);
    ShaderPass* pass = Keep(MakeNormalPass({{kShaderStageVertex, MakeProgram(*shader, kShaderStageVertex, {{"null v", ""}})},
        {kShaderStageFragment, MakeProgram(*shader, kShaderStageFragment, {{"null f", ""}})}}));
    const bool prepared = pass->GetState().PrepareForKey(0, nullptr, nullptr);
    EXPECT_TRUE(prepared);
    // A failed preparation is only noted and skipped, since leaving the test at once would keep
    // the local client installed.
    if (prepared)
    {
        ShaderPassContext context(kMemTempAlloc);
        SubProgram* out[kGfxShaderStageCount];
        device.log.clear();
        const uint32_t withOut = pass->ApplyPass(0, nullptr, context, shader, 0, nullptr, out, nullptr);
        const std::vector<std::string> logWithOut = device.log;
        device.log.clear();
        EXPECT_EQ(pass->ApplyPass(0, nullptr, context, shader, 0, nullptr, nullptr, nullptr), withOut);
        EXPECT_EQ(device.log, logWithOut);
        // Two empty logs would compare equal, so this shows that the calls did arrive.
        EXPECT_FALSE(logWithOut.empty());
    }
    // The recording device becomes current again before the client lets go of it and goes out of
    // scope.
    SetGfxDevice(&device);
    client.AttachRealDevice(nullptr);
}

TEST_F(ShaderPassTest, ThroughTheDeviceClientValuesComeFromBothSheets)
{
    ShaderPass* pass = VectorPass("_ClientColor");
    ShaderPassContext context(kMemTempAlloc);
    SubProgram* out[kGfxShaderStageCount];
    // The programs are made on the device first, as the device thread makes them.
    pass->ApplyPass(0, nullptr, context, shader, 0, nullptr, out, nullptr);
    GfxDeviceClient client(false, kMemGfxDevice);
    client.AttachRealDevice(&device);
    SetGfxDevice(&client);
    ShaderPropertySheet perDraw(kMemTempAlloc);
    // Per-draw 2 and context 3 share a name: the first application must bind 2, and the second,
    // without a per-draw sheet, 3.
    perDraw.SetVector(Name("_ClientColor"), Vector4f(2, 0, 0, 0), 0);
    context.properties.SetVector(Name("_ClientColor"), Vector4f(3, 0, 0, 0), 0);
    device.log.clear();
    pass->ApplyPass(0, &perDraw, context, shader, 0, nullptr, out, nullptr);
    EXPECT_EQ(device.boundVectors[kShaderStageVertex][0], 2.0f);
    pass->ApplyPass(0, nullptr, context, shader, 0, nullptr, out, nullptr);
    EXPECT_EQ(device.boundVectors[kShaderStageVertex][0], 3.0f);
    // The client binds the program made by the direct application above.
    EXPECT_EQ(device.boundPrograms[kShaderStageVertex], out[kShaderStageVertex]->GetGpuProgram());
    SetGfxDevice(&device);
    client.AttachRealDevice(nullptr);
}

TEST_F(GrabPassTest, GrabPassesCopyOncePerNameAndAlwaysForTheDefault)
{
    ShaderPassContext context(kMemTempAlloc);
    // Applying a grab pass reports no channels and clears the output.
    SubProgram* out[kGfxShaderStageCount];
    // Filled with a non-null value that is never dereferenced, so the test can see each slot being
    // cleared.
    for (SubProgram*& p : out)
        p = reinterpret_cast<SubProgram*>(uintptr_t(8));
    EXPECT_EQ(GrabPass(nullptr)->ApplyPass(0, nullptr, context, shader, 0, nullptr, out, nullptr), 0xFFFFFFFFu);
    for (SubProgram* p : out)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(pool.gets, 0) << "without a rendering camera nothing is grabbed";

    ShaderPass* defaultA = GrabPass(nullptr);
    ShaderPass* defaultB = GrabPass(nullptr);
    ShaderPass* namedA = GrabPass("_Refraction");
    ShaderPass* namedB = GrabPass("_Refraction");
    // Called directly, so these grabs need no rendering camera.
    GrabNow(*defaultA, context, source);
    GrabNow(*defaultB, context, source);
    ASSERT_EQ(device.grabs.size(), 2u) << "every default grab copies";
    EXPECT_EQ(pool.gets, 2);
    EXPECT_EQ(pool.releases, 1) << "the previous default texture went back";
    EXPECT_EQ(pool.released, std::vector<std::string>{"GrabPass Temp"});
    EXPECT_EQ(GetDefaultGrabTexture()->GetName(), std::string("GrabPass Temp"));
    // Both default textures have the same name, so the surface shows that the second one is
    // current.
    EXPECT_EQ(device.grabs[1].color, GetDefaultGrabTexture()->m_ColorSurface);
    EXPECT_EQ(device.grabs[1].area.width, 64);
    EXPECT_EQ(device.grabs[1].area.height, 32);
    EXPECT_GE(context.properties.FindTexturePropertyOffset(Name("_GrabTexture")), 0);
    EXPECT_EQ(device.Count(kGfxSlotSetTextureParams), 2u) << "bilinear filtering";

    // The first named grab takes the third texture; the second finds the name already grabbed and
    // copies nothing.
    GrabNow(*namedA, context, source);
    GrabNow(*namedB, context, source);
    EXPECT_EQ(device.grabs.size(), 3u) << "one copy for the name in this frame";
    EXPECT_EQ(pool.gets, 3);
    EXPECT_EQ(GetNamedGrabTextureCount(), 1u);
    EXPECT_GE(context.properties.FindTexturePropertyOffset(Name("_Refraction")), 0);

    ReleaseGrabTextures();
    // One default texture went back earlier; the remaining default and the named one go back now,
    // three of three.
    EXPECT_EQ(pool.releases, pool.gets);
    EXPECT_EQ(GetDefaultGrabTexture(), nullptr);
    EXPECT_EQ(GetNamedGrabTextureCount(), 0u);
}

TEST_F(GrabPassTest, PreparedSheetsGrabOnFirstUse)
{
    GrabSheetMap map(kMemTempAlloc);
    ShaderPass* named = GrabPass("_Prepared");
    // Starts 8 pixels left of the texture and reaches below it: width 64 - 8 = 56, and rows 4 to
    // 36 are cut at 32, which leaves 28.
    source.cameraRect = RectInt{-8, 4, 64, 32};
    EXPECT_EQ(PrepareGrabPass(map, *named, source), 1);
    // The second call finds the sheet of the same name, succeeds again and adds none.
    EXPECT_EQ(PrepareGrabPass(map, *named, source), 1);
    ASSERT_EQ(map.sheets.size(), 1u);
    const GrabSheet& sheet = *map.sheets.begin()->second;
    EXPECT_EQ(sheet.flags, 0);
    EXPECT_EQ(sheet.rect.x, 0);
    EXPECT_EQ(sheet.rect.y, 4);
    EXPECT_EQ(sheet.rect.width, 56) << "a negative x moves into the size";
    EXPECT_EQ(sheet.rect.height, 28) << "clipped to the texture";
    EXPECT_TRUE(device.grabs.empty()) << "preparing copies nothing";

    ShaderPassContext context(kMemTempAlloc);
    // The first application copies and sets the flag on the sheet; the second sees the flag and
    // makes no further copy.
    named->ApplyPass(0, nullptr, context, shader, 0, &map, nullptr, nullptr);
    named->ApplyPass(0, nullptr, context, shader, 0, &map, nullptr, nullptr);
    ASSERT_EQ(device.grabs.size(), 1u);
    EXPECT_EQ(device.grabs[0].color, sheet.colorSurface);
    EXPECT_EQ(sheet.flags, GrabSheet::kFlagGrabbed);
    EXPECT_GE(context.properties.FindTexturePropertyOffset(Name("_Prepared")), 0);

    // A name grabbed earlier in the frame counts as grabbed; a refusing pool prepares nothing.
    GrabSheetMap second(kMemTempAlloc);
    // A new map gets a new sheet, but the name was already copied in this frame, so the sheet
    // starts out flagged.
    EXPECT_EQ(PrepareGrabPass(second, *named, source), 1);
    EXPECT_EQ(second.sheets.begin()->second->flags, GrabSheet::kFlagGrabbed);
    pool.refuse = true;
    // A default grab needs a texture from the pool, so the refusal comes back as 0.
    EXPECT_EQ(PrepareGrabPass(second, *GrabPass(nullptr), source), 0);
}
