#pragma once
// Canvases, canvas groups and canvas renderers on game objects with rect transforms, over a
// screen of a chosen size (256 x 128), with the canvas classes started on the fixture's own
// change dispatches and message table, a recording device installed, and meshes built in code.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace CanvasTest
{
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;
using UI::RectTransform;
using ObjectModelTest::g_Events;

inline int g_WillRenderCalls = 0;

// The root type the canvas's stored form records.
struct CanvasTypeName
{
    static constexpr const char* kTypeName = "Canvas";
};

// One quad of the rectangle (x, y, w, h) in the mesh's own space, colours and uv0, indices 0-1-2 0-2-3.
inline void FillQuadMesh(Mesh& mesh, float x, float y, float w, float h, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int quads = 1)
{
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> indices;
    for (int q = 0; q < quads; ++q)
    {
        const uint16_t base = static_cast<uint16_t>(positions.size());
        positions.insert(positions.end(), {Vector3f(x, y, 0), Vector3f(x, y + h, 0), Vector3f(x + w, y + h, 0), Vector3f(x + w, y, 0)});
        colors.insert(colors.end(), 4, color);
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
    mesh.ResizeVertices(static_cast<uint32_t>(positions.size()), kShaderChannelMaskVertex | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
    mesh.SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh.SetColors32(colors.data(), static_cast<uint32_t>(colors.size()));
    SharedMeshData& data = mesh.GetWritableSharedData();
    StrideIterator<Vector2f> uv = data.m_VertexData.MakeStrideIterator<Vector2f>(kShaderChannelTexCoord0);
    for (size_t i = 0; i < positions.size(); ++i)
        uv[i] = Vector2f((i % 4 == 2 || i % 4 == 3) ? 1.0f : 0.0f, (i % 4 == 1 || i % 4 == 2) ? 1.0f : 0.0f);
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), true, 0, kPrimitiveTriangles, 0);
    mesh.RecalculateBounds();
}

class CanvasFixture : public CameraTest::CameraFixture
{
public:
    void SetUp() override
    {
        CameraFixture::SetUp();
        // The program's property names, as start-up makes them. They stay after the test: the
        // names requested by static initialisers are resolved only by the first start-up, and a
        // registry made again would hand out other ids than theirs.
        InitializePropertyNames(nullptr);
        for (int i = 0; i < kOwnCount; ++i)
            m_SavedOwn[i] = kOwn[i]->messageID;
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        for (MessageIdentifier* m : kOwn)
            m_Registry.Add(m);
        handler.Initialize(&ClassType::Object, &m_Registry);
        for (MessageIdentifier* m : kOwn)
            handler.RegisterMessageCallback(&ClassType::MeshFilter, *m, &OnMessage, nullptr);
        Transform::InitializeClass();
        RectTransform::InitializeClass();
        Canvas::InitializeClass();
        CanvasRenderer::InitializeClass();
        CanvasGroup::InitializeClass();
        handler.ResolveCallbacks();
        m_Screen.width = 256;
        m_Screen.height = 128;
        m_PreviousDevice = SetGfxDevice(&m_Device);
        manager = UI::GetCanvasManager();
        ASSERT_NE(manager, nullptr);
        g_WillRenderCalls = 0;
        manager->SetWillRenderCanvases(+[]() { ++g_WillRenderCalls; });
        g_Events.clear();
    }
    void TearDown() override
    {
        DestroyOwnedObjects();
        CameraFixture::TearDown();
        CanvasGroup::CleanupClass();
        CanvasRenderer::CleanupClass();
        Canvas::CleanupClass();
        RectTransform::CleanupClass();
        SetGfxDevice(m_PreviousDevice);
        for (int i = 0; i < kOwnCount; ++i)
            kOwn[i]->messageID = m_SavedOwn[i];
    }

    // Objects go first, while the canvas manager and the device exist: whole trees of game
    // objects (each component leaves its game object before the next one is told anything),
    // then the rest, then the meshes. Cameras are the camera fixture's.
    void DestroyOwnedObjects()
    {
        for (int32_t id : m_Owned)
            if (Object* o = GetInstanceIDMap()->Find(id))
                if (o->IsDerivedFrom(&ClassType::GameObject))
                {
                    Transform* t = static_cast<GameObject*>(o)->QueryTransform();
                    if (t == nullptr || t->GetParent() == nullptr)
                        DestroyObjectHighLevel(o, true);
                }
        for (auto id = m_Owned.rbegin(); id != m_Owned.rend(); ++id)
            if (Object* o = GetInstanceIDMap()->Find(*id))
                if (!o->IsDerivedFrom(&ClassType::Camera))
                    DeleteObjectInternal(o);
        for (Mesh* mesh : m_Meshes)
            DestroyObjectHighLevel(mesh, true);
        m_Meshes.clear();
    }

    // A game object with a rect transform (and the recording component), under parent; nothing of
    // it is awake until Activate of its tree's root.
    GameObject* MakeUIObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = MakeGameObject(name, false, false);
        RectTransform* rect = Make<RectTransform>(ClassType::RectTransform);
        go->AddComponentInternal(rect);
        AddRecording(*go, name);
        if (parent != nullptr)
        {
            // Active itself: the activation of the tree's root wakes it.
            go->SetSelfActiveInternal(true);
            parent->QueryTransform()->AttachChildInternal(*rect);
        }
        return go;
    }
    template <class T>
    T* Add(GameObject& go, const TypeRecord& type)
    {
        T* c = Make<T>(type);
        go.AddComponentInternal(c);
        return c;
    }
    Canvas* AddCanvas(GameObject& go, int mode = UI::kRenderModeScreenSpaceOverlay)
    {
        Canvas* canvas = Add<Canvas>(go, ClassType::Canvas);
        canvas->SetRenderMode(mode);
        return canvas;
    }
    CanvasRenderer* AddRenderer(GameObject& go) { return Add<CanvasRenderer>(go, ClassType::CanvasRenderer); }
    // Builds the storage of the tree under root and activates it.
    void Activate(GameObject& root)
    {
        BuildTransformHierarchy(*root.QueryTransform());
        root.Activate();
    }
    Mesh* MakeQuad(float x, float y, float w, float h, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int quads = 1)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(&ClassType::Mesh, &ClassType::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->SetName("quad");
        FillQuadMesh(*mesh, x, y, w, h, color, quads);
        m_Meshes.push_back(mesh);
        return mesh;
    }
    Material* MakeMaterial(const char* name = "ui")
    {
        Material* material = Material::ProduceInitialized();
        material->SetName(name);
        m_Owned.push_back(material->GetInstanceID());
        return material;
    }
    // A renderer showing a quad with one material and the given texture id stand-in.
    void Show(CanvasRenderer& renderer, Mesh& mesh, Material& material)
    {
        renderer.SetMesh(&mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(&material, 0);
    }
    void Frame() { manager->UpdateCanvases(); }

    UI::CanvasManager* manager = nullptr;
    RecordingGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    std::vector<Mesh*> m_Meshes;
    static constexpr int kOwnCount = 7;
    MessageIdentifier* const kOwn[kOwnCount] = {&kCanvasHierarchyChanged, &kCanvasGroupChanged, &kTransformParentChanged,
        &kTransformChildrenChanged, &kRectTransformDimensionsChange, &kBeforeTransformParentChanged, &kRectTransformRemoved};
    int32_t m_SavedOwn[kOwnCount] = {};
};
} // namespace CanvasTest
