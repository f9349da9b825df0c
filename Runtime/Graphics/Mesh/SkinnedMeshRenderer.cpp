/*
 * Deforms a mesh by bones and blend shapes into vertex buffers the renderer owns, and queues the
 * result for drawing. A pass starts in PrepareSkin, which gathers matrices, influences, weights
 * and vertex layout; SkinOnGPUOrScheduleCPU then dispatches it on the device or turns it into a
 * geometry-job record, and AddAsRenderNode passes the buffer on to the draw callbacks. SkinBatch
 * does this for many renderers at once, SkinNow for one. Setters, mesh messages and visibility
 * changes notify the manager, which starts the frame's batch. A pending geometry job must be ended
 * before its buffer is drawn, refilled or deleted.
 */
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

#include <cstring>
#include <string>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/SkinningRequest.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Core/TempMemoryScope.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderData.h"
#include "Runtime/Graphics/Mesh/Skinning.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/GfxDevice/ComputeSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexSkinningInfo.h"
#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The value itself is not used; initialising it attaches the factory, the object size and the
// class hooks before the program's main code runs.
const bool kSkinnedMeshRendererAttached = AttachClassImplementation(ClassType::SkinnedMeshRenderer,
    ClassImplementation{&SkinnedMeshRenderer::Produce, static_cast<int32_t>(sizeof(SkinnedMeshRenderer)),
        &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass});

// The bounds as stored: centre, then half size.
struct SkinnedStoredAABB
{
    // A reference, so that a transfer reads from or writes into the renderer's own box and nothing
    // has to be copied back after loading.
    AABB& box;
    static const char* GetTypeString() { return AABB::kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box.m_Center, "m_Center");
        transfer.Transfer(box.m_Extent, "m_Extent");
    }
};

SkinnedMeshRendererManager* Manager()
{
    return SkinnedMeshRendererManager::Get();
}

// From corners to centre and half size: a minimum of 1 and a maximum of 5 on one axis give centre
// 3 and extent 2.
AABB BoxOf(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// Passes whose geometry-job records fit on the stack in one batch.
constexpr size_t kSkinBatchStackRecords = 41;

// The device skins when it says it can and the player settings allow it.
bool DeviceSkinsOnGPU()
{
    // Missing player settings count as a no, so passes prepared without them are skinned on the
    // CPU.
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return GetGraphicsCaps().hasGPUSkinning && settings != nullptr && settings->m_GpuSkinning;
}

// Chooses between the two device paths once DeviceSkinsOnGPU has said yes. PrepareSkin, the buffer
// creation and the dispatch each ask again, so the answer has to stay the same during one pass.
bool DeviceSkinsByCompute()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.preferComputeSkinning && caps.hasComputeShaders;
}

// Position is included without a test; normal and tangent join only when the mesh stores them, so
// that the device is not asked for channels that have no data.
uint32_t SkinnedChannelMask(const VertexData& vertices)
{
    uint32_t mask = kShaderChannelMaskVertex;
    if (vertices.GetChannel(kShaderChannelNormal).dimension != 0)
        mask |= kShaderChannelMaskNormal;
    if (vertices.GetChannel(kShaderChannelTangent).dimension != 0)
        mask |= kShaderChannelMaskTangent;
    return mask;
}

// Common body of both draw callbacks. They differ in the flag `previous` alone, which goes into
// the choice of vertex streams; a node whose record, buffers or submeshes are missing draws
// nothing.
void DrawSkinnedNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex, bool previous)
{
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = queue.GetNode(nodeIndex);
    const MeshRenderData* record = static_cast<const MeshRenderData*>(node.customData);
    if (device == nullptr || record == nullptr || record->meshBuffers == nullptr || record->meshBuffers->vertexFormat == nullptr)
        return;
    const uint32_t available = record->meshBuffers->vertexFormat->GetAvailableChannels();
    const int32_t* result = static_cast<const int32_t*>(passResult);
    // A pass result of zero or more is used as the channel mask. A null or negative one names no
    // mask, and then every channel of the mesh's vertex format is bound.
    const uint32_t channels = result != nullptr && *result >= 0 ? static_cast<uint32_t>(*result) : available;
    MeshDrawBuffers buffers;
    if (record->meshData == nullptr || record->meshData->m_SubMeshes.empty() || !GetMeshVertexStreams(*record, channels, buffers, false, previous))
        return;
    // An index past the end (or negative, read unsigned) draws the last submesh.
    const dynamic_array<SubMesh>& subMeshes = record->meshData->m_SubMeshes;
    // With three submeshes, -1 turns into 4294967295 and is cut to 2, and so is 7.
    uint32_t subMesh = static_cast<uint32_t>(subMeshIndex);
    if (subMesh >= subMeshes.size())
        subMesh = static_cast<uint32_t>(subMeshes.size() - 1);
    const DrawBuffersRange range = Mesh::SubMeshDrawRange(subMeshes[subMesh], device->IsShaderActive(4) || device->IsShaderActive(5));
    device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.customProperties != nullptr)
        device->ApplySharedShaderProperties(*node.customProperties);
    device->DrawBuffersFromIndexBuffer(buffers.indexBuffer, buffers.vertexStreams, static_cast<int>(buffers.vertexStreamCount), &range, 1,
        buffers.vertexDeclaration, channels);
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, kRendererSkinnedMesh, mode), m_Bones(kMemDynamicArray), m_SkeletonIndices(kMemDynamicArray), m_BlendShapeWeights(label),
      m_MeshUser(this)
{
}

// Frees the compute pose buffer alone. The vertex buffers, the other pose buffer and the mesh link
// go in CleanupOnMainThread, which also nulls m_ComputeSkinning, so the object is not deleted
// twice.
SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    ONDREL_DELETE(m_ComputeSkinning, kMemGfxDevice);
}

const TypeRecord* SkinnedMeshRenderer::GetType() const
{
    return &ClassType::SkinnedMeshRenderer;
}

Object* SkinnedMeshRenderer::Produce(MemLabelId label, ObjectCreationMode mode)
{
    return ONDREL_NEW(SkinnedMeshRenderer, label)(label, mode);
}

// The manager is created before the player-loop slot is filled, so the skinning phase finds it
// when it first runs. CleanupClass takes the slot, the blend shape binding and the manager down in
// the opposite order.
void SkinnedMeshRenderer::InitializeClass()
{
    RegisterSkinnedMeshRendererNameConversions();
    SkinnedMeshRendererManager::StaticInitialize();
    InitializeBlendshapePropertyBinding();
    RegisterMeshMessages();
    GetPlayerLoopCallbacks().phases[kPlayerLoopSkinningSlot] = &SkinnedMeshRenderer::UpdateAllSkinnedMeshes;
}

// Both callbacks are registered for receivers of this class, and that is what allows them to
// static_cast the receiver without checking its type.
void SkinnedMeshRenderer::RegisterMeshMessages()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::SkinnedMeshRenderer, kDidModifyMesh, &SkinnedMeshRenderer::OnMeshChanged, &ClassType::Mesh);
    handler.RegisterMessageCallback(&ClassType::SkinnedMeshRenderer, kDidModifyMeshDelete, &SkinnedMeshRenderer::OnMeshDeleted, &ClassType::Mesh);
}

