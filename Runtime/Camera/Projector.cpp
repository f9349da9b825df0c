/*
 * Projects a material onto renderers by drawing them again with it. An enabled projector registers
 * with the render manager; for each camera AddRenderNode gathers the earlier renderer nodes that
 * touch its frustum and stores them with the matrices in page memory. DrawProjectorNode later
 * applies the material's passes and calls each receiver's own draw callback, and
 * CleanupProjectorNode gives back the material reference. Receivers are kept as queue indices, so
 * the queue's order must not change between gathering and drawing.
 */
#include "Runtime/Camera/Projector.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedPPtr.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FrustumPlanes.h"
#include "Runtime/Camera/RenderLoops/RenderLoopDispatch.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/PageAllocator.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The constant exists for its initialiser, which attaches the class functions during static
// initialisation.
const bool kProjectorAttached = AttachClassImplementation(ClassType::Projector,
    ClassImplementation{&Projector::Produce, static_cast<int32_t>(sizeof(Projector)), &Projector::InitializeClass, nullptr,
        &Projector::CleanupClass});

constexpr float kProjectorMinMagnitude = 1e-8f;
// Keeps far minus near away from zero, because CalculateMatrices divides by that difference.
constexpr float kProjectorMinPlaneGap = 0.01f;

// A magnitude below 1e-8 keeps its sign at 1e-8 (only values below 0 count as negative).
float ProjectorClampMagnitude(float value)
{
    if (std::fabs(value) >= kProjectorMinMagnitude)
        return value;
    // 0 becomes 1e-8 and -1e-9 becomes -1e-8, so a value can be divided by without losing its
    // direction.
    return value < 0.0f ? -kProjectorMinMagnitude : kProjectorMinMagnitude;
}

float ProjectorDefaultIfNaN(float value, float fallback)
{
    return std::isnan(value) ? fallback : value;
}

// What the projector node draws, in the camera's page memory for the node's lifetime.
struct ProjectorDrawData
{
    SharedMaterialData* material; // one reference, dropped by the cleanup callback
    ProjectorMatrices matrices;
    // A plain pointer without a reference of its own; the shader must outlive the node.
    Shader* shader;
    int32_t subShaderIndex;
    // Counted when the node was queued; drawing also checks the subshader's current count.
    int32_t passCount;
    uint32_t receiverCount;
    // Indices into the same queue as the projector's node, all lower than its own index.
    const uint32_t* receivers;
};

void ProjectorSetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (!FindBuiltinMatrixParam(name, index) || index < 0)
        return;
    device.GetBuiltinParamValues().GetWritableMatrixParam(index) = m;
    device.GetBuiltinParamValues().SetChanged(true);
}

// Gives a × b, so a point passes through `b` first: receiver space to world, then world to
// projector space.
Matrix4x4f ProjectorMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out *= b;
    return out;
}

// A slot opts out only when its shader resolves and carries the flag. A missing material array, a
// slot past its end or an unresolved shader counts as accepting projectors.
bool ProjectorSlotIgnoresProjector(const RenderNode& node, int slot)
{
    if (node.materials == nullptr || slot >= node.materialCount)
        return false;
    const Shader* shader = ResolveRenderNodeShader(node.materials[slot].sharedMaterial);
    const RuntimeShader* form = shader != nullptr ? shader->GetRuntimeShaderConst() : nullptr;
    return form != nullptr && form->GetIgnoreProjector();
}

void DrawProjectorNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const ProjectorDrawData* data = static_cast<const ProjectorDrawData*>(node.customData);
    GfxDevice* device = GetGfxDevice();
    // The pass result is the shader pass context. Its constness is cast away because the keywords
    // are changed for each apply and then put back.
    ShaderPassContext* context = const_cast<ShaderPassContext*>(static_cast<const ShaderPassContext*>(passResult));
    if (data == nullptr || device == nullptr || context == nullptr || data->material == nullptr || data->shader == nullptr)
        return;
    const RuntimeShader* form = data->shader->GetRuntimeShaderConst();
    const SubShader* subShader = form != nullptr ? form->GetSubShader(data->subShaderIndex) : nullptr;
    if (subShader == nullptr)
        return;

    // Receivers set their own world matrix in the loop, so the matrices are saved here and
    // restored once after the last one.
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Matrix4x4f savedView = device->GetViewMatrix();
    for (uint32_t r = 0; r < data->receiverCount; ++r)
    {
        const uint32_t receiverIndex = data->receivers[r];
        const RenderNode& receiver = queue.GetNode(receiverIndex);
        // The stored matrices start from world space. Multiplying by the receiver's world matrix
        // lets the shader feed them object-space vertices, which is why they are set again for
        // each receiver.
        ProjectorSetBuiltinMatrix(*device, "ondrel_Projector", ProjectorMultiply(data->matrices.projector, receiver.worldMatrix));
        ProjectorSetBuiltinMatrix(*device, "ondrel_ProjectorDistance", ProjectorMultiply(data->matrices.distance, receiver.worldMatrix));
        ProjectorSetBuiltinMatrix(*device, "ondrel_ProjectorClip", ProjectorMultiply(data->matrices.clip, receiver.worldMatrix));
        device->SetWorldMatrixAndType(receiver.worldMatrix, receiver.transformType);
        for (int p = 0; p < data->passCount && p < subShader->GetPassCount(); ++p)
        {
            // The material's keywords are added to those already active, for this apply only.
            // Restoring the copy straight away keeps them from leaking into the next pass or
            // receiver.
            const ShaderKeywordSet saved = context->keywords;
            for (int w = 0; w < 4; ++w)
                context->keywords.m_Bits[w] |= data->material->keywords.m_Bits[w];
            const int applied = ApplyMaterialPass(*data->material, *context, data->shader, subShader->GetPass(p), p, nullptr, nullptr);
            context->keywords = saved;
            // A negative result means the pass could not be applied, so drawing would use whatever
            // pass was current before.
            if (applied < 0 || receiver.drawCallback == nullptr)
                continue;
            const uint32_t count = receiver.staticBatchInfo.subMeshCount;
            for (int slot = 0; slot < receiver.materialCount; ++slot)
            {
                if (ProjectorSlotIgnoresProjector(receiver, slot))
                    continue;
                // Slots beyond the batch's submeshes repeat the last one. With 2 submeshes
                // starting at 4, slots 0, 1 and 2 draw submeshes 4, 5 and 5. A count of 0 uses the
                // slot number directly.
                const uint32_t offset = (count == 0 || static_cast<uint32_t>(slot) < count) ? static_cast<uint32_t>(slot) : count - 1;
                receiver.drawCallback(queue, receiverIndex, passResult, static_cast<int>(receiver.staticBatchInfo.firstSubMesh + offset));
            }
        }
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

// Drops the reference taken in AddRenderNode. Clearing the pointer makes a second call harmless
// and a later draw return early. The data block itself belongs to the page buffer and is not freed
// here.
void CleanupProjectorNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    ProjectorDrawData* data = static_cast<ProjectorDrawData*>(node.customData);
    if (data != nullptr && data->material != nullptr)
    {
        data->material->Release();
        data->material = nullptr;
    }
}

int AppendProjectorRenderNode(int renderQueue, uint32_t nodeIndex, Projector& projector, RenderNodeQueue& queue, LinearBlockBuffer& pageBuffer)
{
    return projector.AddRenderNode(renderQueue, nodeIndex, queue, pageBuffer);
}
} // namespace

void InstallProjectorRenderNodes()
{
    SetProjectorAppendRenderNodeFunction(&AppendProjectorRenderNode);
}

Projector::Projector(MemLabelId label) : Behaviour(label)
{
}

Projector::~Projector() = default;

