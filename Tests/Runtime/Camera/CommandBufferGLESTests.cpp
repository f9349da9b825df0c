// Rendering command buffers executed on the OpenGL ES device (Mesa) at a camera's after-opaque
// event: a buffer drawing a textured quad into a red temporary and copying it into the camera's
// target, against a golden picture, with the draw after it read back from the camera's target;
// and one buffer attached at two events, whose additive draws add up once per event it runs at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Runtime/Camera/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Camera/CommandBuffer/CommandBufferRecorder.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using namespace RendererGLESTesting;

// The material's own pass with additive blending over it, for draws whose count shows in the
// picture.
int ApplyAdditiveForBufferTest(SharedMaterialData* data, ShaderPassContext& context, Shader* shader, ShaderPass* pass, int index, void* batch, DrawPassInfo& info)
{
    const int channels = ApplyMaterialPassForBatcher(data, context, shader, pass, index, batch, info);
    GfxDevice& device = *GetGfxDevice();
    GfxBlendState blend;
    blend.sourceBlend = 1;      // one
    blend.destinationBlend = 1; // one
    device.SetBlendState(device.CreateBlendState(blend));
    return channels;
}

class CommandBufferGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override {}
    void StopRenderers() override {}

    void SetUp() override
    {
        RendererGLESMesa::SetUp();
        ClearLogMessageOnceSet();
    }
    void TearDown() override
    {
        if (m_Buffer != nullptr)
        {
            if (m_Camera != nullptr)
                m_Camera->RemoveAllCommandBuffers();
            m_Buffer->Release();
        }
        SetCommandBufferPassApplyFunction(m_SavedApply);
        if (m_Camera != nullptr)
            m_Camera->SetCurrentTargetTexture(nullptr);
        if (m_Started)
        {
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
        }
        GetRenderManager().SetCurrentCamera(nullptr);
        // The camera goes first, and the render manager forgets it before a later test runs.
        if (m_Camera != nullptr)
        {
            m_Owned.erase(std::remove(m_Owned.begin(), m_Owned.end(), m_Camera->GetInstanceID()), m_Owned.end());
            DestroyObjectHighLevel(m_Camera, true);
            m_Camera = nullptr;
        }
        GetRenderManager().ProcessPendingCameraChanges();
        ClearLogMessageOnceSet();
        RendererGLESMesa::TearDown();
    }

    // The device, a camera rendering into a 64 x 64 texture that is bound and cleared dark
    // blue, an empty buffer, the quad and its textured material.
    bool StartScene()
    {
        if (!Start())
            return false;
        m_SavedApply = SetCommandBufferPassApplyFunction(nullptr);
        // The camera as the render manager's current one; it draws nothing itself here.
        m_Camera = Own(static_cast<Camera*>(Object::Produce(&ClassType::Camera, &ClassType::Camera, 0, kMemManager, kCreateObjectDefault)));
        m_Target = Own(RenderTexture::CreateFromCode(0));
        m_Target->SetWidth(kTargetSize);
        m_Target->SetHeight(kTargetSize);
        m_Target->SetDepthFormat(2);
        EXPECT_TRUE(m_Target->Create());
        m_Camera->SetCurrentTargetTexture(m_Target);
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Quad = MakeQuad();
        m_Material = MakeMaterial(*MakeTexture());
        m_Buffer = ONDREL_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer);
        m_Buffer->SetName("after opaque");
        device->BeginFrame();
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f), 1.0f, 0, m_Context);
        device->SetViewMatrix(MathConstants::Identity4x4());
        device->SetProjectionMatrix(MathConstants::Identity4x4());
        device->UpdateViewProjectionMatrix();
        return true;
    }

    static Matrix4x4f Placed(float x, float y, float size)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(x, y, 0.0f), Quaternionf::Identity(), Vector3f(size, size, 1.0f));
        return m;
    }

    // The pixel at (x, y) of a read-back.
    static std::vector<int> At(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t i = (static_cast<size_t>(y) * kTargetSize + static_cast<size_t>(x)) * 4u;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    static bool Near(const std::vector<int>& actual, const std::vector<int>& expected)
    {
        for (size_t i = 0; i < actual.size(); ++i)
            if (std::abs(actual[i] - expected[i]) > 20)
                return false;
        return true;
    }

    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
    Mesh* m_Quad = nullptr;
    Material* m_Material = nullptr;
    RenderingCommandBuffer* m_Buffer = nullptr;
    DrawPassApplyFunc m_SavedApply = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
    RenderNodeQueue m_Queue{kMemTempAlloc};
};

constexpr int kBufferAfterOpaqueEvent = 11;
constexpr int kBufferBeforeTransparentEvent = 12;

