/*
 * Connects a renderer component to the renderer scene: it enters and leaves the scene as its
 * enabled, renderable and active states change, and its scene entry is kept in step with the
 * component. SetEnabled, SetRenderable and AfterLoad all lead to UpdateSceneMembership, which
 * calls AddToScene or RemoveFromScene. The scene handle links the two sides, and SceneEntryOf
 * turns it into an entry for the message callbacks and refresh methods. The renderer counts, the
 * parent-change system and the identity transform are shared by all renderers, set up by
 * InitializeClass and PostInitializeClass and dropped by CleanupClass. Transform changes are
 * marked and queued for the dispatch, while UpdateTransformInfo brings a single renderer up to
 * date at once.
 */
#include "Runtime/Camera/Renderer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RendererDefaults.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/RendererAnimationBinding.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RendererTransformHandlers.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

MessageIdentifier kBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts);
MessageIdentifier kWillRenderObject("OnWillRenderObject",
    MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled | MessageIdentifier::kUseNotificationMask);

namespace
{
constexpr uint32_t kIdentityTransformHideFlags = 125;

// -1 means that no system is registered. The dispatch is remembered beside it so that CleanupClass
// unregisters from the same dispatch that issued the number.
int g_ParentHierarchySystem = -1;
TransformHierarchyChangeDispatch* g_ParentHierarchyDispatch = nullptr;
int32_t g_IdentityTransformID = 0;
[[maybe_unused]] const bool g_IdentityTransformIDForgotten = RegisterRunTimeIDCache(&g_IdentityTransformID);
// Game-object instance id -> number of its renderers in the scene.
using RendererCountMap = HashMap<int32_t, int32_t, IntegerKeyHasher>;
// An object has an entry only while its count is above zero, because RemoveFromScene erases it at
// zero. The map's size is therefore the number of game objects with a renderer in the scene.
RendererCountMap* g_RendererCounts = nullptr;

// Every live renderer. Renderers are made on the loading thread too, so the list has a lock of its
// own; its storage goes with the last renderer, so nothing outlives the renderers.
struct LiveRendererList
{
    Mutex mutex;
    dynamic_array<Renderer*>* renderers = nullptr;
};
// A function-local static is constructed on first use, and C++ makes that construction
// thread-safe, so a renderer made on any thread finds a ready mutex.
LiveRendererList& GetLiveRendererList()
{
    static LiveRendererList s_LiveRenderers;
    return s_LiveRenderers;
}

Object* ProduceRenderer(MemLabelId, ObjectCreationMode)
{
    return nullptr; // abstract
}

const bool kRendererAttached = AttachClassImplementation(ClassType::Renderer,
    ClassImplementation{&ProduceRenderer, static_cast<int32_t>(sizeof(Renderer)), &Renderer::InitializeClass,
        &Renderer::PostInitializeClass, &Renderer::CleanupClass});

// Accepts null, so callers can pass the result of GetComponentPtrAtIndex straight in.
bool IsRendererComponent(const Component* component)
{
    return component != nullptr && component->IsDerivedFrom(&ClassType::Renderer);
}

// A loaded object of the type, without loading; null for 0 or a missing object.
template <class T>
T* FindLoaded(int32_t instanceID, const TypeRecord& type)
{
    InstanceIDMap* map = instanceID != 0 ? GetInstanceIDMap() : nullptr;
    Object* object = map != nullptr ? map->Find(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&type) ? static_cast<T*>(object) : nullptr;
}

// A renderer's parent changed: its sorting groups must be searched again.
void OnRendererParentChanged(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // The access holds only a hierarchy and an index; the hierarchy's object array leads back
        // to the Transform, whose slot may be null.
        Transform* transform = transforms[i].hierarchy->transformObjects[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObject() : nullptr;
        if (go == nullptr)
            continue;
        // The system reports transforms, not renderers, so every renderer component on the object
        // has its groups cleared.
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (IsRendererComponent(component))
                SortingGroupRegistry::ClearRendererSortingGroups(*static_cast<Renderer*>(component));
        }
    }
}

