// What the renderer tests drawn on Mesa share: a textured test shader, a GL ES 2 (or 3) device with the
// renderer scene, transform handlers and pass context set up, objects the test owns (destroyed
// newest first), a quad, a four-texel texture and its material, and drawing into a 64 x 64 target
// with its read-back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GfxDevice/GLES/GfxDeviceGLESTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/SubProgramEntryWriter.h"

namespace RendererGLESTesting
{
constexpr int kTargetSize = 64;
constexpr int32_t kES2ProgramType = 5;
constexpr int32_t kES3ProgramType = 4;

// One vertex and one fragment entry of a GLSL text, for the program type.
inline ShaderAssetWriter::Bytes TexturedProgramData(int32_t programType, const char* file)
{
    namespace W = SubProgramEntryWriter;
    W::Entry vertex;
    vertex.programType = static_cast<uint32_t>(programType);
    vertex.code = GfxDeviceGLESTesting::ReadGLESTestText(file);
    W::Entry fragment;
    fragment.programType = static_cast<uint32_t>(programType);
    return W::WriteProgramData({W::Write(vertex), W::Write(fragment)});
}

// One pass drawing _MainTex times _Color under the object's world matrix, for platforms 5
// (OpenGL ES 2) and 9 (OpenGL ES 3).
inline ShaderAssetWriter::Bytes TexturedShaderBytes()
{
    namespace A = ShaderAssetWriter;
    A::StoredShader stored;
    stored.assetName = "MeshTextured";
    stored.form = A::MakeForm("Tests/MeshTextured",
        {A::MakeSubShader({A::MakePass("TEXTURED", {A::Variant{kES2ProgramType, 0, 1}, A::Variant{kES3ProgramType, 0, 1}})})});
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    for (float& v : color.m_DefValue)
        v = 1.0f;
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    stored.form.m_PropInfo.m_Props.push_back(color);
    stored.form.m_PropInfo.m_Props.push_back(texture);
    stored.table = A::MakeTable({A::Slice{5, TexturedProgramData(kES2ProgramType, "MeshTextured100.glsl")},
        A::Slice{9, TexturedProgramData(kES3ProgramType, "MeshTextured300.glsl")}});
    return A::Write(stored);
}

class RendererGLESMesa : public GfxDeviceGLESTesting::GfxDeviceGLESMesa
{
protected:
    // The renderer kind's own set-up and clean-up, around the shared ones.
    virtual void StartRenderers() = 0;
    virtual void StopRenderers() = 0;

    void SetUp() override
    {
        GfxDeviceGLESMesa::SetUp();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        // The start-up pass makes the property-name registry once per program; a test before
        // this one may have ended it, and shader loading needs it.
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
    }
    void TearDown() override
    {
        if (m_Started)
        {
            // Newest first: a game object goes before its mesh, since the test programs' message
            // handler does not carry the mesh's deletion message to the renderer.
            for (auto id = m_Owned.rbegin(); id != m_Owned.rend(); ++id)
                if (Object* object = GetInstanceIDMap()->Find(*id))
                    DestroyObjectHighLevel(object, true);
            if (Material* material = FindDefaultMaterial())
                DestroyObjectHighLevel(material, true);
            m_Folder.reset();
            StopRenderers();
            Shader::ClearDeferredQueues();
            StaticVertexFormat::CleanupAll();
            SetRendererTransformHandlers(m_PreviousTable);
            SetRendererScene(m_PreviousScene);
            SetGfxDevice(m_PreviousDevice);
            if (m_OwnsPassContext)
                CleanupSharedPassContext();
        }
        GfxDeviceGLESMesa::TearDown();
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
    }
    // On the OpenGL ES 2 device unless another renderer kind is given.
    bool Start(int renderer = kGfxRendererOpenGLES20)
    {
        if (!StartDevice(renderer, 16, 16))
            return false;
        m_PreviousDevice = SetGfxDevice(device);
        m_Folder = std::make_unique<ShaderFileFolder>();
        m_Started = true;
        m_OwnsPassContext = GetSharedPassContext() == nullptr;
        if (m_OwnsPassContext)
            InitSharedPassContext();
        m_PreviousScene = SetRendererScene(&m_Scene);
        m_PreviousTable = SetRendererTransformHandlers(&m_Table);
        StaticVertexFormat::InitializeAll();
        StartRenderers();
        return true;
    }
    template <class T>
    T* Own(T* object)
    {
        m_Owned.push_back(object->GetInstanceID());
        return object;
    }

