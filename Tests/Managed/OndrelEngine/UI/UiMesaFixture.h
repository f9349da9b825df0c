// What the UI goldens and the UI's engine-canvas tests share: a script harness with every native
// the player has, an offscreen GL ES device on Mesa with the built-in UI shader baked in process,
// the built-in font (DejaVu Sans), sprites and textures made in code, rect-transform nodes, overlay
// canvases of the fixture's screen size, and a frame drawn and read back. Tests that draw call
// Start(); tests of behaviour alone use the engine's canvas without it.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Managed/OndrelEngine/UI/Controls/SliderControl.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/MaskableUiGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/RectClipMask.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMask.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMaterialCache.h"
#include "Managed/OndrelEngine/UIModule/Canvas.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Platform/CoreText/CTFontDescriptor.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Managed/OndrelEngine/UI/UiTestSupport.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/MesaGLTestEnvironment.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace UiGoldenTests
{
using namespace UiTestSupport;
using OndrelEngine::Color;
using OndrelEngine::Vector2;
using Fake = ScriptingTestHarness::FakeInternalCall;
using ManagedRect = OndrelEngine::RectTransform;

constexpr int kWidth = 256;
constexpr int kHeight = 128;

// The screen the overlay covers.
class GoldenScreen final : public ScreenManager
{
public:
    int width = kWidth;
    int height = kHeight;
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    bool IsStereoscopic() override { return false; }
};

inline ::Material* g_Material = nullptr;
inline ::Texture2D* g_White = nullptr;

// The source picture of the sprites: 16-pixel corners, edges between them and a centre, each its
// own colour, with red rising along x and blue along y inside each region (one step a pixel), so
// that a slice drawn from the wrong place or the wrong way round shows.
inline ColorRGBA32 SourceTexel(int x, int y)
{
    const bool edgeX = x < 16 || x >= 48;
    const bool edgeY = y < 16 || y >= 48;
    const int rx = x % 16 * 4, by = y % 16 * 4;
    if (edgeX && edgeY)
        return ColorRGBA32(uint8_t(160 + rx), 40, uint8_t(40 + by), 255); // corners
    if (edgeX || edgeY)
        return ColorRGBA32(uint8_t(20 + rx), 170, uint8_t(60 + by), 255); // edges
    return ColorRGBA32(uint8_t(40 + rx), 70, uint8_t(150 + by), 255);     // centre
}

class UiGoldenMesa : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly, OndrelEngine::kTextRenderingModuleAssembly, kUIAssembly, UIFixture::kAssembly},
        [](TypeManager&) {
            CoreCallbackLists lists;
            RegisterStaticallyLinkedModules(lists);
        }};
    Fake white{"OndrelEngine.Texture2D::get_whiteTexture",
        +[]() -> ScriptingObjectPtr { return Scripting::GetOrCreateWrapperForObject(g_White); }};
    Fake defaultMaterial{"OndrelEngine.Canvas::GetDefaultCanvasMaterial",
        +[]() -> ScriptingObjectPtr { return Scripting::GetOrCreateWrapperForObject(g_Material); }};
    GoldenScreen screen;
    ScreenManager* previousScreen = nullptr;
    std::vector<PPtr<Object>> assets;

    GfxDeviceGLES* gl = nullptr;
    std::unique_ptr<GLBackBuffer> backBuffer;
    GfxDevice* previousDevice = nullptr;
    ::Shader* shader = nullptr;
    bool ownsPassContext = false;
    std::unique_ptr<GraphicsCaps> savedCaps;
    bool madeTextureIdMap = false;
    TextTest::FontWorldScope fontWorld;
    bool errorShader = false;

    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        UI::RectTransform::InitializeClass();
        UI::Canvas::InitializeClass();
        UI::CanvasRenderer::InitializeClass();
        UI::CanvasGroup::InitializeClass();
        GetMessageHandler().ResolveCallbacks();
        previousScreen = SetScreenManager(&screen);
        MesaGLTestEnvironment::Prepare();
        savedCaps = std::make_unique<GraphicsCaps>(GetGraphicsCaps());
        if (GetTextureIdMap() == nullptr)
        {
            CreateTextureIdMap();
            madeTextureIdMap = true;
        }
    }
    void TearDown() override
    {
        // The game objects go first (their graphics give their stencil copies back as they are
        // disabled), while the device is there.
        harness.DestroyAllObjects();
        StencilMaterialCache::ReleaseAll();
        mr::Ref<CanvasRebuildQueue> queue = CanvasRebuildQueue::get_Instance();
        queue->layoutQueue->Clear();
        queue->graphicQueue->Clear();
        // The graphics' shared work mesh is an engine mesh: it goes with the device too.
        UiGraphic::Statics& graphics = UiGraphic::StaticsStorage();
        if (graphics.workMesh.ObjectStart() != nullptr)
            if (Object* mesh = ObjectModelTestSupport::NativeOf(graphics.workMesh))
                DestroyObjectHighLevel(mesh, true);
        graphics.workMesh = nullptr;
        graphics.whiteTexture = nullptr;
        graphics.defaultGraphicMaterial = nullptr;
        if (gl != nullptr)
        {
            TextRendering::DestroyCachedGenerators();
            for (auto it = assets.rbegin(); it != assets.rend(); ++it)
                if (Object* asset = Object::IDToPointer(it->GetInstanceID()))
                    DestroyObjectHighLevel(asset, true);
            for (Object* object : {static_cast<Object*>(g_Material), static_cast<Object*>(g_White), static_cast<Object*>(shader)})
                if (object != nullptr)
                    DestroyObjectHighLevel(object, true);
            ::Shader::ClearDeferredQueues();
            SetGfxDevice(previousDevice);
            backBuffer.reset();
            ONDREL_DELETE(gl, kMemGfxDevice);
            gl = nullptr;
            ClearCurrentContext();
            if (ownsPassContext)
                CleanupSharedPassContext();
        }
        assets.clear();
        // The stand-in error shader's form became the default every shader starts from: it goes.
        if (errorShader)
            ::Shader::UnloadDefaultShaders();
        errorShader = false;
        g_Material = nullptr;
        g_White = nullptr;
        fontWorld.Stop();
        GetGraphicsCaps() = *savedCaps;
        if (madeTextureIdMap)
            DestroyTextureIdMap();
        SetScreenManager(previousScreen);
        UI::CanvasGroup::CleanupClass();
        UI::CanvasRenderer::CleanupClass();
        UI::Canvas::CleanupClass();
        UI::RectTransform::CleanupClass();
    }
    // The device, the built-in UI shader baked from its description and a material on it, and a
    // white texture for graphics without one.
    bool Start()
    {
        gl = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES20));
        if (gl == nullptr)
            return false;
        backBuffer = std::make_unique<GLBackBuffer>(*gl, screen.width, screen.height);
        previousDevice = SetGfxDevice(gl);
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = false;
        ownsPassContext = GetSharedPassContext() == nullptr;
        if (ownsPassContext)
            InitSharedPassContext();
        shader = TestShaders::BakeFromBakerFolder("UI-Default.shader");
        g_Material = ::Material::CreateMaterial(shader, 0);
        g_White = MakeTexture(2, 2, [](int, int) { return ColorRGBA32(255, 255, 255, 255); });
        return shader->GetRuntimeShader() != nullptr;
    }
    template <class F>
    ::Texture2D* MakeTexture(int width, int height, F texel)
    {
        ::Texture2D* texture = static_cast<::Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                texels.push_back(texel(x, y));
        texture->SetPixels32(0, texels.data(), int(texels.size()));
        texture->SetFilterMode(0); // nearest: the panel's reference samples that way
        texture->SetWrapMode(1);   // clamped: tiles are quads of their own
        texture->Apply(false, false);
        return texture;
    }
    // The built-in "Arial.ttf" under the resource manager's instance id: DejaVu Sans.
    void RegisterBuiltinFont()
    {
        fontWorld.Start();
        // The font's material over its atlas, where the text graphic finds its texture (made
        // before the resource table, whose absent error shader a new material would ask for).
        ::Texture2D* atlas = ::Texture2D::CreateFromCode(4, kMemBaseObject);
        atlas->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1, 0, kTexDim2D);
        ::Material* material = ::Material::CreateMaterial(shader, 0);
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        material->SetTexture(mainTex, atlas);
        auto* font = TextTest::ProduceDejaVuFont("Arial.ttf", "DejaVuSans.ttf", 16, TextTest::MakeBuiltinResourcesForFont(), atlas->GetInstanceID(),
            {"Arial"}, material->GetInstanceID());
        assets.push_back(PPtr<Object>(atlas));
        assets.push_back(PPtr<Object>(material));
        assets.push_back(PPtr<Object>(font));
    }
    // The resource table's error shader (the built-in UI shader stands in), which a material made
    // after the table exists asks for; after RegisterBuiltinFont.
    void RegisterErrorShader()
    {
        const int32_t id = GetBuiltinResourceManager()->GetResourceInstanceID(&ClassType::Shader, "Internal-ErrorShader.shader");
        auto* error = TestShaders::BakeFromBakerFolder("UI-Default.shader", id);
        ASSERT_NE(error->GetRuntimeShader(), nullptr);
        assets.push_back(PPtr<Object>(error));
        errorShader = true;
    }
    // A sprite of the picture's rectangle with the border (left, bottom, right, top), unpacked.
    mr::Ref<OndrelEngine::Sprite> MakeSprite(::Texture2D& texture, const Rectf& rect, const Vector4f& border, float pixelsPerUnit)
    {
        ::Sprite* sprite = static_cast<::Sprite*>(Object::Produce(&ClassType::Sprite, &ClassType::Sprite, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->Reset();
        sprite->SetName("sprite");
        sprite->SetRect(rect);
        sprite->SetBorder(border);
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        sprite->SetPixelsToUnits(pixelsPerUnit);
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = PPtr<::Texture2D>(&texture);
        rd.textureRect = rect;
        rd.settingsRaw = 0;
        assets.push_back(PPtr<Object>(sprite));
        return ObjectModelTestSupport::Wrap<OndrelEngine::Sprite>(*sprite);
    }
    // A rect-transform object of the size centred at (x, y) of its parent's centre.
    GameObject& Node(const char* name, GameObject* parent, float x, float y, float width, float height)
    {
        GameObject& go = ObjectModelTestSupport::NewRectObject(name); // the harness destroys it
        mr::Ref<ManagedRect> rect = Rect(go);
        if (parent != nullptr)
            rect->SetParent(Rect(*parent), false);
        rect->set_sizeDelta(Vector2(width, height));
        rect->set_anchoredPosition(Vector2(x, y));
        return go;
    }
    static mr::Ref<ManagedRect> Rect(GameObject& owner) { return ObjectModelTestSupport::Wrap<ManagedRect>(*owner.QueryTransform()); }
    // A component added through the managed game object, as a script adds one.
    template <class T>
    static mr::Ref<T> Add(GameObject& owner)
    {
        mr::Ref<ManagedGameObject> go = ObjectModelTestSupport::Wrap<ManagedGameObject>(owner);
        return mr::As<T>(go->AddComponent(mr::TypeOf<T>()));
    }
    // The overlay canvas over the whole screen.
    GameObject& OverlayCanvas()
    {
        GameObject& root = Node("Canvas", nullptr, 0, 0, float(screen.width), float(screen.height));
        mr::Ref<OndrelEngine::Canvas> canvas = Add<OndrelEngine::Canvas>(root);
        EXPECT_NE(canvas.ObjectStart(), nullptr);
        canvas->set_renderMode(OndrelEngine::RenderMode::ScreenSpaceOverlay);
        return root;
    }
    // A graphic of the class on a new canvas renderer.
    template <class T>
    mr::Ref<T> Graphic(GameObject& owner, Color color)
    {
        Add<OndrelEngine::CanvasRenderer>(owner);
        mr::Ref<T> graphic = Add<T>(owner);
        graphic->set_color(color);
        return graphic;
    }
    // One frame: the scripts' passes, the canvases' rebuild and the overlay drawn and read back
    // (rows bottom-up).
    std::vector<uint8_t> Draw()
    {
        harness.Step(0.02f);
        OndrelEngine::Canvas::SendWillRenderCanvases();
        UI::CanvasManager* manager = UI::GetCanvasManager();
        EXPECT_NE(manager, nullptr);
        std::vector<uint8_t> pixels(size_t(screen.width) * size_t(screen.height) * 4, 0);
        if (manager == nullptr)
            return pixels;
        manager->UpdateCanvases();
        gl->BeginFrame();
        gl->DisableScissor();
        gl->Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.1f, 0.12f, 1.0f), 1.0f, 0);
        manager->RenderOverlays(0);
        gl->EndFrame();
        gl->CaptureScreenshot(pixels.data(), RectInt{0, 0, screen.width, screen.height});
        // The colours are compared: the alpha the blend leaves in the back buffer is not shown.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        return pixels;
    }
};

// The controls' cases: frames at 60 a second on a fake frame clock, and children inset into
// their parents.
class UiControlsGoldenMesa : public UiGoldenMesa
{
protected:
    Fake frameTime{"OndrelEngine.Time::get_unscaledDeltaTime()", +[]() { return 1.0f / 60.0f; }};
    Fake scaledFrameTime{"OndrelEngine.Time::get_deltaTime()", +[]() { return 1.0f / 60.0f; }};

    // Frames of the scripts' passes and the canvases' rebuild, 60 a second.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            harness.Step(1.0f / 60.0f);
            OndrelEngine::Canvas::SendWillRenderCanvases();
        }
    }
    // A child filling its parent less the given margins.
    GameObject& Inset(const char* name, GameObject& parent, float left, float right)
    {
        GameObject& node = Node(name, &parent, (left - right) * 0.5f, 0, -(left + right), 0);
        Rect(node)->set_anchorMin(Vector2(0, 0));
        Rect(node)->set_anchorMax(Vector2(1, 1));
        return node;
    }
};
} // namespace UiGoldenTests
