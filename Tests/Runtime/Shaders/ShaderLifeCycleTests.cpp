// A shader's life from its file: the error and clear shaders from a built-in resources file,
// shaders loaded while the error shader exists ending built or running as it, the shadow-caster
// lookup, and the deferred repair of a shader whose passes stop being supported.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
namespace A = ShaderAssetWriter;
using ShaderPassTesting::LogEntryCapture;
using ShaderPassTesting::ShaderDeviceFixture;

SerializedPass NamedPass(const char* name, const char* lightMode = "")
{
    SerializedPass pass = A::MakePass(name, {A::Variant{3}});
    if (lightMode[0] != '\0')
        pass.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID(lightMode);
    return pass;
}

A::Bytes Stored(const char* assetName, SerializedShader form)
{
    A::StoredShader stored;
    stored.assetName = assetName;
    stored.form = std::move(form);
    return A::Write(stored);
}

class ShaderLifeCycleTest : public ShaderDeviceFixture
{
protected:
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        folder = std::make_unique<ShaderFileFolder>();
        const std::string resources = folder->WriteFile("default resources",
            {{17, Stored("Internal-ErrorShader.shader", A::MakeForm("Hidden/InternalErrorShader", {A::MakeSubShader({NamedPass("E")})}))},
                {68, Stored("Internal-Clear.shader", A::MakeForm("Hidden/InternalClear", {A::MakeSubShader({NamedPass("C")})}))}});
        folder->GetManager().SetPathRemap(BuiltinResourceManager::kResourcePath, resources.c_str());
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
        GetBuiltinResourceManager()->InitializeResources();
    }
    void TearDown() override
    {
        Shader::UnloadDefaultShaders();
        GetBuiltinResourceManager()->UnloadAllResources();
        DestroyBuiltinResourceManager();
        CreateBuiltinResourceManager();
        folder.reset();
        ShaderDeviceFixture::TearDown();
    }

    std::unique_ptr<ShaderFileFolder> folder;
};
} // namespace

TEST_F(ShaderLifeCycleTest, LoadedShadersBuildOrRunAsTheErrorShader)
{
    // Graphics start-up loads the error shader; its form becomes the one every failure shares.
    EXPECT_EQ(Shader::PeekErrorShader(), nullptr);
    Shader::LoadDefaultShaders();
    Shader* error = Shader::PeekErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetShaderName(), "Hidden/InternalErrorShader");
    EXPECT_STREQ(error->GetAssetName(), "Internal-ErrorShader.shader");
    EXPECT_FALSE(error->IsSupported());
    ASSERT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    EXPECT_EQ(error->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    Shader* clear = Shader::GetClearShader();
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->IsSupported());
    EXPECT_EQ(Shader::GetClearShader(), clear);

    SerializedShader quiet = A::MakeForm("Tests/Quiet", {});
    quiet.m_DisableNoSubshadersMessage = true;
    SerializedSubShader noShadows = A::MakeSubShader({NamedPass("Caster", "SHADOWCASTER")});
    noShadows.m_Tags.tags[GetShaderTagID("FORCENOSHADOWCASTING")] = GetShaderTagID("True");
    const std::string assets = folder->WriteFile("assets",
        {{1, Stored("Good", A::MakeForm("Tests/Good", {A::MakeSubShader({NamedPass("P")})}))},
            {2, Stored("Bad", A::MakeForm("Tests/Bad", {}))}, {3, Stored("Quiet", quiet)},
            {4, Stored("Unnamed", A::MakeForm("", {A::MakeSubShader({NamedPass("P")})}))},
            {5, Stored("Shadows", A::MakeForm("Tests/Shadows", {noShadows, A::MakeSubShader({NamedPass("Lit"), NamedPass("Own", "SHADOWCASTER")})}))}});
    GLConsoleCapture console;
    ASSERT_TRUE(folder->Load(assets));
    Shader* good = folder->Find(assets, 1);
    Shader* bad = folder->Find(assets, 2);
    Shader* silent = folder->Find(assets, 3);
    Shader* unnamed = folder->Find(assets, 4);
    Shader* shadows = folder->Find(assets, 5);
    ASSERT_TRUE(good && bad && silent && unnamed && shadows);

    for (Shader* built : {good, unnamed, shadows})
    {
        EXPECT_TRUE(built->IsSupported()) << built->GetAssetName();
        EXPECT_FALSE(built->IsBuildPending());
        EXPECT_EQ(built->GetParsedForm(), nullptr) << "the parsed form goes with the build";
    }
    for (Shader* failed : {bad, silent})
    {
        EXPECT_FALSE(failed->IsSupported()) << failed->GetAssetName();
        EXPECT_EQ(failed->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    }
    // Both messages for a failed build, the first one left out when the form asks for it.
    EXPECT_EQ(GLConsoleCapture::Text(),
        "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
        "WARNING: Shader Unsupported: 'Tests/Bad' - Setting to default shader.\n"
        "WARNING: Shader Unsupported: 'Tests/Quiet' - Setting to default shader.\n");
    // An empty parsed name leaves the shader name as it was.
    EXPECT_STREQ(unnamed->GetName(), "");
    EXPECT_STREQ(unnamed->GetAssetName(), "Unnamed");

    // The shadow caster: none for a subshader that casts no shadows ("true" in any case), its own
    // for a subshader that has one.
    int index = -1;
    EXPECT_EQ(shadows->GetShadowCasterPass(0, index), nullptr);
    EXPECT_EQ(index, 0);
    ShaderPass* own = shadows->GetShadowCasterPass(1, index);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetName(), "Own");
    EXPECT_EQ(index, 1);
}

