// Variant warm-up on a counting device: what is drawn for each variant, the frame it opens and
// always closes, the null device, pass types outside the table, collections listed twice and the
// instance counts of an instanced variant.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSlots.h"
#include "Runtime/GfxDevice/Instancing/InstancingLayout.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"

namespace
{
namespace A = ShaderAssetWriter;
using ShaderPassTesting::Keywords;
using ShaderPassTesting::ShaderDeviceFixture;

// The tag map holds ids on both sides, so the name LIGHTMODE and its value each go through
// GetShaderTagID. Warm-up finds a pass through this tag: a variant with kPassLightModeForwardBase
// reaches the passes tagged FORWARDBASE.
SerializedPass LightPass(const char* name, const char* lightMode)
{
    SerializedPass pass = A::MakePass(name, {A::Variant{3}});
    pass.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID(lightMode);
    return pass;
}

// The pass type is a plain int so that a case can also carry numbers outside the pass-type table,
// such as 15 and -1. Leaving out the keywords asks for the pass with an empty keyword list.
ShaderVariantCollection::Variant Variant(int passType, const char* keywords = "")
{
    ShaderVariantCollection::Variant variant;
    variant.passType = passType;
    variant.keywords = Keywords(keywords);
    return variant;
}

class WarmUpTest : public ShaderDeviceFixture
{
protected:
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        model = std::make_unique<ShaderObjectModel>();
    }
    void TearDown() override
    {
        // Shaders made through the model go while the device fixture is still up. Left to its
        // destructor, the model would outlive the base TearDown, because members die with the
        // fixture object.
        model.reset();
        ShaderDeviceFixture::TearDown();
    }

    // The form is copied in before the runtime shader is built from it and then resolved, so
    // changes a test makes to its own form afterwards have no effect. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    Shader* Built(const SerializedShader& form)
    {
        Shader* shader = model->ProduceShader();
        *shader->GetParsedForm() = form;
        shader->BuildRuntimeShader();
        shader->ResolveRuntimeShader();
        EXPECT_TRUE(shader->IsSupported());
        return shader;
    }
    // A shader with a FORWARDBASE pass in each of two subshaders and an ALWAYS pass in the first.
    Shader* TwoSubShaders()
    {
        return Built(A::MakeForm("Tests/Warm", {A::MakeSubShader({LightPass("Base0", "FORWARDBASE"), LightPass("Always", "ALWAYS")}),
                                                   A::MakeSubShader({LightPass("Base1", "FORWARDBASE")}, 100)}));
    }
    // Draws and device calls are recorded separately: ClearDraws resets this count and ClearCalls
    // resets the one behind Frames. A test that measures both has to clear both.
    size_t Draws() { return device.GetRecordingDynamicVBO().GetDraws().size(); }
    size_t Frames(int slot) { return device.Count(slot); }

    std::unique_ptr<ShaderObjectModel> model;
};
} // namespace