// Gives null for a renderer outside the scene (handle -1) and for a handle past the end of the
// entries. Adding renderers can move the entry array, so look the entry up again after such a call
// instead of keeping the pointer.
RendererSceneEntry* SceneEntryOf(const Renderer& renderer)
{
    RendererScene* scene = GetRendererScene();
    const int32_t handle = renderer.GetSceneHandle();
    if (scene == nullptr || handle < 0 || static_cast<size_t>(handle) >= scene->GetRendererCount())
        return nullptr;
    return &scene->GetEntry(handle);
}

void OnLayersChanged(Object* receiver, int, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(static_cast<Component*>(receiver));
    // The entry holds its own copy of the layer, and this message keeps the copy current while the
    // renderer is in the scene.
    if (RendererSceneEntry* entry = SceneEntryOf(renderer))
        entry->layer = renderer.GetLayer();
}

void SetCullSceneFromGameObject(Renderer& renderer)
{
    GameObject* go = renderer.GetGameObject();
    RendererSceneEntry* entry = SceneEntryOf(renderer);
    if (entry != nullptr && go != nullptr)
        entry->cullScene = static_cast<int64_t>(go->GetCullSceneMask());
}

void OnCullSceneChanged(Object* receiver, int, MessageData&)
{
    SetCullSceneFromGameObject(*static_cast<Renderer*>(static_cast<Component*>(receiver)));
}

// A hierarchy moved to another loaded scene: every renderer in it takes its root's scene.
void UpdateCullSceneOfHierarchy(Transform& transform)
{
    if (GameObject* go = transform.GetGameObject())
    {
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (IsRendererComponent(component))
                SetCullSceneFromGameObject(*static_cast<Renderer*>(component));
        }
    }
    // Children are visited even when this object has no renderer or no game object, since
    // renderers may sit at any depth.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        UpdateCullSceneOfHierarchy(*transform.GetChild(i));
}

void OnRootMovedToScene(Transform* root)
{
    if (root != nullptr)
        UpdateCullSceneOfHierarchy(*root);
}

void SetCastShadowAndOccludee(RendererSceneEntry& entry, const BaseRenderer& renderer)
{
    // The old shadow bits are cleared before the new mode is merged in; with the OR alone, bits of
    // the previous mode would survive. The other culling flags stay as they are.
    entry.cullingFlags = (entry.cullingFlags & ~RendererSceneEntry::kCastShadowsMask) |
        (renderer.GetCastShadows() << RendererSceneEntry::kCastShadowsShift);
    entry.dynamicOccludee = renderer.GetDynamicOccludee() ? 1 : 0;
}

// Whether the game object's supported-message set holds "OnWillRenderObject".
bool HandlesWillRenderObject(const GameObject& go)
{
    const int id = kWillRenderObject.messageID;
    // The message set is a 32-bit mask indexed by the id modulo 32: id 5 tests bit 5 and id 35
    // tests bit 3. A negative id is rejected first, because its remainder could be a negative
    // shift count.
    return id >= 0 && (go.GetSupportedMessages() & (1u << (id % 32))) != 0;
}
} // namespace

// A single NaN or infinite component of the center or the extent makes the whole box count as not
// finite.
bool IsFiniteBounds(const AABB& bounds)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(bounds.m_Center[i]) || !std::isfinite(bounds.m_Extent[i]))
            return false;
    }
    return true;
}

Renderer::Renderer(MemLabelId label, RendererType type, ObjectCreationMode)
    : Component(label), BaseRenderer(type), m_Materials(label)
{
    SetMotionVectors(1);
    SetReflectionProbeUsage(1);
    SetLightProbeUsage(1);
    LiveRendererList& live = GetLiveRendererList();
    Mutex::AutoLock lock(live.mutex);
    if (live.renderers == nullptr)
        live.renderers = ONDREL_NEW(dynamic_array<Renderer*>, kMemRenderer)(kMemRenderer);
    // The index is taken before the push: with three live renderers the new one gets index 3, the
    // slot push_back then fills. The destructor relies on it to find its slot without a search.
    m_LiveIndex = static_cast<int32_t>(live.renderers->size());
    live.renderers->push_back(this);
}

