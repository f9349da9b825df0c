#include "Runtime/Camera/Renderer.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RendererDefaults.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// The material class is not part of this program; its references are kept by instance id.
struct MaterialReference
{
    static const char* GetClassStringStatic() { return "Material"; }
};

int g_ParentHierarchySystem = -1;
TransformHierarchyChangeDispatch* g_ParentHierarchyDispatch = nullptr;
// What the class initialisation made (and so the class cleanup destroys).
RendererScene* g_OwnedScene = nullptr;
RendererTransformHandlers* g_OwnedHandlers = nullptr;

Object* ProduceRenderer(MemLabelId, ObjectCreationMode)
{
    return nullptr; // abstract
}

const bool kRendererAttached = AttachClassImplementation(ClassType::Renderer,
    ClassImplementation{&ProduceRenderer, static_cast<int32_t>(sizeof(Renderer)), &Renderer::InitializeClass,
        &Renderer::PostInitializeClass, &Renderer::CleanupClass});

bool IsRendererComponent(const Component* component)
{
    return component != nullptr && component->IsDerivedFrom(&ClassType::Renderer);
}

// A renderer's parent changed: its sorting groups must be searched again.
void OnRendererParentChanged(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transformObjects[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (IsRendererComponent(component))
                SortingGroupRegistry::ClearRendererSortingGroups(*static_cast<Renderer*>(component));
        }
    }
}

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(static_cast<Component*>(receiver));
    if (renderer.IsInScene())
        if (RendererScene* scene = GetRendererScene())
            scene->GetEntry(renderer.GetSceneHandle()).layer = renderer.GetLayer();
}

void OnCullSceneChanged(Object* receiver, int, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(static_cast<Component*>(receiver));
    GameObject* go = renderer.GetGameObject();
    if (renderer.IsInScene() && go != nullptr)
        if (RendererScene* scene = GetRendererScene())
            scene->GetEntry(renderer.GetSceneHandle()).cullScene = static_cast<int64_t>(go->GetCullSceneMask());
}
} // namespace

Renderer::Renderer(MemLabelId label, RendererType type, ObjectCreationMode)
    : Component(label), BaseRenderer(type), m_Materials(label)
{
    SetMotionVectors(1);
    SetReflectionProbeUsage(1);
    SetLightProbeUsage(1);
}

Renderer::~Renderer()
{
}

const TypeRecord* Renderer::GetType() const
{
    return &ClassType::Renderer;
}

void Renderer::InitializeClass()
{
    if (GetRendererScene() == nullptr)
    {
        g_OwnedScene = ONDREL_NEW(RendererScene, kMemRenderer)();
        SetRendererScene(g_OwnedScene);
    }
    if (GetRendererTransformHandlers() == nullptr)
    {
        g_OwnedHandlers = ONDREL_NEW(RendererTransformHandlers, kMemRenderer)();
        SetRendererTransformHandlers(g_OwnedHandlers);
    }
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::Renderer, kLayersChanged, &OnLayersChanged, nullptr);
    handler.RegisterMessageCallback(&ClassType::Renderer, kCullSceneChanged, &OnCullSceneChanged, nullptr);
    g_ParentHierarchyDispatch = GetTransformHierarchyChangeDispatch();
    if (TransformHierarchyChangeDispatch* dispatch = g_ParentHierarchyDispatch)
        g_ParentHierarchySystem = dispatch->RegisterSystem("Renderer::kSystemParentHierarchy",
            TransformHierarchyChangeDispatch::kHierarchyParentChanged, &OnRendererParentChanged);
}

void Renderer::PostInitializeClass()
{
}

