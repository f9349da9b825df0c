#include <gtest/gtest.h>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"

namespace
{
class MeshTest : public ObjectModelTest::ObjectModelFixture
{
public:
    Mesh* MakeMesh() { return Make<Mesh>(ClassType::Mesh); }
};

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

BoneWeights4 Weights(int32_t a, float wa, int32_t b = 0, float wb = 0.0f)
{
    return BoneWeights4{{wa, wb, 0.0f, 0.0f}, {a, b, 0, 0}};
}
} // namespace

TEST_F(MeshTest, BoneBoundsHoldTheWeightedVerticesInBindPoseSpace)
{
    Mesh* mesh = MakeMesh();
    const Vector3f positions[] = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 0}};
    const Matrix4x4f poses[] = {Translation(10, 0, 0), Translation(0, -5, 0), Translation(0, 0, 0)};
    // Vertex 2 gives bone 1 a zero weight only: bone 1 sees vertices 0 and 1; bone 2 none.
    const BoneWeights4 weights[] = {Weights(0, 0.5f, 1, 0.5f), Weights(1, 1.0f), Weights(0, 1.0f, 1, 0.0f)};
    mesh->SetVertices(positions, 3);
    mesh->SetBindPoses(poses, 3);
    mesh->SetBoneWeights(weights, 3);

    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].m_Min, Vector3f(9, 0, 0));
    EXPECT_EQ(boxes[0].m_Max, Vector3f(10, 0, 0));
    EXPECT_EQ(boxes[1].m_Min, Vector3f(0, -5, 0));
    EXPECT_EQ(boxes[1].m_Max, Vector3f(1, -3, 3));
    EXPECT_FALSE(boxes[2].IsValid());
    EXPECT_TRUE(mesh->VerifyBoneIndices(2));
    EXPECT_FALSE(mesh->VerifyBoneIndices(1));
}

TEST_F(MeshTest, OutOfRangeOrNegativeBoneIndicesLeaveNoBoneBounds)
{
    LogCapture log;
    Mesh* mesh = MakeMesh();
    const Vector3f positions[] = {{0, 0, 0}};
    const Matrix4x4f poses[] = {Translation(0, 0, 0)};
    mesh->SetVertices(positions, 1);
    mesh->SetBindPoses(poses, 1);

    const BoneWeights4 tooHigh[] = {Weights(1, 1.0f)};
    mesh->SetBoneWeights(tooHigh, 1);
    EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());
    EXPECT_EQ(log.Count("Bone index is not within the number of bones."), 1u);

    const BoneWeights4 negative[] = {Weights(-1, 1.0f)};
    mesh->SetBoneWeights(negative, 1);
    EXPECT_FALSE(mesh->VerifyBoneIndices(100));
    EXPECT_TRUE(mesh->GetCachedBonesBounds().empty());

    // A mesh without weights uses no bone: any count holds.
    mesh->SetBoneWeights(nullptr, 0);
    EXPECT_TRUE(mesh->VerifyBoneIndices(0));
}
