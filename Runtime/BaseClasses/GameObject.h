// GameObject: the named container that places components in a scene. It keeps the ordered
// component list (the Transform first), layer, tag, its own active switch and the cached
// active-in-hierarchy answer, runs the activation pass, repairs component lists after loading and
// delivers messages to its components. Main thread only; nothing here is locked.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/InternedString.h"
#include "Runtime/Core/LinkedList.h"

class Component;
class GameObject;
class GarbageCollectorThreadState;
class Transform;

// One entry of a game object's component list. typeIndex lets queries test the class without
// touching the component.
struct ComponentPair
{
    static constexpr uint32_t kMissingTypeIndex = 0x80000000u;

    uint32_t typeIndex = kMissingTypeIndex;
    Component* component = nullptr;

    static ComponentPair FromComponent(Component* component);
    static const char* GetTypeString() { return "ComponentPair"; }
    // "component": the reference; reading keeps the pointer only when it resolves to a Component.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    bool IsType(const TypeRecord& type) const
    {
        return IsDerivedFromRuntimeIndex(typeIndex, type.runtimeTypeIndex, type.descendantCount);
    }
};

// The objects active in the hierarchy: tagged ones in taggedNodes, the others in activeNodes. A
// backward walk from a head visits objects in the order they joined.
struct ActiveGameObjectLists
{
    List<GameObject> taggedNodes;
    List<GameObject> activeNodes;
};
// Null outside the GameObject class's initialise/cleanup window.
ActiveGameObjectLists* GetActiveGameObjectLists();

// Collects the objects an activation pass wakes and then calls AfterLoad on them in class
// wake-up order. The persistent manager supplies the order (SetAwakeQueueOrderFunction); without
// it objects wake in the order they were added.
class AwakeFromLoadQueue
{
public:
    // Queue number (0 lowest) of an object; objects of one queue keep their order.
    using OrderFunction = int (*)(const Object& object);

    explicit AwakeFromLoadQueue(MemLabelId label) : m_Items(label) {}
    void Reserve(size_t count) { m_Items.reserve(count); }
    void Add(Object& object);
    // AfterLoad(mode) on every queued object that still exists, queue after queue.
    void AwakeFromLoad(int mode, bool checkConsistency);
    size_t Size() const { return m_Items.size(); }

private:
    struct Item
    {
        int32_t instanceID;
        int queue;
    };
    dynamic_array<Item> m_Items;
};
AwakeFromLoadQueue::OrderFunction SetAwakeQueueOrderFunction(AwakeFromLoadQueue::OrderFunction function);

// The player's add-component primitive: creates a component of the type, appends it, resets and
// wakes it. Replaceable so that the player's rule (and tests) can supply their own.
using AddComponentOfTypeFunction = Component* (*)(GameObject& gameObject, const TypeRecord& type);
Component* AddComponentOfType(GameObject& gameObject, const TypeRecord& type);
AddComponentOfTypeFunction SetAddComponentOfTypeFunction(AddComponentOfTypeFunction function);

// Scene bookkeeping the game object and the transform skeleton need: which scene lists a root
// transform, moving roots between scene root lists, and a scene's culling mask. Without scenes no
// transform is a scene root and the culling mask has every bit set.
class Scene;
class ISceneRoots
{
public:
    virtual ~ISceneRoots() {}
    virtual Scene* GetRootScene(const Transform& transform) = 0;
    virtual void AddRootTransform(Scene* scene, Transform& transform) = 0;
    virtual void RemoveRootTransform(Transform& transform) = 0;
    virtual Scene* GetActiveScene() = 0;
    // The scene being loaded when there is one, else the active scene.
    virtual Scene* GetActiveOrLoadingScene() { return GetActiveScene(); }
    virtual uint64_t GetCullingMask(const Scene& scene) = 0;
};
ISceneRoots* GetSceneRoots();
ISceneRoots* SetSceneRoots(ISceneRoots* roots);