const TypeRecord* Projector::GetType() const
{
    return &ClassType::Projector;
}

Object* Projector::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(Projector, label, 16)(label);
}

void Projector::InitializeClass()
{
    // Data that uses the first spelling is accepted for the field that Transfer names with the
    // second.
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
    InstallProjectorRenderNodes();
}

void Projector::CleanupClass()
{
    // Clears the hook only while it still points to this file's function, so a replacement
    // installed by someone else stays.
    if (GetProjectorAppendRenderNodeFunction() == &AppendProjectorRenderNode)
        SetProjectorAppendRenderNodeFunction(nullptr);
}

// CheckConsistency repeats these numbers as its fallbacks for NaN, so the two lists have to change
// together. The material is not set here.
void Projector::Reset()
{
    Behaviour::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers = 0;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // NaN passes every magnitude and ordering test below, so it takes the reset value first.
    m_NearClipPlane = ProjectorDefaultIfNaN(m_NearClipPlane, 0.1f);
    m_FarClipPlane = ProjectorDefaultIfNaN(m_FarClipPlane, 100.0f);
    m_FieldOfView = ProjectorDefaultIfNaN(m_FieldOfView, 60.0f);
    m_AspectRatio = ProjectorDefaultIfNaN(m_AspectRatio, 1.0f);
    m_OrthographicSize = ProjectorDefaultIfNaN(m_OrthographicSize, 10.0f);
    if (m_Orthographic)
    {
        // Orthographic planes may be negative or in reverse order; only their distance matters,
        // and far moves on the side where it already lies. Near 5 with far 4.995 gives 4.99, with
        // far 5.005 gives 5.01.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < kProjectorMinPlaneGap)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - kProjectorMinPlaneGap : m_NearClipPlane + kProjectorMinPlaneGap;
    }
    else
    {
        // A perspective needs a positive near plane with far beyond it. Near is corrected first
        // because far is measured from it: 0 and 0 become 0.01 and 0.02.
        if (m_NearClipPlane < kProjectorMinPlaneGap)
            m_NearClipPlane = kProjectorMinPlaneGap;
        if (m_FarClipPlane < m_NearClipPlane + kProjectorMinPlaneGap)
            m_FarClipPlane = m_NearClipPlane + kProjectorMinPlaneGap;
    }
    // A zero angle, aspect or size would give a projection without a usable scale. Negative values
    // keep their sign.
    m_FieldOfView = ProjectorClampMagnitude(m_FieldOfView);
    m_AspectRatio = ProjectorClampMagnitude(m_AspectRatio);
    m_OrthographicSize = ProjectorClampMagnitude(m_OrthographicSize);
}

// Looks the id up on each call, so an object that is gone, or one that is not a material, gives
// null instead of a stale pointer.
Material* Projector::GetMaterial() const
{
    Object* object = m_Material != 0 ? Object::IDToPointer(m_Material) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
}

void Projector::SetMaterial(Material* material)
{
    m_Material = material != nullptr ? material->GetInstanceID() : 0;
    // The render queue comes from the material, so a registered projector must register again when
    // the material changes. An inactive one only stores the id.
    if (IsActiveAndEnabled())
        AddToManager();
}

int Projector::GetRenderQueueFor(const Material* material)
{
    if (material == nullptr)
        return kDefaultRenderQueue;
    const int queue = material->GetActualRenderQueue();
    // A material in queue 2000 is moved to the projector default, which is also used without a
    // material; any other queue, such as 3000, is kept.
    return queue == 2000 ? kDefaultRenderQueue : queue;
}

void Projector::AddToManager()
{
    RenderManager& manager = GetRenderManager();
    // Removing first keeps the projector registered once, under its current queue.
    manager.RemoveProjector(*this);
    manager.AddProjector(*this, GetRenderQueueFor(GetMaterial()));
}