void SkinnedMeshRenderer::CleanupClass()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The slot is emptied only while it still holds this class's function, so a callback installed
    // there by other code stays.
    if (loop.phases[kPlayerLoopSkinningSlot] == &SkinnedMeshRenderer::UpdateAllSkinnedMeshes)
        loop.phases[kPlayerLoopSkinningSlot] = nullptr;
    CleanupBlendshapePropertyBinding();
    SkinnedMeshRendererManager::StaticDestroy();
}

// Creates the device's pose buffers, then links the mesh named by the loaded data. It may run
// again on the same object: each pose buffer is created only while its pointer is null.
void SkinnedMeshRenderer::AfterLoad(int mode)
{
    if (GfxDevice* device = GetGfxDevice())
    {
        if (m_GPUSkinPoseBuffer == nullptr)
            m_GPUSkinPoseBuffer = device->CreateGPUSkinPoseBuffer();
        if (m_ComputeSkinning == nullptr && GetGraphicsCaps().hasComputeShaders)
            m_ComputeSkinning = ONDREL_NEW(ComputeSkinPoseBuffer, kMemGfxDevice)();
    }
    Renderer::AfterLoad(mode);
    // Comes after the base class and before RefreshRenderer, so that the manager looks at the
    // renderer with its new mesh already linked.
    UpdateCachedMesh();
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->RefreshRenderer(*this);
    // Last frame's vertices may come from the mesh that was linked before this load, so they are
    // dropped rather than offered as the source of motion vectors.
    if (m_PreviousSkinnedVertexBuffer != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->DeleteBuffer(static_cast<GfxBuffer*>(m_PreviousSkinnedVertexBuffer));
        m_PreviousSkinnedVertexBuffer = nullptr;
    }
}

// Takes the renderer off the mesh's user list and frees what the device holds. The geometry job is
// ended before DeleteSkinnedVertexBuffers because it writes into one of those buffers. Each
// pointer is nulled, so the destructor or a repeated call finds nothing left to free.
void SkinnedMeshRenderer::CleanupOnMainThread()
{
    m_MeshUser.Clear();
    m_CachedMesh = nullptr;
    if (GfxDevice* device = GetGfxDevice())
    {
        EndGeometryJob(*device);
        if (m_GPUSkinPoseBuffer != nullptr)
            device->DeleteGPUSkinPoseBuffer(m_GPUSkinPoseBuffer);
    }
    m_GPUSkinPoseBuffer = nullptr;
    ONDREL_DELETE(m_ComputeSkinning, kMemGfxDevice);
    m_ComputeSkinning = nullptr;
    DeleteSkinnedVertexBuffers();
    Renderer::CleanupOnMainThread();
}

void SkinnedMeshRenderer::DeleteSkinnedVertexBuffers()
{
    GfxDevice* device = GetGfxDevice();
    // Going through the addresses of the two members lets the loop null them in place. Without a
    // device the pointers are still cleared, but no delete is issued.
    for (void** buffer : {&m_SkinnedVertexBuffer, &m_PreviousSkinnedVertexBuffer})
    {
        if (*buffer != nullptr && device != nullptr)
            device->DeleteBuffer(static_cast<GfxBuffer*>(*buffer));
        *buffer = nullptr;
    }
}

void SkinnedMeshRenderer::OnMeshChanged(Object* receiver, int, MessageData&)
{
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->MarkDirty(*static_cast<SkinnedMeshRenderer*>(receiver));
}

void SkinnedMeshRenderer::OnMeshDeleted(Object* receiver, int, MessageData&)
{
    // The mesh is going: the link goes with its user list; only the pointer is dropped here.
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(receiver);
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->MarkDirty(renderer);
    // If the pointer stayed, the next UpdateCachedMesh would call RemoveUser on a mesh that no
    // longer exists.
    renderer.m_CachedMesh = nullptr;
}

// Puts the renderer's own settings back to their defaults. The mesh, bones, root bone and blend
// shape weights are not touched here.
void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB::zero;
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->MarkDirty(*this);
}

// The animator was found among the game object's parents, which can change while the renderer is
// inactive. Dropping the binding makes the next pass search again.
void SkinnedMeshRenderer::Deactivate(int deactivationMode)
{
    Renderer::Deactivate(deactivationMode);
    UnbindAnimator();
}

void SkinnedMeshRenderer::RendererBecameVisible()
{
    Renderer::RendererBecameVisible();
    // The pose may have moved on while the renderer was hidden. If the frame's batch does not
    // clear this flag, AddAsRenderNode sees it and skins on the spot.
    m_NeedsSkinning = true;
    // Bounds that follow bones must be recomputed in the next pass even if the renderer's own
    // transform stays still.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        MarkTransformChanged();
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->SetVisible(*this, true);
}

void SkinnedMeshRenderer::RendererBecameInvisible()
{
    Renderer::RendererBecameInvisible();
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->SetVisible(*this, false);
}

void SkinnedMeshRenderer::AddedToScene()
{
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->AddRenderer(*this);
}

void SkinnedMeshRenderer::RemovedFromScene()
{
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->RemoveRenderer(*this);
}

// Moves the world matrix and the skinned vertices into the previous-frame slots. It belongs once
// in a frame, ahead of skinning: a second call would swap the two vertex buffers back.
void SkinnedMeshRenderer::UpdatePreviousFrameData()
{
    m_TransformInfo.prevWorldMatrix = m_TransformInfo.worldMatrix;
    if (m_SkinnedMotionVectors)
        SwapSkinnedVertexBuffers();
}

// Two buffers take turns. Frame one fills A; the swap leaves the current slot null and A as
// previous; frame two creates B; the next swap makes A current again, to be overwritten, with B as
// previous.
void SkinnedMeshRenderer::SwapSkinnedVertexBuffers()
{
    void* current = m_SkinnedVertexBuffer;
    m_SkinnedVertexBuffer = m_PreviousSkinnedVertexBuffer;
    m_PreviousSkinnedVertexBuffer = current;
}

// ---- settings ----------------------------------------------------------------------------------

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

// Keeps m_CachedMesh and the mesh's user list in step: the renderer leaves the old mesh's list
// before it joins the new one, since it has a single link, m_MeshUser, for both.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Dereference();
    if (mesh != m_CachedMesh)
    {
        if (m_CachedMesh != nullptr)
            m_CachedMesh->GetUsers().RemoveUser(m_MeshUser);
        m_CachedMesh = mesh;
        if (m_CachedMesh != nullptr)
            m_CachedMesh->GetUsers().AddUser(m_MeshUser);
        // The stored box describes the old mesh. UpdateTransformInfo replaces it while this flag
        // is set.
        m_DirtyAABB = true;
        if (SkinnedMeshRendererManager* manager = Manager())
            manager->MarkDirty(*this);
    }
    // Done even when the mesh pointer is unchanged: the bone map is derived from the mesh's name
    // hashes and bind poses, and these can differ after a reload of the same mesh.
    UnbindAnimator();
}

