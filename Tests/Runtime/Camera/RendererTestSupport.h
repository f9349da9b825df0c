#pragma once
// An object model with transforms and a private renderer scene and renderer-update table, for
// tests of the Renderer base and its subclasses; the renderer's script messages reach the
// recording components (as "<name>.OnBecameVisible"), and a concrete renderer bound to the mesh
// renderer's class row records its scene hooks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderNodeQueuePreparation.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

namespace RendererTest
{
// "added <handle>" and "removed <handle>" of every TestRenderer, in order.
inline std::vector<std::string> g_RendererHooks;

class TestRenderer : public Renderer
{
public:
    TestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, kRendererMesh, mode) {}
    const TypeRecord* GetType() const override { return &ClassType::MeshRenderer; }
    void AddedToScene() override { g_RendererHooks.push_back("added " + std::to_string(GetSceneHandle())); }
    void RemovedFromScene() override { g_RendererHooks.push_back("removed " + std::to_string(GetSceneHandle())); }
    static Object* Produce(MemLabelId label, ObjectCreationMode mode) { return ONDREL_NEW(TestRenderer, label)(label, mode); }
};

class RendererFixture : public TransformTest::TransformFixture
{
public:
    void SetUp() override
    {
        TransformFixture::SetUp();
        m_PreviousScene = SetRendererScene(&m_Scene);
        m_PreviousTable = SetRendererTransformHandlers(&m_Table);
        // The renderer's messages join the fixture's registry, so recording components get them.
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        for (int i = 0; i < kRendererMessageCount; ++i)
        {
            m_SavedRendererIDs[i] = kRendererMessages[i]->messageID;
            m_Registry.Add(kRendererMessages[i]);
        }
        handler.Initialize(&ClassType::Object, &m_Registry);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kLayersChanged, &OnMessage, nullptr);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, kDidRemoveComponent, &OnMessage, &ClassType::Component);
        handler.RegisterMessageCallback(&ClassType::MeshFilter, m_Ping, &OnMessage, nullptr);
        for (MessageIdentifier* message : kRendererMessages)
            handler.RegisterMessageCallback(&ClassType::MeshFilter, *message, &OnMessage, nullptr);
        Renderer::InitializeClass();
        handler.ResolveCallbacks();
        g_RendererHooks.clear();
        // The test renderer stands in for the mesh renderer's row: the real type's flattening
        // (registered when the class was initialised) must not meet it.
        m_SavedMeshCallbacks = GetRenderNodeCallbacks(kRendererMesh);
        UnregisterRenderNodeCallbacks(kRendererMesh);
    }
    void TearDown() override
    {
        // Renderers go first, while their game objects and transforms still exist (the generic
        // teardown deletes in creation order, game objects before their components).
        for (int32_t id : m_Owned)
        {
            Object* o = GetInstanceIDMap()->Find(id);
            if (o != nullptr && o->IsDerivedFrom(&ClassType::Renderer))
                DeleteObjectInternal(o);
        }
        // Flattening makes the default material on first use.
        if (Material* material = FindDefaultMaterial())
            DeleteObjectInternal(material);
        Material::CleanupClass();
        TransformFixture::TearDown();
        Renderer::CleanupClass();
        for (int type = 0; type < kRendererTypeCount; ++type)
            m_Table.UnregisterRendererTransformHandler(type);
        SetRendererScene(m_PreviousScene);
        SetRendererTransformHandlers(m_PreviousTable);
        for (int i = 0; i < kRendererMessageCount; ++i)
            kRendererMessages[i]->messageID = m_SavedRendererIDs[i];
        g_RendererHooks.clear();
        RegisterRenderNodeCallbacks(kRendererMesh, m_SavedMeshCallbacks.mainThread, m_SavedMeshCallbacks.job, m_SavedMeshCallbacks.setup,
            m_SavedMeshCallbacks.cleanup);
    }

    // A TestRenderer on the game object (the fixture binds the mesh renderer's row to it).
    TestRenderer* AddRenderer(GameObject& go)
    {
        TestRenderer* r = Make<TestRenderer>(ClassType::MeshRenderer);
        go.AddComponentInternal(r);
        return r;
    }
    // A game object with a recording component and a TestRenderer.
    TestRenderer* MakeRendererObject(const char* name, bool active = true)
    {
        GameObject* go = MakeGameObject(name, active);
        AddRecording(*go, name);
        return AddRenderer(*go);
    }

    // Binds a factory to a class row for this test; TearDown of the fixture does not restore
    // these, so each test restores in its own destructor through BoundFactory.
    struct BoundFactory
    {
        BoundFactory(const TypeRecord& type, ObjectFactory factory) : m_Type(type), m_Saved(GetClassImplementation(type))
        {
            ClassImplementation implementation = m_Saved;
            implementation.factory = factory;
            AttachClassImplementation(type, implementation);
        }
        ~BoundFactory() { AttachClassImplementation(m_Type, m_Saved); }
        const TypeRecord& m_Type;
        ClassImplementation m_Saved;
    };

    static constexpr int kRendererMessageCount = 3;
    MessageIdentifier* const kRendererMessages[kRendererMessageCount] = {&kBecameVisible, &kBecameInvisible, &kWillRenderObject};
    int32_t m_SavedRendererIDs[kRendererMessageCount] = {};
    BoundFactory m_BoundTestRenderer{ClassType::MeshRenderer, &TestRenderer::Produce};
    RendererScene m_Scene;
    RendererTransformHandlers m_Table;
    RendererScene* m_PreviousScene = nullptr;
    RendererTransformHandlers* m_PreviousTable = nullptr;
    RenderNodeCallbacks m_SavedMeshCallbacks;
};
} // namespace RendererTest
