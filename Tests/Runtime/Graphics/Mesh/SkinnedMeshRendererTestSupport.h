#pragma once
// A renderer scene with the skinned mesh renderer manager, skeleton builders and an animator
// stand-in, for the skinned mesh renderer and manager tests.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/SkinningRequest.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"

namespace SkinTest
{
// A component bound to the Animator class row: something the renderer can bind to.
class TestAnimator : public Component
{
public:
    explicit TestAnimator(MemLabelId label) : Component(label) {}
    const TypeRecord* GetType() const override { return &ClassType::Animator; }
    static Object* Produce(MemLabelId label, ObjectCreationMode) { return ONDREL_NEW(TestAnimator, label)(label); }
};

class SkinFixture : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // The mesh messages join the fixture's registry so renderers hear their mesh change or go.
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        for (int i = 0; i < kMeshMessageCount; ++i)
        {
            m_SavedMeshMessageIDs[i] = kMeshMessages[i]->messageID;
            m_Registry.Add(kMeshMessages[i]);
        }
        handler.Initialize(&ClassType::Object, &m_Registry);
        Renderer::InitializeClass();
        SkinnedMeshRenderer::RegisterMeshMessages();
        handler.ResolveCallbacks();
        SkinnedMeshRendererManager::StaticInitialize();
        m_Manager = SkinnedMeshRendererManager::Get();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // Renderers leave the scene, and so the manager, before the manager goes.
        for (int32_t id : m_Owned)
        {
            Object* o = GetInstanceIDMap()->Find(id);
            if (o != nullptr && o->IsDerivedFrom(&ClassType::Renderer))
                static_cast<Renderer*>(o)->SetEnabled(false);
        }
        SkinnedMeshRendererManager::StaticDestroy();
        SetSkinningFunction(nullptr);
        RendererFixture::TearDown();
        for (int i = 0; i < kMeshMessageCount; ++i)
            kMeshMessages[i]->messageID = m_SavedMeshMessageIDs[i];
    }

    // Game objects named by index with a parent table (-1 for a root).
    std::vector<GameObject*> MakeSkeleton(const std::vector<int>& parents)
    {
        std::vector<GameObject*> nodes;
        for (size_t i = 0; i < parents.size(); ++i)
        {
            nodes.push_back(MakeGameObject("node"));
            if (parents[i] >= 0)
            {
                EXPECT_TRUE(T(nodes[i])->SetParent(T(nodes[parents[i]])));
            }
        }
        return nodes;
    }
    static Transform* T(GameObject* go) { return go->QueryTransform(); }

    Mesh* MakeMesh(uint32_t bindPoses, bool weighted)
    {
        Mesh* mesh = Make<Mesh>(ClassType::Mesh);
        std::vector<Matrix4x4f> poses(bindPoses);
        std::vector<Vector3f> positions;
        std::vector<BoneWeights4> weights;
        for (uint32_t i = 0; i < bindPoses; ++i)
        {
            poses[i].SetIdentity();
            // One unit cube corner pair per bone, at x = i.
            positions.push_back(Vector3f(float(i) - 0.5f, -0.5f, -0.5f));
            positions.push_back(Vector3f(float(i) + 0.5f, 0.5f, 0.5f));
            weights.push_back(BoneWeights4{{1, 0, 0, 0}, {int32_t(i), 0, 0, 0}});
            weights.push_back(BoneWeights4{{1, 0, 0, 0}, {int32_t(i), 0, 0, 0}});
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetBindPoses(poses.data(), poses.size());
        // One bone name per bind pose, as stored meshes carry them (an animator binding needs them).
        for (uint32_t i = 0; i < bindPoses; ++i)
            mesh->GetBoneNameHashes().push_back(0x100u + i);
        if (weighted)
            mesh->SetBoneWeights(weights.data(), weights.size());
        mesh->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        return mesh;
    }

    // A renderer on go with its bones; its stored bounds are valid (unit box).
    SkinnedMeshRenderer* AddSkinned(GameObject& go, const std::vector<Transform*>& bones, Mesh* mesh = nullptr)
    {
        SkinnedMeshRenderer* r = Make<SkinnedMeshRenderer>(ClassType::SkinnedMeshRenderer);
        go.AddComponentInternal(r);
        dynamic_array<PPtr<Transform>> refs;
        for (Transform* b : bones)
            refs.push_back(PPtr<Transform>(b));
        r->SetBones(refs);
        if (mesh != nullptr)
            r->SetMesh(mesh);
        r->SetStoredLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
        return r;
    }

    void RunFrame()
    {
        m_Table.CallRendererFrameUpdates(m_Scene);
        m_Table.UpdateRendererTransforms(m_Scene);
    }
    uint32_t Slot(const SkinnedMeshRenderer* r) const { return static_cast<uint32_t>(r->GetManagerIndex()); }
    bool RootInterested(Transform* t) const
    {
        const TransformAccess& a = t->GetTransformAccess();
        return m_HierarchyDispatch.IsSystemInterested(*a.hierarchy, a.index, m_Manager->GetRootSystem());
    }

    static constexpr int kMeshMessageCount = 3;
    MessageIdentifier* const kMeshMessages[kMeshMessageCount] = {&kDidModifyMesh, &kDidModifyMeshBounds, &kDidModifyMeshDelete};
    int m_SavedMeshMessageIDs[kMeshMessageCount] = {};
    SkinnedMeshRendererManager* m_Manager = nullptr;
    RendererFixture::BoundFactory m_AnimatorFactory{ClassType::Animator, &TestAnimator::Produce};
};
} // namespace SkinTest