TEST_F(ShaderLifeCycleTest, DeferredRepairSwitchesAShaderLeftWithoutSubshaders)
{
    Shader::LoadDefaultShaders();
    Shader* error = Shader::PeekErrorShader();
    ASSERT_NE(error, nullptr);
    // A pass with separate blending per target: supported only while the device can do it.
    SerializedPass separate = NamedPass("Separate");
    separate.m_State.rtSeparateBlend = true;
    GetGraphicsCaps().hasSeparateMRTBlend = true;
    const std::string assets = folder->WriteFile("assets",
        {{1, Stored("Fragile", A::MakeForm("Tests/Fragile", {A::MakeSubShader({separate})}))},
            {2, Stored("Sturdy", A::MakeForm("Tests/Sturdy", {A::MakeSubShader({NamedPass("P")})}))}});
    ASSERT_TRUE(folder->Load(assets));
    Shader* fragile = folder->Find(assets, 1);
    Shader* sturdy = folder->Find(assets, 2);
    ASSERT_TRUE(fragile != nullptr && sturdy != nullptr);
    ASSERT_TRUE(fragile->IsSupported());

    Material* material = static_cast<Material*>(Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault));
    material->BuildProperties(); // caches no shader
    GetLastScriptedPassActivation() = ScriptedPassActivation{fragile->GetInstanceID(), 3};

    GetGraphicsCaps().hasSeparateMRTBlend = false;
    Shader::QueueRevalidation(fragile);
    Shader::QueueRevalidation(sturdy);
    Shader::QueueRevalidation(nullptr);
    {
        GLConsoleCapture console;
        Shader::ProcessDeferredShaderUpdates();
    }
    EXPECT_FALSE(fragile->IsSupported()) << "its only subshader went, so it runs as the error shader at once";
    EXPECT_EQ(fragile->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_TRUE(sturdy->IsSupported());
    EXPECT_EQ(GetLastScriptedPassActivation().result, -1);
    EXPECT_EQ(material->GetSharedMaterialDataPeek()->shaderInstanceID, error->GetInstanceID());
    EXPECT_TRUE(Shader::GetQueuedResets().empty());
    EXPECT_TRUE(Shader::GetQueuedRevalidations().empty());

    // A reset of a shader already running as the error shader changes nothing.
    Shader::QueueResetToErrorShader(fragile);
    Shader::ProcessDeferredShaderUpdates();
    EXPECT_EQ(fragile->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    DestroyObjectHighLevel(material, true);
}