Renderer::~Renderer()
{
    {
        // The inner block ends the lock before the scene is called below, so the list's mutex is
        // not held during that call.
        LiveRendererList& live = GetLiveRendererList();
        Mutex::AutoLock lock(live.mutex);
        dynamic_array<Renderer*>& renderers = *live.renderers;
        Renderer* last = renderers.back();
        // Removal moves the last renderer into the freed slot. With A, B, C in the list,
        // destroying A puts C at index 0, sets C's index to 0 and drops the last slot. Order is
        // not kept. When this renderer is itself the last, both assignments change nothing.
        renderers[static_cast<size_t>(m_LiveIndex)] = last;
        last->m_LiveIndex = m_LiveIndex;
        renderers.pop_back();
        if (renderers.empty())
        {
            ONDREL_DELETE(live.renderers, kMemRenderer);
            live.renderers = nullptr;
        }
    }
    // A busy scene may still hold this renderer among its waiting additions; left there, it would
    // be added after its memory is gone.
    if (RendererScene* scene = GetRendererScene())
        scene->CancelPendingRenderer(*this);
    ClearCustomProperties();
}

const TypeRecord* Renderer::GetType() const
{
    return &ClassType::Renderer;
}

// ---- class registration ------------------------------------------------------------------------

void Renderer::InitializeClass()
{
    // An existing map is kept, so a repeated call does not lose the counts of renderers already in
    // the scene.
    if (g_RendererCounts == nullptr)
        g_RendererCounts = ONDREL_NEW(RendererCountMap, kMemRenderer)(kMemRenderer);
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&ClassType::Renderer, kLayersChanged, &OnLayersChanged, nullptr);
    handler.RegisterMessageCallback(&ClassType::Renderer, kCullSceneChanged, &OnCullSceneChanged, nullptr);
    CallbackArrayWithArgs<Transform*>& moved = EngineCallbackLists::Get().rootMovedToScene;
    // The check keeps the callback from being registered twice, which would walk each moved
    // hierarchy twice.
    if (!moved.IsRegistered(&OnRootMovedToScene))
        moved.Register(&OnRootMovedToScene);
    g_ParentHierarchyDispatch = GetTransformHierarchyChangeDispatch();
    if (TransformHierarchyChangeDispatch* dispatch = g_ParentHierarchyDispatch)
        g_ParentHierarchySystem = dispatch->RegisterSystem("Renderer::kSystemParentHierarchy",
            TransformHierarchyChangeDispatch::kHierarchyParentChanged, &OnRendererParentChanged);
    RegisterRendererAnimationBindings();
}

void Renderer::PostInitializeClass()
{
    // When the identity transform is still loaded nothing is created, so a second call does not
    // leave a second object behind.
    if (GetIdentityTransform() != nullptr)
        return;
    // The null pointer ends the list of component names.
    GameObject* go = CreateGameObjectWithComponentsAndFlags("InternalIdentityTransform", kIdentityTransformHideFlags, false,
        "Transform", static_cast<const char*>(nullptr));
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    g_IdentityTransformID = transform != nullptr ? transform->GetInstanceID() : 0;
}

void Renderer::CleanupClass()
{
    UnregisterRendererAnimationBindings();
    g_IdentityTransformID = 0;
    EngineCallbackLists::Get().rootMovedToScene.Unregister(&OnRootMovedToScene);
    // Only a system that was really registered is taken back. Both globals are then reset, so that
    // AddToScene and RemoveFromScene skip the parent-change interest from here on.
    if (g_ParentHierarchySystem != -1 && g_ParentHierarchyDispatch != nullptr)
        g_ParentHierarchyDispatch->UnregisterSystem(g_ParentHierarchySystem);
    g_ParentHierarchySystem = -1;
    g_ParentHierarchyDispatch = nullptr;
    if (g_RendererCounts != nullptr)
    {
        ONDREL_DELETE(g_RendererCounts, kMemRenderer);
        g_RendererCounts = nullptr;
    }
}

