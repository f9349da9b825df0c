// MeshCollider: a shape made from a Mesh, a convex hull or a triangle mesh. A collider whose
// transform only scales along its own axes uses the mesh's own cached kit mesh with the scale in
// the shape's geometry; one under skew, a mirror, other cooking options or a changed mesh cooks a
// kit mesh of its own with the transform's scale baked into the vertices (and releases it). A
// non-convex collider on a body that is not kinematic, or a non-convex trigger, gets no shape and
// a warning printed at the next step. Main thread only.
#pragma once

#include "Modules/Physics/Collider.h"
#include "Modules/Physics/MeshCooking.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/UserList.h"

class Mesh;

class MeshCollider final : public Collider
{
public:
    static constexpr int kClassVersion = 3;
    static constexpr float kMinSkinWidth = 1e-20f;
    static constexpr float kMaxSkinWidth = 3.4028233e38f;

    explicit MeshCollider(MemLabelId label);
    ~MeshCollider() override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();
    const TypeRecord* GetType() const override;
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    ONDREL_DECLARE_OBJECT_SERIALIZE(MeshCollider)

    void SetIsTrigger(bool trigger) override;
    void Create(const IPhysicsBody* skip) override;
    void Cleanup() override;
    void ScaleChanged() override;
    void TransformChanged(bool force) override;
    const char* GetDescribedMeshName() const override;

    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    int32_t GetMeshInstanceID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetSharedMesh() const;
    // Rebuilds when the id differs from the shape's mesh or the mesh changed.
    void SetSharedMesh(int32_t meshInstanceID);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);
    int32_t GetCookingOptions() const { return m_CookingOptions; }
    void SetCookingOptions(int32_t options) { m_CookingOptions = options; }
    // Whether the shape uses the mesh's cached kit mesh (else one cooked for this collider).
    bool UsesSharedKitMesh() const { return m_SharedKitMesh; }
    bool IsMeshDirty() const { return m_MeshDirty; }
    void MarkMeshDirty() { m_MeshDirty = true; }
    const DeferredPhysicsWarning& GetShapeWarning() const { return m_ShapeWarning; }

    ListNode<MeshCollider> bodyLink{this}; // in the attached body's list of non-convex mesh colliders

private:
    // The kit mesh for the current settings and transform, with the scale the geometry takes and
    // whether it is the mesh's shared one; null for none.
    void* GetKitMesh(Vector3f& scale, bool& shared);
    void MakeShape(void* kitMesh, const IPhysicsBody* skip, const Vector3f& scale);
    // The collider's own kit mesh of the current shape (null with a shared one).
    void* OwnKitMesh() const;
    void UnlinkAll();

    bool m_Convex = false;
    bool m_SharedKitMesh = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_ShapeMesh = 0;
    UserList m_MeshUser;
    DeferredPhysicsWarning m_ShapeWarning;
    bool m_MeshDirty = true;
    int32_t m_CookingOptions = kCookingDefaultOptions;
    float m_SkinWidth = 0.01f;
    float m_SkinWidthUsed = 0.0f;
    int32_t m_OptionsUsed = kCookingDefaultOptions;
};
