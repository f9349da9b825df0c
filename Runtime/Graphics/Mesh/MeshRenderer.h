// MeshRenderer: the renderer that draws the mesh its game object's MeshFilter names, optionally
// with the vertex streams of a second mesh appended ("m_AdditionalVertexStreams"). It caches both
// meshes, follows them through their user lists and messages, and keeps its local bounds from
// the mesh (or the union of its static-batch submeshes). Main thread.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Camera/Renderer.h"

class Mesh;

class MeshRenderer : public Renderer
{
public:
    MeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    /// Unlinks both user lists before the Renderer's clean-up.
    void CleanupOnMainThread() override;
    void AfterLoad(int mode) override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(MeshRenderer)

    int32_t GetMeshInstanceID() const { return m_MeshID; }
    /// Sets the mesh to draw and resolves it.
    void SetMeshInstanceID(int32_t id);
    int32_t GetAdditionalVertexStreamsID() const { return m_AdditionalVertexStreams.GetInstanceID(); }
    void SetAdditionalVertexStreams(Mesh* mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetCachedAdditionalMesh() const { return m_CachedAdditionalMesh; }

    /// Resolves both meshes, relinks the user lists, then updates the local bounds.
    void UpdateCachedMesh();
    /// The local bounds from the cached mesh (all zero without one), then a transform refresh.
    void UpdateLocalAABB();
    /// The mesh's bounds, or the union of the static-batch submeshes (clamped to the mesh).
    AABB ComputeLocalAABB() const;
    /// The cached mesh's instance id when statically batched, else 0.
    int32_t GetStaticBatchMeshID() const;

    static void InitializeClass();

private:
    static void OnMeshChanged(Object* receiver, int messageID, MessageData& data);
    static void OnMeshDeleted(Object* receiver, int messageID, MessageData& data);

    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalMesh = nullptr;
    UserList m_MeshUser;
    UserList m_AdditionalMeshUser;
    int32_t m_MeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
