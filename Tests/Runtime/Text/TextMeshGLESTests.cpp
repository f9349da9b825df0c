// A TextMesh drawn on Mesa: the rich-text line of the canvas golden on a game object with a
// MeshRenderer, in a dynamic DejaVu Sans whose atlas the device's uploads fill, drawn with its
// font's material (a text test shader: the vertex colour with the atlas's alpha) under an
// orthographic projection, read back and compared with a golden picture. No camera draws it
// here: the projection is the device's, the mesh the component's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Runtime/Text/TextMeshTestSupport.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
using TextRenderingPrivate::TextMesh;
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;

// The text goes through the engine's own drawing path: Start builds device, shader, material, font
// and atlas in that order, the component builds its mesh from the font, and the test sets the
// material's pass and draws that mesh. SetUp leaves the device to Start, so TearDown looks at m_GL
// to see whether there is device work to undo. Objects that hold device resources are destroyed
// first, then the base fixture's device takes over and the GL device is deleted.
constexpr int kMeshWidth = 512, kMeshHeight = 48;
constexpr int32_t kTextES2ProgramType = 5;

struct TextShaderTypeName
{
    [[maybe_unused]] static constexpr const char* kTypeName = "Shader";
};

// One alpha-blended pass of the text test shader.
A::Bytes TextShaderBytes()
{
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(kTextES2ProgramType);
    vertex.code = GfxDeviceGLESTesting::ReadGLESTestText("TextMesh100.glsl");
    // The fragment entry is given no code: the vertex entry's text is the only GLSL source handed
    // over.
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(kTextES2ProgramType);
    return A::WriteAlphaBlendedTexturedShader("TextMesh", "Tests/TextMesh", "TEXT", {A::Variant{kTextES2ProgramType, 0, 1}},
        W::WriteProgramData({W::Write(vertex), W::Write(fragment)}));
}

class TextMeshGLESMesa : public TextMeshTesting::TextMeshFixture
{
protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        TextMeshFixture::SetUp();
        // A skip in the base only leaves the base's SetUp, so it is asked for again here.
        if (IsSkipped())
            return;
        MesaGLTestEnvironment::Prepare();
        // The map may already exist; the flag makes TearDown destroy it only when this fixture
        // made it.
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            m_MadeTextureIdMap = true;
        }
    }
    void TearDown() override
    {
        // Null when Start never ran or got no device. Inside, the font goes before the material it
        // refers to and the material before its shader, each only if Start got that far.
        if (m_GL != nullptr)
        {
            // What holds device resources goes while the device exists.
            for (Object* object : {static_cast<Object*>(m_GLFont), static_cast<Object*>(m_Material), static_cast<Object*>(m_Shader)})
                if (object != nullptr)
                    DestroyObjectHighLevel(object, true);
            // The font and the material both refer to the atlas, so it goes after them.
            if (m_Atlas != nullptr)
                DestroyObjectHighLevel(m_Atlas, true);
            TextRendering::DestroyCachedGenerators();
            Shader::ClearDeferredQueues();
            // The current device must not be the one about to be deleted, and the back buffer was
            // made on that device, so both are dealt with first.
            SetGfxDevice(&m_Device);
            m_BackBuffer.reset();
            ONDREL_DELETE(m_GL, kMemGfxDevice);
            m_GL = nullptr;
            ClearCurrentContext();
            if (m_OwnsPassContext)
                CleanupSharedPassContext();
        }
        // Made in SetUp, so it is undone even when Start never ran.
        if (m_MadeTextureIdMap)
            DestroyTextureIdMap();
        TextMeshFixture::TearDown();
    }
    // Returns false when there is no device or the shader bytes give no runtime shader. What was
    // made by then stays in the members for TearDown.
    bool Start()
    {
        m_GL = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        if (m_GL == nullptr)
            return false;
        m_BackBuffer = std::make_unique<GLBackBuffer>(*m_GL, kMeshWidth, kMeshHeight);
        SetGfxDevice(m_GL);
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = false;
        m_OwnsPassContext = GetSharedPassContext() == nullptr;
        if (m_OwnsPassContext)
            InitSharedPassContext();
        m_Shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemShader, kCreateObjectDefault));
        ObjectTransferVia<TextShaderTypeName> in{m_Shader};
        // The shader is filled from serialized bytes as a loaded asset would be; the runtime
        // shader is checked once AfterLoad has run.
        ReadBytes<BinaryReadTransfer>(TextShaderBytes(), in);
        m_Shader->AfterLoad(0);
        if (m_Shader->GetRuntimeShader() == nullptr)
            return false;
        // A font whose atlas lives on this device, with the text material as its default.
        m_Material = Material::CreateMaterial(m_Shader, 0);
        m_GLFont = static_cast<TextRendering::Font*>(Object::Produce(&ClassType::Font, &ClassType::Font, 0, kMemBaseObject, kCreateObjectDefault));
        m_GLFont->Reset();
        m_GLFont->m_FontSize = 16;
        TextRendering::FontImpl& impl = m_GLFont->GetImpl();
        impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
        const std::vector<char> bytes = TextTest::ReadFontFile(TextTest::kDejaVu / "DejaVuSans.ttf");
        impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        impl.m_FontNames.push_back(core::string("Arial"));
        m_Atlas = Texture2D::CreateFromCode(4, kMemBaseObject);
        // Texture and material are attached before AfterLoad, so the font has both when it
        // finishes loading.
        m_GLFont->SetTexture(m_Atlas->GetInstanceID());
        m_GLFont->SetDefaultMaterial(m_Material->GetInstanceID());
        m_GLFont->AfterLoad(3);
        // The pass samples the material's texture, so it must be the very atlas the font fills.
        m_Material->SetTexture(MakePropertyNameNow("_MainTex"), m_Atlas);
        return true;
    }

    GfxDeviceGLES* m_GL = nullptr;
    std::unique_ptr<GLBackBuffer> m_BackBuffer;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    TextRendering::Font* m_GLFont = nullptr;
    Texture2D* m_Atlas = nullptr;
    bool m_OwnsPassContext = false;
    bool m_MadeTextureIdMap = false;
};
} // namespace

