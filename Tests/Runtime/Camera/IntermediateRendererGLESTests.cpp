// Canvas batches drawn as intermediate renderers on the OpenGL ES 2 device (Mesa) through a
// camera's cull and forward loop: two batches over one canvas geometry buffer with "UI/Default"
// baked from its description, each sub-batch with its own sheet (its tint, and for the clipped
// one a clip rectangle over half its quad). Every pixel is checked against the colours worked out
// here (a step left out at each edge), and the frame against
// Tests/Golden/Camera/intermediate_canvas_batches.png.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/PerCameraRenderDataMap.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace IntermediateRendererGLESDetail
{
using namespace RendererGLESTesting;

// A canvas vertex as the batches' declaration reads it: position, colour, uv.
struct CanvasTestVertex
{
    // The fields lie at byte offsets 0, 12 and 16 and make 24 bytes in all. The vertex declaration
    // in the test repeats these offsets by hand, so a change of order or type here has to be made
    // there as well.
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

// Holds what a canvas frame needs beyond the base fixture: a screen of the target's size, a
// camera, the shared buffers and the sheets. StartCanvas sets up the global state, the test body
// fills in the pointers, and TearDown undoes both. A failed assertion can leave the test early, so
// the pointers start as null and TearDown checks them.
class IntermediateRendererGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override {}
    void StopRenderers() override {}

    void TearDown() override
    {
        if (m_Started)
        {
            // The per-camera data is looked up by the camera's instance ID, so this has to run
            // while the camera still exists.
            if (m_Camera != nullptr)
                if (PerCameraRenderDataMap* perCamera = GetPerCameraRenderDataMap())
                    perCamera->ResizeCameraList(m_Camera->GetInstanceID(), 0);
            // The renderers were given m_Buffers and the sheets by pointer, so they are cleared
            // before the test drops its own references to either.
            m_Scene.ClearIntermediateRenderers();
            if (m_Buffers != nullptr)
                m_Buffers->Release();
            for (ShaderPropertySheet* sheet : m_Sheets)
                sheet->Release();
            RenderTexture::SetActive(nullptr);
            GetRenderBufferManager().Cleanup();
            // Destroying the object takes its Camera component along, so m_Camera must not be used
            // from here on.
            if (m_CameraObject != nullptr)
                DestroyObjectHighLevel(m_CameraObject, true);
            GetRenderManager().ProcessPendingCameraChanges();
            GetRenderManager().SetCurrentCamera(nullptr);
            Camera::CleanupClass();
            // The installed screen manager is a member of this fixture; the former one is put back
            // so that the global pointer does not outlive it.
            SetScreenManager(m_PreviousScreen);
        }
        RendererGLESMesa::TearDown();
        // The keyword table goes only after the base teardown, and only if StartCanvas made it; a
        // table that was already there stays for its owner.
        if (m_MadeKeywords)
            CleanupShaderKeywords();
    }
    // Returns false when the base Start fails, before any of the global state below has been
    // touched.
    bool StartCanvas()
    {
        if (!Start())
            return false;
        // Has to be read before InitShaderKeywords, since afterwards the table exists either way
        // and TearDown could not tell who made it.
        m_MadeKeywords = GetShaderKeywordTable() == nullptr;
        if (m_MadeKeywords)
            InitShaderKeywords();
        Camera::InitializeClass();
        m_Screen.width = kTargetSize;
        m_Screen.height = kTargetSize;
        m_PreviousScreen = SetScreenManager(&m_Screen);
        return true;
    }
    // Without a clip rectangle the sheet leaves _ClipRect unset. The pointer returned is borrowed:
    // m_Sheets keeps the reference, which TearDown releases.
    ShaderPropertySheet* Sheet(const ColorRGBAf& tint, const Vector4f* clip)
    {
        ShaderPropertySheet* sheet = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        sheet->SetVector(MakePropertyNameNow("_Color"), Vector4f(tint.r, tint.g, tint.b, tint.a), 0);
        if (clip != nullptr)
            sheet->SetVector(MakePropertyNameNow("_ClipRect"), *clip, 0);
        m_Sheets.push_back(sheet);
        return sheet;
    }

    CameraTest::FixedSizeScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    UI::CanvasGeometryBuffers* m_Buffers = nullptr;
    std::vector<ShaderPropertySheet*> m_Sheets;
    bool m_MadeKeywords = false;
    ScriptingTestHarness::LogEntryCapture m_Log;
};

// The camera shows x and y in -1..1 over the 64 x 64 target. The left quad (x -0.9..-0.1) is
// tinted red by its sheet; the right one (x 0.1..0.9) blue by its own, clipped to y below 0.
TEST_F(IntermediateRendererGLESMesa, TwoCanvasBatchesDrawWithTheirOwnSheetsAndTheClipRectangle)
{
    ONDREL_EXPECT_GL_CONTEXT(StartCanvas());
    Shader* shader = Own(TestShaders::BakeFromBakerFolder("UI-Default.shader"));
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    Material* material = Own(Material::CreateMaterial(shader, 0));
    Texture2D* white =
        Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
    // One white texel together with white vertex colours leaves the sheet's tint as the only thing
    // that colours a pixel.
    ASSERT_TRUE(white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
    const ColorRGBA32 texel(255, 255, 255, 255);
    white->SetPixels32(0, &texel, 1);
    white->Apply(false, false);
    material->SetTexture(MakePropertyNameNow("_MainTex"), white);

    // Two quads, white vertices, in one canvas buffer.
    std::vector<CanvasTestVertex> vertices;
    std::vector<uint16_t> indices;
    for (float left : {-0.9f, 0.1f})
    {
        // The indices count from the start of the shared buffer: the first quad uses 0 to 3, and
        // the second, with first = 4, gets 4, 5, 6, 4, 6, 7.
        const uint16_t first = static_cast<uint16_t>(vertices.size());
        for (const auto& [x, y] : {std::pair{0.0f, -0.8f}, std::pair{0.8f, -0.8f}, std::pair{0.8f, 0.8f}, std::pair{0.0f, 0.8f}})
            vertices.push_back(CanvasTestVertex{left + x, y, 0.0f, 255, 255, 255, 255, x / 0.8f, (y + 0.8f) / 1.6f});
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(first + k));
    }
    m_Buffers = ONDREL_NEW(UI::CanvasGeometryBuffers, kMemDefault)(kMemDefault);
    m_Buffers->device = device;
    GfxBufferDesc vertexDesc;
    vertexDesc.size = vertices.size() * sizeof(CanvasTestVertex);
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.stride = sizeof(CanvasTestVertex);
    m_Buffers->vertexBuffer = device->CreateBuffer(vertexDesc, vertices.data(), 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = indices.size() * sizeof(uint16_t);
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = 2;
    m_Buffers->indexBuffer = device->CreateBuffer(indexDesc, indices.data(), 0);
    // Eight vertices of 24 bytes make 192 bytes, and twelve 16-bit indices make 24.
    m_Buffers->vertexBytes = vertexDesc.size;
    m_Buffers->indexBytes = indexDesc.size;
    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = VertexChannelInfo{0, 0, kVertexFormatFloat, 3};
    // Normalised bytes, so a stored 255 reaches the shader as 1.0.
    layout.channels[kShaderChannelColor] = VertexChannelInfo{0, 12, kVertexFormatUNorm8, 4};
    layout.channels[kShaderChannelTexCoord0] = VertexChannelInfo{0, 16, kVertexFormatFloat, 2};
    void* declaration = device->GetVertexDeclaration(layout);

    m_CameraObject = CreateGameObjectWithComponentsAndFlags("canvasCamera", 0, true, "Transform", "Camera", static_cast<const char*>(nullptr));
    m_Camera = static_cast<Camera*>(m_CameraObject->QueryComponentByType(ClassType::Camera));
    // From z = -5 the near and far planes lie at z = -4.9 and 5, so the quads at z = 0 fall
    // between them. The orthographic size is half the view's height, and the square target gives
    // the same range in x.
    m_CameraObject->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(1.0f);
    m_Camera->SetNear(0.1f);
    m_Camera->SetFar(10.0f);
    m_Camera->SetClearFlags(kCameraClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
    ASSERT_TRUE(target->Create());
    m_Camera->SetTargetTexture(target);

    Matrix4x4f identity;
    identity.SetIdentity();
    // Ordered as minimum x, minimum y, maximum x, maximum y. Three sides lie far outside the view,
    // so only the top one, at y = 0, cuts the quad.
    const Vector4f clip(-10.0f, -10.0f, 10.0f, 0.0f);
    // A channel of 0.25 comes to 63.75 out of 255, hence the 64 in the expected colours.
    const ColorRGBAf red(1.0f, 0.25f, 0.25f, 1.0f), blue(0.25f, 0.25f, 1.0f, 1.0f);
    struct Made
    {
        // Used as the centre of the batch's bounds: -0.5 with a half width of 0.4 spans -0.9 to
        // -0.1, the first quad.
        float left;
        bool clipped;
        ShaderPropertySheet* sheet;
        int firstIndex;
    };
    for (const Made& made : {Made{-0.5f, false, Sheet(red, nullptr), 0}, Made{0.5f, true, Sheet(blue, &clip), 6}})
    {
        CanvasBatchIntermediateRenderer* batch = CanvasBatchIntermediateRenderer::Create(nullptr, m_Buffers, declaration,
            sizeof(CanvasTestVertex), identity, 0, Vector3f(made.left, 0.0f, 0.0f), Vector3f(0.4f, 0.8f, 0.1f), material->GetInstanceID(), 5,
            m_Camera, made.clipped);
        ASSERT_NE(batch, nullptr);
        DrawBuffersRange range;
        // The range wants a byte offset, so index 6 of the second quad becomes 12.
        range.firstIndexByte = static_cast<uint32_t>(made.firstIndex * 2);
        range.indexCount = 6;
        // Covers both quads, because the second one's indices run up to 7.
        range.vertexCount = 8;
        batch->AddSubBatch(range, made.sheet);
    }

    m_Camera->StandaloneRender(kCameraRenderSetupViewport, nullptr, "", nullptr);
    // ReadTarget is not told which texture to read, so the target is made active first.
    RenderTexture::SetActive(target);
    const std::vector<uint8_t> pixels = ReadTarget();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("canvas batches", __FILE__, __LINE__));

    // Pixel centres in view units; a pixel within a step of an edge is left out.
    const float step = 2.0f / static_cast<float>(kTargetSize);
    // With 64 pixels a step is 0.03125, so "within" -0.9 to -0.1 means -0.86875 to -0.13125. A
    // value near an edge is neither within nor outside.
    const auto within = [&](float v, float lo, float hi) { return v > lo + step && v < hi - step; };
    const auto outside = [&](float v, float lo, float hi) { return v < lo - step || v > hi + step; };
    int checked = 0, wrong = 0;
    for (int y = 0; y < kTargetSize; ++y)
        for (int x = 0; x < kTargetSize; ++x)
        {
            const float vx = (static_cast<float>(x) + 0.5f) * step - 1.0f;
            // Row 0 is the bottom of the view: its centre is at -0.984375, and row 63 is at
            // 0.984375.
            const float vy = (static_cast<float>(y) + 0.5f) * step - 1.0f;
            std::vector<int> expected;
            const bool inY = within(vy, -0.8f, 0.8f), outY = outside(vy, -0.8f, 0.8f);
            if (inY && within(vx, -0.9f, -0.1f))
                expected = {255, 64, 64};
            else if (inY && within(vx, 0.1f, 0.9f) && vy < -step)
                expected = {64, 64, 255};
            else if (outY || (outside(vx, -0.9f, -0.1f) && outside(vx, 0.1f, 0.9f)) || (within(vx, 0.1f, 0.9f) && vy > step))
                expected = {0, 0, 0};
            else
                continue;
            ++checked;
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * kTargetSize + static_cast<size_t>(x)) * 4u];
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] - expected[static_cast<size_t>(c)]) > 1)
                {
                    // A pixel counts as wrong once, however many channels are off; alpha is not
                    // compared.
                    ++wrong;
                    break;
                }
        }
    // Keeps the check from passing because too many pixels were skipped: more than 3072 of the
    // 4096 must have been compared.
    EXPECT_GT(checked, kTargetSize * kTargetSize * 3 / 4);
    EXPECT_EQ(wrong, 0) << "of " << checked << " pixels away from edges";
    EXPECT_FALSE(material->IsKeywordEnabled(CanvasBatchIntermediateRenderer::kClipRectKeyword)) << "the material keeps its own keywords";

    // This takes the whole frame, so it also covers the edge pixels left out above.
    const GoldenImage::Comparison golden = GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Camera"), "intermediate_canvas_batches",
        kTargetSize, kTargetSize, pixels.data(), GoldenImage::Tolerance{1, 255, 4});
    EXPECT_TRUE(golden.matches) << golden.message;
    for (const auto& entry : m_Log.Entries())
        if (entry.type == LogType_Error || entry.type == LogType_Warning)
            ADD_FAILURE() << entry.message;
}
} // namespace IntermediateRendererGLESDetail