class GameObject : public EditorExtension
{
public:
    // m_ActivationState values.
    enum ActivationState : uint32_t
    {
        kActivationIdle = 0,
        kActivatingChildren = 1,
        kActivatingComponents = 2,
        kDeactivatingChildren = 4,
        kDeactivatingComponents = 8,
        kBeingDestroyed = 16,
    };
    static constexpr uint8_t kActiveCacheUnknown = 255;
    static constexpr uint64_t kReservedWordInitial = 0x8000000000000000ull;
    static constexpr uint32_t kMaxLayer = 31;

    explicit GameObject(MemLabelId label);
    ~GameObject() override;

    const TypeRecord* GetType() const override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;
    void Reset() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;

    // Component list.
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    // Null for an index outside the list.
    Component* GetComponentPtrAtIndex(int index) const;
    const ComponentPair& GetComponentPairAtIndex(int index) const { return m_Component[index]; }
    int GetComponentIndex(const Component* component) const;
    Component* QueryComponentByType(const TypeRecord& type) const;
    Component* QueryComponentExactType(const TypeRecord& type) const;
    Transform* QueryTransform() const;
    // The first component of the type (or a derived one) here or, walking up the parent
    // transforms, on an ancestor; null when none.
    Component* GetComponentInParent(const TypeRecord& type) const;

    void AddComponentInternal(Component* component);
    void AddComponentAtFrontInternal(Component* component);
    void AddComponentInternalNoAwake(Component* component);
    void FinalizeAddComponentInternal(Component* component);
    // Removes the pair, detaches the component and sends "OnDidRemoveComponent"; the component is
    // not destroyed. Out-of-range indices are ignored.
    void RemoveComponentAtIndex(int index);
    void ReplaceTransformComponentInternal(Transform* newTransform);
    // Leaves exactly one Transform-family component at index 0 where that is safe.
    bool EnsureUniqueTransform();
    // Recomputes every pair's typeIndex from its component.
    void UpdateComponentTypeIndices();

    // Activation.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int deactivationMode);
    void ActivateAwakeRecursively(int deactivationMode);
    void ActivateAwakeRecursivelyInternal(int deactivationMode, AwakeFromLoadQueue& queue);
    void TransformParentHasChanged();
    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & 0xF) != 0; }
    bool IsDestroying() const { return m_ActivationState == kBeingDestroyed; }
    uint8_t GetActiveCacheRaw() const { return m_IsActiveCached; }
    // Forgets the cached active state; loading sets it before the objects awake.
    void InvalidateActiveCache() { m_IsActiveCached = kActiveCacheUnknown; }

    // Other state.
    void SetLayer(uint32_t layer);
    uint32_t GetLayer() const { return m_Layer; }
    uint16_t GetTag() const { return m_Tag; }
    // Whoever changes the tag of a live object runs UpdateActiveListMembership afterwards.
    void SetTagInternal(uint16_t tag) { m_Tag = tag; }
    void SetSelfActiveInternal(bool active) { m_IsActive = active ? 1 : 0; }
    uint64_t GetReservedWord() const { return m_ReservedWord; }
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    void UpdateActiveListMembership();
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }
    ListNode<GameObject>& GetActiveNode() { return m_ActiveNode; }
    uint64_t GetCullSceneMask() const;
    void WillDestroyGameObject();
    void CopyStateFrom(const GameObject& source);
    // The unused-asset collection's walker: marks every component as reachable.
    void MarkComponentsReachable(GarbageCollectorThreadState& state);

    // Messages.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& message) const;

    const dynamic_array<ComponentPair>& GetComponentArray() const { return m_Component; }
    dynamic_array<ComponentPair>& GetComponentArrayInternal() { return m_Component; }

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(GameObject)

private:
    void MoveComponentToFront(int index);
    template <class TransferFunction>
    void TransferComponents(TransferFunction& transfer);

    dynamic_array<ComponentPair> m_Component;
    uint64_t m_ReservedWord = kReservedWordInitial;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    uint8_t m_IsActive = 0;
    mutable uint8_t m_IsActiveCached = kActiveCacheUnknown;
    uint32_t m_ActivationState = kActivationIdle;
    uint32_t m_SupportedMessages = 0;
    InternedString m_Name;
    ListNode<GameObject> m_ActiveNode;
};

// Merges `from` into `to` (children, parent or scene-root place, optionally local state).
void MergeTransform(Transform& from, Transform& to, bool copyLocalState);