// A non-empty list takes precedence over an animator: PrepareSkin then reads the bones' transforms
// and does not ask for a skeleton. An empty list hands the mesh back to the animator path.
void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.begin(), bones.end());
    m_DirtyAABB = true;
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->MarkDirty(*this);
}

void SkinnedMeshRenderer::SetRootBone(Transform* rootBone)
{
    m_RootBone = PPtr<Transform>(rootBone);
    // The stored box is relative to the root bone, so another root makes it stale.
    m_DirtyAABB = true;
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->RefreshRenderer(*this);
}

void SkinnedMeshRenderer::SetQuality(int32_t quality)
{
    m_Quality = quality;
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->MarkDirty(*this);
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->RefreshRenderer(*this);
}

// Sets the box by hand. With the dirty flag cleared, UpdateTransformInfo keeps this box until the
// mesh, the bones or the root bone is replaced.
void SkinnedMeshRenderer::SetStoredLocalAABB(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->SetLocalAABB(*this, bounds);
}

uint32_t SkinnedMeshRenderer::GetBlendShapeChannelCount() const
{
    return m_CachedMesh != nullptr ? m_CachedMesh->GetBlendShapeData().GetChannelCount() : 0;
}

// The stored weights and the mesh's channels may differ in number, and the smaller one is the
// limit. With 5 weights and 3 channels, index 3 reads 0; with 2 weights and 3 channels, index 2
// reads 0 too.
float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    const uint32_t channels = GetBlendShapeChannelCount();
    const size_t limit = m_BlendShapeWeights.size() < channels ? m_BlendShapeWeights.size() : channels;
    return index < limit ? m_BlendShapeWeights[index] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float value)
{
    const uint32_t channels = GetBlendShapeChannelCount();
    // The limit is the mesh's channel count and not the length of the stored array, so without a
    // linked mesh every index is refused with an error.
    if (index >= channels)
    {
        ErrorStringObject(Format("Array index (%d) is out of bounds (size=%d)", static_cast<int>(index), static_cast<int>(channels)), GetInstanceID());
        return;
    }
    // Grows to the full channel count at once: setting index 4 of 10 channels on an empty array
    // leaves ten weights, nine of them 0.
    if (index >= m_BlendShapeWeights.size())
        m_BlendShapeWeights.resize_initialized(channels, 0.0f);
    m_BlendShapeWeights[index] = value;
}

// Falls back to the renderer's own transform when no root bone is set or it can't be resolved.
// UpdateTransformInfo and PrepareSkin both take the root from here, so the world matrix and the
// skinned vertices refer to the same transform.
Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    if (Transform* root = m_RootBone.Dereference())
        return root;
    return GetTransform();
}

// A quality of 0 means that the renderer has no wish of its own and follows the quality settings.
int32_t SkinnedMeshRenderer::GetEffectiveSkinQuality() const
{
    return m_Quality != 0 ? m_Quality : GetQualitySettingsBlendWeights();
}

// A missing mesh also counts as bone based. UpdateTransformInfo relies on this: its branch for
// meshes without bones reads m_CachedMesh without a null check.
bool SkinnedMeshRenderer::IsBoneBased() const
{
    return m_CachedMesh == nullptr || m_CachedMesh->GetSkinWeightCount() != 0;
}

// ---- animator binding --------------------------------------------------------------------------

bool SkinnedMeshRenderer::BindAnimator()
{
    // A binding lasts until UnbindAnimator, so the parent search and the name lookup run once per
    // binding and not once per pass.
    if (m_BoundAnimator != nullptr)
        return true;
    if (m_GameObject == nullptr || m_CachedMesh == nullptr)
        return false;
    // Bones find their skeleton nodes by name hash, so there must be exactly one hash for each
    // bind pose.
    if (m_CachedMesh->GetBoneNameHashes().size() != m_CachedMesh->GetBindPoseCount())
    {
        ErrorStringObject("Bones do not match bindpose.", m_CachedMesh->GetInstanceID());
        return false;
    }
    Component* animator = m_GameObject->GetComponentInParent(ClassType::Animator);
    if (animator == nullptr)
        return false;
    const uint32_t bones = m_CachedMesh->GetBindPoseCount();
    // An animator that does not offer the skeleton interface gives null here and ends up with the
    // plain one-to-one map at the bottom.
    IAnimatorSkeletonSource* skeleton = dynamic_cast<IAnimatorSkeletonSource*>(animator);
    IAnimation* animation = GetIAnimation();
    if (skeleton != nullptr && animation != nullptr && !skeleton->HasTransformHierarchy() && skeleton->GetAvatarConstant() != nullptr)
    {
        // An optimised hierarchy: the bones and the root are avatar skeleton nodes, found by
        // their name hashes (the root by its path below the animator when the mesh names none).
        int16_t root = 0;
        // On the animator's own object the path would be empty; node 0 is then the root and no
        // lookup is made.
        if (animator->GetGameObject() != m_GameObject)
        {
            uint32_t rootHash = m_CachedMesh->GetRootBoneNameHash();
            if (rootHash == 0)
            {
                std::string path;
                const Transform* animatorTransform = animator->GetGameObject() != nullptr ? animator->GetGameObject()->QueryTransform() : nullptr;
                // Climbs towards the animator and puts each parent in front: a renderer on Body,
                // below Rig, below the animator's object, gives Rig/Body. The animator's own name
                // is left out.
                for (const Transform* t = GetTransform(); t != nullptr && t != animatorTransform; t = t->GetParent())
                    path = t->GetGameObject() != nullptr ? std::string(t->GetGameObject()->GetName()) + (path.empty() ? "" : "/") + path : path;
                rootHash = path.empty() ? 0u : ComputeCRC32(path.data(), path.size());
            }
            // A hash of 0 means that there is no name to look up. Binding then fails with
            // m_BoundAnimator still null, so the next pass tries again.
            if (rootHash == 0 || !animation->MapBonesToAvatarSkeleton(skeleton, &rootHash, 1, &root))
                return false;
        }
        // The lookup fills a temporary first, so that a failure leaves m_SkeletonIndices as it
        // was.
        dynamic_array<int16_t> mapped(kMemTempAlloc);
        mapped.resize_uninitialized(bones);
        if (bones > 0 && !animation->MapBonesToAvatarSkeleton(skeleton, m_CachedMesh->GetBoneNameHashes().data(), static_cast<int>(bones), mapped.data()))
            return false;
        m_SkeletonIndices.resize_uninitialized(bones);
        for (uint32_t i = 0; i < bones; ++i)
            m_SkeletonIndices[i] = static_cast<uint16_t>(mapped[i]);
        m_SkeletonRoot = root;
        m_BoundAnimator = animator;
        return true;
    }
    m_BoundAnimator = animator;
    // Without an avatar the bones are the skeleton's nodes in bind-pose order.
    m_SkeletonRoot = 0;
    m_SkeletonIndices.resize_uninitialized(bones);
    for (uint32_t i = 0; i < bones; ++i)
        m_SkeletonIndices[i] = static_cast<uint16_t>(i);
    return true;
}

