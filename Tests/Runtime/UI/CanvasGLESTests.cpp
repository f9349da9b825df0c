// An overlay canvas drawn on Mesa: scale factor 1 over a 256 x 128 display, three images (two
// that overlap, the second of them through a canvas group at alpha 0.5, and one clipped by a clip
// rect) drawn by the canvas manager's RenderOverlays for display 0 with a canvas test shader and
// read back, against Tests/Golden/UI (every channel within 1); the same scene in the linear
// colour space gives the second golden. The clip keyword is on only while the clipping batch
// draws and is put back afterwards.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

using namespace CanvasTest;

namespace
{
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;

constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr int32_t kES2ProgramType = 5;

struct ShaderTypeName
{
    static constexpr const char* kTypeName = "Shader";
};

// One alpha-blended pass with a plain variant and an ONDREL_UI_CLIP_RECT variant.
A::Bytes CanvasShaderBytes()
{
    const std::string text = GfxDeviceGLESTesting::ReadGLESTestText("UIDefault100.glsl");
    std::vector<A::Bytes> entries;
    for (const std::string& code : {text, std::string("#define ONDREL_UI_CLIP_RECT 1\n") + text})
    {
        W::Entry vertex;
        vertex.programType = static_cast<uint32_t>(kES2ProgramType);
        vertex.code = code;
        W::Entry fragment;
        fragment.programType = static_cast<uint32_t>(kES2ProgramType);
        if (entries.size() == 2)
            vertex.keywords = fragment.keywords = {"ONDREL_UI_CLIP_RECT"};
        entries.push_back(W::Write(vertex));
        entries.push_back(W::Write(fragment));
    }
    return A::WriteAlphaBlendedTexturedShader("UIDefault", "UI/Default", "CANVAS",
        {A::Variant{kES2ProgramType, 0, 1}, A::Variant{kES2ProgramType, 2, 3, "ONDREL_UI_CLIP_RECT"}}, W::WriteProgramData(entries));
}

class CanvasGLESMesa : public CanvasFixture
{
protected:
    void SetUp() override
    {
        // The engine's start-up records (shader keywords and tags among them), as the other
        // drawing tests run them; each runs once per process.
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        CanvasFixture::SetUp();
        MesaGLTestEnvironment::Prepare();
        m_SavedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            m_MadeTextureIdMap = true;
        }
    }
    void TearDown() override
    {
        if (m_GL != nullptr)
        {
            // Everything that holds device resources goes while the device exists.
            DestroyOwnedObjects();
            if (m_Shader != nullptr)
                DestroyObjectHighLevel(m_Shader, true);
            Shader::ClearDeferredQueues();
            SetGfxDevice(&(this->CanvasFixture::m_Device));
            m_BackBuffer.reset();
            ONDREL_DELETE(m_GL, kMemGfxDevice);
            m_GL = nullptr;
            ClearCurrentContext();
            if (m_OwnsPassContext)
                CleanupSharedPassContext();
        }
        SetActiveColorSpaceQuery(nullptr);
        GetGraphicsCaps() = *m_SavedCaps;
        if (m_MadeTextureIdMap)
            DestroyTextureIdMap();
        CanvasFixture::TearDown();
    }
    bool Start()
    {
        m_GL = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        if (m_GL == nullptr)
            return false;
        m_BackBuffer = std::make_unique<GLBackBuffer>(*m_GL, kWidth, kHeight);
        SetGfxDevice(m_GL);
        m_OwnsPassContext = GetSharedPassContext() == nullptr;
        if (m_OwnsPassContext)
            InitSharedPassContext();
        m_Shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemShader, kCreateObjectDefault));
        ObjectTransferVia<ShaderTypeName> in{m_Shader};
        ReadBytes<BinaryReadTransfer>(CanvasShaderBytes(), in);
        m_Shader->AfterLoad(0);
        return m_Shader->GetRuntimeShader() != nullptr;
    }
    Texture2D* MakeWhiteTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        m_Owned.push_back(texture->GetInstanceID());
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        const ColorRGBA32 texels[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
        texture->SetPixels32(0, texels, 4);
        texture->Apply(false, false);
        return texture;
    }
    // The scene of the goldens, drawn once; the read-back (bottom row first).
    std::vector<uint8_t> DrawScene()
    {
        Material* material = Material::CreateMaterial(m_Shader, 0);
        m_Owned.push_back(material->GetInstanceID());
        Texture2D* white = MakeWhiteTexture();

        GameObject* root = MakeUIObject("canvas");
        GameObject* under = MakeUIObject("under", root);
        GameObject* group = MakeUIObject("group", root);
        GameObject* over = MakeUIObject("over", group);
        GameObject* clipped = MakeUIObject("clipped", root);
        AddCanvas(*root);
        Add<CanvasGroup>(*group, ClassType::CanvasGroup)->SetAlpha(0.5f);
        struct Image
        {
            GameObject* go;
            float x, y, w, h;
            ColorRGBA32 color;
        } images[] = {{under, -110, -40, 120, 70, ColorRGBA32(230, 40, 40, 255)}, {over, -50, -20, 110, 70, ColorRGBA32(40, 80, 230, 255)},
            {clipped, 40, -50, 80, 100, ColorRGBA32(40, 200, 60, 255)}};
        for (const Image& image : images)
        {
            CanvasRenderer* renderer = AddRenderer(*image.go);
            Show(*renderer, *MakeQuad(image.x, image.y, image.w, image.h, image.color), *material);
            renderer->SetTexture(white);
        }
        // The clip rect, in canvas space: the right half of the green image, and 20 units less at the top.
        static_cast<CanvasRenderer*>(clipped->QueryComponentByType(ClassType::CanvasRenderer))->EnableRectClipping(Vector4f(80, -50, 60, 80));
        Activate(*root);
        Frame();

        m_GL->BeginFrame();
        m_GL->DisableScissor();
        manager->RenderOverlays(0);
        m_GL->EndFrame();
        EXPECT_FALSE(material->IsKeywordEnabled("ONDREL_UI_CLIP_RECT"));
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
        m_GL->CaptureScreenshot(pixels.data(), RectInt{0, 0, kWidth, kHeight});
        return pixels;
    }
    // Every channel within 1 of the golden; ONDREL_UPDATE_GOLDENS=1 writes it instead.
    void ExpectGolden(const char* name, const std::vector<uint8_t>& pixels)
    {
        const GoldenImage::Comparison result =
            GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/UI"), name, kWidth, kHeight, pixels.data(), {1, 1, 0});
        EXPECT_TRUE(result.matches) << result.message;
    }

    GfxDeviceGLES* m_GL = nullptr;
    std::unique_ptr<GLBackBuffer> m_BackBuffer;
    Shader* m_Shader = nullptr;
    bool m_OwnsPassContext = false;
    std::unique_ptr<GraphicsCaps> m_SavedCaps;
    bool m_MadeTextureIdMap = false;
};
} // namespace

TEST_F(CanvasGLESMesa, OverlayCanvasMatchesItsGoldenInGammaAndLinearSpace)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    ExpectGolden("canvas_overlay", DrawScene());
    // The overlay set-up: clear flags 4, the display's viewport, the GUI depth test mode 8.
    EXPECT_EQ(m_GL->GetViewport().width, kWidth);
    const ShaderPropertySheet& globals = GetSharedPassContext()->properties;
    const int zTest = globals.FindPropertyIndex(FastPropertyName(GetPropertyNameId("ondrel_GUIZTestMode")), kShaderPropFloat);
    ASSERT_GE(zTest, 0);
    EXPECT_EQ(globals.GetFloat(zTest), 8.0f);
}

TEST_F(CanvasGLESMesa, OverlayCanvasInLinearSpace)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    SetActiveColorSpaceQuery(+[]() { return 1; });
    ExpectGolden("canvas_overlay_linear", DrawScene());
}