void Projector::RemoveFromManager()
{
    GetRenderManager().RemoveProjector(*this);
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        const float size = m_OrthographicSize;
        // The size is half the height, and the aspect scales the width: size 10 with aspect 2
        // spans -20 to 20 across and -10 to 10 up.
        m.SetOrtho(-m_AspectRatio * size, m_AspectRatio * size, -size, size, m_NearClipPlane, m_FarClipPlane);
    }
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

void Projector::CalculateMatrices(ProjectorMatrices& out)
{
    Matrix4x4f world;
    world.SetIdentity();
    // Without a game object or transform the projector sits at the world origin. The object's
    // scale is left out, so only position and rotation affect the projection.
    if (GameObject* go = GetGameObject())
        if (Transform* transform = go->QueryTransform())
            world = transform->GetWorldToLocalMatrixNoScale();
    const Matrix4x4f projection = GetProjectionMatrix();

    Matrix4x4f m;
    // Remaps the projected x and y from -1..1 to 0..1: the sides are halved in projector space,
    // and the offset of 0.5 is multiplied by w, so it survives the divide. An edge at 1 becomes
    // 0.5 + 0.5 = 1. The z flip is needed because the projector looks along +z while the
    // projection looks along -z.
    m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    m *= projection;
    m.Scale(Vector3f(1.0f, 1.0f, -1.0f));
    m.Scale(Vector3f(0.5f, 0.5f, 1.0f));
    m *= world;
    out.projector = m;

    // D: x' = z.
    Matrix4x4f d;
    d.SetIdentity();
    d[0] = 0.0f;
    d[8] = 1.0f;
    // Together with `d` this puts depth divided by far into x: with far at 100, a point 25 in
    // front gives 0.25.
    const float invFar = 1.0f / m_FarClipPlane;
    m = d;
    m.Scale(Vector3f(invFar, invFar, invFar));
    m *= world;
    out.distance = m;

    // Here x runs from 0 at the near plane to 1 at the far plane: near 1 and far 101 put depth 51
    // at 50 / 100 = 0.5. CheckConsistency keeps the planes apart, so the divisor is not zero.
    const float k = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    m = d;
    m.Scale(Vector3f(k, k, k));
    m.Translate(Vector3f(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane));
    m *= world;
    out.clip = m;

    // Leaves out the 0..1 remap, because the frustum planes are extracted from plain clip space.
    m = projection;
    m.Scale(Vector3f(1.0f, 1.0f, -1.0f));
    m *= world;
    out.culling = m;
}

bool Projector::IsVisibleToCamera(const Camera& camera) const
{
    const GameObject* go = GetGameObject();
    const uint32_t layer = go != nullptr ? go->GetLayer() : 0;
    // The range test comes first because shifting by 32 or more is undefined. A projector without
    // a game object counts as layer 0.
    if (layer >= 32 || (camera.GetCullingMask() & (1u << layer)) == 0)
        return false;
    // Cameras that draw with a replacement shader get no projectors.
    return camera.GetReplacementShader() == nullptr;
}