int Renderer::GetParentHierarchySystem()
{
    return g_ParentHierarchySystem;
}

// The transform is stored by instance id and looked up on each call, so the result is null, not a
// dangling pointer, once the object is gone.
Transform* Renderer::GetIdentityTransform()
{
    return FindLoaded<Transform>(g_IdentityTransformID, ClassType::Transform);
}

// Holds the list's lock from here until the destructor, so the range cannot change while it is
// walked. The Renderer constructor and destructor take the same lock and resize the array, so the
// holder must not create or destroy renderers during the walk. Keep the object's lifetime short,
// as other threads that make renderers wait for it.
Renderer::LiveRenderers::LiveRenderers()
{
    LiveRendererList& live = GetLiveRendererList();
    live.mutex.Lock();
    if (live.renderers != nullptr)
    {
        m_Begin = live.renderers->begin();
        m_End = live.renderers->end();
    }
}

Renderer::LiveRenderers::~LiveRenderers()
{
    GetLiveRendererList().mutex.Unlock();
}

size_t Renderer::GetGameObjectsInSceneCount()
{
    return g_RendererCounts != nullptr ? g_RendererCounts->Size() : 0;
}

int Renderer::GetRenderersInSceneCount(const GameObject& gameObject)
{
    const int32_t* count = g_RendererCounts != nullptr ? g_RendererCounts->Find(gameObject.GetInstanceID()) : nullptr;
    // An object missing from the map has no renderer in the scene, so absence and zero mean the
    // same to the caller.
    return count != nullptr ? *count : 0;
}

// ---- object operations -------------------------------------------------------------------------

void Renderer::CleanupOnMainThread()
{
    m_LODGroup = nullptr;
    m_LODMask = 0;
    // A renderer is either in the scene, and then fully removed, or possibly waiting to be added
    // by a busy scene, and then its waiting addition is cancelled. Deactivate makes the same
    // choice.
    if (IsInScene())
        RemoveFromScene();
    else if (RendererScene* scene = GetRendererScene())
        scene->CancelPendingRenderer(*this);
    Component::CleanupOnMainThread();
}

void Renderer::AfterLoad(int mode)
{
    Component::AfterLoad(mode);
    // Transfer writes the fields directly, without the setters, so scene membership, the sorting
    // key and the entry's flags are derived from them here.
    RefreshSceneState();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    // Loaded data may name more batched submeshes than there are materials: 5 submeshes with 3
    // materials become 3. SetMaterialCount keeps the same bound when the list shrinks.
    m_StaticBatchInfo.subMeshCount =
        static_cast<uint16_t>(std::min<size_t>(m_StaticBatchInfo.subMeshCount, m_Materials.size()));
}

void Renderer::Reset()
{
    Component::Reset();
    // A reset renderer has exactly one material slot, and it is empty (id 0).
    m_Materials.resize_initialized(1, 0);
}

void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    Component::SupportedMessagesDidChange(mask);
    // The entry caches whether the object handles OnWillRenderObject, so a change of the object's
    // messages has to be carried over to it.
    RefreshWillRenderObjectBit();
}

