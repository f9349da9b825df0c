// Blits on the recording device, where what a blit asks of the device can be read back: the
// rectangle a source-less copy grabs under the current camera, and a dynamic vertex buffer
// without room, which draws nothing and leaves the device as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace ImageEffectsTestsDetail
{
using namespace ShaderPassTesting;
namespace A = ShaderAssetWriter;

// A dynamic buffer that never has room for a chunk; it counts the draws it is asked for.
class FullDynamicVBO final : public DynamicVBO
{
public:
    bool GetChunk(uint32_t, uint32_t, uint32_t, uint32_t, int, DynamicVBOChunkHandle& chunk) override
    {
        chunk = DynamicVBOChunkHandle();
        return false;
    }
    void DrawChunk(const DynamicVBOChunkHandle&, uint32_t, uint32_t, void*, const DynamicVBOChunkRange*, int) override { ++draws; }
    int draws = 0;

protected:
    void* AllocateVertexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIndexMemory(uint32_t, DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, uint32_t, uint32_t, void*, DrawBuffersRange*, int, uint32_t, uint32_t) override {}
    void CommitChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
};

// A device on which a vertex program counts as set, so blit quads are drawn; `full` gives it a
// dynamic buffer without room.
class DrawingDevice : public RecordingGfxDevice
{
public:
    explicit DrawingDevice(bool full = false) : m_Full(full) {}
    bool IsShaderActive(int) const override { return true; }

protected:
    DynamicVBO* CreateDynamicVBO() override
    {
        if (!m_Full)
            return RecordingGfxDevice::CreateDynamicVBO();
        return ONDREL_NEW(FullDynamicVBO, kMemGfxDevice)();
    }

private:
    bool m_Full;
};

// The blit material's pass i tests depth with function i + 1, so the depth states a blit sets
// tell which passes it applied.
class ImageEffectsTest : public ShaderDeviceFixture
{
protected:
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        StaticVertexFormat::InitializeAll(); // as graphics start does
        m_PreviousDevice = SetGfxDevice(&drawing);
        model = std::make_unique<ShaderObjectModel>();
        InitShaderTags();
        error = Built(A::MakeForm("Hidden/InternalErrorShader", {A::MakeSubShader({A::MakePass("E", {A::Variant{3}})})}));
        Shader::SetErrorShader(error);
        std::vector<SerializedPass> passes;
        for (int i = 0; i < 3; ++i)
        {
            SerializedPass pass = A::MakePass("P", {A::Variant{3}});
            pass.m_State.zTest = SerializedShaderFloatValue(static_cast<float>(i + 1));
            passes.push_back(pass);
        }
        Shader* shader = Built(A::MakeForm("Tests/ThreePasses", {A::MakeSubShader(passes)}));
        material = Material::CreateMaterial(shader, 0);
        material->SetName("Three");
    }
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        RenderTexture::SetActive(nullptr);
        for (Object* object : owned)
            DestroyObjectHighLevel(object, true);
        if (material != nullptr)
            DestroyObjectHighLevel(material, true);
        Material::CleanupClass();
        Shader::UnloadDefaultShaders();
        model.reset();
        StaticVertexFormat::CleanupAll();
        SetGfxDevice(m_PreviousDevice);
        ShaderDeviceFixture::TearDown();
    }
    Shader* Built(const SerializedShader& form)
    {
        Shader* shader = model->ProduceShader();
        *shader->GetParsedForm() = form;
        shader->SetBaked(true);
        shader->AfterLoadOnLoadingThread();
        GLConsoleCapture capture;
        shader->BuildIfNeeded();
        return shader;
    }
    // The depth functions of the depth states set since the calls were last cleared, in order.
    std::vector<int> DepthFunctions(const RecordingGfxDevice& on) const
    {
        std::vector<int> functions;
        for (const RecordedGfxCall& call : on.GetCalls())
            if (call.slot == kGfxSlotSetDepthState && !call.pointers.empty() && call.pointers[0] != nullptr)
                functions.push_back(reinterpret_cast<const GfxDepthState*>(call.pointers[0])->depthFunction);
        return functions;
    }

    DrawingDevice drawing;
    std::unique_ptr<ShaderObjectModel> model;
    Shader* error = nullptr;
    Material* material = nullptr;
    std::vector<Object*> owned;
    GfxDevice* m_PreviousDevice = nullptr;
    ShaderPassContext context{kMemTempAlloc};
};

