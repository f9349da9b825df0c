// Mesh: the geometry asset. This holds what skinning reads of it: vertex positions, bind poses,
// per-vertex bone weights, local bounds, and the per-bone boxes and bone-index check derived from
// them lazily. Main thread (the lazy caches are filled on first request).
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// Four bone influences of one vertex.
struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];
};

class Mesh : public NamedObject
{
public:
    explicit Mesh(MemLabelId label);
    ~Mesh() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    void SetVertices(const Vector3f* positions, size_t count);
    const dynamic_array<Vector3f>& GetVertices() const { return m_Vertices; }
    uint32_t GetVertexCount() const { return static_cast<uint32_t>(m_Vertices.size()); }

    void SetBindPoses(const Matrix4x4f* poses, size_t count);
    const Matrix4x4f* GetBindPoses() const { return m_BindPose.data(); }
    uint32_t GetBindPoseCount() const { return static_cast<uint32_t>(m_BindPose.size()); }

    // One entry per vertex, or none (the mesh is then not weighted to bones).
    void SetBoneWeights(const BoneWeights4* weights, size_t count);
    const BoneWeights4* GetBoneWeights() const { return m_Skin.data(); }
    uint32_t GetSkinWeightCount() const { return static_cast<uint32_t>(m_Skin.size()); }

    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }

    // One box per bind pose: the bind-pose-space bounds of the vertices weighted to that bone
    // (empty when none). Empty, with "Bone index is not within the number of bones." logged,
    // when a bone index is out of range.
    const dynamic_array<MinMaxAABB>& GetBoneBounds();
    // True when every bone index of the weights is below count (the largest one is cached).
    bool CheckBoneIndices(uint32_t count);
    // Forgets the derived bone data after the weights, bind poses or positions changed.
    void ClearSkinCaches();

private:
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<Matrix4x4f, 16> m_BindPose;
    dynamic_array<BoneWeights4> m_Skin;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    // -1 not known yet, -2 a negative index was found, else the largest index in m_Skin.
    int32_t m_MaxBoneIndex;
    AABB m_LocalAABB;
};
