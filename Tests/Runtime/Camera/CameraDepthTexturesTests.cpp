// The camera depth textures on the recording device: which textures a render makes for its
// rendering path, depth mode, quality and the cascaded-shadow rule, the soft-particle keyword,
// and what the global texture names hold once a camera's textures are released.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferRecorder.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

using namespace CameraTest;

namespace
{
// Replaces the device, the graphics settings (manager slot 6) and the quality settings (slot 11)
// for one test, so that each input to the depth texture decision can be set by hand.
class CameraDepthTexturesTest : public CameraFixture
{
public:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // Another test in the process may already have made the registry. m_MadeNames records
        // whether this fixture did, and only then does TearDown clean it up.
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        m_SavedDevice = SetGfxDevice(&m_Device);
        m_SavedCaps = GetGraphicsCaps();
        // The recording device is not a real GPU, so the size limits and format support for render
        // textures are filled in by hand.
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        GetGraphicsCaps().supportsRenderTextureFormat[1] = true;
        GetGraphicsCaps().supportsRenderTextureFormat[3] = true;
        m_Graphics = Make<GraphicsSettings>(ClassType::GraphicsSettings);
        SetGameManager(6, m_Graphics);
        m_Quality = Make<QualitySettings>(ClassType::QualitySettings);
        // There is a single level, so GetLevels()[0], which the tests edit, is the one in force.
        m_Quality->GetLevels().assign(1, QualitySettings::BuiltinLevel(5));
        SetGameManager(11, m_Quality);
    }
    void TearDown() override
    {
        // Pooled textures are freed first, while the device they were made on is still installed.
        GetRenderBufferManager().Cleanup();
        // These shaders come from Object::Produce and not from the fixture's Make, so they are
        // destroyed here.
        for (Shader* shader : m_Shaders)
            DestroyObjectHighLevel(shader, true);
        SetGameManager(6, nullptr);
        SetGameManager(11, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(m_SavedDevice);
        CameraFixture::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    // Builds a minimal shader: one sub-shader with one normal pass. Each new part is handed to its
    // parent and not freed here. Resolve comes last, once the form is filled and attached to the
    // shader it takes.
    Shader* MakeShader()
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        sub->AddPass(ONDREL_NEW(ShaderPass, kMemShader)(ShaderPass::kKindNormal));
        form->AddSubShader(sub);
        shader->SetRuntimeShader(form);
        form->Resolve(shader);
        m_Shaders.push_back(shader);
        return shader;
    }

    // One decision: the textures the render made, then released.
    struct Made
    {
        bool depth;
        bool normals;
        bool softParticles;
    };
    // Runs one depth texture step on hand-made cull results in place of a real cull. The results
    // name the camera, count as culled and carry a renderer set to which nothing was added.
    Made Update(Camera& camera, bool mainLightShadows = false)
    {
        CullResults results;
        results.camera = &camera;
        results.culled = true;
        results.mainLightShadows = mainLightShadows;
        results.sharedRendererData = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
        ShaderPassContext& context = m_Context;
        camera.UpdateDepthTextures(results, &context, 0);
        // Read before the release below, which gives the textures back.
        const Made made{camera.GetDepthTexture() != nullptr, camera.GetDepthNormalsTexture() != nullptr,
            context.keywords.IsEnabled(kKeywordSoftParticlesOn)};
        camera.ReleaseDepthTextures();
        return made;
    }

    TextureID GlobalTexture(const char* name)
    {
        // A negative offset means that the context holds no such texture, and a default TextureID
        // stands for that.
        const int offset = m_Context.properties.FindTexturePropertyOffset(FastPropertyName(GetPropertyNameId(name)));
        return offset >= 0 ? m_Context.properties.GetTextureValue(offset).texID : TextureID();
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
    GraphicsCaps m_SavedCaps;
    GraphicsSettings* m_Graphics = nullptr;
    QualitySettings* m_Quality = nullptr;
    std::vector<Shader*> m_Shaders;
    // One context serves every Update of a test. Global texture names therefore live on from one
    // camera to the next, and the soft-particle keyword has to be switched off again by a render
    // that does not want it.
    ShaderPassContext m_Context{kMemTempAlloc};
    bool m_MadeNames = false;
};
} // namespace

TEST_F(CameraDepthTexturesTest, TheTexturesFollowPathModeQualityAndTheCascadedShadowRule)
{
    Camera* camera = MakeCamera("camera");
    camera->ResetAspect();
    Shader* depthNormals = MakeShader();
    Shader* screenSpaceShadows = MakeShader();
    const struct
    {
        const char* what;
        int path;
        int mode;
        bool orthographic;
        // The setting alone is not enough: the orthographic row has it on and gets a depth
        // texture, yet the keyword stays off.
        bool softParticles;
        bool deferredDepth; // the deferred paths draw the depth texture themselves
        bool depthNormalsShader;
        bool cascades;
        // The last two rows differ only in this flag: cascades ask for a depth texture only when
        // the main light casts shadows.
        bool mainLightShadows;
        // In the order depth, normals, soft particles. The row with the deferred depth capability
        // expects no texture from the camera but still the keyword, because the deferred loop
        // supplies the depth.
        Made expected;
    } cases[] = {
        {"forward perspective, soft particles", 1, 1, false, true, false, true, false, false, {true, false, true}},
        {"forward orthographic: no soft particles", 1, 1, true, true, false, true, false, false, {true, false, false}},
        {"forward, nothing asked", 1, 0, false, false, false, true, false, false, {false, false, false}},
        {"forward depth-normals", 1, 2, false, false, false, true, false, false, {false, true, false}},
        {"forward depth-normals without the shader", 1, 2, false, false, false, false, false, false, {false, false, false}},
        {"deferred mode 2: no depth-normals, depth by default", 3, 2, false, false, false, true, false, false, {true, false, false}},
        {"deferred mode 0 without the deferred depth capability", 3, 0, false, false, false, true, false, false, {true, false, false}},
        {"deferred with the capability: the loop draws it", 3, 1, false, true, true, true, false, false, {false, false, true}},
        {"cascaded screen-space shadows of a shadowed main light", 1, 0, false, false, false, true, true, true, {true, false, false}},
        {"cascades without a shadowed main light", 1, 0, false, false, false, true, true, false, {false, false, false}},
    };
    for (const auto& c : cases)
    {
        camera->SetRenderingPath(c.path);
        camera->SetDepthTextureMode(c.mode);
        camera->SetOrthographic(c.orthographic);
        // On in every row, so that path 3 is not resolved to forward before the depth decision is
        // made.
        GetGraphicsCaps().hasDeferred = true;
        GetGraphicsCaps().deferredRendersDepthTexture = c.deferredDepth;
        m_Quality->GetLevels()[0].softParticles = c.softParticles;
        // Shadows are on, with a distance, in every row, so the cascade rows turn only on the tier
        // flag and the main light flag.
        m_Quality->GetLevels()[0].shadows = 2;
        m_Quality->GetLevels()[0].shadowDistance = 40.0f;
        // An instance ID of 0 means that no shader is assigned.
        m_Graphics->m_BuiltinShaders[GraphicsSettings::kDepthNormals].m_Shader.instanceID = c.depthNormalsShader ? depthNormals->GetInstanceID() : 0;
        m_Graphics->m_BuiltinShaders[GraphicsSettings::kScreenSpaceShadows].m_Shader.instanceID = screenSpaceShadows->GetInstanceID();
        // Set on every tier, so the result does not depend on which one is active.
        for (TierGraphicsSettings& tier : m_Graphics->m_TierSettings)
            tier.useCascadedShadowMaps = c.cascades;
        const Made made = Update(*camera, c.mainLightShadows);
        EXPECT_EQ(made.depth, c.expected.depth) << c.what;
        EXPECT_EQ(made.normals, c.expected.normals) << c.what;
        EXPECT_EQ(made.softParticles, c.expected.softParticles) << c.what;
    }
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u) << "every texture went back to the pool";
}

