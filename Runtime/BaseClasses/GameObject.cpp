/*
 * Implements the object that owns a list of components, with the activation, message and loading
 * rules that tie them together. Components enter the list through the Add functions or through
 * Transfer, and after a load CheckConsistency repairs the list and leaves a sole transform at
 * index 0. Activity is computed lazily from the object's own switch and its ancestors, then pushed
 * down the transform tree; components that become active are gathered in an AwakeFromLoadQueue and
 * woken after the walk. Services such as scene roots, component creation and awake order sit
 * behind replaceable globals. Each list entry carries a copy of its component's type index, which
 * must be refreshed whenever the component pointer changes.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Exists only between InitializeClass and CleanupClass, so users must expect null outside that
// span.
ActiveGameObjectLists* g_ActiveLists = nullptr;
// While this is null each queued object gets order 0, and the stable sort then keeps the order in
// which they were added.
AwakeFromLoadQueue::OrderFunction g_AwakeOrder = nullptr;

// Reset runs before the component is attached, because AddComponentInternal ends in AfterLoad,
// which must see default values and not raw ones. Returns null when nothing could be produced or
// the type is not a component.
Component* DefaultAddComponentOfType(GameObject& gameObject, const TypeRecord& type)
{
    Object* object = Object::Produce(&type, &type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    if (!object->IsDerivedFrom(&ClassType::Component))
    {
        DeleteObjectInternal(object);
        return nullptr;
    }
    Component* component = static_cast<Component*>(object);
    component->Reset();
    gameObject.AddComponentInternal(component);
    return component;
}
AddComponentOfTypeFunction g_AddComponentOfType = &DefaultAddComponentOfType;

// Stands in while no scene system is set, so callers can use GetSceneRoots without a null check.
// No transform has a root scene here, and the mask has all 64 bits set.
class NoSceneRoots final : public ISceneRoots
{
public:
    Scene* GetRootScene(const Transform&) override { return nullptr; }
    void AddRootTransform(Scene*, Transform&) override {}
    void RemoveRootTransform(Transform&) override {}
    Scene* GetActiveScene() override { return nullptr; }
    uint64_t GetCullingMask(const Scene&) override { return ~0ull; }
};
NoSceneRoots g_NoSceneRoots;
ISceneRoots* g_SceneRoots = &g_NoSceneRoots;

// The null test lets callers cast and dereference the component of a matching pair without a check
// of their own.
bool IsTransformFamily(const ComponentPair& pair)
{
    return pair.component != nullptr && pair.IsType(ClassType::Transform);
}

// The constant exists for the side effect of its initialiser, which attaches the class functions
// during static initialisation.
const bool kGameObjectAttached = AttachClassImplementation(ClassType::GameObject,
    ClassImplementation{&GameObject::Produce, static_cast<int32_t>(sizeof(GameObject)), &GameObject::InitializeClass, nullptr,
        &GameObject::CleanupClass});
} // namespace

// ---- seams -------------------------------------------------------------------------------------

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return g_ActiveLists;
}

// Affects later Add calls only: items already queued keep the order number they were given.
AwakeFromLoadQueue::OrderFunction SetAwakeQueueOrderFunction(AwakeFromLoadQueue::OrderFunction function)
{
    AwakeFromLoadQueue::OrderFunction previous = g_AwakeOrder;
    g_AwakeOrder = function;
    return previous;
}

// Keeps the instance id and not the pointer, since the object may be gone when the queue runs. The
// order number is taken now, not at sorting time.
void AwakeFromLoadQueue::Add(Object& object)
{
    m_Items.push_back(Item{object.GetInstanceID(), g_AwakeOrder != nullptr ? g_AwakeOrder(object) : 0});
}

// Lower order numbers wake first, and equal ones keep their order of adding: A(5), B(0), C(5) wake
// as B, A, C. The items are not removed afterwards, so a second call would wake them again.
void AwakeFromLoadQueue::AwakeFromLoad(int mode, bool checkConsistency)
{
    std::stable_sort(m_Items.begin(), m_Items.end(), [](const Item& a, const Item& b) { return a.queue < b.queue; });
    InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return;
    // Objects are looked up again: an earlier AfterLoad may have destroyed a later one.
    if (checkConsistency)
    {
        // All checks finish before the first AfterLoad, so no object wakes while a later one in
        // the queue still has unrepaired state.
        for (const Item& item : m_Items)
        {
            if (Object* object = map->Find(item.instanceID))
                object->CheckConsistency();
        }
    }
    for (const Item& item : m_Items)
    {
        if (Object* object = map->Find(item.instanceID))
            object->AfterLoad(mode);
    }
}

Component* AddComponentOfType(GameObject& gameObject, const TypeRecord& type)
{
    return g_AddComponentOfType(gameObject, type);
}

// Null restores the default function, so the pointer is never null and AddComponentOfType can call
// it unchecked.
AddComponentOfTypeFunction SetAddComponentOfTypeFunction(AddComponentOfTypeFunction function)
{
    AddComponentOfTypeFunction previous = g_AddComponentOfType;
    g_AddComponentOfType = function != nullptr ? function : &DefaultAddComponentOfType;
    return previous;
}

ISceneRoots* GetSceneRoots()
{
    return g_SceneRoots;
}

ISceneRoots* SetSceneRoots(ISceneRoots* roots)
{
    ISceneRoots* previous = g_SceneRoots == &g_NoSceneRoots ? nullptr : g_SceneRoots;
    g_SceneRoots = roots != nullptr ? roots : &g_NoSceneRoots;
    return previous;
}

// A null component gets kMissingTypeIndex. The index is a snapshot, so a pair has to be built anew
// when its component is replaced.
ComponentPair ComponentPair::FromComponent(Component* component)
{
    ComponentPair pair;
    pair.component = component;
    pair.typeIndex = component != nullptr ? component->GetType()->runtimeTypeIndex : kMissingTypeIndex;
    return pair;
}

// ---- class -------------------------------------------------------------------------------------

GameObject::GameObject(MemLabelId label) : EditorExtension(label), m_Component(label), m_ActiveNode(this)
{
}

// The node is linked into a shared list, which would otherwise keep pointing into freed memory.
GameObject::~GameObject()
{
    m_ActiveNode.RemoveFromList();
}

Object* GameObject::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(GameObject, label)(label);
}

// Cleaning up first makes a repeated call replace the lists instead of leaking the old ones.
void GameObject::InitializeClass()
{
    CleanupClass();
    g_ActiveLists = ONDREL_NEW(ActiveGameObjectLists, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    if (g_ActiveLists == nullptr)
        return;
    ONDREL_DELETE(g_ActiveLists, kMemBaseObject);
    g_ActiveLists = nullptr;
}

const TypeRecord* GameObject::GetType() const
{
    return &ClassType::GameObject;
}

const char* GameObject::GetName() const
{
    return m_Name.IsNull() ? "" : m_Name.c_str();
}

void GameObject::SetName(const char* name)
{
    InternedString::Create(m_Name, name, GetMemoryLabel());
}

// The qualified call picks Object's own version, so an override of SetHideFlags in a component
// class does not run here. FinalizeAddComponentInternal, by contrast, makes the ordinary call.
void GameObject::SetHideFlags(uint32_t flags)
{
    Object::SetHideFlags(flags);
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            pair.component->Object::SetHideFlags(flags);
    }
}

// Name, active switch and component list are left as they are.
void GameObject::Reset()
{
    EditorExtension::Reset();
    m_Layer = 0;
    m_Tag = 0;
    m_ReservedWord = kReservedWordInitial;
}

void GameObject::AfterLoad(int mode)
{
    EditorExtension::AfterLoad(mode);
    // Mode 3 drops the cached activity, so UpdateActiveListMembership below works it out afresh
    // from the switch and the parents. Other modes keep what is cached.
    if (mode == 3)
        m_IsActiveCached = kActiveCacheUnknown;
    UpdateSupportedMessages();
    UpdateActiveListMembership();
}

// ---- component list ----------------------------------------------------------------------------

Component* GameObject::GetComponentPtrAtIndex(int index) const
{
    if (index < 0 || index >= GetComponentCount())
        return nullptr;
    return m_Component[index].component;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

// Returns the first match in list order and leaves the comparison to IsType.
// QueryComponentExactType instead demands an equal type index.
Component* GameObject::QueryComponentByType(const TypeRecord& type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.IsType(type))
            return pair.component;
    }
    return nullptr;
}

// Compares the index stored in the pair and does not touch the component, so a stale index would
// give a wrong answer; UpdateComponentTypeIndices refreshes them.
Component* GameObject::QueryComponentExactType(const TypeRecord& type) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.typeIndex == type.runtimeTypeIndex)
            return pair.component;
    }
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    return static_cast<Transform*>(QueryComponentByType(ClassType::Transform));
}

// The search starts with this object itself and then climbs through the transforms, whether or not
// the objects are active. It ends at a root, at an object without a transform, or at the depth
// limit.
Component* GameObject::GetComponentInParent(const TypeRecord& type) const
{
    const GameObject* gameObject = this;
    for (int depth = 0; gameObject != nullptr; ++depth)
    {
        if (Component* component = gameObject->QueryComponentByType(type))
            return component;
        const Transform* transform = gameObject->QueryTransform();
        // The object at the limit has already been searched, so up to kMaxHierarchyDepth + 1
        // objects are looked at. Stopping here also ends a parent chain that runs in a circle.
        if (depth == Transform::kMaxHierarchyDepth && transform != nullptr)
        {
            Transform::ReportHierarchyTooDeep(*transform);
            break;
        }
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        gameObject = parent != nullptr ? parent->GetGameObject() : nullptr;
    }
    return nullptr;
}

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    m_Component.push_back(ComponentPair::FromComponent(component));
    FinalizeAddComponentInternal(component);
}

void GameObject::AddComponentAtFrontInternal(Component* component)
{
    if (component == nullptr)
        return;
    m_Component.insert(m_Component.begin(), ComponentPair::FromComponent(component));
    FinalizeAddComponentInternal(component);
}

// Sets only the owner. Hide flags, the message mask and AfterLoad are left out, so the caller has
// to see to them when they are needed.
void GameObject::AddComponentInternalNoAwake(Component* component)
{
    if (component == nullptr)
        return;
    m_Component.push_back(ComponentPair::FromComponent(component));
    component->SetGameObjectInternal(this);
}

// The order matters: AfterLoad comes last, so the component already knows its owner, has its hide
// flags and is counted in the message mask when it wakes. Mode 8, also used by
// ActivateAwakeRecursively, is passed when the object is active, otherwise 0.
void GameObject::FinalizeAddComponentInternal(Component* component)
{
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component->AfterLoad(IsActive() ? 8 : 0);
}

// Detaches without destroying: the component still exists afterwards and the caller decides its
// fate. It leaves the list before the message goes out, so it does not receive the news of its own
// removal, while the remaining components do.
void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || index >= GetComponentCount())
        return;
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data;
    data.type = &ClassType::Component;
    data.pointerValue = component;
    SendMessageAny(kDidRemoveComponent, data);
    UpdateSupportedMessages();
}

void GameObject::UpdateComponentTypeIndices()
{
    for (ComponentPair& pair : m_Component)
        pair = ComponentPair::FromComponent(pair.component);
}

// Entries before the index move back by one and keep their order: [A, B, C, D] with index 2
// becomes [C, A, B, D]. Zero and negative indices do nothing; the upper bound is not checked, so
// the index must be below the component count.
void GameObject::MoveComponentToFront(int index)
{
    if (index <= 0)
        return;
    const ComponentPair pair = m_Component[index];
    // Source and target overlap, so the copy has to run from the back. The moved pair was saved
    // first because its place is overwritten.
    std::copy_backward(m_Component.begin(), m_Component.begin() + index, m_Component.begin() + index + 1);
    m_Component[0] = pair;
}

// Swaps the transform at index 0 for another while keeping its parent, sibling position and
// children. The old transform is destroyed, so the caller's pointers to it are invalid afterwards.
// With a null replacement, or no transform at index 0, it logs and changes nothing.
void GameObject::ReplaceTransformComponentInternal(Transform* replacement)
{
    if (replacement == nullptr || m_Component.empty() || !IsTransformFamily(m_Component[0]))
    {
        ErrorStringObject("ReplaceTransformComponentInternal needs a transform at index 0 and a new transform", GetInstanceID());
        return;
    }
    Transform* old = static_cast<Transform*>(m_Component[0].component);
    ITransformHierarchySteps& steps = GetTransformHierarchySteps();
    ISceneRoots& roots = *GetSceneRoots();
    steps.EnsureHierarchy(*old);

    if (Transform* parent = old->GetParent())
    {
        // Overwriting the entry in place keeps the sibling index: replacing B in [A, B, C] gives
        // [A, R, C]. Removing and appending would move it to the end.
        dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
        std::replace(siblings.begin(), siblings.end(), old, replacement);
        replacement->SetParentInternal(parent);
        old->SetParentInternal(nullptr);
    }
    else if (Scene* scene = roots.GetRootScene(*old))
    {
        roots.RemoveRootTransform(*old);
        roots.AddRootTransform(scene, *replacement);
    }

    // After the swap each child still names the old transform as its parent, so the loop below has
    // to redirect them all.
    old->GetChildrenInternal().swap(replacement->GetChildrenInternal());
    for (Transform* child : replacement->GetChildrenInternal())
        child->SetParentInternal(replacement);

    // Runs while both transforms are alive and the links already name the replacement.
    steps.TakeOverSlot(*old, *replacement);
    m_Component[0] = ComponentPair::FromComponent(replacement);
    // From here neither the list nor the old transform refers to the other, so deleting it below
    // cannot reach back into this object through its owner pointer.
    old->SetGameObjectInternal(nullptr);

    FinalizeAddComponentInternal(replacement);
    DeleteObjectInternal(old);
    steps.DidReplaceTransform(*replacement);
}

// Moves the scene root entry, parent and children of one transform over to another. It destroys
// nothing and leaves the component list alone; EnsureUniqueTransform removes and deletes the
// emptied transform afterwards.
void MergeTransform(Transform& from, Transform& to, bool copyLocalState)
{
    ITransformHierarchySteps& steps = GetTransformHierarchySteps();
    ISceneRoots& roots = *GetSceneRoots();
    steps.ReleaseHierarchy(from);
    steps.ReleaseHierarchy(to);

    Scene* fromScene = roots.GetRootScene(from);
    Scene* toScene = roots.GetRootScene(to);
    // Applies only when the source is a root of a scene and the target is not a root of that same
    // one. The target leaves its own root list first, so it is not listed in two scenes.
    if (fromScene != nullptr && fromScene != toScene)
    {
        if (toScene != nullptr)
            roots.RemoveRootTransform(to);
        roots.AddRootTransform(fromScene, to);
    }

    Transform* fromParent = from.GetParent();
    Transform* toParent = to.GetParent();
    if (fromParent != nullptr)
    {
        // When both have a parent, the target keeps its own and the source is simply detached.
        // Only a target without a parent takes over the source's place, at the same sibling index.
        if (toParent != nullptr)
        {
            from.DetachFromParentInternal();
        }
        else
        {
            if (roots.GetRootScene(to) != nullptr)
                roots.RemoveRootTransform(to);
            dynamic_array<Transform*>& siblings = fromParent->GetChildrenInternal();
            std::replace(siblings.begin(), siblings.end(), &from, &to);
            to.SetParentInternal(fromParent);
            from.SetParentInternal(nullptr);
        }
    }

    dynamic_array<Transform*>& toChildren = to.GetChildrenInternal();
    for (Transform* child : from.GetChildrenInternal())
    {
        // A child already listed is not added twice: target [A, B] and source [B, C] give [A, B,
        // C].
        if (std::find(toChildren.begin(), toChildren.end(), child) == toChildren.end())
        {
            child->SetParentInternal(&to);
            toChildren.push_back(child);
        }
    }
    from.GetChildrenInternal().clear();

    steps.RebuildHierarchy(to.GetRoot());
    // The parents were read before the relinking, so the tree that lost the source is rebuilt too,
    // even when the target now lives in a different one.
    if (fromParent != nullptr)
        steps.RebuildHierarchy(fromParent->GetRoot());
    if (toParent != nullptr)
        steps.RebuildHierarchy(toParent->GetRoot());

    // Comes after the rebuild, since both hierarchies were released at the start.
    if (copyLocalState)
        steps.CopyLocalState(from, to);
}

// Reduces the list to one transform at index 0 and returns true when at most one was found,
// including when none was found and one had to be added. False means there were several: they have
// been merged, or, for a persistent object, left untouched.
bool GameObject::EnsureUniqueTransform()
{
    Transform* kept = nullptr;
    int keptIndex = -1;
    int found = 0;
    bool mismatchSeen = false;
    for (int i = 0; i < GetComponentCount();)
    {
        if (!IsTransformFamily(m_Component[i]))
        {
            ++i;
            continue;
        }
        ++found;
        Transform* transform = static_cast<Transform*>(m_Component[i].component);
        if (kept == nullptr)
        {
            kept = transform;
            keptIndex = i++;
            continue;
        }
        // Merging the parts of a prefab would change stored data that other objects rely on.
        if (IsPersistent())
            return false;
        // Same type, or a second type clash: the one already kept stays. Only the first clash may
        // decide between types, so the choice is made once. The index does not advance, because
        // the removal brings the next entry to it.
        if (transform->GetType() == kept->GetType() || mismatchSeen)
        {
            MergeTransform(*transform, *kept, false);
            RemoveComponentAtIndex(i);
            DeleteObjectInternal(transform);
            continue;
        }
        mismatchSeen = true;
        // On the first clash a kept RectTransform stays and takes over the other's local state.
        // Otherwise the newly found transform wins and the kept one is merged into it.
        if (kept->GetType()->IsDerivedFrom(&ClassType::RectTransform))
        {
            MergeTransform(*transform, *kept, true);
            RemoveComponentAtIndex(i);
            DeleteObjectInternal(transform);
        }
        else
        {
            // Example: [Transform T, X, RectTransform R] reaches here with i = 2 and keptIndex =
            // 0. T is merged into R and removed, leaving [X, R] with R at index 1; the final move
            // gives [R, X].
            MergeTransform(*kept, *transform, true);
            RemoveComponentAtIndex(keptIndex);
            DeleteObjectInternal(kept);
            kept = transform;
            keptIndex = i - 1; // the removal moved it up; i now names the next entry
        }
    }

    if (kept == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        Component* added = AddComponentOfType(*this, ClassType::Transform);
        // Stays -1 when nothing was added and no entry matches, and the move below is then
        // skipped.
        keptIndex = GetComponentIndex(added);
    }
    if (keptIndex > 0)
        MoveComponentToFront(keptIndex);
    return found <= 1;
}

// The passes build on each other: repeated entries go first, then entries whose component is
// missing, and only then are types and owners read without a null check. The transforms are merged
// last, on a list whose components all belong to this object.
void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    const int32_t id = GetInstanceID();

    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (m_Component[i].component == nullptr)
            continue;
        const int32_t componentID = m_Component[i].component->GetInstanceID();
        for (int j = i + 1; j < GetComponentCount();)
        {
            // Two entries count as the same when their instance ids match, and the first one
            // stays: [A, B, A] becomes [A, B]. After an erase j stays put, as the next entry has
            // moved into its place.
            if (m_Component[j].component != nullptr && m_Component[j].component->GetInstanceID() == componentID)
            {
                const TypeRecord* type = m_Component[i].component->GetType();
                ErrorStringObject(Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                                      GetType()->className, GetName(), type->className),
                    id);
                m_Component.erase(m_Component.begin() + j);
            }
            else
            {
                ++j;
            }
        }
    }

    for (int i = 0; i < GetComponentCount();)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr || !Object::IsObjectAvailable(component->GetInstanceID()))
        {
            ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", id);
            m_Component.erase(m_Component.begin() + i);
        }
        else
        {
            ++i;
        }
    }

    // Earlier steps may have left pairs with outdated indices; they must be right before
    // EnsureUniqueTransform tells transforms from other components.
    UpdateComponentTypeIndices();

    for (int i = 0; i < GetComponentCount();)
    {
        Component* component = m_Component[i].component;
        GameObject* owner = component->GetGameObject();
        // Three cases: a component that names this object stays, one without an owner is adopted,
        // and one that names a different object is dropped from the list. A dropped component is
        // not destroyed here, as its other owner may still use it.
        if (owner == this)
        {
            ++i;
        }
        else if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject(Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetType()->className), id);
            ++i;
        }
        else
        {
            ErrorStringObject(Format("Failed to load component (%s)! Removing it!", component->GetType()->className), id);
            component->SetHideFlags(61);
            m_Component.erase(m_Component.begin() + i);
        }
    }

    if (!EnsureUniqueTransform())
    {
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.", id);
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", id);
    }
}

// ---- activation --------------------------------------------------------------------------------

bool GameObject::IsActive() const
{
    // The answer is true when the own switch is on, the object is not persistent and each ancestor
    // is active too. It is cached, so whoever changes the switch or the parent must run an
    // activation pass or reset the cache.
    if (m_IsActiveCached != kActiveCacheUnknown)
        return m_IsActiveCached != 0;
    bool active = m_IsActive != 0 && !IsPersistent();
    // A provisional value is stored before the parent is asked. Should a broken parent chain lead
    // back here, it finds this value and the recursion ends.
    m_IsActiveCached = active ? 1 : 0;
    if (active)
    {
        Transform* transform = QueryTransform();
        if (transform != nullptr && transform->GetParent() != nullptr)
        {
            GameObject* parent = transform->GetParent()->GetGameObject();
            // A parent transform without a game object counts as inactive.
            active = parent != nullptr && parent->IsActive();
            m_IsActiveCached = active ? 1 : 0;
        }
    }
    return active;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    // Besides the early exit, this call fills the cache, which the pass below needs to tell a real
    // change from none. Under an inactive parent the cache is 0 before and after, so only the
    // switch is set and no component wakes.
    if (IsActive())
        return;
    if (IsDestroying())
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    m_IsActive = 1;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int deactivationMode)
{
    if (IsActive())
    {
        m_IsActive = 0;
        ActivateAwakeRecursively(deactivationMode);
    }
    else
    {
        // The object was already inactive, through its own switch or a parent's, so its components
        // need no notice and the cached 0 stays right.
        m_IsActive = 0;
    }
}

// Components going inactive are told during the walk, while those becoming active are only queued.
// They wake here, once the whole subtree has its new state, so an AfterLoad can rely on the
// activity of its children.
void GameObject::ActivateAwakeRecursively(int deactivationMode)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(deactivationMode, queue);
    queue.AwakeFromLoad(8, false);
}

void GameObject::ActivateAwakeRecursivelyInternal(int deactivationMode, AwakeFromLoadQueue& queue)
{
    // Guards against a component that switches its own object again from inside the pass.
    if (IsActivating())
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }

    // With an unknown cache there is nothing to compare with, so the object is treated as changed.
    bool changed = true;
    bool active;
    if (m_IsActiveCached == kActiveCacheUnknown)
    {
        active = IsActive();
    }
    else
    {
        const uint8_t old = m_IsActiveCached;
        // The cache must be cleared, or IsActive would just return the old answer. Example: a
        // parent goes off; a child switched on goes from 1 to 0 and is changed, while a child
        // switched off stays at 0 and its components are left alone.
        m_IsActiveCached = kActiveCacheUnknown;
        active = IsActive();
        changed = (active ? 1 : 0) != old;
    }
    // Own activity is settled before the children are visited, because each child's IsActive reads
    // this object's cached value. The components follow after the children, so the deepest objects
    // are handled first.
    m_ActivationState = active ? kActivatingChildren : kDeactivatingChildren;

    if (Transform* transform = QueryTransform())
    {
        // Index loop: a child's pass may not change this list, but a broken one must not crash us.
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            GameObject* child = transform->GetChild(i)->GetGameObject();
            if (child != nullptr)
                child->ActivateAwakeRecursivelyInternal(deactivationMode, queue);
        }
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(deactivationMode);
            }
        }
        // Comes after the cache was updated, because UpdateActiveListMembership asks IsActive
        // before it links the node.
        if (active)
            UpdateActiveListMembership();
        else
            m_ActiveNode.RemoveFromList();
    }
    m_ActivationState = kActivationIdle;
}

void GameObject::TransformParentHasChanged()
{
    // Nobody has asked for the activity yet, so there is no old state to correct; the next
    // IsActive call will take the new parent into account.
    if (m_IsActiveCached == kActiveCacheUnknown)
        return;
    ActivateAwakeRecursively(0);
}

// ---- other state -------------------------------------------------------------------------------

void GameObject::SetLayer(uint32_t layer)
{
    // The parameter is unsigned, so a negative layer such as -1 arrives as 4294967295 and is
    // rejected too. A rejected call keeps the old layer and sends no message; setting the same
    // layer again does send one.
    if (layer > kMaxLayer)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kLayersChanged, data);
}

// Joins the masks of all components with OR: 0x1 and 0x4 give 0x5. Components are told only when
// the result differs from before, and after it is stored. While the object is being destroyed the
// mask stays 0 and nobody is told.
void GameObject::UpdateSupportedMessages()
{
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (IsDestroying())
        return;
    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            mask |= pair.component->GetSupportedMessages();
    }
    m_SupportedMessages = mask;
    if (mask != old)
    {
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            if (Component* component = m_Component[i].component)
                component->SupportedMessagesDidChange(mask);
        }
    }
}

// The node is unlinked first because it sits in at most one list, and both activity and tag decide
// which one. Calling it again without a change only moves the node to the front.
void GameObject::UpdateActiveListMembership()
{
    m_ActiveNode.RemoveFromList();
    if (g_ActiveLists == nullptr || !IsActive())
        return;
    if (m_Tag != 0)
        g_ActiveLists->taggedNodes.push_front(m_ActiveNode);
    else
        g_ActiveLists->activeNodes.push_front(m_ActiveNode);
}

// Tries the scene of the topmost ancestor, since only roots are registered with a scene, then the
// active scene. Without either, all bits are set and no scene is masked out.
uint64_t GameObject::GetCullSceneMask() const
{
    ISceneRoots& roots = *GetSceneRoots();
    if (Transform* transform = QueryTransform())
    {
        if (Scene* scene = roots.GetRootScene(transform->GetRoot()))
            return roots.GetCullingMask(*scene);
    }
    if (Scene* scene = roots.GetActiveScene())
        return roots.GetCullingMask(*scene);
    return ~0ull;
}

// The state changes before the components are told, so whatever they call from
// WillDestroyComponent already sees an object under destruction.
void GameObject::WillDestroyGameObject()
{
    m_ActivationState = kBeingDestroyed;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = m_Component[i].component)
            component->WillDestroyComponent();
    }
}

void GameObject::MarkComponentsReachable(GarbageCollectorThreadState& state)
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            MarkInstanceIDAsRoot(pair.component->GetInstanceID(), state);
    }
}

void GameObject::CopyStateFrom(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    // The source's cached activity depends on its own parents and persistence, so it is not copied
    // but worked out again here.
    m_IsActiveCached = kActiveCacheUnknown;
    m_Name = source.m_Name;
}

// ---- messages ----------------------------------------------------------------------------------

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // This only warns; the message is still delivered.
    if ((GetDisallowedOperations() & kDisallowSendMessage) != 0)
        WarningStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate", GetInstanceID());

    // A handler may destroy this game object; the instance-id map tells us without touching it.
    // Looked up before the first handler runs, and only when one does.
    // The entry is looked up again only when some object left the map during the handler.
    const int32_t id = GetInstanceID();
    bool looked = false;
    bool registered = false;
    InstanceIDMap* map = nullptr;
    const MessageHandler& handler = GetMessageHandler();
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        // A copy, because a handler may add or remove components and so move the list's storage.
        // The count is read again on each turn for the same reason.
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !handler.HasMessageCallback(pair.typeIndex, message.messageID))
            continue;
        if (!looked)
        {
            map = GetInstanceIDMap();
            // An object that is not in the map under its own id cannot be watched this way, so for
            // it the loop runs on without the check.
            registered = map != nullptr && map->Find(id) == this;
            looked = true;
        }
        const uint32_t erasures = registered ? map->GetErasureCount() : 0;
        handler.HandleMessage(pair.component, pair.typeIndex, message, data);
        if (registered)
        {
            InstanceIDMap* now = GetInstanceIDMap();
            // A replaced map, or null in its place, differs from the one remembered and ends the
            // loop before it is dereferenced. Otherwise the count decides: 10 before and 10 after
            // needs no lookup, while 11 triggers one. On return no member is touched, as this
            // object may be gone.
            if (now != map || (now->GetErasureCount() != erasures && now->Find(id) != this))
                return;
        }
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandler& handler = GetMessageHandler();
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr && handler.HasMessageCallback(pair.typeIndex, message.messageID) &&
            handler.WillHandleMessage(pair.component, pair.typeIndex, message))
            return true;
    }
    return false;
}

// ---- serialization -----------------------------------------------------------------------------

namespace
{
// Resolves a stored reference without loading: a reference may name an object that the same
// load produces later; it is looked up again when the game object is integrated.
Component* ResolveComponent(int32_t instanceID)
{
    Object* object = Object::IDToPointerThreadSafe(instanceID, true);
    return object != nullptr && object->IsDerivedFrom(&ClassType::Component) ? static_cast<Component*>(object) : nullptr;
}

// The layout of class version 4 and older.
using LegacyComponentPair = std::pair<SInt32, PPtr<Component>>;
} // namespace

// Only the reference is stored; the type index is derived from the component found. Plain writing
// leaves the pair unchanged, and a remap pass updates it only when it writes back.
template <class TransferFunction>
void ComponentPair::Transfer(TransferFunction& transfer)
{
    PPtr<Component> reference(component != nullptr ? component->GetInstanceID() : 0);
    transfer.Transfer(reference, "component");
    bool resolve = TransferFunction::IsReading();
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        resolve = transfer.IsWriteBack();
    // A reference that finds nothing yields a null component with kMissingTypeIndex. The entry
    // stays in the list, and CheckConsistency removes it if it is still null then.
    if (resolve)
        *this = FromComponent(ResolveComponent(reference.GetInstanceID()));
}

template <class TransferFunction>
void GameObject::TransferComponents(TransferFunction& transfer)
{
    constexpr TransferMetaFlags kComponentFlags = static_cast<TransferMetaFlags>(65);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
    {
        // Old data stores a number beside each reference. That number is read to keep the layout
        // but ignored, as the type index comes from the component itself. Unlike the current
        // layout, unresolved references are dropped at once.
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            dynamic_array<LegacyComponentPair> legacy(kMemTempAlloc);
            transfer.Transfer(legacy, "m_Component", kComponentFlags);
            // Without the stored property the present list is kept instead of being cleared.
            if (!transfer.DidReadLastProperty())
                return;
            m_Component.clear();
            for (LegacyComponentPair& entry : legacy)
            {
                if (Component* component = ResolveComponent(entry.second.GetInstanceID()))
                    m_Component.push_back(ComponentPair::FromComponent(component));
            }
            return;
        }
    }
    transfer.Transfer(m_Component, "m_Component", kComponentFlags);
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    // Version 5 marks the layout without the extra number per component; TransferComponents and
    // the switch below still accept older data.
    transfer.SetVersion(5);
    // Cloning copies game objects without their component lists.
    if ((transfer.GetFlags() & kTransferCloneSkipComponents) == 0)
    {
        TransferComponents(transfer);
        transfer.Align();
    }
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        return; // only the component references
    }
    else
    {
        transfer.Transfer(m_Layer, "m_Layer");
        core::string name(GetName(), kMemTempAlloc);
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_Tag, "m_Tag");
        // The member is a number and the stored form a bool, so it goes through a local and comes
        // back as 0 or 1.
        bool active = m_IsActive != 0;
        transfer.Transfer(active, "m_IsActive");
        if constexpr (TransferFunction::IsReading())
        {
            // A name read from data is shared under "String"; one set at run time uses our label.
            InternedString::Create(m_Name, name.c_str(), kMemString);
            // Only the object's own switch is set. The cached activity keeps its value until
            // AfterLoad with mode 3 resets it.
            m_IsActive = active ? 1 : 0;
            if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            {
                // Data of version 3 and older: a prefab part reads as switched on.
                if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
                    m_IsActive = 1;
            }
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(GameObject)
