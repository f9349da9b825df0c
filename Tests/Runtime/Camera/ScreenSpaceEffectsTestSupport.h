/*
 * Prepares the global state that drawing on a recording device needs, and puts it back after each
 * test. SetUp creates a registry or the shared pass context only when it finds none and notes that
 * in a flag; TearDown releases just what the flags claim, so state that was there before the test
 * stays. Tests then build shaders with MakeShader or InstallEffectShaders. Both add to one list,
 * which TearDown empties of live objects while the device and registries still exist.
 */
#pragma once
// Cameras over the recording device with the screen-space effects' shaders made by hand (a
// lens-flare and a light-halo shader of one pass in the graphics settings, the two GUI shaders
// in a script mapper), and the property names, shader tags and static vertex formats they use.
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ScreenSpaceVertex.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace ScreenSpaceEffectsTest
{
class ScreenSpaceFixture : public CameraTest::CameraFixture
{
protected:
    void SetUp() override
    {
        CameraFixture::SetUp();
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        if (GetShaderTagRegistry() == nullptr)
        {
            InitShaderTags();
            m_MadeTags = true;
        }
        if (GetShaderKeywordTable() == nullptr)
        {
            InitShaderKeywords();
            m_MadeKeywords = true;
        }
        RecordingGfxDevice::ApplyCapsProfile(GetGraphicsCaps(), m_Device.GetRenderer());
        // The programs made here have an empty main that names no inputs, so the device is told
        // which channels to report.
        m_Device.reportChannels = static_cast<int>(kScreenSpaceVertexChannels);
        // The recording device goes in before the pass context and the vertex formats are made;
        // TearDown cleans both up before the saved device returns.
        m_SavedDevice = SetGfxDevice(&m_Device);
        // Ownership has to be read before the context is created, because afterwards the pointer
        // is set in either case.
        m_OwnsPassContext = GetSharedPassContext() == nullptr;
        if (m_OwnsPassContext)
            InitSharedPassContext();
        StaticVertexFormat::InitializeAll();
    }
    void TearDown() override
    {
        if (m_Settings != nullptr)
        {
            // The manager slot is emptied first, so it never points at destroyed settings.
            SetGameManager(6, nullptr);
            DestroyObjectHighLevel(m_Settings, true);
        }
        // Shaders go before the tag, keyword and name registries that they were built with.
        for (Shader* shader : m_Shaders)
            DestroyObjectHighLevel(shader, true);
        StaticVertexFormat::CleanupAll();
        if (m_OwnsPassContext)
            CleanupSharedPassContext();
        SetGfxDevice(m_SavedDevice);
        if (m_MadeTags)
            CleanupShaderTags();
        if (m_MadeKeywords)
            CleanupShaderKeywords();
        CameraFixture::TearDown();
        // Names were made first and go last, after the base fixture has finished its own teardown.
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }

    // The fixture keeps ownership of the result, so a test must not destroy it. With zero passes
    // the shader still gets one subshader, which is empty.
    Shader* MakeShader(const char* name, int passes)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemManager, kCreateObjectDefault));
        shader->SetName(name);
        RuntimeShader* form = ONDREL_NEW(RuntimeShader, kMemShader)();
        SubShader* sub = ONDREL_NEW(SubShader, kMemShader)();
        // Each pass has a vertex program, so applying it yields channels and draws are made.
        for (int p = 0; p < passes; ++p)
            sub->AddPass(ShaderPassTesting::MakeNormalPass(
                {{kShaderStageVertex, ShaderPassTesting::MakeProgram(*shader, kShaderStageVertex, {{"void main() {}", ""}})}}));
        form->AddSubShader(sub);
        shader->SetRuntimeShader(form);
        // Resolve runs once the subshader is complete and the shader holds the form.
        form->Resolve(shader);
        m_Shaders.push_back(shader);
        return shader;
    }

    // Graphics settings whose light-halo and lens-flare slots hold one-pass shaders.
    void InstallEffectShaders()
    {
        m_Settings = Make<GraphicsSettings>(ClassType::GraphicsSettings);
        SetGameManager(6, m_Settings);
        // The slot stores an instance ID, not a pointer, so the shader has to stay alive for as
        // long as the settings are used.
        m_Settings->m_BuiltinShaders[GraphicsSettings::kLightHalo].m_Shader.instanceID = MakeShader("Hidden/Internal-Halo", 1)->GetInstanceID();
        m_Settings->m_BuiltinShaders[GraphicsSettings::kLensFlare].m_Shader.instanceID = MakeShader("Hidden/Internal-Flare", 1)->GetInstanceID();
    }

    RecordingDynamicVBO& Chunks() { return m_Device.GetRecordingDynamicVBO(); }

    ShaderPassTesting::ShaderTestDevice m_Device;
    ScopedGraphicsCaps m_Caps;
    bool m_OwnsPassContext = false;
    // The device that was current before SetUp. It must be put back before m_Device, a member of
    // this fixture, is destroyed.
    GfxDevice* m_SavedDevice = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    std::vector<Shader*> m_Shaders;
    bool m_MadeNames = false;
    bool m_MadeTags = false;
    bool m_MadeKeywords = false;
};
} // namespace ScreenSpaceEffectsTest
