// The managed GUI's text fields drawn on the OpenGL ES device (Mesa) through the real dispatcher:
// a focused field with part of its text selected and the caret at its end, and a masked field
// beside it, in DejaVu Sans 16 through the built-in font, on backgrounds nine-sliced from an 8 x 8
// picture. The frame is read back, checked where the layout puts the selection and the mask, and
// compared with a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Managed/OndrelEngine/IMGUIModule/TextFieldEditor.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Tests/Managed/OndrelEngine/IMGUIModule/IMGUIModuleTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace IMGUIManagedGolden
{
namespace OE = OndrelEngine;
using Fake = ScriptingTestHarness::FakeInternalCall;
using IMGUIModuleTest::GUIWorld;

constexpr int kFieldFrameWidth = 256;
constexpr int kFieldFrameHeight = 48;

class FieldFrameScreen final : public ScreenManager
{
public:
    int GetWidth() override { return kFieldFrameWidth; }
    int GetHeight() override { return kFieldFrameHeight; }
    bool IsStereoscopic() override { return false; }
};

constexpr ColorRGBA32 kFieldClear(26, 31, 51, 255);
constexpr ColorRGBA32 kFieldOutline(20, 20, 24, 255);
constexpr ColorRGBA32 kFieldRim(120, 140, 200, 255);
constexpr ColorRGBA32 kFieldFill(60, 80, 150, 255);
const OE::Rect kEditedRect(4.0f, 8.0f, 150.0f, 32.0f);
const OE::Rect kMaskedRect(162.0f, 8.0f, 90.0f, 32.0f);
constexpr int32_t kEditedId = 9001;
constexpr int32_t kMaskedId = 9002;

class IMGUIManagedGoldenMesa : public ::testing::Test
{
protected:
    std::unique_ptr<GUIWorld> world;
    FieldFrameScreen screen;
    ScreenManager* previousScreen = nullptr;
    GfxDeviceGLES* gl = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    GfxDevice* previousDevice = nullptr;
    GameManager* previousMapper = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<int32_t> owned; // destroyed newest first, while the device is there
    std::unique_ptr<GraphicsCaps> savedCaps;
    bool ownsPassContext = false;
    bool madeTextureIdMap = false;
    bool madeNames = false;
    bool madeBuiltinTextures = false;
    TextTest::FontWorldScope fontWorld;
    mr::Ref<OE::GUISkin> savedSkin;

    void SetUp() override
    {
        if (!TextTest::TextWorld::FontsInstalled())
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        MesaGLTestEnvironment::Prepare();
        world = std::make_unique<GUIWorld>();
        savedSkin = OE::GUISkin::get_current();
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        previousScreen = SetScreenManager(&screen);
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            madeTextureIdMap = true;
        }
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            madeNames = true;
        }
    }
    void TearDown() override
    {
        if (world)
        {
            OE::GUISkin::set_current(savedSkin);
            world->harness.DestroyAllObjects();
        }
        if (gl != nullptr)
        {
            TextRendering::DestroyTextRenderingModule();
            ClearGUIMaterials();
            for (auto id = owned.rbegin(); id != owned.rend(); ++id)
                if (Object* object = Object::IDToPointer(*id))
                    DestroyObjectHighLevel(object, true);
            owned.clear();
            if (madeBuiltinTextures)
                ResetBuiltinTextures();
            Shader::ClearDeferredQueues();
            StaticVertexFormat::CleanupAll();
            SetGameManager(4, previousMapper);
            SetGfxDevice(previousDevice);
            backBuffer.reset();
            ONDREL_DELETE(gl, kMemGfxDevice);
            gl = nullptr;
            ClearCurrentContext();
            if (ownsPassContext)
                CleanupSharedPassContext();
        }
        fontWorld.Stop();
        world.reset();
        if (savedCaps)
            GetGraphicsCaps() = *savedCaps;
        if (madeNames)
            CleanupPropertyNames(nullptr);
        if (madeTextureIdMap)
            DestroyTextureIdMap();
        if (previousScreen != nullptr || savedCaps)
            SetScreenManager(previousScreen);
    }

    template <class T>
    T* Own(T* object)
    {
        owned.push_back(object->GetInstanceID());
        return object;
    }

    // The device, the GUI shaders baked from their descriptions, the GUI materials, the text
    // module and the built-in "Arial.ttf" (DejaVu Sans 16).
    bool Start()
    {
        gl = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        if (gl == nullptr)
            return false;
        backBuffer = std::make_unique<GLBackBuffer>(*gl, kFieldFrameWidth, kFieldFrameHeight);
        previousDevice = SetGfxDevice(gl);
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = false;
        ownsPassContext = GetSharedPassContext() == nullptr;
        if (ownsPassContext)
            InitSharedPassContext();
        StaticVertexFormat::InitializeAll();
        // The caret and the selection are quads of the built-in white texture.
        if (!AreBuiltinTexturesCreated())
        {
            dynamic_array<Object*> before(kMemTempAlloc);
            Object::FindObjectsOfType(&ClassType::Texture, before);
            CreateBuiltinTextures();
            madeBuiltinTextures = true;
            dynamic_array<Object*> after(kMemTempAlloc);
            Object::FindObjectsOfType(&ClassType::Texture, after);
            for (Object* texture : after)
                if (std::find(before.begin(), before.end(), texture) == before.end())
                    owned.push_back(texture->GetInstanceID());
        }
        previousMapper = GetGameManagerIfExists(4);
        mapper = Own(static_cast<ScriptMapper*>(Object::Produce(&ClassType::ScriptMapper, &ClassType::ScriptMapper, 0, kMemManager, kCreateObjectDefault)));
        SetGameManager(4, mapper);
        for (const char* file : {"Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader"})
        {
            Shader* shader = Own(TestShaders::BakeFromBakerFolder(file));
            if (shader->GetRuntimeShader() == nullptr)
                return false;
            mapper->GetShaderTable().m_ObjectToName.emplace(PPtr<Shader>(shader), core::string(shader->GetName()));
        }
        mapper->GetShaderTable().RebuildNameIndex();
        EXPECT_NE(GetGUITextureClipMaterial(), nullptr);
        EXPECT_NE(GetGUITextureClipTextMaterial(), nullptr);

        fontWorld.Start();
        Texture2D* atlas = Own(Texture2D::CreateFromCode(4, kMemBaseObject));
        atlas->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1, 0, kTexDim2D);
        Own(TextTest::ProduceDejaVuFont("Arial.ttf", "DejaVuSans.ttf", 16, TextTest::MakeBuiltinResourcesForFont(), atlas->GetInstanceID()));
        TextRendering::CreateTextRenderingModule();
        return true;
    }

    Texture2D* MakeBackground()
    {
        Texture2D* texture = Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const int edge = std::min(std::min(x, 7 - x), std::min(y, 7 - y));
                texels.push_back(edge == 0 ? kFieldOutline : edge < 3 ? kFieldRim : kFieldFill);
            }
        texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->Apply(false, false);
        return texture;
    }
};