void Renderer::Deactivate(int deactivationMode)
{
    Component::Deactivate(deactivationMode);
    if (IsInScene())
        RemoveFromScene();
    else if (RendererScene* scene = GetRendererScene())
        scene->CancelPendingRenderer(*this);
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
    // The base class is updated before anyone is told. Listeners of the event come before the
    // scripts' message here; RendererBecameInvisible notifies them in the opposite order.
    BaseRenderer::RendererBecameVisible();
    Object::InvokeEvent(this, kRendererBecameVisibleEvent);
    MessageData data;
    SendMessageAny(kBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    MessageData data;
    SendMessageAny(kBecameInvisible, data);
    Object::InvokeEvent(this, kRendererBecameInvisibleEvent);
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
    // Membership is wanted only when the renderer is enabled, renderable and on an active game
    // object. With all three true and the renderer already in the scene nothing happens, so
    // repeated calls do not add it twice. If a flag or the game object is missing, it can only be
    // removed. AddToScene relies on the check for the game object and does not repeat it.
    if (m_Enabled != 0 && m_Renderable != 0 && m_GameObject != nullptr)
    {
        const bool active = m_GameObject->IsActive();
        if (IsInScene() != active)
        {
            if (active)
                AddToScene();
            else
                RemoveFromScene();
        }
    }
    else if (IsInScene())
        RemoveFromScene();
}

void Renderer::RefreshSceneState()
{
    UpdateSceneMembership();
    UpdateSortingKey();
    // AddToScene writes these flags only on entry into the scene. A renderer that was already
    // there keeps its old entry, so they are written again here.
    if (RendererSceneEntry* entry = SceneEntryOf(*this))
        SetCastShadowAndOccludee(*entry, *this);
}

void Renderer::RefreshWillRenderObjectBit()
{
    RendererSceneEntry* entry = SceneEntryOf(*this);
    // Without an entry there is nothing to update, and nothing is lost: AddToScene calls this
    // again once the entry exists.
    if (entry == nullptr || m_GameObject == nullptr)
        return;
    if (HandlesWillRenderObject(*m_GameObject))
        entry->cullingFlags |= RendererSceneEntry::kWillRenderObjectBit;
    else
        entry->cullingFlags &= ~RendererSceneEntry::kWillRenderObjectBit;
}

void Renderer::AddToScene()
{
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr)
        return;
    // The handle must be stored before the calls below, because RefreshWillRenderObjectBit,
    // MarkTransformChanged and SetCullSceneFromGameObject all reach the scene through it.
    m_SceneHandle = scene->AddRenderer(*this);
    if (m_SceneHandle == -1)
        return; // the scene is busy: it adds the renderer when it applies its changes
    RendererSceneEntry& entry = scene->GetEntry(m_SceneHandle);
    SetCastShadowAndOccludee(entry, *this);
    RefreshWillRenderObjectBit();
    entry.lodDataIndex = 0;

    m_TransformFrame = -1;
    Transform* transform = m_GameObject->QueryTransform();
    if (transform != nullptr)
    {
        // The access is dereferenced right after this, so the transform must belong to a hierarchy
        // first.
        transform->EnsureHierarchy();
        const TransformAccess access = transform->GetTransformAccess();
        RendererTransformHandlers* table = GetRendererTransformHandlers();
        const int system = table != nullptr ? table->GetTransformSystem(GetRendererType()) : -1;
        TransformChangeDispatch* dispatch = table != nullptr ? table->GetDispatch() : nullptr;
        if (system != -1 && dispatch != nullptr)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, system, true);
        // This comes after the interest is set, because only systems interested in the transform
        // are marked. In the other order the type's system could be filtered out, and the
        // renderer's first transform update would not be queued.
        MarkTransformChanged();
    }
    if (g_RendererCounts != nullptr)
    {
        int32_t& count = g_RendererCounts->FindOrInsert(m_GameObject->GetInstanceID());
        // Only the object's first renderer asks for parent changes. With two renderers the count
        // goes 0 to 1 and sets the interest, then 1 to 2 and leaves it. RemoveFromScene mirrors
        // this: 2 to 1 keeps the interest, 1 to 0 withdraws it.
        if (count++ == 0 && transform != nullptr && g_ParentHierarchySystem != -1 && g_ParentHierarchyDispatch != nullptr)
        {
            const TransformAccess access = transform->GetTransformAccess();
            g_ParentHierarchyDispatch->SetSystemInterested(*access.hierarchy, access.index, g_ParentHierarchySystem, true);
        }
    }
    AddedToScene();
    // The hook may have added entries (the array may have moved) or taken the renderer out.
    SetCullSceneFromGameObject(*this);
}

