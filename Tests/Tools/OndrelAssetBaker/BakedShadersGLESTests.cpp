// Every built-in shader of the baker's folder, baked, stored and loaded through the persistent
// manager on Mesa at OpenGL ES levels 1 and 2: it builds, every variant of every pass compiles and
// links, and the material-side names its linked GL program reads are those its entry describes and
// properties of the shader.
// Then the baked error and clear shaders as the built-in resources: a drawn clear of a quarter
// viewport colours that quarter only, and a shader that cannot run takes the error shader's form.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgram.h"
#include "Runtime/Shaders/SubProgramEntry.h"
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

// The material-side names an entry describes (built-in values left out).
std::set<std::string> EntryNames(const std::vector<uint8_t>& entry)
{
    std::set<std::string> names;
    std::unique_ptr<SerializedSubProgram> parsed = ParseSubProgramEntry(entry.data(), entry.data() + entry.size());
    if (parsed == nullptr)
        return names;
    auto add = [&](const core::string& text) {
        FastPropertyName name;
        name.Init(text.c_str());
        int perObject = 0; // the per-object matrices the device sets, as the linked program's reflection finds them
        if (name.IsValid() && !name.IsBuiltin() && !FindBuiltinInstanceMatrixParam(text.c_str(), perObject))
            names.insert(text.c_str());
    };
    for (const VectorParameter& v : parsed->m_VectorParams)
        add(v.m_Name);
    for (const MatrixParameter& m : parsed->m_MatrixParams)
        add(m.m_Name);
    for (const ConstantBuffer& buffer : parsed->m_ConstantBuffers)
    {
        for (const VectorParameter& v : buffer.m_VectorParams)
            add(v.m_Name);
        for (const MatrixParameter& m : buffer.m_MatrixParams)
            add(m.m_Name);
    }
    for (const TextureParameter& t : parsed->m_TextureParams)
        add(t.m_Name);
    return names;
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

// The value arrays and matrices a parameter block holds. Code sets them for each draw
// (`SetFloatArray`, `SetVectorArray`, `SetMatrix`) and a shader's property block cannot describe
// one, so they are not looked for among its properties.
std::set<std::string> ArrayNames(const GpuProgramParameters& parameters)
{
    std::set<std::string> names;
    auto add = [&](const GpuValueParameter& value) {
        if (value.name.IsValid() && !value.name.IsBuiltin() && (value.arraySize > 0 || value.IsMatrix()))
            names.insert(value.name.GetName());
    };
    for (const GpuValueParameter& value : parameters.GetValueParams())
        add(value);
    for (const GpuConstantBuffer& buffer : parameters.GetConstantBuffers())
        for (const GpuValueParameter& value : buffer.valueParams)
            add(value);
    return names;
}

// The names the render loops set for their draws in the pass context or the per-draw sheet (the
// lights, the deferred buffers, the motion vectors' matrices). A shader reads them as they are set;
// a property of the same name would hide the loops' value behind the material's.
std::set<std::string> LoopSetNames()
{
    const LoopPropertyNames& n = GetLoopPropertyNames();
    std::set<std::string> names;
    for (const FastPropertyName* name : {&n.lightPos, &n.lightDir, &n.lightColor, &n.lightBuffer, &n.lightAsQuad, &n.stencilNonBackground,
             &n.cameraDepthTexture, &n.cameraNormalsTexture, &n.lastCameraDepthTexture, &n.lastCameraNormalsTexture,
             &n.cameraReflectionsTexture, &n.cameraGBufferTexture[0], &n.cameraGBufferTexture[1], &n.cameraGBufferTexture[2],
             &n.cameraGBufferTexture[3], &n.cameraGBufferTexture[4], &n.hasLastPositionData, &n.forceNoMotion, &n.previousM, &n.previousVP,
             &n.nonJitteredVP, &n.stereoPreviousVP, &n.stereoNonJitteredVP, &n.motionVectorDepthBias, &n.cameraMotionVectorsTexture})
        if (name->IsValid())
            names.insert(name->GetName());
    return names;
}

class BakedShadersMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        folder.reset();
        Shader::ClearDeferredQueues();
        if (m_Installed)
            SetGfxDevice(m_PreviousDevice);
        GetGraphicsCaps() = m_SavedCaps;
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
        // The deferred flags as graphics start refreshes them: level 2 keeps the DEFERRED passes.
        UpdateGraphicsCapsDeferredFlags(GetGraphicsCaps(), renderer, 0);
        return true;
    }

    std::unique_ptr<ShaderFileFolder> folder;