ColorRGBA32 FieldPixel(const std::vector<uint8_t>& pixels, int x, int y)
{
    const uint8_t* p = &pixels[(static_cast<size_t>(kFieldFrameHeight - 1 - y) * kFieldFrameWidth + static_cast<size_t>(x)) * 4];
    return ColorRGBA32(p[0], p[1], p[2], p[3]);
}

// Pixels of a band whose colour is the selection's (bluish-green, far from the field's fill).
int SelectionPixels(const std::vector<uint8_t>& pixels, int x0, int x1, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const ColorRGBA32 c = FieldPixel(pixels, x, y);
            count += c.g > 150 && c.r < 90 ? 1 : 0;
        }
    return count;
}

int BrightFieldPixels(const std::vector<uint8_t>& pixels, const OE::Rect& r)
{
    int count = 0;
    for (int y = static_cast<int>(r.m_YMin); y < static_cast<int>(r.m_YMin + r.m_Height); ++y)
        for (int x = static_cast<int>(r.m_XMin); x < static_cast<int>(r.m_XMin + r.m_Width); ++x)
        {
            const ColorRGBA32 c = FieldPixel(pixels, x, y);
            count += c.r > 225 && c.g > 225 && c.b > 225 ? 1 : 0;
        }
    return count;
}

TEST_F(IMGUIManagedGoldenMesa, TextFieldWithSelectionAndAMaskedField)
{
    ONDREL_EXPECT_GL_CONTEXT(Start());
    Fake desktop{"OndrelEngine.Application::get_platform", +[] { return 7; }};
    Fake noComposition{"OndrelEngine.Input::get_compositionString", +[] { return mr::String::Empty(); }};

    mr::Ref<OE::GUIStyle> style = mr::New<OE::GUIStyle>();
    ::GUIStyle& record = *reinterpret_cast<::GUIStyle*>(style->m_OwnedNativePtr.m_Value);
    record.states[0].background = MakeBackground()->GetInstanceID();
    record.states[0].textColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    record.border = RectOffset{3, 3, 3, 3};
    record.padding = RectOffset{6, 6, 4, 4};
    record.alignment = 3; // middle left
    mr::Ref<OE::GUISkin> skin = mr::Cast<OE::GUISkin>(OE::ScriptableObject::CreateInstance(mr::TypeOf<OE::GUISkin>()));
    skin->m_Settings = mr::New<OE::GUISettings>();
    skin->m_Settings->cursorFlashSetting = 0.0f; // a steady caret
    skin->m_Settings->cursorColorSetting = OE::Color(1.0f, 1.0f, 1.0f, 1.0f);
    skin->m_Settings->selectionColorSetting = OE::Color(0.1f, 0.75f, 0.55f, 1.0f);
    skin->m_textField = style;

    mr::Ref<OE::GUIContent> edited = mr::New<OE::GUIContent>(mr::String::FromUtf8("Hello world"));
    mr::Ref<OE::GUIContent> masked = mr::New<OE::GUIContent>(mr::String::FromUtf8("secret"));
    world->onGUI = [&] {
        OE::GUI::SetCurrentSkin(skin);
        OE::GUIUtility::set_KeyboardControl(kEditedId);
        // "world" selected, the caret after it, already focused (so focusing selects nothing more).
        mr::Ref<OE::TextFieldEditor> editor = OE::GUIUtility::FetchStateObject<OE::TextFieldEditor>(kEditedId);
        editor->controlId = kEditedId;
        editor->hasFocus = true;
        editor->set_text(edited->m_Caption);
        editor->set_caretIndex(11);
        editor->set_selectionIndex(6);
        OE::GUI::RunTextField(kEditedRect, kEditedId, edited, false, -1, style, nullptr, u'*');
        OE::GUI::RunTextField(kMaskedRect, kMaskedId, masked, false, -1, style, masked->m_Caption, u'*');
    };
    world->Probe();

    gl->BeginFrame();
    gl->DisableScissor();
    gl->Clear(kGfxClearAll, ColorRGBAf(kFieldClear.r / 255.0f, kFieldClear.g / 255.0f, kFieldClear.b / 255.0f, 1.0f), 1.0f, 0);
    GetGUIManager()->RepaintDisplay(0);
    gl->EndFrame();
    std::vector<uint8_t> pixels(static_cast<size_t>(kFieldFrameWidth) * kFieldFrameHeight * 4, 0);
    gl->CaptureScreenshot(pixels.data(), RectInt{0, 0, kFieldFrameWidth, kFieldFrameHeight});

    // Both fields' frames; the selection behind "world" (the right part of the text), none behind
    // "Hello"; the masked field shows text but keeps its caption.
    EXPECT_EQ(FieldPixel(pixels, static_cast<int>(kEditedRect.m_XMin), static_cast<int>(kEditedRect.m_YMin)).r, kFieldOutline.r);
    EXPECT_EQ(FieldPixel(pixels, static_cast<int>(kMaskedRect.m_XMin), static_cast<int>(kMaskedRect.m_YMin)).r, kFieldOutline.r);
    const int top = static_cast<int>(kEditedRect.m_YMin) + 4;
    const int bottom = static_cast<int>(kEditedRect.m_YMin + kEditedRect.m_Height) - 4;
    EXPECT_EQ(SelectionPixels(pixels, static_cast<int>(kEditedRect.m_XMin) + 6, static_cast<int>(kEditedRect.m_XMin) + 40, top, bottom), 0);
    EXPECT_GT(SelectionPixels(pixels, static_cast<int>(kEditedRect.m_XMin) + 50, static_cast<int>(kEditedRect.m_XMin + kEditedRect.m_Width) - 6, top,
                  bottom),
        100);
    EXPECT_GT(BrightFieldPixels(pixels, kMaskedRect), 5); // six thin asterisks
    EXPECT_EQ(masked->m_Caption.ToUtf8(), "secret");
    EXPECT_EQ(edited->m_Caption.ToUtf8(), "Hello world");

    const GoldenImage::Tolerance tolerance{2, 255, 5};
    const GoldenImage::Comparison golden = GoldenImage::Compare(
        TestSupport::SourcePath("Tests/Golden/IMGUI"), "text_field_selection", kFieldFrameWidth, kFieldFrameHeight, pixels.data(), tolerance);
    EXPECT_TRUE(golden.matches) << golden.message;
}
} // namespace IMGUIManagedGolden
