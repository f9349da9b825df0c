// Text on an overlay canvas drawn on Mesa: the rich-text line "Brelloq 0123 <b>bold</b> <i>it</i>
// <color=#ff8000>colour</color>" at size 24 laid out by the managed text generator's native side on
// the built-in "Arial.ttf" (DejaVu Sans here, registered through the resource manager), handed to
// a canvas renderer as its mesh with the font's atlas texture, drawn by the canvas manager for
// display 0 with the canvas test shader (an alpha-only texture is sampled as white with its alpha)
// and read back, against Tests/Golden/Text/dejavu_line.png, the text test's picture of the same
// line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontDescriptor.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetWriter.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/SourceDirectory.h"

using namespace CanvasTest;

namespace
{
namespace A = ShaderAssetWriter;
namespace W = SubProgramEntryWriter;

// The back buffer, the screen, the request's extents, the mesh's offset and the final comparison
// use this one size, so it has to be the size of the stored picture as well.
constexpr int kTextWidth = 512, kTextHeight = 48;
// Written into both program entries and into the shader's variant, which have to agree on it.
constexpr int32_t kTextCanvasProgramType = 5;

struct CanvasTextShaderTypeName
{
    [[maybe_unused]] static constexpr const char* kTypeName = "Shader";
};

// The canvas test shader's one alpha-blended pass (no clipping variant: nothing clips here).
A::Bytes CanvasTextShaderBytes()
{
    // Only the vertex entry carries the GLSL text; the fragment entry below has its program type
    // and no code.
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(kTextCanvasProgramType);
    vertex.code = GfxDeviceGLESTesting::ReadGLESTestText("UIDefault100.glsl");
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(kTextCanvasProgramType);
    return A::WriteAlphaBlendedTexturedShader("UIDefault", "UI/Default", "CANVAS", {A::Variant{kTextCanvasProgramType, 0, 1}},
        W::WriteProgramData({W::Write(vertex), W::Write(fragment)}));
}

// A test calls Start for the device and shader, then RegisterBuiltinFont for the font and its
// atlas. TearDown copes with a test that stopped at any point in between, by way of the null
// checks and the two flags.
class CanvasTextGLESMesa : public CanvasFixture
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before anything is made. GoogleTest still calls TearDown, which
        // recognises this case by the null m_Persistent.
        if (!TextTest::TextWorld::FontsInstalled())
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        CanvasFixture::SetUp();
        MesaGLTestEnvironment::Prepare();
        // A full copy, because Start changes the global caps; TearDown writes it back.
        m_SavedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            m_MadeTextureIdMap = true;
        }
        CTFontSetFontFolder(TextTest::kDejaVu.c_str());
        CreateFileSystem();
        m_Persistent = std::make_unique<PathNamePersistentManager>(kMemManager);
        // The announcer is process-wide, so the one found here is kept and put back in TearDown.
        m_PreviousAnnouncer = TextRendering::SetFontRebuildAnnouncer(nullptr);
        TextRendering::Font::InitializeClass();
        TextRendering::ForgetBuiltinFont();
    }
    void TearDown() override
    {
        if (!m_Persistent)
            return;
        // Null when Start was not reached or could not create the device; then there are no device
        // objects to destroy.
        if (m_GL != nullptr)
        {
            // Everything that holds device resources goes while the device exists.
            TextRendering::DestroyCachedGenerators();
            DestroyOwnedObjects();
            // The casts give the braced list one element type. An entry is null if the test ended
            // before it was made, for instance the font and atlas when Start failed.
            for (Object* object : {static_cast<Object*>(m_Font), static_cast<Object*>(m_Atlas), static_cast<Object*>(m_Shader)})
                if (object != nullptr)
                    DestroyObjectHighLevel(object, true);
            Shader::ClearDeferredQueues();
            // The base fixture's device becomes the current one again before the GLES device is
            // deleted, so the global pointer never refers to a deleted device. The back buffer was
            // built on that device and also goes first.
            SetGfxDevice(&(this->CanvasFixture::m_Device));
            m_BackBuffer.reset();
            ONDREL_DELETE(m_GL, kMemGfxDevice);
            m_GL = nullptr;
            ClearCurrentContext();
            if (m_OwnsPassContext)
                CleanupSharedPassContext();
        }
        if (GetBuiltinResourceManager() != nullptr)
            DestroyBuiltinResourceManager();
        // From here the steps undo SetUp in roughly the opposite order: font class, persistent
        // manager, file system, and the base fixture last.
        TextRendering::Font::CleanupClass();
        TextRendering::SetFontRebuildAnnouncer(m_PreviousAnnouncer);
        m_Persistent.reset();
        DestroyFileSystem();
        CTFontSetFontFolder(nullptr);
        GetGraphicsCaps() = *m_SavedCaps;
        if (m_MadeTextureIdMap)
            DestroyTextureIdMap();
        CanvasFixture::TearDown();
    }
    // Returns false if the device can't be created or if the shader gives no runtime shader after
    // loading. The device has to be current before the shader is loaded.
    bool Start()
    {
        m_Screen.width = kTextWidth;
        m_Screen.height = kTextHeight;
        m_GL = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        if (m_GL == nullptr)
            return false;
        m_BackBuffer = std::make_unique<GLBackBuffer>(*m_GL, kTextWidth, kTextHeight);
        SetGfxDevice(m_GL);
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = false;
        // Asked before the context is initialised, since afterwards the pointer would no longer
        // tell who made it.
        m_OwnsPassContext = GetSharedPassContext() == nullptr;
        if (m_OwnsPassContext)
            InitSharedPassContext();
        // The shader starts as an empty object, is filled by reading the serialized bytes, and is
        // usable only after AfterLoad.
        m_Shader = static_cast<Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, 0, kMemShader, kCreateObjectDefault));
        ObjectTransferVia<CanvasTextShaderTypeName> in{m_Shader};
        ReadBytes<BinaryReadTransfer>(CanvasTextShaderBytes(), in);
        m_Shader->AfterLoad(0);
        return m_Shader->GetRuntimeShader() != nullptr;
    }
    // The built-in "Arial.ttf": DejaVu Sans at 16 under the resource manager's instance id.
    TextRendering::Font* RegisterBuiltinFont()
    {
        // The font is produced under the id the resource manager gave for it, and it takes the
        // atlas by instance id, so both have to exist before it.
        const int32_t id = TextTest::MakeBuiltinResourcesForFont();
        m_Atlas = Texture2D::CreateFromCode(4, kMemBaseObject);
        m_Font = TextTest::ProduceDejaVuFont("Arial.ttf", "DejaVuSans.ttf", 16, id, m_Atlas->GetInstanceID());
        // Drops any earlier lookup, so that the next line searches again and can find the font
        // just registered.
        TextRendering::ForgetBuiltinFont();
        return TextRendering::GetBuiltinFont();
    }

    // The raw pointers here are destroyed by hand in TearDown, where their order matters; the
    // unique_ptr members are reset there or go with the fixture.
    GfxDeviceGLES* m_GL = nullptr;
    std::unique_ptr<GLBackBuffer> m_BackBuffer;
    Shader* m_Shader = nullptr;
    TextRendering::Font* m_Font = nullptr;
    Texture2D* m_Atlas = nullptr;
    bool m_OwnsPassContext = false;
    std::unique_ptr<GraphicsCaps> m_SavedCaps;
    bool m_MadeTextureIdMap = false;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    TextRendering::FontRebuildAnnouncer m_PreviousAnnouncer = nullptr;
};
} // namespace