void Renderer::CleanupClass()
{
    if (g_ParentHierarchySystem != -1 && g_ParentHierarchyDispatch != nullptr)
        g_ParentHierarchyDispatch->UnregisterSystem(g_ParentHierarchySystem);
    g_ParentHierarchySystem = -1;
    g_ParentHierarchyDispatch = nullptr;
    if (g_OwnedHandlers != nullptr)
    {
        if (GetRendererTransformHandlers() == g_OwnedHandlers)
            SetRendererTransformHandlers(nullptr);
        DeleteObjectWithLabel(g_OwnedHandlers, kMemRenderer);
        g_OwnedHandlers = nullptr;
    }
    if (g_OwnedScene != nullptr)
    {
        if (GetRendererScene() == g_OwnedScene)
            SetRendererScene(nullptr);
        DeleteObjectWithLabel(g_OwnedScene, kMemRenderer);
        g_OwnedScene = nullptr;
    }
}

int Renderer::GetParentHierarchySystem()
{
    return g_ParentHierarchySystem;
}

void Renderer::CleanupOnMainThread()
{
    if (IsInScene())
        RemoveFromScene();
    Component::CleanupOnMainThread();
}

void Renderer::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    RefreshSceneState();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    m_StaticBatchInfo.subMeshCount =
        static_cast<uint16_t>(std::min<size_t>(m_StaticBatchInfo.subMeshCount, m_Materials.size()));
}

void Renderer::Reset()
{
    Component::Reset();
    m_Materials.resize_initialized(1, 0);
}

void Renderer::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    if (IsInScene())
        RemoveFromScene();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
}

int Renderer::GetLayer() const
{
    return m_GameObject != nullptr ? static_cast<int>(m_GameObject->GetLayer()) : 0;
}

int32_t Renderer::GetMaterial(int index) const
{
    return RendererDefaults::GetMaterial(m_Materials.data(), m_Materials.size(), index);
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    return RendererDefaults::GetSubsetIndex(m_StaticBatchInfo.subMeshCount, m_StaticBatchInfo.firstSubMesh, materialIndex);
}

// ---- scene membership --------------------------------------------------------------------------

void Renderer::UpdateSceneMembership()
{
    const bool wanted = m_Enabled != 0 && m_Renderable != 0 && m_GameObject != nullptr && m_GameObject->IsActive();
    if (wanted && !IsInScene())
        AddToScene();
    else if (!wanted && IsInScene())
        RemoveFromScene();
}

void Renderer::RefreshSceneState()
{
    UpdateSceneMembership();
    UpdateSortingKey();
    if (IsInScene())
    {
        RendererSceneEntry& entry = GetRendererScene()->GetEntry(m_SceneHandle);
        entry.cullingFlags = (entry.cullingFlags & 0x3FFFFFFFu) | (GetCastShadows() << 30);
        entry.dynamicOccludee = GetDynamicOccludee() ? 1 : 0;
    }
}

void Renderer::AddToScene()
{
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr)
        return;
    m_SceneHandle = scene->AddRenderer(*this, GetLayer());
    if (m_SceneHandle == -1)
        return;
    RendererSceneEntry& entry = scene->GetEntry(m_SceneHandle);
    entry.cullingFlags = (entry.cullingFlags & 0x3FFFFFFFu) | (GetCastShadows() << 30);
    entry.dynamicOccludee = GetDynamicOccludee() ? 1 : 0;

    m_TransformFrame = -1;
    Transform* transform = m_GameObject->QueryTransform();
    if (transform != nullptr)
    {
        transform->EnsureHierarchy();
        TransformAccess access = transform->GetTransformAccess();
        RendererTransformHandlers* table = GetRendererTransformHandlers();
        const int system = table != nullptr ? table->GetTransformSystem(GetRendererType()) : -1;
        TransformChangeDispatch* dispatch = table != nullptr ? table->GetDispatch() : nullptr;
        if (system != -1 && dispatch != nullptr)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, system, true);
        MarkTransformChanged();
        if (g_ParentHierarchySystem != -1)
            if (TransformHierarchyChangeDispatch* hierarchyDispatch = g_ParentHierarchyDispatch)
                hierarchyDispatch->SetSystemInterested(*access.hierarchy, access.index, g_ParentHierarchySystem, true);
    }
    AddedToScene();
    entry.cullScene = static_cast<int64_t>(m_GameObject->GetCullSceneMask());
}

