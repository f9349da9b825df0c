// The GUI's device world on the OpenGL ES device (Mesa) for its golden pictures, shared by the
// native and the managed GUI's: a screen of the frame's size, the device with a back buffer of
// that size, the GUI shaders baked from their descriptions under their names in a script mapper,
// the GUI materials, the text module and the built-in "Arial.ttf" (DejaVu Sans 16); and the
// 8 x 8 background pictures their styles nine-slice. A fixture calls Prepare in its set-up, Start
// in its test, and StopDevice, its font world's Stop and RestoreGlobals in its tear-down (its own
// world goes between them where it must).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Support/BakedTestShader.h"
#include "Tests/Support/GLBackBuffer.h"
#include "Tests/Support/MesaGLTestEnvironment.h"

namespace IMGUITest
{
class GoldenFrameScreen final : public ScreenManager
{
public:
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    bool IsStereoscopic() override { return false; }
    int width = 0;
    int height = 0;
};

struct GLGUIWorld
{
    GoldenFrameScreen screen;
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

    template <class T>
    T* Own(T* object)
    {
        owned.push_back(object->GetInstanceID());
        return object;
    }

    // The caps, the screen, the texture ids and the property names, put back by RestoreGlobals.
    void Prepare(int width, int height)
    {
        MesaGLTestEnvironment::Prepare();
        screen.width = width;
        screen.height = height;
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

    // The device and what draws on it. The GUI materials are made before the resource table,
    // whose absent error shader a material made later would ask for. With builtinTextures the
    // built-in textures are made too (the text field's caret and selection are quads of the
    // built-in white texture) and owned with the rest.
    bool Start(int width, int height, bool builtinTextures)
    {
        screen.width = width;
        screen.height = height;
        gl = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        if (gl == nullptr)
            return false;
        backBuffer = std::make_unique<GLBackBuffer>(*gl, width, height);
        previousDevice = SetGfxDevice(gl);
        GetGraphicsCaps().updatesDynamicTexturesFromCPU = false;
        ownsPassContext = GetSharedPassContext() == nullptr;
        if (ownsPassContext)
            InitSharedPassContext();
        StaticVertexFormat::InitializeAll(); // the GUI quads' screen-space format
        if (builtinTextures && !AreBuiltinTexturesCreated())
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

    // What holds device resources goes while the device is there, then the device.
    void StopDevice()
    {
        if (gl == nullptr)
            return;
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

    void RestoreGlobals()
    {
        if (savedCaps)
            GetGraphicsCaps() = *savedCaps;
        if (madeNames)
            CleanupPropertyNames(nullptr);
        if (madeTextureIdMap)
            DestroyTextureIdMap();
        if (previousScreen != nullptr || savedCaps)
            SetScreenManager(previousScreen);
    }

    // An 8 x 8 RGBA picture of texel(x, y), sampled nearest (the slices keep their texels) and
    // clamped.
    template <class TexelOf>
    Texture2D* MakeBackground(TexelOf texel)
    {
        Texture2D* texture = Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemBaseObject, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        std::vector<ColorRGBA32> texels;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                texels.push_back(texel(x, y));
        texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->Apply(false, false);
        return texture;
    }
};
} // namespace IMGUITest