// Fills the queue's existing slot `nodeIndex` and returns 1, or returns 0 and leaves the slot
// untouched when there is nothing to draw.
int Projector::AddRenderNode(int renderQueue, uint32_t nodeIndex, RenderNodeQueue& queue, LinearBlockBuffer& pageBuffer)
{
    Material* material = GetMaterial();
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    if (material == nullptr || camera == nullptr || nodeIndex >= queue.size() || !IsVisibleToCamera(*camera))
        return 0;

    ProjectorMatrices matrices;
    CalculateMatrices(matrices);
    Plane planes[6];
    ExtractProjectionPlanes(matrices.culling, planes);

    dynamic_array<uint32_t> receivers(kMemTempAlloc);
    // Only nodes before the projector's own slot can receive it, so renderers must be queued
    // first. The kind test keeps projectors from receiving each other.
    for (uint32_t i = 0; i < nodeIndex; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (node.nodeKind != kRenderNodeRenderer)
            continue;
        // A layer outside 0 to 31 yields no bit and so cannot be ignored. An ignore mask of 256
        // skips layer 8.
        const uint32_t layerBit = node.layer >= 0 && node.layer < 32 ? 1u << node.layer : 0u;
        if ((m_IgnoreLayers & layerBit) != 0)
            continue;
        if (IntersectAABBPlanes(node.worldBounds, planes, 6))
            receivers.push_back(i);
    }
    if (receivers.empty())
        return 0;

    Shader* shader = material->GetShader();
    // From here on the reference must either be released on an early return or pass to the node,
    // whose cleanup drops it.
    SharedMaterialData* shared = material->AcquireSharedMaterialData();
    if (shader == nullptr || shared == nullptr)
    {
        if (shared != nullptr)
            shared->Release();
        return 0;
    }
    // Rounds up to a multiple of 8: three receivers take 12 bytes and reserve 16.
    const size_t receiverBytes = (receivers.size() * sizeof(uint32_t) + 7) & ~size_t(7);
    uint32_t* receiverCopy = static_cast<uint32_t*>(pageBuffer.Allocate(receiverBytes));
    // The page buffer hands out 8-byte aligned blocks; the matrices want their own alignment.
    constexpr size_t kAlign = alignof(ProjectorDrawData);
    void* raw = pageBuffer.Allocate(sizeof(ProjectorDrawData) + kAlign);
    // Moves up to the next aligned address, at most kAlign - 1 bytes on, which the extra kAlign
    // bytes cover. With an alignment of 16, an address ending in 8 moves up by 8.
    void* storage = raw != nullptr ? reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(raw) + kAlign - 1) & ~(uintptr_t(kAlign) - 1)) : nullptr;
    if (receiverCopy == nullptr || storage == nullptr)
    {
        shared->Release();
        return 0;
    }
    // The temporary array ends with this call, so the node needs its own copy for drawing.
    std::memcpy(receiverCopy, receivers.data(), receivers.size() * sizeof(uint32_t));
    const RuntimeShader* form = shader->GetRuntimeShaderConst();
    const SubShader* first = form != nullptr ? form->GetSubShader(0) : nullptr;
    // Subshader 0 is used throughout. Without a runtime shader the pass count is 0 and the node
    // draws nothing.
    ProjectorDrawData* data = new (storage) ProjectorDrawData{shared, matrices, shader, 0, first != nullptr ? first->GetPassCount() : 0,
        static_cast<uint32_t>(receivers.size()), receiverCopy};

    RenderNode& node = queue.GetNode(nodeIndex);
    // The fields not set below stay zero, so nothing of the slot's former contents remains. For
    // this node kind `layer` holds the render queue, not an object layer.
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    node.nodeKind = kRenderNodeProjector;
    node.layer = renderQueue;
    node.drawCallback = &DrawProjectorNode;
    node.cleanupCallback = &CleanupProjectorNode;
    node.customData = data;
    return 1;
}

// ---- stored form ----

template <class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // Pads after the one-byte flag so that the next float starts aligned. The order of these calls
    // and this padding define the stored layout.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    NamedPPtr<"Material"> material;
    material.instanceID = m_Material;
    transfer.Transfer(material, "m_Material");
    BitField ignore;
    ignore.m_Bits = m_IgnoreLayers;
    transfer.Transfer(ignore, "m_IgnoreLayers");
    // The material and layer mask travel through local wrappers, so they are copied back only when
    // the transfer may have changed them: on reading, or when a reference remap writes its results
    // back.
    bool writeBack = TransferFunction::IsReading();
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
    {
        m_Material = material.instanceID;
        m_IgnoreLayers = ignore.m_Bits;
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Projector)

template void Projector::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
// The template body is defined only in this source file, so each transfer type used elsewhere
// needs its own instantiation in this list.
template void Projector::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Projector::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Projector::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Projector::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