private:
    GraphicsCaps m_SavedCaps;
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
        {
            properties.insert(property.m_Name.c_str());
            // A texture property brings its companions (scale and offset, texel size, HDR decode).
            if (property.m_Type == kSerializedPropertyTexture)
                for (const char* suffix : {"_ST", "_TexelSize", "_HDR"})
                    properties.insert(std::string(property.m_Name.c_str()) + suffix);
        }
        const RuntimeShader* form = shader->GetRuntimeShader();
        const std::set<std::string> loopNames = LoopSetNames();
        for (int s = 0; s < form->GetSubShaderCount(); ++s)
        {
            // A device without deferred shading leaves the DEFERRED passes out as the shader builds.
            std::vector<size_t> kept;
            const auto& stored = baked[i].form.m_SubShaders[static_cast<size_t>(s)].m_Passes;
            for (size_t q = 0; q < stored.size(); ++q)
            {
                const auto& tags = stored[q].m_State.m_Tags.tags;
                const auto mode = tags.find(g_BuiltinShaderTags.lightMode);
                if (GetGraphicsCaps().hasDeferred || mode == tags.end() || mode->second != GetShaderTagID("DEFERRED"))
                    kept.push_back(q);
            }
            ASSERT_EQ(static_cast<size_t>(form->GetSubShader(s)->GetPassCount()), kept.size());
            for (int p = 0; p < form->GetSubShader(s)->GetPassCount(); ++p)
            {
                SCOPED_TRACE("pass " + std::to_string(p));
                const ShaderProgram* vertex = form->GetSubShader(s)->GetPass(p)->GetState().GetProgram(kShaderStageVertex);
                ASSERT_NE(vertex, nullptr);
                const int32_t type = GetParam() == 1 ? kBakedGLES2ProgramType : kBakedGLES3ProgramType;
                const auto& records = stored[kept[static_cast<size_t>(p)]].m_Programs[kShaderStageVertex].m_SubPrograms;
                const int variants = static_cast<int>(std::count_if(records.begin(), records.end(), [&](const SerializedSubProgram& record) { return record.m_GpuProgramType == type; }));
                ASSERT_EQ(vertex->GetSubProgramCount(), variants) << "one program of this level's type per keyword variant";
                for (int v = 0; v < vertex->GetSubProgramCount(); ++v)
                {
                    SubProgram* variant = vertex->GetSubProgram(v);
                    // The first variant's program exists since the build; the entry's own
                    // description was replaced by the linked program's then.
                    ASSERT_TRUE(variant->EnsureGpuProgram());
                    ASSERT_TRUE(variant->HasSupportedGpuProgram()) << GLConsoleCapture::Text();
                    const std::set<std::string> reflected = MaterialNames(variant->GetParameters());
                    const std::set<std::string> arrays = ArrayNames(variant->GetParameters());
                    // The render loops bind the shadow map on the global pass context: a material
                    // default would hide it.
                    for (const std::string& name : reflected)
                        if (arrays.count(name) == 0 && loopNames.count(name) == 0 && name != "_ShadowMapTexture")
                            EXPECT_TRUE(properties.count(name) == 1) << name << " is read by the program but is no property of the shader";
                    // The baked entry of this level and variant describes the names its program declares:
                    // those of the linked program, or with keyword variants a superset of them (a
                    // variant's linker drops the declared names its code does not read).
                    for (const SerializedSubProgram& record : records)
                        if (record.m_GpuProgramType == type && record.m_KeywordSet == variant->GetKeywords())
                        {
                            const std::set<std::string> described = EntryNames(baked[i].platforms[GetParam() == 1 ? 0 : 1].entries[record.m_BlobIndex]);
                            if (variants == 1)
                                EXPECT_EQ(described, reflected);
                            else
                                EXPECT_TRUE(std::includes(described.begin(), described.end(), reflected.begin(), reflected.end()));
                        }
                    ++programs;
                }
            }
        }
    }
    EXPECT_GE(programs, 14u) << "the eight clear passes and a pass of every other shader";
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    EXPECT_EQ(GLConsoleCapture::Text(), "");
    EXPECT_TRUE(Shader::GetQueuedResets().empty());
    folder->DestroyLoaded();
}

