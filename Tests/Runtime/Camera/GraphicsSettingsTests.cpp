/*
 * Checks the graphics settings from their stored form to their effects: which fields are stored in
 * which order, how built-in shader entries turn into materials, and what selecting defines or
 * changing a light flag sets off. GraphicsImage supplies a hand-written byte image that the tests
 * feed through both the plain and the tree-checked reader, and MakeShaderWithPasses supplies
 * shaders that fall short of a required pass count or meet it. The device, the active tier and the
 * light-colour callback are process-wide, so the tests that replace them put the earlier value
 * back.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Misc/SettingsTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace
{
class GraphicsSettingsTest : public SettingsTest
{
protected:
    GraphicsSettings* MakeSettings() { return Make<GraphicsSettings>(ClassType::GraphicsSettings); }
};

// A registered shader whose one subshader has `passes` normal passes.
Shader* MakeShaderWithPasses(std::vector<Object*>& made, int passes)
{
    // Settings refer to a shader by instance ID, so it has to be a produced object and not a local
    // one.
    Object* object = Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault);
    made.push_back(object);
    Shader* shader = static_cast<Shader*>(object);
    // The form is filled from the inside out, passes into the subshader and the subshader into the
    // form, and goes to the shader last, so the shader never holds a half-built form.
    RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
    SubShader* subShader = ONDREL_NEW(SubShader, kMemShader)();
    for (int i = 0; i < passes; ++i)
        subShader->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
    form->AddSubShader(subShader);
    shader->SetRuntimeShader(form);
    return shader;
}

// The callback gets no context to count into, so the count lives out here; the test that uses it
// resets it first.
int g_LightColourUpdates = 0;
void CountLightColourUpdate(bool)
{
    // The flag passed in is ignored, because the test asks how often the update runs and not with
    // what.
    ++g_LightColourUpdates;
}

// The image of a default object with one shader-defines entry.
std::vector<uint8_t> GraphicsImage()
{
    // The bytes carry no names, so each value must stand at its exact place and width, in the
    // field order that kOrder lists in the first test.
    ImageWriter w;
    for (int i = 0; i < 8; ++i)
        w.Int(1).PPtr(0, 0); // mode, shader
    // The first two zeros are the element counts of empty lists; a count above zero would have to
    // be followed by that many references.
    w.Int(0).Int(0).PPtr(0, 0).PPtr(0, 0); // always included, preloaded, sprite material, pipeline
    // The axis (0, 0, 1) is also the default of a fresh object.
    w.Int(0).Float(0).Float(0).Float(1);   // sort mode and axis
    for (int tier = 0; tier < 3; ++tier)
        w.Int(0).Int(0).Int(0).Byte(0).Byte(0).Byte(0).Byte(0);
    // The leading 1 is the length of the list and 7 its platform. Each define set then follows as
    // a word count of 1 and the word itself, so 0x33 ends up in defines[2].
    w.Int(1).Int(7).Int(1).Int(0x11).Int(1).Int(0x22).Int(1).Int(0x33); // one platform's three define sets
    // Linear intensity is on and colour temperature off. The first differs from the default, so a
    // read that skips it shows.
    w.Byte(1).Byte(0);
    return w.bytes;
}

// Version 10 data with the light flags set.
struct OldGraphicsSettings
{
    // Both flags are stored as true, since false would look the same as the default the upgrade
    // must end with.
    bool linear = true;
    bool temperature = true;
    // The control value: a 2 arriving in the settings proves that the old data was read at all.
    SInt32 sortMode = 2;
    static const char* GetTypeString() { return "GraphicsSettings"; }
    template<class T>
    void Transfer(T& t)
    {
        // This version, lower than the current 12, makes the reader treat the data as old.
        t.SetVersion(10);
        t.Transfer(sortMode, "m_TransparencySortMode");
        t.Transfer(linear, "m_LightsUseLinearIntensity");
        t.Transfer(temperature, "m_LightsUseColorTemperature");
    }
};
} // namespace

TEST_F(GraphicsSettingsTest, RegistrationDefaultsAndStoredOrder)
{
    EXPECT_EQ(ClassType::GraphicsSettings.persistentTypeID, 30);
    EXPECT_EQ(GetManagerType(6), &ClassType::GraphicsSettings);
    GraphicsSettings* settings = MakeSettings();
    ASSERT_NE(settings, nullptr);
    // Making the object does not install it; the getters find it once it is put into manager slot
    // 6.
    EXPECT_EQ(GetGraphicsSettingsIfExists(), nullptr);
    SetGameManager(6, settings);
    EXPECT_EQ(GetGraphicsSettings(), settings);
    EXPECT_EQ(GetGraphicsSettingsIfExists(), settings);
    for (const BuiltinShaderSettings& builtin : settings->m_BuiltinShaders)
        EXPECT_EQ(builtin.m_Mode, 1);
    EXPECT_EQ(settings->m_TransparencySortAxis, Vector3f(0, 0, 1));

    const TypeTree tree = ObjectTree(*settings);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 12);
    // The first eight entries are the elements of m_BuiltinShaders, which are stored as separately
    // named fields and not as an array.
    const char* const kOrder[][2] = {{"m_Deferred", "BuiltinShaderSettings"}, {"m_DeferredReflections", "BuiltinShaderSettings"},
        {"m_ScreenSpaceShadows", "BuiltinShaderSettings"}, {"m_LegacyDeferred", "BuiltinShaderSettings"},
        {"m_DepthNormals", "BuiltinShaderSettings"}, {"m_MotionVectors", "BuiltinShaderSettings"}, {"m_LightHalo", "BuiltinShaderSettings"},
        {"m_LensFlare", "BuiltinShaderSettings"}, {"m_AlwaysIncludedShaders", "vector"}, {"m_PreloadedShaders", "vector"},
        {"m_SpritesDefaultMaterial", "PPtr<Material>"}, {"m_CustomRenderPipeline", "PPtr<MonoBehaviour>"},
        {"m_TransparencySortMode", "int"}, {"m_TransparencySortAxis", "Vector3f"}, {"m_TierSettings_Tier1", "TierGraphicsSettings"},
        {"m_TierSettings_Tier2", "TierGraphicsSettings"}, {"m_TierSettings_Tier3", "TierGraphicsSettings"},
        {"m_ShaderDefinesPerShaderCompiler", "vector"}, {"m_LightsUseLinearIntensity", "bool"}, {"m_LightsUseColorTemperature", "bool"}};
    TypeTreeCursor field = tree.Root().Children();
    for (const auto& [name, type] : kOrder)
    {
        // Stops the test when the tree runs out early, before a name is asked of a null cursor.
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.Name(), name);
        EXPECT_STREQ(field.Type(), type);
        field = field.Next();
    }
    // After the twenty names the cursor must be at its end, so an added field fails the test as
    // well as a missing one.
    EXPECT_TRUE(field.IsNull());
    EXPECT_STREQ(tree.Root().FindChild("m_Deferred").Children().Name(), "m_Mode");
    EXPECT_STREQ(tree.Root().FindChild("m_PreloadedShaders.Array.data").Type(), "PPtr<ShaderVariantCollection>");
    // In memory the define sets are one array indexed by tier, while the tree gives each set a
    // name of its own.
    const std::vector<std::string> defines = NodesContaining(tree, "defines_Tier2");
    EXPECT_EQ(defines, (std::vector<std::string>{"        defines_Tier2 fixed_bitset -1 v1"}));
    EXPECT_STREQ(tree.Root().FindChild("m_ShaderDefinesPerShaderCompiler.Array.data.defines_Tier1.Array.data").Type(), "unsigned int");
    // Alignment follows useHDR but not the last light flag. That is why the image can end right
    // after its two flag bytes.
    EXPECT_NE(tree.Root().FindChild("m_TierSettings_Tier1.useHDR").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(tree.Root().FindChild("m_LightsUseColorTemperature").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
}

TEST_F(GraphicsSettingsTest, ImagesRoundTripOldLightFlagsAndDefaults)
{
    const std::vector<uint8_t> image = GraphicsImage();
    GraphicsSettings* settings = MakeSettings();
    // The result is the number of bytes read; equality with the image size shows that no field was
    // read too short or too long.
    EXPECT_EQ(ReadObject(*settings, image), image.size());
    ASSERT_EQ(settings->m_ShaderDefinesPerShaderCompiler.size(), 1u);
    EXPECT_EQ(settings->m_ShaderDefinesPerShaderCompiler[0].shaderPlatform, 7);
    EXPECT_EQ(settings->m_ShaderDefinesPerShaderCompiler[0].defines[2], 0x33u);
    EXPECT_TRUE(settings->m_LightsUseLinearIntensity);
    EXPECT_EQ(WriteObject(*settings), image);
    GraphicsSettings* checked = MakeSettings();
    // Given the object's own tree, the checked reader has to reach the same result as the plain
    // one.
    EXPECT_EQ(CheckedReadObject(*checked, ObjectTree(*checked), image), image.size());
    EXPECT_EQ(WriteObject(*checked), image);

    // Version 10 data computes light colours the old way whatever it stored.
    OldGraphicsSettings old;
    const StoredObject stored = Store(old);
    GraphicsSettings* upgraded = MakeSettings();
    CheckedReadObject(*upgraded, stored.tree, stored.bytes);
    EXPECT_EQ(upgraded->m_TransparencySortMode, 2);
    EXPECT_FALSE(upgraded->m_LightsUseLinearIntensity);
    EXPECT_FALSE(upgraded->m_LightsUseColorTemperature);

    // Defaults from siblings keep the references and the always-included shaders.
    settings->m_BuiltinShaders[GraphicsSettings::kLensFlare].m_Mode = 0;
    settings->m_BuiltinShaders[GraphicsSettings::kLensFlare].m_Shader.instanceID = 42;
    settings->m_AlwaysIncludedShaders.resize(2);
    settings->m_PreloadedShaders.resize(1);
    settings->m_TierSettings[1].useHDR = true;
    settings->m_SpritesDefaultMaterial.instanceID = 9;
    // What is not kept returns to its default: mode 0 becomes 1, the preloaded list is emptied,
    // HDR goes off, and so does the linear flag that the image had turned on.
    settings->ResetFromSiblings();
    EXPECT_EQ(settings->m_BuiltinShaders[GraphicsSettings::kLensFlare].m_Mode, 1);
    EXPECT_EQ(settings->m_BuiltinShaders[GraphicsSettings::kLensFlare].m_Shader.instanceID, 42);
    EXPECT_EQ(settings->m_AlwaysIncludedShaders.size(), 2u);
    EXPECT_TRUE(settings->m_PreloadedShaders.empty());
    EXPECT_FALSE(settings->m_TierSettings[1].useHDR);
    EXPECT_EQ(settings->m_SpritesDefaultMaterial.instanceID, 9);
    EXPECT_FALSE(settings->m_LightsUseLinearIntensity);

    // Cut short, the define list either arrives whole or stays as it was.
    for (size_t cut = 0; cut < image.size(); cut += 11)
    {
        LogCapture log;
        // A new object for each cut. The step of 11 moves the cut through a 4-byte word: 0, 11, 22
        // and 33 leave remainders 0, 3, 2 and 1.
        GraphicsSettings* read = MakeSettings();
        ReadObject(*read, std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(cut)));
        EXPECT_TRUE(read->m_ShaderDefinesPerShaderCompiler.empty()) << cut;
        // The image holds the default axis, so this is true whether the cut falls before or after
        // it; a half-read axis is what would fail.
        EXPECT_EQ(read->m_TransparencySortAxis, Vector3f(0, 0, 1)) << cut;
    }
}

TEST_F(GraphicsSettingsTest, BuiltinSettingsByTypeAndTheirMaterials)
{
    // Each entry's mode is set to 100 plus its index, so the mode that comes back tells which
    // entry was picked.
    GraphicsSettings* settings = MakeSettings();
    for (int i = 0; i < GraphicsSettings::kBuiltinShaderCount; ++i)
        settings->m_BuiltinShaders[i].m_Mode = 100 + i;
    // Users' numbering differs from the stored order; anything outside it is Deferred.
    const struct
    {
        int type;
        GraphicsSettings::BuiltinShader stored;
    } kTypes[] = {{0, GraphicsSettings::kDeferred}, {2, GraphicsSettings::kLegacyDeferred},
        {3, GraphicsSettings::kScreenSpaceShadows}, {4, GraphicsSettings::kDepthNormals}, {5, GraphicsSettings::kMotionVectors},
        {7, GraphicsSettings::kLensFlare}, {8, GraphicsSettings::kDeferred}, {-1, GraphicsSettings::kDeferred}};
    for (const auto& entry : kTypes)
        EXPECT_EQ(settings->GetBuiltinShaderSettings(entry.type).m_Mode, 100 + entry.stored) << entry.type;

    BuiltinShaderSettings deferred;
    // Holds the instance ID of the material made for this entry, 0 while there is none. The caller
    // keeps it between calls, and a later call finds the material through it.
    int32_t slot = 0;
    EXPECT_EQ(PrepareBuiltinShaderMaterial(deferred, slot, 2), nullptr) << "no shader: nothing";
    EXPECT_EQ(slot, 0);

    // Too few passes: reported each time, no material.
    Shader* onePass = MakeShaderWithPasses(m_Made, 1);
    deferred.m_Shader.instanceID = onePass->GetInstanceID();
    {
        // Opened for these two calls alone, so the count of 2 means one report per call.
        LogCapture log;
        EXPECT_EQ(PrepareBuiltinShaderMaterial(deferred, slot, 2), nullptr);
        EXPECT_EQ(PrepareBuiltinShaderMaterial(deferred, slot, 2), nullptr);
        EXPECT_EQ(log.Count("This custom render path shader needs to have at least 2 passes."), 2u);
        EXPECT_EQ(slot, 0);
    }
    // The mode is the same one that gives "on" further down; without a material the feature is off
    // regardless.
    EXPECT_FALSE(IsBuiltinShaderFeatureOn(deferred, nullptr));

    // Enough passes: one hidden material for the shader, kept on the next call.
    Shader* twoPass = MakeShaderWithPasses(m_Made, 2);
    deferred.m_Shader.instanceID = twoPass->GetInstanceID();
    Material* material = PrepareBuiltinShaderMaterial(deferred, slot, 2);
    ASSERT_NE(material, nullptr);
    m_Made.push_back(material);
    EXPECT_EQ(slot, material->GetInstanceID());
    EXPECT_EQ(material->GetShaderInstanceID(), twoPass->GetInstanceID());
    EXPECT_EQ(material->GetHideFlags(), kBuiltinMaterialHideFlags);
    EXPECT_EQ(PrepareBuiltinShaderMaterial(deferred, slot, 2), material);
    EXPECT_TRUE(IsBuiltinShaderFeatureOn(deferred, material));
    // Mode 0 with a valid shader and a material is off.
    deferred.m_Mode = 0;
    EXPECT_FALSE(IsBuiltinShaderFeatureOn(deferred, PrepareBuiltinShaderMaterial(deferred, slot, 2)));

    // The slot's material follows a changed shader; a one-pass shader leaves the earlier material.
    Shader* other = MakeShaderWithPasses(m_Made, 3);
    deferred.m_Shader.instanceID = other->GetInstanceID();
    // Three passes asked for and three present is enough. The material object stays the same and
    // is given the new shader, so the slot need not change.
    EXPECT_EQ(PrepareBuiltinShaderMaterial(deferred, slot, 3), material);
    EXPECT_EQ(material->GetShaderInstanceID(), other->GetInstanceID());
    deferred.m_Shader.instanceID = onePass->GetInstanceID();
    LogCapture log;
    // Here a refused shader still returns a material, the earlier one with its earlier shader. A
    // non-null result therefore does not mean that the current shader was accepted.
    EXPECT_EQ(PrepareBuiltinShaderMaterial(deferred, slot, 2), material);
    EXPECT_EQ(material->GetShaderInstanceID(), other->GetInstanceID());
}

TEST_F(GraphicsSettingsTest, CurrentDefinesComeFromTheDevicePlatform)
{
    GraphicsSettings* settings = MakeSettings();
    PlatformShaderDefines metal;
    metal.shaderPlatform = 14;
    metal.defines[0] = 0x10;
    PlatformShaderDefines gles3;
    gles3.shaderPlatform = 9;
    gles3.defines[1] = 0x20;
    // Same platform as the entry before it, with another value: the expected 0x20 shows that the
    // first match wins over 0x40.
    PlatformShaderDefines secondGles3 = gles3;
    secondGles3.defines[1] = 0x40;
    settings->m_ShaderDefinesPerShaderCompiler = {metal, gles3, secondGles3};

    const struct
    {
        // The OpenGL ES 2.0 and null renderers match none of the three entries and must end with
        // zeros.
        int renderer;
        uint32_t defines[3];
    } kCases[] = {{kGfxRendererOpenGLES3x, {0, 0x20, 0}}, {kGfxRendererMetal, {0x10, 0, 0}}, {kGfxRendererOpenGLES20, {0, 0, 0}},
        {kGfxRendererNull, {0, 0, 0}}};
    for (const auto& entry : kCases)
    {
        RecordingGfxDevice device(entry.renderer);
        GfxDevice* saved = SetGfxDevice(&device);
        // Cleared on each round, so defines left by the Metal case cannot pass for the result of
        // the next one.
        settings->m_CurrentShaderDefines = PlatformShaderDefines();
        settings->SelectCurrentShaderDefines();
        // The device is a local of this round and must be swapped out before it goes out of scope.
        SetGfxDevice(saved);
        for (int tier = 0; tier < 3; ++tier)
            EXPECT_EQ(settings->m_CurrentShaderDefines.defines[tier], entry.defines[tier]) << entry.renderer << " tier " << tier;
    }

    // The active tier picks its settings, clamped into the three.
    settings->m_TierSettings[1].renderingPath = 3;
    const int savedTier = GetGraphicsCaps().activeTier;
    GetGraphicsCaps().activeTier = 1;
    EXPECT_EQ(settings->GetCurrentTierSettings().renderingPath, 3);
    GetGraphicsCaps().activeTier = savedTier;
}

TEST_F(GraphicsSettingsTest, ChangedLightFlagsRecomputeLightColours)
{
    const LightsColorUpdateFunction saved = SetLightsColorUpdateFunction(&CountLightColourUpdate);
    g_LightColourUpdates = 0;
    const std::vector<uint8_t> image = GraphicsImage(); // linear true, temperature false
    GraphicsSettings* settings = MakeSettings();
    ReadObject(*settings, image);
    EXPECT_EQ(g_LightColourUpdates, 1) << "linear false to true";
    ReadObject(*settings, image);
    EXPECT_EQ(g_LightColourUpdates, 1) << "unchanged flags";
    GraphicsSettings* checked = MakeSettings();
    // This object starts with linear off and temperature on, the opposite of the image in both
    // flags. The update runs once per changed flag, so the count goes from 1 to 3 in a single
    // read.
    checked->m_LightsUseColorTemperature = true;
    CheckedReadObject(*checked, ObjectTree(*checked), image);
    EXPECT_EQ(g_LightColourUpdates, 3) << "both flags changed";
    EXPECT_TRUE(checked->m_LightsUseLinearIntensity);
    EXPECT_FALSE(checked->m_LightsUseColorTemperature);
    SetLightsColorUpdateFunction(saved);
}