// Forgets the animator and the bone map derived from it. Without a binding it returns at once, so
// the manager is notified only when something was really dropped.
void SkinnedMeshRenderer::UnbindAnimator()
{
    if (m_BoundAnimator == nullptr)
        return;
    m_SkeletonIndices.clear();
    m_BoundAnimator = nullptr;
    if (SkinnedMeshRendererManager* manager = Manager())
        manager->MarkDirty(*this);
}

// Raises an atomic flag instead of unbinding, so that it can be called off the main thread while
// the bone map is in use; CreateAnimatorSkinningRequest does the unbinding later. The second flag
// is never lowered here, which limits the message to one while the first can be raised repeatedly.
void SkinnedMeshRenderer::ReportStaleSkeletonMap()
{
    m_StaleSkeletonMap.store(true, std::memory_order_release);
    if (!m_StaleSkeletonMapReported.exchange(true, std::memory_order_acq_rel))
        ErrorStringObject("Skinned mesh bones point past the animator's skeleton; the bone map is rebuilt.", GetInstanceID());
}

bool SkinnedMeshRenderer::CreateAnimatorSkinningRequest(SkinningRequest& request, int count)
{
    // Reading and clearing in one step means that a report arriving at the same moment is either
    // handled now or left standing for the next request.
    if (m_StaleSkeletonMap.exchange(false, std::memory_order_acq_rel))
        UnbindAnimator();
    if (GetSkinningFunction() == nullptr || !BindAnimator())
        return false;
    Transform* animatorTransform = m_BoundAnimator->GetGameObject() != nullptr
        ? m_BoundAnimator->GetGameObject()->QueryTransform() : nullptr;
    // The request receives a raw pointer to the index array, so a count beyond the array's size
    // must be refused here.
    if (animatorTransform == nullptr || count < 0 || static_cast<size_t>(count) > m_SkeletonIndices.size())
        return false;
    animatorTransform->EnsureHierarchy();
    request = SkinningRequest{};
    request.animator = m_BoundAnimator;
    // The indices are lent and not copied: the array has to stay as it is until the request has
    // been processed.
    request.boneIndices = m_SkeletonIndices.data();
    request.rootBone = m_SkeletonRoot;
    request.boneCount = count;
    // The mesh data, rawMatrices, release flag and output set here are starting values;
    // PrepareSkin replaces all four for a skinning pass.
    request.meshData = nullptr;
    request.rawMatrices = 1;
    request.animatorTransform = animatorTransform->GetTransformAccess();
    request.releaseAfterUse = 0;
    request.output = nullptr;
    request.renderer = this;
    return true;
}

// Returns a heap request marked for release after use, so the caller hands it on and does not
// delete it once it has run. On failure the allocation is undone and null is returned. The memory
// behind `out` must stay valid until the request has been processed.
SkinningRequest* SkinnedMeshRenderer::CreateOneShotAnimatorSkinningRequest(int count, Matrix4x4f* out)
{
    SkinningRequest* request = ONDREL_NEW(SkinningRequest, kMemTempJobAlloc)();
    if (!CreateAnimatorSkinningRequest(*request, count))
    {
        ONDREL_DELETE(request, kMemTempJobAlloc);
        return nullptr;
    }
    request->releaseAfterUse = 1;
    request->SetOutput(out);
    return request;
}

// Works in three steps: prepare a pass for each renderer while collecting the matrix jobs, start
// those jobs together, then dispatch the device passes and gather the CPU passes into records that
// are scheduled with one call. Renderers with nothing to skin drop out in the first step, so
// passes and owners are kept as parallel arrays.
void SkinnedMeshRenderer::SkinBatch(SkinnedMeshRenderer* const* renderers, size_t count, GfxDevice& device)
{
    if (count == 0)
        return;
    dynamic_array<SkinningData*> passes(kMemTempAlloc);
    dynamic_array<SkinnedMeshRenderer*> owners(kMemTempAlloc);
    passes.reserve(count);
    owners.reserve(count);
    JobBatchDispatcher batch;
    // A start value of count matches no pass index and so stands for no device pass. For passes in
    // the order CPU, device, device, CPU it ends at 2; the size is read before the push and is
    // therefore the new pass's index.
    size_t lastGPU = count;
    for (size_t i = 0; i < count; ++i)
    {
        SkinningData* pass = renderers[i]->PrepareSkinGPU(kSkinAllowGPU, &batch);
        if (pass == nullptr)
            continue;
        pass->releaseAfterJob = 1;
        if (pass->gpuSkinning != 0)
            lastGPU = passes.size();
        passes.push_back(pass);
        owners.push_back(renderers[i]);
    }
    // Must precede the loop below, where a device pass waits on its matrix fence: the job it waits
    // for has to be started first.
    batch.KickJobs();

    GeometryJobRecord stackRecords[kSkinBatchStackRecords];
    dynamic_array<GeometryJobRecord> heapRecords(kMemTempAlloc);
    GeometryJobRecord* records = stackRecords;
    // 41 passes still fit on the stack; with 42 the whole set moves to the heap array.
    if (passes.size() > kSkinBatchStackRecords)
    {
        heapRecords.resize_initialized(passes.size(), GeometryJobRecord());
        records = heapRecords.data();
    }
    // Each call adds at most one record, so an array as long as passes is enough. The count stays
    // 0 when every pass went to the device or was dropped.
    int recordCount = 0;
    for (size_t i = 0; i < passes.size(); ++i)
        owners[i]->SkinOnGPUOrScheduleCPU(passes[i], i == lastGPU, device, records, recordCount);
    if (recordCount != 0)
        device.ScheduleGeometryJobs(&DeformSkinnedMeshGeometryJob, records, recordCount);
}

// The function InitializeClass puts into the player loop. It returns quietly when rendering is off
// or the device or manager is missing.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
    if (!IsRenderingEnabled())
        return;
    GfxDevice* device = GetGfxDevice();
    SkinnedMeshRendererManager* manager = Manager();
    if (device != nullptr && manager != nullptr)
        manager->DispatchSkinning(*device);
}

// ---- transform information ---------------------------------------------------------------------

