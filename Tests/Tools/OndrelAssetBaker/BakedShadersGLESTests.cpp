// Every built-in shader of the baker's folder, baked, stored and loaded through the persistent
// manager on Mesa at OpenGL ES levels 1 and 2: it builds, every variant of every pass compiles and
// links, the parameters its entry describes are those the linked GL program reports, and the
// material-side names among them are properties of the shader.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace BakedShadersGLESTestsDetail
{
std::string ShaderFolder()
{
    return TestSupport::SourcePath("Tools/OndrelAssetBaker/Shaders");
}

// The names a parameter block holds that a material or script can set (built-in values left out).
std::set<std::string> MaterialNames(const GpuProgramParameters& parameters)
{
    std::set<std::string> names;
    auto add = [&](FastPropertyName name) {
        if (name.IsValid() && !name.IsBuiltin())
            names.insert(name.GetName());
    };
    for (const GpuValueParameter& value : parameters.GetValueParams())
        add(value.name);
    for (const GpuConstantBuffer& buffer : parameters.GetConstantBuffers())
        for (const GpuValueParameter& value : buffer.valueParams)
            add(value.name);
    for (const GpuTextureParameter& texture : parameters.GetTextureParams())
        add(texture.name);
    return names;
}

class BakedShadersMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
    }
    void TearDown() override
    {
        folder.reset();
        Shader::ClearDeferredQueues();
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        GfxDeviceGLESMesa::TearDown();
    }
    // Level 1 is the ES 2 renderer; level 2 the ES 3 renderer at context level 2.
    bool Start()
    {
        const int renderer = GetParam() == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x;
        if (GetParam() == 2)
            SetSelectedRenderingAPI(3);
        if (!StartDevice(renderer, 16, 16))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        m_Installed = true;
        return true;
    }

    std::unique_ptr<ShaderFileFolder> folder;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Installed = false;
};

TEST_P(BakedShadersMesa, EveryPassOfEveryBuiltinShaderCompilesAndLinks)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    folder = std::make_unique<ShaderFileFolder>();
    std::vector<BakedShader> baked;
    std::vector<std::string> errors;
    ShaderBakeOptions options;
    options.validate = false; // the baker's own test runs the validator
    ASSERT_TRUE(BakeShaderFolder(ShaderFolder(), options, baked, errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_GE(baked.size(), 7u);
    std::vector<std::pair<int64_t, ShaderAssetWriter::Bytes>> objects;
    for (size_t i = 0; i < baked.size(); ++i)
        objects.emplace_back(static_cast<int64_t>(i + 1), baked[i].bytes);
    const std::string path = folder->WriteFile("builtin.assets", objects);
    ShaderPassTesting::LogEntryCapture log;
    GLConsoleCapture console;
    ASSERT_TRUE(folder->Load(path));
    size_t programs = 0;
    for (size_t i = 0; i < baked.size(); ++i)
    {
        SCOPED_TRACE(baked[i].name);
        Shader* shader = folder->Find(path, static_cast<int64_t>(i + 1));
        ASSERT_NE(shader, nullptr);
        EXPECT_STREQ(shader->GetName(), baked[i].name.c_str());
        ASSERT_TRUE(shader->IsSupported()) << GLConsoleCapture::Text();
        std::set<std::string> properties;
        for (const SerializedProperty& property : baked[i].form.m_PropInfo.m_Props)
            properties.insert(property.m_Name.c_str());
        const RuntimeShader* form = shader->GetRuntimeShader();
        for (int s = 0; s < form->GetSubShaderCount(); ++s)
            for (int p = 0; p < form->GetSubShader(s)->GetPassCount(); ++p)
            {
                SCOPED_TRACE("pass " + std::to_string(p));
                const ShaderProgram* vertex = form->GetSubShader(s)->GetPass(p)->GetState().GetProgram(kShaderStageVertex);
                ASSERT_NE(vertex, nullptr);
                ASSERT_EQ(vertex->GetSubProgramCount(), 1) << "one variant of this level's program type";
                for (int v = 0; v < vertex->GetSubProgramCount(); ++v)
                {
                    SubProgram* variant = vertex->GetSubProgram(v);
                    // The first variant's program exists since the build; the entry's own
                    // description was replaced by the linked program's then.
                    ASSERT_TRUE(variant->EnsureGpuProgram());
                    ASSERT_TRUE(variant->HasSupportedGpuProgram()) << GLConsoleCapture::Text();
                    const std::set<std::string> reflected = MaterialNames(variant->GetParameters());
                    for (const std::string& name : reflected)
                        EXPECT_TRUE(properties.count(name) == 1) << name << " is read by the program but is no property of the shader";
                    ++programs;
                }
            }
    }
    EXPECT_GE(programs, 14u) << "the eight clear passes and a pass of every other shader";
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    EXPECT_EQ(GLConsoleCapture::Text(), "");
    EXPECT_TRUE(Shader::GetQueuedResets().empty());
    folder->DestroyLoaded();
}

INSTANTIATE_TEST_SUITE_P(Levels, BakedShadersMesa, ::testing::Values(1, 2));
} // namespace BakedShadersGLESTestsDetail
