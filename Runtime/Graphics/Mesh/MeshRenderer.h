// MeshRenderer: the renderer that draws the mesh its game object's MeshFilter names, optionally
// with the vertex streams of a second mesh appended ("m_AdditionalVertexStreams"). It caches both
// meshes, follows them through their user lists and messages, and keeps its local bounds from
// the mesh (or the union of its static-batch submeshes). Cameras flatten it into render nodes
// that hold a MeshRenderData of its meshes (on the main thread, or in preparation jobs that leave
// renderers whose meshes wait for an upload to the main thread); the transform dispatch keeps its
// matrices and world bounds. Main thread, except the threaded flattening and the transform handler.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Camera/Renderer.h"

class Mesh;
struct RenderNodePrepareContext;
struct TransformAccess;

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
    int32_t GetStaticBatchMeshID() const override;

    /// Fills the context's node and gives it the mesh's draw record and callbacks; -1 without a
    /// cached mesh. Uploads pending mesh changes first. Main thread.
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    /// The batch flattening of a run of visible mesh renderers (the main-thread variant uploads
    /// pending mesh changes; the threaded one leaves such renderers to the main thread).
    static void FlattenRenderNodes(RenderNodePrepareContext& context);
    static void FlattenRenderNodesThreaded(RenderNodePrepareContext& context);
    /// The transform dispatch's handler: matrices, transform type and world bounds of the mesh
    /// renderers on the changed transforms (the static batch root's transform for batched ones).
    static void OnTransformChanged(void* jobData, unsigned job, const TransformAccess* transforms, const uint64_t* changes, uint32_t count);
    /// The node's mesh id, draw record (from `pageBuffer`) and callbacks, after the shared steps.
    void CompleteRenderNode(RenderNode& node, LinearBlockBuffer& pageBuffer) const;
    /// Bit 0 of a flattened node's mesh flags is this switch's negation (the render loops set it).
    void SetNodeFlagSwitch(bool value) { m_NodeFlagSwitch = value; }
    bool GetNodeFlagSwitch() const { return m_NodeFlagSwitch; }

    static void InitializeClass();
    /// The part of the class initialisation the cameras use: the flattening callbacks of the
    /// renderer type and its transform handler (in the current renderer-update table).
    static void RegisterRenderCallbacks();
    static void CleanupClass();

private:
    static void OnMeshChanged(Object* receiver, int messageID, MessageData& data);
    static void OnMeshDeleted(Object* receiver, int messageID, MessageData& data);
    // Warns once when the meshes' streams together are more than a draw binds.
    void CheckAdditionalStreamCount();

    // What the flattening reads of this class, together right after the Renderer part (which
    // it reads too), so that a node costs no further cache line of the renderer.
    Mesh* m_CachedMesh = nullptr;
    Mesh* m_CachedAdditionalMesh = nullptr;
    bool m_NodeFlagSwitch = false;
    bool m_WarnedStreamCount = false;
    UserList m_MeshUser;
    UserList m_AdditionalMeshUser;
    int32_t m_MeshID = 0;
    PPtr<Mesh> m_AdditionalVertexStreams;
};