bool SkinnedMeshRenderer::CalculateBoneBasedBounds(const Matrix4x4f* boneMatrices, uint32_t count, AABB& out)
{
    // The result lies in whatever space the matrices lead to: UpdateTransformInfo passes world
    // matrices to get a world box and root-relative ones to get a box in root space. The mesh's
    // bone indices must stay below count, and there must be a cached box for each bone.
    if (m_CachedMesh == nullptr || !m_CachedMesh->VerifyBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesBounds();
    if (boxes.size() < count)
        return false;
    MinMaxAABB total;
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[i];
        // A box still at its infinite starting corners encloses nothing. Transforming it would
        // carry infinities into the total, so the bone is passed over.
        if ((box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
            (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf))
            continue;
        AABB carried;
        TransformAABB(BoxOf(box), boneMatrices[i], carried);
        total.Encapsulate(carried.GetMin());
        total.Encapsulate(carried.GetMax());
    }
    out = BoxOf(total);
    return true;
}

// Derives the world matrix, transform type and both bounds from the root bone. The bounds have
// three sources, tried in this order: the bones' current boxes when updating offscreen, a fresh
// computation when the stored box is dirty, and otherwise the stored box.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform* root = GetActualRootBone();
    if (root == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    root->GetPositionAndRotation(position, rotation);
    const uint32_t worldType = root->GetWorldTransformType();
    const bool boneBased = IsBoneBased();

    RendererTransformInfo& info = m_TransformInfo;
    Matrix4x4f rootMatrix;
    rootMatrix.SetTR(position, rotation);
    bool hasScale = false;
    // Skinned vertices already contain the root's scale, because PrepareSkin bases their matrices
    // on the root's inverse without scale. The world matrix therefore holds rotation and position
    // alone; with the scale in it as well, it would be applied twice.
    if (boneBased || worldType == 0)
    {
        info.worldMatrix = rootMatrix;
        // The mirror bit is kept although the matrix is free of scale: a mirroring scale sits in
        // the vertices and still reverses the triangles' winding.
        info.transformType = worldType & kMirroredScaleTransform;
        hasScale = worldType != 0;
    }
    else
    {
        root->GetLocalToWorldMatrix(info.worldMatrix);
        info.transformType = worldType;
    }
    // A weighted sum of rotations is in general not a rotation, so vertices that follow several
    // bones can be stretched unevenly even under an unscaled root.
    if (GetEffectiveSkinQuality() != 1)
        info.transformType |= kNonUniformScaleTransform;

    SkinnedMeshRendererManager* manager = Manager();
    const uint32_t bones = m_CachedMesh != nullptr ? m_CachedMesh->GetBindPoseCount() : 0;
    // On success the world box comes straight from the bones, the local box is that box taken back
    // through the root, and m_AABB with its dirty flag stays untouched. If a step fails, control
    // falls through to the stored box.
    if (m_UpdateWhenOffscreen && boneBased && manager != nullptr && bones > 0)
    {
        TempMemoryScope scope;
        const size_t bytes = bones * sizeof(Matrix4x4f) + 16;
        void* memory = TEMP_MEMORY_SCOPE_ALLOC(scope, bytes);
        // The 16 spare bytes allow rounding up to a multiple of 16: address 0x1008 becomes 0x1010,
        // and 0x1010 stays where it is.
        Matrix4x4f* matrices = reinterpret_cast<Matrix4x4f*>((reinterpret_cast<uintptr_t>(memory) + 15) & ~uintptr_t(15));
        AABB world;
        if (manager->CalculateBoneWorldMatrices(*this, matrices, bones) && CalculateBoneBasedBounds(matrices, bones, world))
        {
            info.worldBounds = world;
            Matrix4x4f inverse;
            inverse.SetTRInverse(position, rotation);
            TransformAABB(world, inverse, info.localBounds);
            return;
        }
    }

    if (m_DirtyAABB)
    {
        bool computed = false;
        AABB bounds = AABB::zero;
        if (boneBased)
        {
            if (manager != nullptr && bones > 0)
            {
                TempMemoryScope scope;
                const size_t bytes = bones * sizeof(Matrix4x4f) + 16;
        void* memory = TEMP_MEMORY_SCOPE_ALLOC(scope, bytes);
                Matrix4x4f* matrices =
                    reinterpret_cast<Matrix4x4f*>((reinterpret_cast<uintptr_t>(memory) + 15) & ~uintptr_t(15));
                if (manager->CalculateBoneWorldMatrices(*this, matrices, bones))
                {
                    // This inverse includes the scale, unlike the one used for skinning, so the
                    // box lands in the root's own local space. The full matrix further down takes
                    // it back to the world.
                    const Matrix4x4f toRoot = root->GetWorldToLocalMatrix();
                    for (uint32_t i = 0; i < bones; ++i)
                    {
                        // A local result is needed because the product replaces the very element
                        // it is computed from.
                        Matrix4x4f m;
                        MultiplyMatrices3x4(toRoot, matrices[i], m);
                        matrices[i] = m;
                    }
                    computed = CalculateBoneBasedBounds(matrices, bones, bounds);
                }
            }
        }
        else
        {
            bounds = m_CachedMesh->GetLocalAABB();
            computed = true;
        }
        // When the bones can't be evaluated the box is zero for now, and the dirty flag stays set,
        // so that the next call tries again.
        m_AABB = computed ? bounds : AABB::zero;
        if (computed)
        {
            m_DirtyAABB = false;
            if (manager != nullptr)
                manager->SetLocalAABB(*this, m_AABB);
        }
    }

    info.localBounds = m_AABB;
    // For a root without scale the rotation and translation are its full matrix, and the stored
    // box can serve as local bounds unchanged.
    if (worldType == 0)
    {
        TransformAABB(m_AABB, rootMatrix, info.worldBounds);
        return;
    }
    Matrix4x4f full;
    root->GetLocalToWorldMatrix(full);
    TransformAABB(m_AABB, full, info.worldBounds);
    // The world matrix leaves the scale out, so the local box has to contain it. The inverse of
    // rotation and translation times the full matrix leaves just the scale: a half size of 1 under
    // a root scaled by 2 becomes 2.
    if (hasScale)
    {
        Matrix4x4f inverse, scalePart;
        inverse.SetTRInverse(position, rotation);
        MultiplyMatrices3x4(inverse, full, scalePart);
        TransformAABB(m_AABB, scalePart, info.localBounds);
    }
}

// ---- skinning passes ----------------------------------------------------------------------------

bool SkinnedMeshRenderer::ComputeBoneSkinMatrices(SkinningData& data, const Matrix4x4f& base)
{
    // `base` decides the space in which the deformed vertices come out: PrepareSkin gives the
    // root's inverse without scale, PrepareSkinWithRootMatrix the matrix of its caller. A false
    // result obliges the caller to release the pass.
    SkinnedMeshRendererManager* manager = Manager();
    return manager != nullptr && m_CachedMesh != nullptr &&
           manager->CalculateSkinMatrices(*this, base, m_CachedMesh->GetBindPoses(), data.skinMatrices, static_cast<uint32_t>(data.boneCount));
}

// Describes vertex stream 0, the one stream that is deformed. A normal or tangent kept in another
// stream is flagged as absent, and its offset must then not be used. Source and output share one
// stride, so an attribute has the same offset in both. The source pointer leads into the mesh's
// own memory.
void SkinnedMeshRenderer::FillPassVertices(SkinningData& data) const
{
    const VertexData& vertices = m_CachedMesh->GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    data.sourceVertices = vertices.GetDataPtr() + stream.offset;
    data.sourceStride = data.outputStride = stream.stride;
    const ChannelInfo& normal = vertices.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kShaderChannelTangent);
    data.hasNormals = normal.dimension != 0 && normal.stream == 0 ? 1 : 0;
    data.hasTangents = tangent.dimension != 0 && tangent.stream == 0 ? 1 : 0;
    data.normalOffset = normal.offset;
    data.tangentOffset = tangent.offset;
}

