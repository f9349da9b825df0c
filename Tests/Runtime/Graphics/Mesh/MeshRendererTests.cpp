// MeshFilter and MeshRenderer on one game object: the filter hands its mesh to the renderer (now,
// or when a renderer is added later) and tells the game object; removing the filter clears the
// renderer's mesh; mesh messages keep the renderer's bounds; static-batch ranges give unions of
// submesh bounds, clamped to the mesh; the stored form reads "m_LodMesh" as "m_Mesh".
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Tests/Runtime/Camera/RendererTestSupport.h"

namespace MeshRendererTestsDetail
{
int g_FilterChanged = 0;
void CountFilterChanged(Object*, int, MessageData&)
{
    ++g_FilterChanged;
}

class MeshRendererTest : public RendererTest::RendererFixture
{
public:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // The fixture binds both rows to its recording classes; the live records get the real
        // factories for this test (put back in TearDown).
        m_SavedFilterFactory = ClassType::MeshFilter.factory;
        m_SavedRendererFactory = ClassType::MeshRenderer.factory;
        ClassType::MeshFilter.factory = &MeshFilter::Produce;
        ClassType::MeshRenderer.factory = &MeshRenderer::Produce;
        // The mesh and filter messages join the fixture's registry; the handlers are set up again.
        MessageHandler& handler = GetMessageHandler();
        handler.Cleanup();
        for (int i = 0; i < kCount; ++i)
        {
            m_Saved[i] = kMessages[i]->messageID;
            m_Registry.Add(kMessages[i]);
        }
        handler.Initialize(&ClassType::Object, &m_Registry);
        Renderer::InitializeClass();
        MeshFilter::InitializeClass();
        MeshRenderer::InitializeClass();
        // Every game object here has a transform: it counts what the game object is told.
        handler.RegisterMessageCallback(&ClassType::Transform, kMeshFilterChanged, &CountFilterChanged, nullptr);
        handler.ResolveCallbacks();
        g_FilterChanged = 0;
    }
    void TearDown() override
    {
        RendererFixture::TearDown();
        ClassType::MeshFilter.factory = m_SavedFilterFactory;
        ClassType::MeshRenderer.factory = m_SavedRendererFactory;
        for (int i = 0; i < kCount; ++i)
            kMessages[i]->messageID = m_Saved[i];
    }

    // A mesh of three submeshes, each a triangle around x = 10 * index.
    Mesh* MakeMesh()
    {
        Mesh* mesh = Make<Mesh>(ClassType::Mesh);
        Vector3f positions[9];
        for (int s = 0; s < 3; ++s)
        {
            positions[s * 3 + 0] = Vector3f(10.0f * s, 0, 0);
            positions[s * 3 + 1] = Vector3f(10.0f * s + 2, 0, 0);
            positions[s * 3 + 2] = Vector3f(10.0f * s, 2, 0);
        }
        mesh->SetVertices(positions, 9);
        mesh->SetSubMeshCount(3, false);
        for (uint32_t s = 0; s < 3; ++s)
        {
            const uint16_t indices[] = {uint16_t(s * 3), uint16_t(s * 3 + 1), uint16_t(s * 3 + 2)};
            EXPECT_TRUE(mesh->SetIndices(indices, 3, true, s, kPrimitiveTriangles, 0));
        }
        mesh->RecalculateBounds();
        return mesh;
    }
    template <class T>
    T* Add(GameObject& go, const TypeRecord& type)
    {
        Component* c = AddComponentInternal(go, &type, nullptr, nullptr, nullptr);
        m_Owned.push_back(c->GetInstanceID());
        return static_cast<T*>(c);
    }

    static constexpr int kCount = 4;
    MessageIdentifier* const kMessages[kCount] = {&kDidModifyMesh, &kDidModifyMeshBounds, &kDidModifyMeshDelete, &kMeshFilterChanged};
    int m_Saved[kCount] = {};
    ObjectFactory m_SavedFilterFactory = nullptr;
    ObjectFactory m_SavedRendererFactory = nullptr;
};