void Renderer::RemoveFromScene()
{
    RendererScene* scene = GetRendererScene();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
    // Without a hierarchy there is no place that could hold an interest, so both withdrawals below
    // are skipped.
    const bool hasHierarchy = transform != nullptr && transform->GetTransformAccess().hierarchy != nullptr;
    if (hasHierarchy)
    {
        const TransformAccess access = transform->GetTransformAccess();
        RendererTransformHandlers* table = GetRendererTransformHandlers();
        const int system = table != nullptr ? table->GetTransformSystem(GetRendererType()) : -1;
        TransformChangeDispatch* dispatch = table != nullptr ? table->GetDispatch() : nullptr;
        // Another renderer in the scene on this object whose type shares the system keeps it.
        bool keepTypeInterest = false;
        for (int c = 0; c < m_GameObject->GetComponentCount() && system != -1; ++c)
        {
            Component* component = m_GameObject->GetComponentPtrAtIndex(c);
            if (component == this || !IsRendererComponent(component))
                continue;
            const Renderer* other = static_cast<Renderer*>(component);
            // Interest is recorded per transform and system, not per renderer. If two renderers of
            // one object share a system and one leaves, clearing it would stop updates for the one
            // that stays.
            if (other->IsInScene() && table->GetTransformSystem(other->GetRendererType()) == system)
                keepTypeInterest = true;
        }
        if (system != -1 && dispatch != nullptr && !keepTypeInterest)
            dispatch->SetSystemInterested(*access.hierarchy, access.index, system, false);
    }
    if (scene != nullptr)
        scene->RemoveRenderer(m_SceneHandle);
    // The handle is cleared before the callbacks below, so code they run finds no scene entry for
    // this renderer instead of using one that was just removed.
    m_SceneHandle = -1;
    if (IsVisibleFlagSet())
        RendererBecameInvisible();
    if (g_RendererCounts != nullptr && m_GameObject != nullptr)
    {
        const int32_t id = m_GameObject->GetInstanceID();
        int32_t* count = g_RendererCounts->Find(id);
        if (count != nullptr && --*count <= 0)
        {
            // Erasing the entry at zero keeps GetGameObjectsInSceneCount correct. The pointer into
            // the map is not used after this.
            g_RendererCounts->Erase(id);
            if (hasHierarchy && g_ParentHierarchySystem != -1 && g_ParentHierarchyDispatch != nullptr)
            {
                const TransformAccess access = transform->GetTransformAccess();
                g_ParentHierarchyDispatch->SetSystemInterested(*access.hierarchy, access.index, g_ParentHierarchySystem, false);
            }
        }
    }
    // The hook runs last, when the entry, the visibility and the counts are already settled.
    RemovedFromScene();
}

// ---- transform information ---------------------------------------------------------------------

Transform* Renderer::GetTransform() const
{
    // A statically batched renderer follows its batch root. If the root is not loaded, this falls
    // back to the object's own transform, whereas GetTransformForRendering falls back to the
    // identity transform; for other renderers the two agree.
    if (m_StaticBatchInfo.subMeshCount != 0)
    {
        if (Transform* root = FindLoaded<Transform>(m_StaticBatchRoot, ClassType::Transform))
            return root;
    }
    return m_GameObject != nullptr ? m_GameObject->QueryTransform() : nullptr;
}