TEST_F(ImageEffectsTest, ASourcelessCopyGrabsTheCurrentCamerasPixelRectangle)
{
    RenderTexture* target = RenderTexture::CreateFromCode(0);
    owned.push_back(target);
    target->SetWidth(64);
    target->SetHeight(32);
    ASSERT_TRUE(target->Create());
    RenderTexture* destination = RenderTexture::CreateFromCode(0);
    owned.push_back(destination);
    destination->SetWidth(16);
    destination->SetHeight(16);
    ASSERT_TRUE(destination->Create());
    Camera* camera = static_cast<Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemManager, kCreateObjectDefault));
    owned.push_back(camera);
    camera->SetTargetTexture(target);
    camera->SetNormalizedViewportRect(Rectf{0.25f, 0.5f, 0.5f, 0.5f});
    RenderTexture* intermediate = RenderTexture::CreateFromCode(0);
    owned.push_back(intermediate);
    intermediate->SetWidth(48);
    intermediate->SetHeight(40);

    // The camera's viewport on its own target; the whole of an intermediate texture it renders
    // into instead; the whole destination without a camera.
    const struct
    {
        bool withCamera;
        RenderTexture* current;
        std::vector<int64_t> area;
    } rows[] = {{true, nullptr, {16, 16, 32, 16}}, {true, intermediate, {0, 0, 48, 40}}, {false, nullptr, {0, 0, 16, 16}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.area[2]);
        camera->SetCurrentTargetTexture(row.current);
        GetRenderManager().SetCurrentCamera(row.withCamera ? camera : nullptr);
        drawing.ClearCalls();
        Blit(context, nullptr, destination, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
        ASSERT_EQ(drawing.Count(kGfxSlotGrabIntoRenderTexture), 1u);
        const RecordedGfxCall& grab = drawing.Last(kGfxSlotGrabIntoRenderTexture);
        EXPECT_EQ(grab.pointers[0], destination->m_ColorSurface);
        EXPECT_EQ(grab.ints, row.area);
        EXPECT_EQ(drawing.GetRecordingDynamicVBO().GetChunkCount(), 0u) << "a grab draws no quad";
    }
}

TEST_F(ImageEffectsTest, AFullDynamicBufferDrawsNothingAndRestoresTheDevice)
{
    DrawingDevice full(true);
    SetGfxDevice(&full);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    full.SetProjectionMatrix(projection);
    full.SetViewMatrix(view);
    full.SetWorldMatrix(world);
    full.SetWireframe(true);
    full.ClearCalls();
    BlitMaterial(context, nullptr, nullptr, 0, *material, -1, 0, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(static_cast<FullDynamicVBO&>(full.GetDynamicVBO()).draws, 0);
    EXPECT_TRUE(DepthFunctions(full).empty()) << "no pass is applied";
    EXPECT_EQ(full.Count(kGfxSlotApplyShaderProperties), 0u);
    EXPECT_TRUE(full.GetWireframe());
    EXPECT_EQ(std::memcmp(&full.GetProjectionMatrix(), &projection, sizeof(projection)), 0);
    EXPECT_EQ(std::memcmp(&full.GetViewMatrix(), &view, sizeof(view)), 0);
    EXPECT_EQ(std::memcmp(&full.GetWorldMatrix(), &world, sizeof(world)), 0);
    SetGfxDevice(&drawing);
}

} // namespace ImageEffectsTestsDetail