TEST_F(WarmUpTest, EachMatchingPassIsDrawnOnceInAFrameItCloses)
{
    Shader* shader = TwoSubShaders();
    struct Case
    {
        const char* what;
        std::vector<ShaderVariantCollection::Variant> variants;
        size_t draws;
    };
    // Draws are counted per matching pass over both subshaders. Forward base matches Base0 and
    // Base1, giving 2; the second row adds the single ALWAYS pass, giving 3. W_A is a keyword
    // LightPass never sets, and the forward base passes are still drawn for it.
    const Case kCases[] = {
        {"forward base in both subshaders", {Variant(kPassLightModeForwardBase)}, 2},
        {"two variants", {Variant(kPassLightModeForwardBase, "W_A"), Variant(kPassLightModeAlways)}, 3},
        {"no such pass", {Variant(kPassLightModeShadowCaster)}, 0},
        {"pass type past the table", {Variant(15)}, 0},
        {"negative pass type", {Variant(-1)}, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        device.ClearCalls();
        device.GetRecordingDynamicVBO().ClearDraws();
        ShaderVariantCollection collection;
        collection.m_Shaders[PPtr<Shader>(shader)].variants = c.variants;
        collection.WarmUp();
        EXPECT_TRUE(collection.IsWarmedUp());
        EXPECT_EQ(Draws(), c.draws);
        // The frame is expected in the rows with 0 draws too: a collection that lists a variant
        // opens and closes one even if no pass matches.
        EXPECT_EQ(Frames(kGfxSlotBeginFrame), 1u);
        EXPECT_EQ(Frames(kGfxSlotEndFrame), 1u);
        EXPECT_FALSE(device.IsInsideFrame());
        // Once only.
        collection.WarmUp();
        EXPECT_EQ(Draws(), c.draws);
        EXPECT_EQ(Frames(kGfxSlotBeginFrame), 1u);
    }

    // Inside a frame the warm-up neither opens nor closes one.
    device.ClearCalls();
    // This call is itself counted, so the single BeginFrame expected below is the test's own and
    // the warm-up has added none.
    device.BeginFrame();
    ShaderVariantCollection inside;
    inside.m_Shaders[PPtr<Shader>(shader)].variants = {Variant(kPassLightModeAlways)};
    inside.WarmUp();
    EXPECT_EQ(Frames(kGfxSlotBeginFrame), 1u);
    EXPECT_EQ(Frames(kGfxSlotEndFrame), 0u);
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();

    // An empty collection is marked and opens no frame; a shader that is gone is skipped.
    device.ClearCalls();
    ShaderVariantCollection empty;
    empty.WarmUp();
    EXPECT_TRUE(empty.IsWarmedUp());
    EXPECT_EQ(Frames(kGfxSlotBeginFrame), 0u);
    ShaderVariantCollection gone;
    // No object has this instance id, so the pointer resolves to nothing. The draws are cleared
    // next because the warm-up inside the frame has left one behind.
    gone.m_Shaders[PPtr<Shader>(123456)].variants = {Variant(kPassLightModeAlways)};
    device.GetRecordingDynamicVBO().ClearDraws();
    gone.WarmUp();
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(WarmUpTest, TheNullDeviceDrawsNothingAndLeavesNoFrameOpen)
{
    Shader* shader = TwoSubShaders();
    // The switch comes after the shader is built, so only the warm-up runs under the null
    // renderer. The frame pair is still expected there, just without draws.
    UseRenderer(kGfxRendererNull);
    device.ClearCalls();
    ShaderVariantCollection collection;
    collection.m_Shaders[PPtr<Shader>(shader)].variants = {Variant(kPassLightModeForwardBase)};
    collection.WarmUp();
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(Frames(kGfxSlotBeginFrame), 1u);
    EXPECT_EQ(Frames(kGfxSlotEndFrame), 1u);
    EXPECT_FALSE(device.IsInsideFrame());
}

TEST_F(WarmUpTest, ACollectionTheSettingsListTwiceIsWarmedOnce)
{
    Shader* shader = TwoSubShaders();
    // The resolver lambda captures nothing, so it can reach the collection only through a static.
    // That pointer is good only while the local collection lives, which is why the resolver is
    // cleared before the test ends.
    static ShaderVariantCollection* s_Collection = nullptr;
    ShaderVariantCollection collection;
    collection.m_Shaders[PPtr<Shader>(shader)].variants = {Variant(kPassLightModeAlways)};
    s_Collection = &collection;
    SetShaderVariantCollectionResolver([](int32_t id) { return id == 77 ? s_Collection : nullptr; });
    GraphicsSettings* settings =
        static_cast<GraphicsSettings*>(Object::Produce(&ClassType::GraphicsSettings, &ClassType::GraphicsSettings, 0, kMemManager, kCreateObjectDefault));
    model->Own(settings->GetInstanceID());
    // Manager slot 6 is global state, so its former holder is kept here and put back at the end
    // for the tests that follow.
    GameManager* previous = GetGameManagerIfExists(6);
    SetGameManager(6, settings);
    settings->m_PreloadedShaders.resize(3);
    settings->m_PreloadedShaders[0].instanceID = 77;
    settings->m_PreloadedShaders[1].instanceID = 78; // resolves to nothing
    settings->m_PreloadedShaders[2].instanceID = 77;
    // Both entries with id 77 resolve to the same object. The first warms it, with one draw for
    // the one ALWAYS pass, and the second finds it already warmed; 78 is passed over without
    // ending the walk.
    WarmUpPreloadedShaders();
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(Frames(kGfxSlotBeginFrame), 1u);
    SetGameManager(6, previous);
    SetShaderVariantCollectionResolver(nullptr);
}

TEST_F(WarmUpTest, AnInstancedVariantIsDrawnWithEveryCountUpToTheMaximum)
{
    // The job system is created only if none is running, and the test later destroys only one it
    // created itself.
    const bool ownJobs = GetJobQueue() == nullptr;
    if (ownJobs)
        CreateJobSystem();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasInstancing = true;
    caps.maxConstantBufferSize = 6400;
    // The instancing caps are derived from the two values above, so they have to be refreshed
    // before the shader is built and again after hasInstancing is switched off.
    UpdateInstancingCaps();

    // The per-instance block: an array of 64-byte records, sized at run time (6400 / 64 = 100).
    SerializedPass pass = LightPass("Instanced", "FORWARDBASE");
    pass.m_HasInstancingVariant = true;
    // Both stages carry the keyword, so the variant asked for below matches the vertex and the
    // fragment program alike.
    SerializedSubProgram& vertex = pass.m_Programs[kShaderStageVertex].m_SubPrograms[0];
    vertex.m_KeywordSet = Keywords("INSTANCING_ON");
    pass.m_Programs[kShaderStageFragment].m_SubPrograms[0].m_KeywordSet = Keywords("INSTANCING_ON");
    ConstantBuffer buffer;
    buffer.m_Name = "OndrelInstancingProps";
    // The declared size agrees with the declared array, 2 records of 64 bytes. The 100 instances
    // expected below come from the caps, not from this 2.
    buffer.m_Size = 128;
    StructParameter records;
    records.m_Name = "PropsArray";
    records.m_ArraySize = 2;
    records.m_StructSize = 64;
    VectorParameter member;
    member.m_Name = "_InstanceTint";
    member.m_Dim = 4;
    records.m_VectorMembers.push_back(member);
    buffer.m_StructParams.push_back(records);
    vertex.m_ConstantBuffers.push_back(buffer);
    Shader* shader = Built(A::MakeForm("Tests/Instanced", {A::MakeSubShader({pass})}));

    device.instanceCounts.clear();
    ShaderVariantCollection collection;
    collection.m_Shaders[PPtr<Shader>(shader)].variants = {Variant(kPassLightModeForwardBase, "INSTANCING_ON")};
    collection.WarmUp();
    EXPECT_EQ(Draws(), 4u);
    // Four draws plus the final reset make five counts. Only the last five are compared, and this
    // check must be fatal because stepping back five from the end needs that many elements.
    ASSERT_GE(device.instanceCounts.size(), 5u);
    const std::vector<int> drawn(device.instanceCounts.end() - 5, device.instanceCounts.end());
    // The count grows in steps of 32, and the last step stops at the maximum: 128 would exceed
    // 100, so 100 is drawn instead.
    EXPECT_EQ(drawn, (std::vector<int>{32, 64, 96, 100, 0})) << "then back to 0";

    caps.hasInstancing = false;
    UpdateInstancingCaps();
    if (ownJobs)
        DestroyJobSystem();
}