void Renderer::RemoveFromScene()
{
    RendererScene* scene = GetRendererScene();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    if (transform != nullptr && transform->GetTransformAccess().hierarchy != nullptr)
    {
        TransformAccess access = transform->GetTransformAccess();
        RendererTransformHandlers* table = GetRendererTransformHandlers();
        const int system = table != nullptr ? table->GetTransformSystem(GetRendererType()) : -1;
        TransformChangeDispatch* dispatch = table != nullptr ? table->GetDispatch() : nullptr;
        // Another renderer of the same type on this object keeps the shared interest.
        bool keepTypeInterest = false;
        bool keepHierarchyInterest = false;
        for (int c = 0; c < m_GameObject->GetComponentCount(); ++c)
        {
            Component* component = m_GameObject->GetComponentPtrAtIndex(c);
            if (component == this || !IsRendererComponent(component))
                continue;
            Renderer* other = static_cast<Renderer*>(component);
            if (!other->IsInScene())
                continue;
            keepHierarchyInterest = true;
            if (table != nullptr && table->GetTransformSystem(other->GetRendererType()) == system)
                keepTypeInterest = true;
        }
        if (system != -1 && dispatch != nullptr && !keepTypeInterest)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, system, false);
        if (g_ParentHierarchySystem != -1 && !keepHierarchyInterest)
            if (TransformHierarchyChangeDispatch* hierarchyDispatch = g_ParentHierarchyDispatch)
                hierarchyDispatch->SetSystemInterested(*access.hierarchy, access.index, g_ParentHierarchySystem, false);
    }
    if (scene != nullptr)
        scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (IsVisibleFlagSet())
        RendererBecameInvisible();
    RemovedFromScene();
}

// ---- transform information ---------------------------------------------------------------------

Transform* Renderer::GetTransform() const
{
    if (m_StaticBatchInfo.subMeshCount != 0 && m_StaticBatchRoot != 0)
    {
        Object* root = Object::IDToPointer(m_StaticBatchRoot);
        if (root != nullptr && root->IsDerivedFrom(&ClassType::Transform))
            return static_cast<Transform*>(root);
    }
    return m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
}

void Renderer::UpdateTransformInfo()
{
    RendererTransformHandlers* table = GetRendererTransformHandlers();
    RendererScene* scene = GetRendererScene();
    if (table != nullptr && scene != nullptr)
        table->UpdateSingleRenderer(*scene, *this);
}

const RendererTransformInfo& Renderer::GetTransformInfo()
{
    UpdateTransformInfo();
    return m_TransformInfo;
}