Transform* Renderer::GetTransformForRendering() const
{
    if (m_StaticBatchInfo.subMeshCount != 0)
    {
        if (Transform* root = FindLoaded<Transform>(m_StaticBatchRoot, ClassType::Transform))
            return root;
        return GetIdentityTransform();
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

// The reference is to the renderer's own member, so a later update changes what the caller sees;
// copy it to keep a value. Without a scene or handler table, the last stored information is
// returned.
const RendererTransformInfo& Renderer::GetTransformInfo()
{
    UpdateTransformInfo();
    return m_TransformInfo;
}

void Renderer::MarkTransformChanged()
{
    if (!IsInScene())
        return;
    // For a batched renderer this can be the batch root, so the mark goes to the transform that
    // GetTransform reports.
    Transform* transform = GetTransform();
    RendererTransformHandlers* table = GetRendererTransformHandlers();
    TransformChangeDispatch* dispatch = table != nullptr ? table->GetDispatch() : nullptr;
    if (transform == nullptr || table == nullptr || dispatch == nullptr)
        return;
    transform->EnsureHierarchy();
    const TransformAccess access = transform->GetTransformAccess();
    TransformHierarchy& h = *access.hierarchy;
    // Keeps only renderer systems that are interested in this transform: with a systems mask of
    // binary 0110 and an interest of 0010, only bit 0010 is marked. An empty result means nobody
    // would consume the change, so the hierarchy is not queued.
    const uint64_t bits = table->GetSystemsMask() & h.interestedSystems[access.index];
    if (bits == 0)
        return;
    // The change is recorded for the transform and again for the whole hierarchy before the
    // hierarchy is queued, so both levels show the same pending systems.
    h.changedSystems[access.index] |= bits;
    h.pendingSystems |= bits;
    dispatch->QueueHierarchy(h);
}

// ---- materials and properties ------------------------------------------------------------------

void Renderer::SetMaterialCount(int count)
{
    if (count < 0)
        count = 0;
    // An unchanged count returns early and so causes no transform update.
    if (static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(count, 0);
    // Shrinking must not leave more batched submeshes than materials: 4 submeshes with a new count
    // of 2 become 2. Growing leaves the submesh count alone, since the added slots are empty
    // materials.
    m_StaticBatchInfo.subMeshCount = static_cast<uint16_t>(std::min<int>(m_StaticBatchInfo.subMeshCount, count));
    MarkTransformChanged();
}

void Renderer::SetMaterial(int32_t materialInstanceID, int index)
{
    // This does not grow the list; call SetMaterialCount first. GetMaterialInstance, in contrast,
    // extends the list as needed.
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
    {
        ErrorStringObject("Renderer::SetMaterial: index out of range", GetInstanceID());
        return;
    }
    m_Materials[index] = materialInstanceID;
}

Material* Renderer::GetMaterialInstance(int index, bool quiet)
{
    if (index < 0)
        return nullptr;
    const int32_t id = GetMaterial(index);
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    Material* material = object != nullptr && object->IsDerivedFrom(&ClassType::Material) ? static_cast<Material*>(object) : nullptr;
    Material* copy = Material::GetInstantiatedMaterial(material, *this, quiet);
    // The slot is rewritten only when a different material came back, so a renderer that already
    // has its own instance is left unchanged.
    if (copy != nullptr && copy != material)
    {
        // Asking for an index past the end grows the list: with one slot and index 2 it becomes
        // three slots, slot 1 stays empty and slot 2 takes the copy.
        if (static_cast<size_t>(index) >= m_Materials.size())
            SetMaterialCount(index + 1);
        m_Materials[index] = copy->GetInstanceID();
    }
    return copy;
}

// Returns a sheet that only this renderer references, creating or copying it when needed. Fetch it
// anew for each round of changes: writing through a reference kept from before render nodes took
// theirs would alter those nodes too.
ShaderPropertySheet& Renderer::GetCustomProperties()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    else if (m_CustomProperties->GetRefCount() != 1)
    {
        // Nodes of a frame still hold the old sheet: they keep drawing with it.
        ShaderPropertySheet* copy = ONDREL_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *m_CustomProperties);
        // The copy is made first because it reads the old sheet. The release gives up only this
        // renderer's reference, and the remaining holders keep the sheet alive.
        m_CustomProperties->Release();
        m_CustomProperties = copy;
    }
    return *m_CustomProperties;
}

void Renderer::ClearCustomProperties()
{
    // Nodes that still reference the sheet keep it; the renderer merely forgets it, and the next
    // GetCustomProperties starts with an empty one.
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = nullptr;
}

void Renderer::ClearStaticBatchInfo()
{
    m_StaticBatchInfo = StaticBatchInfo();
    // With the submesh count now zero, GetTransform ignores the batch root, so the mark lands on
    // the object's own transform. Marking before the reset could have marked the root instead.
    MarkTransformChanged();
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

uint32_t Renderer::GetSortingLayerUniqueID() const
{
    TagManager* tags = GetTagManager();
    // The layer is stored as a value that is turned into its unique id on each call; without a tag
    // manager the answer is 0.
    return tags != nullptr ? tags->GetSortingLayerUniqueIDFromValue(m_SortingLayer) : 0;
}

void Renderer::UpdateSortingKey()
{
    m_SortingKey = MakeRendererSortingKey(m_SortingOrder, m_SortingLayer);
    // A renderer inside a sorting group is also reported to the registry, after the new key is
    // stored. Outside a group the key alone is enough.
    if (BaseRenderer::GetSortingGroupIndex() != kInvalidSortingGroupIndex)
        if (SortingGroupRegistry* registry = GetSortingGroupRegistry())
            registry->UpdateRendererSortingGroup(*this);
}

// ---- serialization -----------------------------------------------------------------------------

namespace
{
// A stored sorting order wider than 16 bits (a converting read) is clamped, not wrapped.
template <class TransferFunction>
void TransferSortingOrder(TransferFunction& transfer, int16_t& order)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        ConversionFunction* conversion = nullptr;
        // The result has three cases: zero means the field is absent and the current order is
        // kept, a positive value means the stored type matches and is read directly, and a
        // negative one means it must be converted.
        const int found = transfer.BeginTransfer("m_SortingOrder", "SInt16", &conversion, false);
        if (found == 0)
            return;
        if (found > 0)
            transfer.TransferBasicData(order);
        else if (ConversionFunction* wide = GetConversionRegistry().Find(transfer.CurrentNode().Type(), "SInt64"))
        {
            int64_t value = 0;
            wide(&value, transfer);
            // The value is read at 64 bits and then limited: a stored 40000 becomes 32767, where a
            // plain cast would wrap it to -25536 and turn the drawing order around.
            order = static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
        }
        else if (conversion != nullptr)
            conversion(&order, transfer);
        // Each path that found the field must reach this, as it closes the BeginTransfer above;
        // only the absent field returns without it.
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(order, "m_SortingOrder", static_cast<TransferMetaFlags>(1));
}
} // namespace

// One body serves writing, reading, remapping and type-tree building, so the order of the calls is
// the stored layout. Moving, adding or dropping a field or an Align changes the binary data for
// both reader and writer.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    constexpr bool kReading = TransferFunction::IsReading();

    transfer.Transfer(m_Enabled, "m_Enabled", static_cast<TransferMetaFlags>(1));
    // These settings are reached through accessors, so they pass through local bytes, which are
    // filled first and stored back only by a reading transfer. Starting from the current values
    // also keeps a setting whose field a read does not find.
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

    // A read that does not find the field keeps the current list.
    dynamic_array<PPtr<Material>> materials(kMemTempAlloc);
    materials.resize_initialized(m_Materials.size());
    for (size_t i = 0; i < m_Materials.size(); ++i)
        materials[i].SetInstanceID(m_Materials[i]);
    transfer.Transfer(materials, "m_Materials");
    transfer.Align();

    transfer.Transfer(m_StaticBatchInfo, "m_StaticBatchInfo", static_cast<TransferMetaFlags>(1));
    // The members are plain instance ids, but references must be transferred as typed pointers.
    // They are wrapped here and unwrapped at the end.
    PPtr<Transform> staticBatchRoot(m_StaticBatchRoot);
    PPtr<Transform> probeAnchor(m_ProbeAnchor);
    PPtr<GameObject> probeVolumeOverride(m_LightProbeVolumeOverride);
    transfer.Transfer(staticBatchRoot, "m_StaticBatchRoot", static_cast<TransferMetaFlags>(1));
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    transfer.Transfer(probeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", static_cast<TransferMetaFlags>(0x800001));
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", static_cast<TransferMetaFlags>(1));
    TransferSortingOrder(transfer, m_SortingOrder);
    transfer.Align();

    // A remap can run with or without changing ids, which is known only at run time, so it is
    // asked here. Writing and type-tree building leave the members untouched.
    bool writeBack = kReading;
    if constexpr (kRemap)
        writeBack = transfer.IsWriteBack();
    if (writeBack)
    {
        // The list takes the transferred size, so old materials beyond it are dropped.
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
// The template's body is in this file, so each transfer type used elsewhere needs an explicit
// instantiation here; without it the program does not link.
template void Renderer::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Renderer::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Renderer::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Renderer::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);