// Builds the pass for the current pose, or returns null when there is nothing to deform; the
// caller owns the returned reference. The matrices may still be in the making when it returns: for
// an animator-driven mesh they are ready once data->fence has completed.
SkinningData* SkinnedMeshRenderer::PrepareSkin(uint32_t flags, JobBatchDispatcher* batch)
{
    // The mesh-user link keeps m_CachedMesh current: a deleted mesh has been forgotten already.
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0 || mesh->GetVertexData().GetDataPtr() == nullptr)
        return nullptr;
    const uint32_t bindPoses = mesh->GetBindPoseCount();
    bool bones = false;
    // Bind poses without bone weights do not stop the pass: it goes on with zero bones and applies
    // blend shapes alone.
    if (bindPoses != 0 && mesh->HasBoneWeights())
    {
        if (!mesh->VerifyBoneIndices(bindPoses))
        {
            ErrorStringObject("Bone weights do not match bones.", GetInstanceID());
            return nullptr;
        }
        bones = !m_Bones.empty() || BindAnimator();
        // A skinned mesh without bones or an animator skeleton to follow is not drawn deformed.
        if (!bones)
            return nullptr;
    }
    const uint32_t channels = GetBlendShapeChannelCount();
    const int32_t blendCount = channels != 0 ? CountActiveBlendShapes(m_BlendShapeWeights.data(), m_BlendShapeWeights.size(), channels) : 0;
    // Blend shapes are applied on the CPU only; the device skins bones alone.
    const bool gpuCapable = m_GPUSkinPoseBuffer != nullptr || (m_ComputeSkinning != nullptr && DeviceSkinsByCompute());
    // One active blend shape, or a mesh without bones, sends the pass to the CPU whatever the
    // device can do.
    const bool gpu = (flags & kSkinAllowGPU) != 0 && bones && blendCount == 0 && gpuCapable && DeviceSkinsOnGPU();

    SkinningData* data = SkinningData::Create(bones ? static_cast<int32_t>(bindPoses) : 0, blendCount);
    data->vertexCount = static_cast<int32_t>(mesh->GetVertexCount());
    data->gpuSkinning = gpu ? 1 : 0;
    if (bones)
    {
        data->bonesPerVertex = GetEffectiveSkinQuality();
        // Three influence layouts exist, for one, two and four bones. A quality of 3, or one above
        // 4, is therefore treated as 4.
        if (data->bonesPerVertex != 1 && data->bonesPerVertex != 2)
            data->bonesPerVertex = 4;
        data->boneInfluences = mesh->GetSkinWeights(data->bonesPerVertex);
        bool computed = false;
        if (!m_Bones.empty())
        {
            Transform* root = GetActualRootBone();
            computed = root != nullptr && ComputeBoneSkinMatrices(*data, root->GetWorldToLocalMatrixNoScale());
        }
        else if (GetSkinningFunction() != nullptr)
        {
            // Animator-driven: the animation module's routine fills the matrices in a job.
            SkinningRequest* request = ONDREL_NEW(SkinningRequest, kMemTempJobAlloc)();
            if (CreateAnimatorSkinningRequest(*request, static_cast<int>(bindPoses)))
            {
                // The acquired reference keeps the bind poses in place for the job even if the
                // mesh is edited meanwhile, since an owner copies a shared record before changing
                // it.
                request->meshData = mesh->AcquireSharedMeshData();
                request->rawMatrices = 0;
                request->releaseAfterUse = 1;
                // The job writes directly into the pass, so skinMatrices may not be read before
                // the fence has completed.
                request->SetOutput(data->skinMatrices);
                struct Run
                {
                    static void Job(void* user) { GetSkinningFunction()(static_cast<SkinningRequest*>(user)); }
                };
                // The job reads the animator's pose after the animator wrote it, and the
                // animator waits for the job before it writes or frees the pose again.
                JobFence* poseFence = nullptr;
                if (IAnimation* animation = GetIAnimation())
                    if (IAnimatorSkeletonSource* skeleton = dynamic_cast<IAnimatorSkeletonSource*>(m_BoundAnimator))
                        poseFence = animation->GetAnimatorPoseFence(skeleton);
                // Taken by value, because *poseFence is overwritten with this job's fence a few
                // lines below.
                const JobFence after = poseFence != nullptr ? *poseFence : JobFence();
                if (batch != nullptr)
                    batch->ScheduleJobDepends(data->fence, &Run::Job, request, after);
                else
                    ScheduleJobDepends(data->fence, &Run::Job, request, after);
                if (poseFence != nullptr)
                    *poseFence = data->fence;
                computed = true;
            }
            else
            {
                ONDREL_DELETE(request, kMemTempJobAlloc);
            }
        }
        if (!computed || data->boneInfluences == nullptr)
        {
            data->Release();
            return nullptr;
        }
    }
    if (blendCount > 0)
    {
        // The pass gets its own copy of the leading weights, so a later SetBlendShapeWeight does
        // not reach a job under way. The shape data itself is lent by the mesh.
        std::memcpy(data->blendShapeWeights, m_BlendShapeWeights.data(), size_t(blendCount) * sizeof(float));
        data->blendShapes = &mesh->GetBlendShapeData();
    }
    FillPassVertices(*data);
    if ((flags & kSkinNoVertexBuffer) == 0)
        if (GfxDevice* device = GetGfxDevice())
            CreateSkinnedVertexBuffer(*device, gpu);
    // Cleared when the pass is prepared and not when it has finished; otherwise AddAsRenderNode
    // would skin the same pose a second time.
    m_NeedsSkinning = false;
    // A device pass leaves before the CPU output is set up, so outputVertices is not assigned for
    // it even when kSkinToCPUVertices is given.
    if (gpu)
        return data;
    if ((flags & kSkinToCPUVertices) != 0)
    {
        // The array belongs to the renderer and is resized by the next such pass, so the output
        // pointer holds until then. The size is formed in size_t: 1000 vertices of 40 bytes need
        // 40000 bytes.
        m_CPUVertices.resize_uninitialized(size_t(data->outputStride) * size_t(data->vertexCount));
        data->outputVertices = m_CPUVertices.data();
    }
    return data;
}

// Completes a device pass with the influences in device memory. PrepareSkin fills in the CPU
// influences and source vertices for both kinds of pass, which is why a pass can still change to
// the CPU here.
SkinningData* SkinnedMeshRenderer::PrepareSkinGPU(uint32_t flags, JobBatchDispatcher* batch)
{
    SkinningData* data = PrepareSkin(flags, batch);
    if (data == nullptr || data->gpuSkinning == 0)
        return data;
    data->gpuBoneInfluences = m_CachedMesh->GetSkinBuffer(data->bonesPerVertex);
    if (data->gpuBoneInfluences == nullptr)
    {
        // The mesh could not give its influences to the device: this pass runs on the CPU.
        data->gpuSkinning = 0;
        // PrepareSkin made the buffer for the device to write; the CPU path needs one with dynamic
        // usage, so it is made anew.
        if ((flags & kSkinNoVertexBuffer) == 0)
            if (GfxDevice* device = GetGfxDevice())
                CreateSkinnedVertexBuffer(*device, false);
    }
    return data;
}