void Renderer::MarkTransformChanged()
{
    if (!IsInScene())
        return;
    Transform* transform = GetTransform();
    RendererTransformHandlers* table = GetRendererTransformHandlers();
    TransformChangeDispatch* dispatch = table != nullptr ? table->GetDispatch() : nullptr;
    if (transform == nullptr || table == nullptr || dispatch == nullptr)
        return;
    transform->EnsureHierarchy();
    const TransformAccess access = transform->GetTransformAccess();
    TransformHierarchy& h = *access.hierarchy;
    const uint64_t bits = table->GetSystemsMask() & h.interestedSystems[access.index];
    if (bits == 0)
        return;
    h.changedSystems[access.index] |= bits;
    h.pendingSystems |= bits;
    dispatch->QueueHierarchy(h);
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    if (static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(count, 0);
    m_StaticBatchInfo.subMeshCount = static_cast<uint16_t>(std::min<int>(m_StaticBatchInfo.subMeshCount, count));
    MarkTransformChanged();
}

void Renderer::SetMaterial(int32_t materialInstanceID, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
    {
        ErrorStringObject("Renderer::SetMaterial: index out of range", GetInstanceID());
        return;
    }
    m_Materials[index] = materialInstanceID;
}

// ---- sorting -----------------------------------------------------------------------------------

void Renderer::SetSortingOrder(int16_t order)
{
    m_SortingOrder = order;
    UpdateSortingKey();
}

void Renderer::SetSortingLayer(int16_t layerValue)
{
    m_SortingLayer = layerValue;
    UpdateSortingKey();
}

void Renderer::UpdateSortingKey()
{
    m_SortingKey = MakeSortingGroupSortKey(m_SortingLayer, m_SortingOrder);
    if (BaseRenderer::GetSortingGroupIndex() != kInvalidSortingGroupIndex)
        if (SortingGroupRegistry* registry = GetSortingGroupRegistry())
            registry->UpdateRendererSortingGroup(*this);
}

// ---- serialization -----------------------------------------------------------------------------

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    constexpr bool kReading = TransferFunction::IsReading();

    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(1));
    uint8_t castShadows = static_cast<uint8_t>(GetCastShadows());
    uint8_t receiveShadows = GetReceiveShadows() ? 1 : 0;
    uint8_t dynamicOccludee = GetDynamicOccludee() ? 1 : 0;
    uint8_t motionVectors = static_cast<uint8_t>(GetMotionVectors());
    uint8_t lightProbeUsage = static_cast<uint8_t>(GetLightProbeUsage());
    uint8_t reflectionProbeUsage = static_cast<uint8_t>(GetReflectionProbeUsage());
    transfer.Transfer(castShadows, "m_CastShadows");
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", static_cast<TransferMetaFlags>(256));
    transfer.Transfer(dynamicOccludee, "m_DynamicOccludee", static_cast<TransferMetaFlags>(256));
    transfer.Transfer(motionVectors, "m_MotionVectors");
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Align();
    if constexpr (kReading)
    {
        SetCastShadows(castShadows);
        SetReceiveShadows(receiveShadows != 0);
        SetDynamicOccludee(dynamicOccludee != 0);
        SetMotionVectors(motionVectors);
        SetLightProbeUsage(lightProbeUsage);
        SetReflectionProbeUsage(reflectionProbeUsage);
    }
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", static_cast<TransferMetaFlags>(0x800001));
    transfer.Transfer(m_RealtimeLightmapIndex, "m_LightmapIndexDynamic", static_cast<TransferMetaFlags>(0x800001));
    transfer.Transfer(m_LightmapScaleOffset, "m_LightmapTilingOffset", static_cast<TransferMetaFlags>(0x800001));
    transfer.Transfer(m_RealtimeLightmapScaleOffset, "m_LightmapTilingOffsetDynamic", static_cast<TransferMetaFlags>(0x800001));

    dynamic_array<PPtr<MaterialReference>> materials(kMemTempAlloc);
    materials.resize_initialized(m_Materials.size());
    for (size_t i = 0; i < m_Materials.size(); ++i)
        materials[i].SetInstanceID(m_Materials[i]);
    transfer.Transfer(materials, "m_Materials");
    transfer.Align();

    transfer.Transfer(m_StaticBatchInfo, "m_StaticBatchInfo", static_cast<TransferMetaFlags>(1));
    PPtr<Transform> staticBatchRoot(m_StaticBatchRoot);
    PPtr<Transform> probeAnchor(m_ProbeAnchor);
    PPtr<GameObject> probeVolumeOverride(m_LightProbeVolumeOverride);
    transfer.Transfer(staticBatchRoot, "m_StaticBatchRoot", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    transfer.Transfer(probeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", static_cast<TransferMetaFlags>(0x800001));
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", static_cast<TransferMetaFlags>(1));
    transfer.Align();

    bool writeBack = kReading;
    if constexpr (kRemap)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
    {
        m_Materials.resize_initialized(materials.size(), 0);
        for (size_t i = 0; i < materials.size(); ++i)
            m_Materials[i] = materials[i].GetInstanceID();
        m_StaticBatchRoot = staticBatchRoot.GetInstanceID();
        m_ProbeAnchor = probeAnchor.GetInstanceID();
        m_LightProbeVolumeOverride = probeVolumeOverride.GetInstanceID();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Renderer)

template void Renderer::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Renderer::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Renderer::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Renderer::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Renderer::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