TEST_F(TextMeshGLESMesa, GoldenLineOfATextMesh)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    GameObject* go = MakeGameObject("sign");
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    // One empty slot for SetFont to put the font's material in, so the renderer has to be there
    // before the font is set.
    renderer->SetMaterialCount(1);
    TextMesh* text = Add<TextMesh>(*go, ClassType::TextMesh);
    text->m_Text = "Brelloq 0123 <b>bold</b> <i>it</i> <color=#ff8000>colour</color>";
    // The colour of the canvas line in bytes: 0.9 x 255 = 229.5, rounded up to 230.
    text->m_Color = ColorRGBA32(230, 230, 255, 255);
    text->m_FontSize = 24;
    text->m_Anchor = 3;          // middle-left
    text->m_CharacterSize = 10;  // pixel scale 0.1: one unit a pixel
    text->SetFont(m_GLFont->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0), m_Material->GetInstanceID()) << "the font's material in the empty slot";
    EXPECT_EQ(renderer->GetMeshInstanceID(), text->GetMesh()->GetInstanceID());
    // y 0 is the middle of the projection, where the middle-left anchor centres the line; x 8 is
    // the left margin.
    go->QueryTransform()->SetPosition(Vector3f(8.0f, 0.0f, 0.0f));

    ShaderPassContext context(kMemTempAlloc);
    m_GL->BeginFrame();
    m_GL->DisableScissor();
    m_GL->Clear(kGfxClearAll, ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f), 1.0f, 0);
    Matrix4x4f projection;
    // 512 by 48 units over as many pixels, so one unit is one pixel; y runs from -24 to 24, and
    // the text at z 0 lies between the planes at -1 and 1.
    projection.SetOrtho(0.0f, float(kMeshWidth), -float(kMeshHeight) * 0.5f, float(kMeshHeight) * 0.5f, -1.0f, 1.0f);
    m_GL->SetViewMatrix(MathConstants::Identity4x4());
    m_GL->SetProjectionMatrix(projection);
    m_GL->UpdateViewProjectionMatrix();
    // DrawMeshRaw is given no material, so the pass is set first; -1 means it could not be set.
    ASSERT_NE(m_Material->SetPass(0, context, 0), -1);
    DrawUtil::DrawMeshRaw(*text->GetMesh(), 0, go->QueryTransform()->GetLocalToWorldMatrix());
    m_GL->EndFrame();
    std::vector<uint8_t> pixels(size_t(kMeshWidth) * kMeshHeight * 4, 0);
    m_GL->CaptureScreenshot(pixels.data(), RectInt{0, 0, kMeshWidth, kMeshHeight});

    size_t orange = 0;
    // Only pixels mostly covered by the coloured word pass: the pale text has too much blue and
    // the background too little red.
    for (size_t i = 0; i < pixels.size(); i += 4)
        orange += pixels[i] > 200 && pixels[i + 1] > 90 && pixels[i + 1] < 170 && pixels[i + 2] < 80 ? 1 : 0;
    EXPECT_GT(orange, 20u);
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Text"), "textmesh_line", kMeshWidth, kMeshHeight, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}