TEST_F(CameraDepthTexturesTest, ASecondCameraWithoutDepthStillSeesTheFirstCamerasTexture)
{
    Camera* first = MakeCamera("first");
    Camera* second = MakeCamera("second", 1.0f);
    first->ResetAspect();
    second->ResetAspect();
    first->SetDepthTextureMode(kDepthTextureDepth);
    CullResults results;
    results.camera = first;
    results.culled = true;
    results.sharedRendererData = ONDREL_NEW(SharedRendererData, kMemTempJobAlloc)();
    // A buffer before the depth pass sees the depth texture as the active target, also when the
    // render sets up the camera's viewport (which binds the camera's own target).
    RenderingCommandBuffer* probe = ONDREL_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
    // The command copies whatever is the active target when the buffer runs into a global name, so
    // the test can read afterwards what was bound at that moment.
    CommandBufferRecorder(*probe).SetGlobalTexture(GetPropertyNameId("_ActiveDuringDepth"), CommandBufferTargetID::Builtin(1));
    first->AddCommandBuffer(0, probe);
    // Drops the creator's reference. The camera's own reference keeps the buffer alive until
    // RemoveAllCommandBuffers.
    probe->Release();
    first->UpdateDepthTextures(results, &m_Context, kCameraRenderSetupViewport);
    ASSERT_NE(first->GetDepthTexture(), nullptr);
    // Kept as a plain ID because the camera can no longer be asked for its texture after the
    // release.
    const TextureID texture = first->GetDepthTexture()->GetTextureID();
    EXPECT_EQ(GlobalTexture("_ActiveDuringDepth"), texture);
    first->RemoveAllCommandBuffers();
    EXPECT_EQ(first->GetDepthTexture()->GetName(), std::string("Camera DepthTexture"));
    EXPECT_EQ(GlobalTexture("_CameraDepthTexture"), texture);
    EXPECT_EQ(GlobalTexture("_LastCameraDepthTexture"), texture);
    first->ReleaseDepthTextures();
    // No depth mode was set on the second camera, so it makes no texture, and the names written by
    // the first one stay in the shared context.
    EXPECT_EQ(Update(*second).depth, false);
    EXPECT_EQ(GlobalTexture("_CameraDepthTexture"), texture) << "released, still named";
    EXPECT_EQ(GlobalTexture("_LastCameraDepthTexture"), texture);
}