// A variant for callers that choose the output space themselves. It leaves gpuSkinning unset,
// creates no vertex buffer and does not clear m_NeedsSkinning, so normal drawing is unaffected. It
// needs an explicit bone list: an animator-driven renderer gets null.
SkinningData* SkinnedMeshRenderer::PrepareSkinWithRootMatrix(const Matrix4x4f& rootMatrix)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetVertexData().GetDataPtr() == nullptr || m_Bones.empty())
        return nullptr;
    const uint32_t bindPoses = mesh->GetBindPoseCount();
    if (bindPoses == 0 || !mesh->HasBoneWeights())
        return nullptr;
    if (!mesh->VerifyBoneIndices(bindPoses))
    {
        ErrorStringObject("Bone weights do not match bones.", GetInstanceID());
        return nullptr;
    }
    const uint32_t channels = GetBlendShapeChannelCount();
    const int32_t blendCount = channels != 0 ? CountActiveBlendShapes(m_BlendShapeWeights.data(), m_BlendShapeWeights.size(), channels) : 0;
    SkinningData* data = SkinningData::Create(static_cast<int32_t>(bindPoses), blendCount);
    data->vertexCount = static_cast<int32_t>(mesh->GetVertexCount());
    data->bonesPerVertex = GetEffectiveSkinQuality();
    if (data->bonesPerVertex != 1 && data->bonesPerVertex != 2)
        data->bonesPerVertex = 4;
    data->boneInfluences = mesh->GetSkinWeights(data->bonesPerVertex);
    // The influences are tested first, which spares the matrix work for a pass that would be
    // dropped anyway.
    if (data->boneInfluences == nullptr || !ComputeBoneSkinMatrices(*data, rootMatrix))
    {
        data->Release();
        return nullptr;
    }
    if (blendCount > 0)
    {
        std::memcpy(data->blendShapeWeights, m_BlendShapeWeights.data(), size_t(blendCount) * sizeof(float));
        data->blendShapes = &mesh->GetBlendShapeData();
    }
    FillPassVertices(*data);
    return data;
}

// A handle of 0 means that no job is outstanding. Clearing it afterwards makes a further call do
// nothing until another job is scheduled.
void SkinnedMeshRenderer::EndGeometryJob(GfxDevice& device)
{
    if (m_GeometryJobHandle == 0)
        return;
    device.EndGeometryJob(m_GeometryJobHandle);
    m_GeometryJobHandle = 0;
}

// Takes over the caller's reference to the pass: each path either releases it or marks it for
// release after its job, so the caller must not touch data afterwards. An earlier geometry job is
// ended first, as it may still be writing. `records` needs room for one more entry at `count`.
void SkinnedMeshRenderer::SkinOnGPUOrScheduleCPU(SkinningData* data, bool lastOfBatch, GfxDevice& device, GeometryJobRecord* records, int& count)
{
    EndGeometryJob(device);
    if (data == nullptr)
        return;
    GfxBuffer* buffer = static_cast<GfxBuffer*>(m_SkinnedVertexBuffer);
    const uint64_t bytes = uint64_t(data->outputStride) * uint64_t(data->vertexCount);
    // The size must match exactly, since the deformed vertices fill the buffer from start to end.
    // The upper limit is there because the record keeps the byte count in 32 bits.
    if (buffer == nullptr || buffer->GetDesc().size != bytes || bytes > 0xFFFFFFFFu)
    {
        // No destination to write into: nothing to schedule.
        data->Release();
        return;
    }
    if (data->gpuSkinning != 0)
    {
        Mesh* mesh = m_CachedMesh;
        MeshDrawBuffers streams;
        const uint32_t channels = mesh != nullptr ? SkinnedChannelMask(mesh->GetVertexData()) : 0;
        if (mesh == nullptr || data->gpuBoneInfluences == nullptr || !mesh->GetMeshBuffers(streams, channels) ||
            streams.vertexStreams[0].buffer == nullptr)
        {
            data->Release();
            return;
        }
        GfxBuffer* source = streams.vertexStreams[0].buffer;
        if (m_ComputeSkinning != nullptr && DeviceSkinsByCompute())
        {
            // The upload drops the reference it is given; the caller's stays for the dispatch.
            data->AddRef();
            m_ComputeSkinning->Update(data);
            device.SkinOnGPUCompute(source, data->gpuBoneInfluences, m_ComputeSkinning->GetBuffer(), buffer,
                static_cast<uint32_t>(data->vertexCount), static_cast<uint32_t>(data->bonesPerVertex), channels);
        }
        else
        {
            VertexSkinningInfo info;
            info.sourceVertices = source;
            info.boneInfluences = data->gpuBoneInfluences;
            info.poseBuffer = m_GPUSkinPoseBuffer;
            info.destination = buffer;
            info.vertexCount = static_cast<uint32_t>(data->vertexCount);
            info.bonesPerVertex = static_cast<uint32_t>(data->bonesPerVertex);
            info.channelMask = channels;
            info.stride = static_cast<uint32_t>(data->sourceStride);
            info.normalOffset = static_cast<uint32_t>(data->normalOffset);
            info.tangentOffset = static_cast<uint32_t>(data->tangentOffset);
            // True for the final device pass of a batch, so the device knows that no further one
            // follows.
            info.lastOfBatch = lastOfBatch;
            // An animator job may still be writing the matrices; they must be complete before the
            // pose buffer is filled from them.
            SyncFence(data->fence);
            info.poses = data->skinMatrices;
            info.boneCount = data->boneCount;
            device.UpdateSkinPoseBuffer(m_GPUSkinPoseBuffer, info);
            device.SkinOnGPU(info);
        }
        GfxDeviceDrawStats& stats = device.GetFrameStats().GetDrawStats();
        stats.skinnedMeshes += 1;
        stats.skinnedVertices += static_cast<uint64_t>(data->vertexCount);
        data->Release();
        return;
    }
    // The CPU job runs after this method returns and reads the mesh's vertices through plain
    // pointers. Holding the shared record keeps that memory alive and unchanged until then.
    if (data->sharedMeshData == nullptr && m_CachedMesh != nullptr)
        data->sharedMeshData = m_CachedMesh->AcquireSharedMeshData();
    m_GeometryJobHandle = device.AllocateGeometryJobHandle();
    GeometryJobRecord& record = records[count++];
    record = GeometryJobRecord();
    record.handle = m_GeometryJobHandle;
    // This address is all the job receives. The job casts it back to the whole pass, so
    // geometryOutput has to remain the first member of SkinningData.
    record.output = &data->geometryOutput;
    record.vertexBuffer = buffer;
    record.vertexOffset = 0;
    record.vertexBytes = static_cast<uint32_t>(bytes);
    data->releaseAfterJob = 1;
}