TEST_F(MeshRendererTest, TheFilterFeedsTheRendererNowOrWhenItIsAddedLater)
{
    Mesh* mesh = MakeMesh();
    GameObject* go = MakeGameObject("statue");
    MeshFilter* filter = Add<MeshFilter>(*go, ClassType::MeshFilter);
    g_FilterChanged = 0;
    filter->SetMesh(mesh);
    EXPECT_EQ(g_FilterChanged, 1) << "sent without a renderer too";

    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    EXPECT_EQ(renderer->GetMeshInstanceID(), mesh->GetInstanceID()) << "through OnDidAddComponent";
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    EXPECT_EQ(g_FilterChanged, 2);
    const AABB bounds = renderer->GetTransformInfoInternal().localBounds;
    EXPECT_EQ(bounds.m_Center.x, mesh->GetLocalAABB().m_Center.x);
    EXPECT_EQ(bounds.m_Extent.x, mesh->GetLocalAABB().m_Extent.x);

    // The mesh's bounds change: the renderer follows.
    mesh->SetLocalAABB(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    mesh->NotifyUsers(kDidModifyMeshBounds);
    EXPECT_EQ(renderer->GetTransformInfoInternal().localBounds.m_Extent.z, 6.0f);

    // The filter goes: the renderer's mesh id and bounds are zero.
    DestroyObjectHighLevel(filter, true);
    EXPECT_EQ(renderer->GetMeshInstanceID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetTransformInfoInternal().localBounds.m_Extent.x, 0.0f);
    EXPECT_EQ(g_FilterChanged, 3);
}

TEST_F(MeshRendererTest, ADeletedMeshDropsBothCachedMeshes)
{
    Mesh* mesh = MakeMesh();
    Mesh* streams = MakeMesh();
    GameObject* go = MakeGameObject("statue");
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    renderer->SetAdditionalVertexStreams(streams);
    ASSERT_EQ(renderer->GetCachedAdditionalMesh(), streams);
    mesh->NotifyUsers(kDidModifyMeshDelete);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetCachedAdditionalMesh(), nullptr);
    EXPECT_EQ(renderer->GetTransformInfoInternal().localBounds.m_Extent.y, 0.0f);
    EXPECT_EQ(renderer->GetMeshInstanceID(), mesh->GetInstanceID()) << "the id stays for a later assignment";
}

TEST_F(MeshRendererTest, StaticBatchRangesGiveUnionsOfSubmeshBoundsClampedToTheMesh)
{
    Mesh* mesh = MakeMesh();
    GameObject* go = MakeGameObject("batched");
    MeshRenderer* renderer = Add<MeshRenderer>(*go, ClassType::MeshRenderer);
    renderer->SetMeshInstanceID(mesh->GetInstanceID());
    const struct
    {
        uint16_t first, count;
        float minX, maxX;
    } cases[] = {
        {0, 0, 0, 22},  // not batched: the mesh's bounds
        {1, 1, 10, 12}, // one submesh
        {1, 2, 10, 22}, // 1 and 2
        {1, 3, 10, 22}, // past the end: clamped to the mesh's three
        {7, 2, 20, 22}, // a first submesh past the end: the last one
    };
    for (const auto& c : cases)
    {
        renderer->SetStaticBatchInfo(StaticBatchInfo{c.first, c.count});
        const AABB box = renderer->ComputeLocalAABB();
        EXPECT_FLOAT_EQ(box.GetMin().x, c.minX) << c.first << " " << c.count;
        EXPECT_FLOAT_EQ(box.GetMax().x, c.maxX) << c.first << " " << c.count;
        EXPECT_EQ(renderer->GetStaticBatchMeshID(), c.count != 0 ? mesh->GetInstanceID() : 0);
    }
}
} // namespace MeshRendererTestsDetail