TEST_F(CanvasTextGLESMesa, GeneratedLineOnAnOverlayCanvasMatchesTheTextGolden)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    TextRendering::Font* font = RegisterBuiltinFont();
    ASSERT_NE(font, nullptr);

    // The same request as the text test's picture: the line anchored middle-left in a rectangle
    // 8 pixels in from the left, pivot (0, 0).
    const std::u16string text = u"Brelloq 0123 <b>bold</b> <i>it</i> <color=#ff8000>colour</color>";
    TextRendering::TextGenerationRequest request;
    // The request only points at the characters, so the string has to outlive its use. The length
    // counts UTF-16 units with the tags included, 64 for this line.
    request.text = reinterpret_cast<const uint16_t*>(text.data());
    request.length = static_cast<int32_t>(text.size());
    request.font = font;
    request.color = ColorRGBAf(0.9f, 0.9f, 1.0f, 1.0f);
    request.fontSize = 24;
    // 512 - 16 = 496, which leaves 8 pixels on either side once the mesh is moved right by 8.
    request.extentsX = float(kTextWidth) - 16.0f;
    request.extentsY = float(kTextHeight);
    request.anchor = 3;
    request.pivotX = 0.0f;
    request.pivotY = 0.0f;
    TextRendering::NativeTextGenerator generator;
    uint32_t flags = 0;
    ASSERT_TRUE(generator.Populate(request, flags));

    // The generator's vertices in canvas space (the overlay canvas's origin is the display's centre).
    const dynamic_array<TextRendering::TextVertex>& vertices = generator.GetVertices();
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> indices;
    for (const TextRendering::TextVertex& v : vertices)
    {
        // With the pivot at (0, 0), a vertex at x = 0 lands at 0 + 8 - 256 = -248, 8 pixels from
        // the left edge; y = 24 lands at 0, the middle.
        positions.push_back(Vector3f(v.position.x + 8.0f - kTextWidth * 0.5f, v.position.y - kTextHeight * 0.5f, 0.0f));
        colors.push_back(v.color);
    }
    // Each run of four vertices is one quad, drawn as two triangles. For q = 1 the indices are 5,
    // 6, 4 and 6, 7, 4. They are 16 bits wide, which is ample for a line this short.
    for (uint16_t q = 0; q < static_cast<uint16_t>(vertices.size() / 4); ++q)
        for (uint16_t k : {1, 2, 0, 2, 3, 0})
            indices.push_back(static_cast<uint16_t>(4 * q + k));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    m_Meshes.push_back(mesh);
    // The channels have to be laid out before they are filled: the UV iterator below writes
    // straight into this vertex data.
    mesh->ResizeVertices(static_cast<uint32_t>(positions.size()), kShaderChannelMaskVertex | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetColors32(colors.data(), static_cast<uint32_t>(colors.size()));
    StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    for (size_t i = 0; i < vertices.size(); ++i)
        uv[i] = vertices[i].uv0;
    // The submesh has to exist before SetIndices fills number 0.
    mesh->SetSubMeshCount(1, false);
    ASSERT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), true, 0, kPrimitiveTriangles, 0));
    mesh->RecalculateBounds();

    Material* material = Material::CreateMaterial(m_Shader, 0);
    m_Owned.push_back(material->GetInstanceID());
    GameObject* root = MakeUIObject("canvas");
    GameObject* label = MakeUIObject("label", root);
    AddCanvas(*root);
    CanvasRenderer* renderer = AddRenderer(*label);
    Show(*renderer, *mesh, *material);
    // The glyph UVs refer to the font's atlas, so the renderer needs that same texture.
    renderer->SetTexture(m_Atlas);
    Activate(*root);
    // Runs the canvas update for the finished hierarchy, so that RenderOverlays below has geometry
    // to draw.
    Frame();

    m_GL->BeginFrame();
    // A scissor rectangle would limit the clear as well as the drawing, leaving part of the
    // background unset.
    m_GL->DisableScissor();
    m_GL->Clear(kGfxClearAll, ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f), 1.0f, 0);
    manager->RenderOverlays(0);
    m_GL->EndFrame();
    std::vector<uint8_t> pixels(size_t(kTextWidth) * kTextHeight * 4, 0);
    // Reads the whole target as four bytes per pixel, 512 * 48 * 4 = 98304 bytes, matching the
    // buffer above.
    m_GL->CaptureScreenshot(pixels.data(), RectInt{0, 0, kTextWidth, kTextHeight});
    // The colours are compared: the alpha the overlay's blend leaves in the back buffer is not
    // shown (the text test's picture has 255 there).
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Text"), "dejavu_line", kTextWidth, kTextHeight, pixels.data());
    EXPECT_TRUE(golden.matches) << golden.message;
}