TEST_F(CommandBufferGLESMesa, AnAfterOpaqueBufferDrawsThroughATemporaryAndTheNextDrawLandsInTheCameraTarget)
{
    ONDREL_EXPECT_GL_CONTEXT(StartScene());
    RenderTextureDescriptor desc;
    desc.width = kTargetSize;
    desc.height = kTargetSize;
    desc.depthFormat = 2;
    const int32_t temp = GetPropertyNameId("_AfterOpaqueTemp");
    {
        CommandBufferRecorder r(*m_Buffer);
        r.GetTemporaryRT(temp, desc, 0);
        r.SetRenderTarget(CommandBufferTargetID::Temporary(temp));
        r.ClearRenderTarget(1 | 2, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        r.DrawMesh(m_Quad, Placed(-0.2f, 0.1f, 1.0f), m_Material, 0, 0, nullptr);
        r.Blit(CommandBufferTargetID::Temporary(temp), CommandBufferTargetID::Builtin(2));
        r.ReleaseTemporaryRT(temp);
    }
    m_Camera->AddCommandBuffer(kBufferAfterOpaqueEvent, m_Buffer);
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    m_Camera->ExecuteCommandBuffers(kBufferAfterOpaqueEvent, m_Context, m_Queue);
    EXPECT_EQ(RenderTexture::GetActive(), m_Target) << "the camera's target is bound again";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken) << "the temporary went back";

    // The forward loop's next (transparent) draw: a small quad in the lower right corner.
    const int32_t channels = m_Material->SetPass(0, m_Context, 0);
    ASSERT_NE(channels, -1);
    DrawUtil::DrawMeshRaw(*m_Quad, 0, Placed(0.7f, -0.7f, 0.4f));
    const std::vector<uint8_t> pixels = ReadTarget();
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("command buffer", __FILE__, __LINE__));

    EXPECT_TRUE(Near(At(pixels, 2, 60), {255, 0, 0, 255})) << "the temporary's red clear, copied over the camera's dark blue";
    // The buffer's quad covers -0.7..0.3 by -0.4..0.6 in clip space, pixels 9.6..41.6 by
    // 19.2..51.2: at its texel centres the 2 x 2 texture's red, green (bottom), blue and white.
    EXPECT_TRUE(Near(At(pixels, 17, 27), {255, 0, 0, 255})) << "lower left texel";
    EXPECT_TRUE(Near(At(pixels, 33, 27), {0, 255, 0, 255})) << "lower right texel";
    EXPECT_TRUE(Near(At(pixels, 17, 43), {0, 0, 255, 255})) << "upper left texel";
    EXPECT_TRUE(Near(At(pixels, 33, 43), {255, 255, 255, 255})) << "upper right texel";
    // The draw after the buffer: 0.5..0.9 by -0.9..-0.5, its upper right texel centre white.
    EXPECT_TRUE(Near(At(pixels, 57, 12), {255, 255, 255, 255})) << "the next draw lands in the camera target: " << ::testing::PrintToString(At(pixels, 57, 12));
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), "command_buffer_after_opaque", kTargetSize, kTargetSize, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}

TEST_F(CommandBufferGLESMesa, ABufferAtTwoEventsDrawsTwiceAndOnceAfterItIsRemovedFromOne)
{
    ONDREL_EXPECT_GL_CONTEXT(StartScene());
    // A quarter-intensity white quad added onto the target (the texture's white texel is in the
    // upper right quarter of the quad, its centre at pixel 44.8).
    SetCommandBufferPassApplyFunction(&ApplyAdditiveForBufferTest);
    m_Material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    CommandBufferRecorder(*m_Buffer).DrawMesh(m_Quad, Placed(0.0f, 0.0f, 1.6f), m_Material, 0, 0, nullptr);
    m_Camera->AddCommandBuffer(kBufferAfterOpaqueEvent, m_Buffer);
    m_Camera->AddCommandBuffer(kBufferBeforeTransparentEvent, m_Buffer);
    const auto frame = [&]() {
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, m_Context);
        m_Camera->ExecuteCommandBuffers(kBufferAfterOpaqueEvent, m_Context, m_Queue);
        m_Camera->ExecuteCommandBuffers(kBufferBeforeTransparentEvent, m_Context, m_Queue);
        return At(ReadTarget(), 45, 45);
    };
    const std::vector<int> twice = frame();
    m_Camera->RemoveCommandBuffer(kBufferBeforeTransparentEvent, m_Buffer);
    const std::vector<int> once = frame();
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("command buffer events", __FILE__, __LINE__));
    EXPECT_TRUE(Near(twice, {128, 128, 128, 255})) << ::testing::PrintToString(twice);
    EXPECT_TRUE(Near(once, {64, 64, 64, 255})) << ::testing::PrintToString(once);
}
} // namespace