TEST_P(BakedShadersMesa, TheBakedClearShaderColoursAQuarterViewportOnlyAndAShaderThatCannotRunIsTheErrorShader)
{
    namespace A = ShaderAssetWriter;
    ONDREL_EXPECT_GL_CONTEXT(Start());
    folder = std::make_unique<ShaderFileFolder>();
    std::vector<BakedShader> baked;
    std::vector<std::string> errors;
    ShaderBakeOptions options;
    options.validate = false;
    ASSERT_TRUE(BakeShaderFolder(ShaderFolder(), options, baked, errors)) << (errors.empty() ? "" : errors[0]);
    std::vector<std::pair<int64_t, A::Bytes>> resources;
    for (const BakedShader& shader : baked)
        if (shader.assetName == "Internal-ErrorShader.shader" || shader.assetName == "Internal-Clear.shader")
            resources.emplace_back(shader.assetName == "Internal-Clear.shader" ? 68 : 17, shader.bytes);
    ASSERT_EQ(resources.size(), 2u);
    // A shader with only Metal programs: nothing of it runs on this device.
    A::StoredShader metalOnly;
    metalOnly.assetName = "MetalOnly";
    metalOnly.form = A::MakeForm("Tests/MetalOnly", {A::MakeSubShader({A::MakePass("P", {A::Variant{kBakedMetalVertexProgramType, 0, 1}})})});
    const std::string others = folder->WriteFile("others.assets", {{1, A::Write(metalOnly)}});
    const std::string path = folder->WriteFile("default resources", resources);
    folder->GetManager().SetPathRemap(BuiltinResourceManager::kResourcePath, path.c_str());
    DestroyBuiltinResourceManager();
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager()->InitializeResources();
    const bool ownsContext = GetSharedPassContext() == nullptr;
    if (ownsContext)
        InitSharedPassContext();

    Shader* error = Shader::GetErrorShader();
    ASSERT_NE(error, nullptr) << "the baked error shader loads from the built-in resources";
    EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
    ASSERT_TRUE(folder->Load(others));
    Shader* unsupported = folder->Find(others, 1);
    ASSERT_NE(unsupported, nullptr);
    EXPECT_FALSE(unsupported->IsSupported());
    EXPECT_EQ(unsupported->GetRuntimeShader(), error->GetRuntimeShader()) << "it runs as the baked error shader";
    ASSERT_NE(Shader::GetClearShader(), nullptr);

    constexpr int kSize = 16;
    RenderTexture* target = RenderTexture::CreateFromCode(0);
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());
    ShaderPassContext context(kMemTempAlloc);
    device->BeginFrame();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    device->SetViewport(RectInt{0, 0, kSize, kSize});
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device->SetViewport(RectInt{0, 0, kSize / 2, kSize / 2});
    GraphicsHelper::ClearWithShader(GraphicsHelper::kClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), context);
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4, 0);
    ImageRef image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, kSize, kSize}, 0, 0));
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("drawn clear", __FILE__, __LINE__));
    const int coloured[4] = {64, 128, 191, 255};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const bool inside = x < kSize / 2 && y < kSize / 2; // the viewport's corner at the origin
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(pixels[(size_t(y) * kSize + x) * 4 + c], inside ? coloured[c] : 0, 1) << "pixel " << x << ", " << y << " channel " << c;
        }

    DestroyObjectHighLevel(target, true);
    folder->DestroyLoaded();
    Shader::UnloadDefaultShaders();
    GetBuiltinResourceManager()->UnloadAllResources();
    DestroyBuiltinResourceManager();
    CreateBuiltinResourceManager();
    if (ownsContext)
        CleanupSharedPassContext();
}

INSTANTIATE_TEST_SUITE_P(Levels, BakedShadersMesa, ::testing::Values(1, 2));
} // namespace BakedShadersGLESTestsDetail