// Makes the current buffer fit the mesh and the writer: dynamic for the CPU, GPU-written for
// vertex skinning, static with raw access for compute. A buffer that already matches is kept,
// which is the usual case from frame to frame; one that carries a compute id is not reused for the
// other two kinds.
void SkinnedMeshRenderer::CreateSkinnedVertexBuffer(GfxDevice& device, bool gpu)
{
    if (m_CachedMesh == nullptr)
        return;
    const StreamInfo& stream = m_CachedMesh->GetVertexData().GetStream(0);
    GfxBufferDesc desc;
    desc.size = uint64_t(m_CachedMesh->GetVertexCount()) * stream.stride;
    desc.stride = stream.stride;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageDynamic;
    const bool compute = gpu && m_ComputeSkinning != nullptr && DeviceSkinsByCompute();
    if (compute)
    {
        desc.target = kGfxBufferTargetVertex | kGfxBufferTargetRaw;
        desc.usage = kGfxBufferUsageStatic;
    }
    else if (gpu)
        desc.usage = kGfxBufferUsageGPUWritten;
    GfxBuffer* current = static_cast<GfxBuffer*>(m_SkinnedVertexBuffer);
    if (current != nullptr)
    {
        const GfxBufferDesc& have = current->GetDesc();
        // A compute-written buffer carries an id of its own: the rest of the description decides.
        if (have.size == desc.size && have.stride == desc.stride && have.target == desc.target && have.usage == desc.usage &&
            have.secondHint == desc.secondHint && (compute || have.computeBufferID == 0))
            return;
        device.DeleteBuffer(current);
    }
    if (compute)
    {
        GfxDevice* backend = GetUncheckedBackendGfxDevice();
        desc.computeBufferID = (backend != nullptr ? backend : &device)->CreateComputeBufferID();
    }
    // A mesh without vertices gets no buffer, and SkinOnGPUOrScheduleCPU then drops the pass for
    // want of a destination.
    m_SkinnedVertexBuffer = desc.size != 0 ? device.CreateBuffer(desc, nullptr, 0) : nullptr;
}

// Skins this one renderer as a batch of its own, for when drawing finds no up-to-date vertices.
// True means that the work has been scheduled or given to the device, not that it has finished.
bool SkinnedMeshRenderer::SkinNow(GfxDevice& device)
{
    SkinningData* data = PrepareSkinGPU(kSkinAllowGPU);
    if (data == nullptr)
        return false;
    // Read beforehand, because the next call gives up the reference and the pass may be gone when
    // it returns.
    const bool gpu = data->gpuSkinning != 0;
    GeometryJobRecord record;
    int count = 0;
    SkinOnGPUOrScheduleCPU(data, true, device, &record, count);
    if (count != 0)
        device.ScheduleGeometryJobs(&DeformSkinnedMeshGeometryJob, &record, count);
    // A device pass adds no record, so for it the existence of a destination buffer decides the
    // result.
    return count != 0 || (gpu && m_SkinnedVertexBuffer != nullptr);
}

// Returns the index of the new node, or -1 when there is no mesh, no device or no skinned vertices
// to draw.
int SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // Mesh edits are uploaded before skinning, since a device pass reads its source vertices from
    // the mesh's own buffers.
    if ((m_CachedMesh->GetDirtyFlags() & (Mesh::kDirtyVertexData | Mesh::kDirtyIndexData)) != 0)
        m_CachedMesh->CreateMesh();
    GfxDevice* devicePointer = GetGfxDevice();
    if (devicePointer == nullptr)
        return -1;
    GfxDevice& device = *devicePointer;
    // Catches renderers the frame's batch did not reach, and also the first frame after a swap,
    // when the current slot is still empty.
    if ((m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinNow(device))
        return -1;
    // The job that fills the vertex buffer has to be ended before a draw can use that buffer.
    EndGeometryJob(device);
    const int index = BaseRenderer::AddAsRenderNode(queue, context);
    if (index == -1)
        return -1;
    LinearBlockBuffer& pageBuffer = context.materialPageBuffer != nullptr ? *context.materialPageBuffer : queue.GetLinearBuffer();
    RenderNode& node = queue.GetNode(static_cast<size_t>(index));
    node.geometryID = static_cast<int32_t>(m_CachedMesh->GetInternalMeshID());
    node.batchingKey = m_CachedMesh->GetInternalMeshID();
    if (m_SkinnedMotionVectors)
        node.rendererFlags |= RendererFlags::kSkinnedMotionVectorsBit;
    else
        node.rendererFlags &= ~RendererFlags::kSkinnedMotionVectorsBit;
    // The record is constructed in linear memory and is not deleted on its own; the node's cleanup
    // callback is in charge of it. The previous buffer passed below may be null, as it is before
    // the first swap.
    MeshRenderData* record = new (pageBuffer.Allocate(sizeof(MeshRenderData))) MeshRenderData();
    FillMeshRenderData(*record, *m_CachedMesh, nullptr, GetInstanceID(), static_cast<GfxBuffer*>(m_SkinnedVertexBuffer),
        static_cast<GfxBuffer*>(m_PreviousSkinnedVertexBuffer));
    node.customData = record;
    node.drawCallback = &DrawSkinnedMeshRenderNode;
    node.customDrawCallback = &DrawSkinnedMeshRenderNodeMotionVectors;
    node.drawMultipleCallback = nullptr; // skinned meshes are not batched
    node.cleanupCallback = &CleanupMeshRenderNode;
    return index;
}

void DrawSkinnedMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex)
{
    DrawSkinnedNode(queue, nodeIndex, passResult, subMeshIndex, false);
}

void DrawSkinnedMeshRenderNodeMotionVectors(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex)
{
    DrawSkinnedNode(queue, nodeIndex, passResult, subMeshIndex, true);
}

void DeformSkinnedMeshGeometryJob(GeometryJobOutput* output)
{
    // The record's output is the first member of its pass.
    DeformSkinnedMeshJob(reinterpret_cast<SkinningData*>(output));
}

// ---- stored form --------------------------------------------------------------------------------

void RegisterSkinnedMeshRendererNameConversions()
{
    // Lets data stored under the name m_LodMesh load into the field m_Mesh.
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
}

// The order of these calls is the stored layout, so moving, adding or removing one changes how
// existing data is read. Align follows the small flags so that the next field starts on an aligned
// offset.
template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Quality, "m_Quality", static_cast<TransferMetaFlags>(0x800000));
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    ::TransferAlignedArray(transfer, m_Bones, "m_Bones", CommonString::k_vector, static_cast<TransferMetaFlags>(1));
    ::TransferAlignedArray(transfer, m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    SkinnedStoredAABB bounds{m_AABB};
    transfer.Transfer(bounds, "m_AABB");
    // Stored beside the box, so that a loaded renderer knows whether the box can be used as it is
    // or has to be computed first.
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", static_cast<TransferMetaFlags>(1));
    transfer.Align();
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)