    // A unit quad around the origin with texture coordinates over the whole texture.
    Mesh* MakeQuad()
    {
        Mesh* mesh = Own(static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemManager, kCreateObjectDefault)));
        const Vector3f positions[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        mesh->SetVertices(positions, 4);
        mesh->AddChannel(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
        StrideIterator<Vector2f> uv = mesh->GetWritableSharedData().m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
        const Vector2f uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const Vector2f& value : uvs)
        {
            *uv = value;
            ++uv;
        }
        mesh->SetChannelsDirty(kShaderChannelMaskTexCoord0, false);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, true, 0, kPrimitiveTriangles, 0));
        mesh->RecalculateBounds();
        return mesh;
    }
    // Four texels: red, green, blue and white.
    Texture2D* MakeTexture()
    {
        Texture2D* texture =
            Own(static_cast<Texture2D*>(Object::Produce(&ClassType::Texture2D, &ClassType::Texture2D, 0, kMemManager, kCreateObjectDefault)));
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0, kTexDim2D));
        const ColorRGBA32 texels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        texture->SetPixels32(0, texels, 4);
        texture->Apply(false, false);
        return texture;
    }
    Material* MakeMaterial(Texture2D& texture)
    {
        const std::string path = m_Folder->WriteFile("textured.shader", {{1, TexturedShaderBytes()}});
        EXPECT_TRUE(m_Folder->Load(path));
        Shader* shader = m_Folder->Find(path, 1);
        EXPECT_NE(shader, nullptr);
        Material* material = Own(Material::CreateMaterial(shader, 0));
        material->SetTexture(MakePropertyNameNow("_MainTex"), &texture);
        material->SetColor(MakePropertyNameNow("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        return material;
    }
    // The bound target's pixels, read back (a square target of `size` texels).
    std::vector<uint8_t> ReadTarget(int size = kTargetSize)
    {
        std::vector<uint8_t> pixels(size_t(size) * size * 4, 0);
        ImageRef image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device->ReadbackImage(image, RectInt{0, 0, size, size}, 0, 0));
        return pixels;
    }
    // Binds the target, clears it, applies the material's pass and runs `draw` with the pass's
    // channels; the read-back.
    template <class Draw>
    std::vector<uint8_t> Render(RenderTexture& target, Material& material, Draw draw)
    {
        ShaderPassContext context(kMemTempAlloc);
        EXPECT_TRUE(RenderTexture::SetActive(&target));
        GraphicsHelper::Clear(GraphicsHelper::kClearColor | GraphicsHelper::kClearDepth, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0, context);
        device->SetViewMatrix(MathConstants::Identity4x4());
        device->SetProjectionMatrix(MathConstants::Identity4x4());
        device->UpdateViewProjectionMatrix();
        const int32_t channels = material.SetPass(0, context, 0);
        EXPECT_NE(channels, -1);
        draw(channels);
        return ReadTarget();
    }

    std::unique_ptr<ShaderFileFolder> m_Folder;
    RendererScene m_Scene;
    RendererTransformHandlers m_Table;
    std::vector<int32_t> m_Owned;
    RendererScene* m_PreviousScene = nullptr;
    RendererTransformHandlers* m_PreviousTable = nullptr;
    GfxDevice* m_PreviousDevice = nullptr;
    bool m_Started = false;
    bool m_OwnsPassContext = false;
    bool m_MadeNames = false;
};
}  // namespace RendererGLESTesting
