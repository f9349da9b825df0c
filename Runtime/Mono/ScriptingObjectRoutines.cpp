/*
 * Carries out the object operations that scripts ask for: component searches, messages,
 * destruction, unloading, finding objects by type and creating scriptable objects. A component
 * search turns the requested class into a matcher once, walks one game object, its children or its
 * parents, and gathers native components in a search state; managed wrappers are made only after
 * the walk. Operations that can run scripts look objects up again by instance id afterwards,
 * because a script may have destroyed them. Delayed destruction is queued by id for the same
 * reason.
 */
#include "Runtime/Mono/ScriptingObjectRoutines.h"

#include <cmath>
#include <cstring>

#include "Platform/ManagedRuntime/ClassRecord.h"
#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingTypeTables.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace ScriptingObjectRoutinesDetail
{
// The managed List<T> as native code sees it: the items array right after the object header,
// then the size and the version counter.
struct ManagedListLayout
{
    // Two pointers of 8 bytes put items at offset 16, and items itself puts size at 24. The
    // assertion below stops the build if that no longer holds; FillResultList writes managed
    // memory through these offsets.
    void* header[2];
    mr::ArrayObject* items;
    int32_t size;
    int32_t version;
};
static_assert(offsetof(ManagedListLayout, items) == 16 && offsetof(ManagedListLayout, size) == 24, "List<T> field layout");

// What a search matches, fixed once per request.
struct ComponentMatcher
{
    // Built by MakeMatcher. engineType is set exactly when kind is kMatchEngineType, and Matches
    // dereferences it without a test, so a default-constructed matcher must not be used.
    ScriptingClassPtr klass = nullptr;
    const TypeRecord* engineType = nullptr;
    Scripting::ComponentMatchKind kind = Scripting::kMatchEngineType;

    bool Matches(const ComponentPair& pair) const
    {
        if (pair.component == nullptr)
            return false;
        switch (kind)
        {
            case Scripting::kMatchEngineType:
                return pair.IsType(*engineType);
            case Scripting::kMatchScriptClass:
            {
                // Only scripts carry a managed class of their own, so other components are ruled
                // out by a cheap index comparison before the class is asked for.
                if (pair.typeIndex != ClassType::MonoBehaviour.runtimeTypeIndex)
                    return false;
                ScriptingClassPtr scriptClass = static_cast<MonoBehaviour*>(pair.component)->GetClass();
                return scriptClass != nullptr && Scripting::ClassHasParent(scriptClass, klass);
            }
            case Scripting::kMatchInterface:
            {
                // An interface can be implemented by a script's class or by the wrapper class of
                // an engine component. Both are tried; without a manager, engine components cannot
                // match.
                ScriptingClassPtr componentClass = nullptr;
                if (pair.component->IsDerivedFrom(&ClassType::MonoBehaviour))
                    componentClass = static_cast<MonoBehaviour*>(pair.component)->GetClass();
                else if (const MonoManager* manager = GetMonoManagerPtr())
                    componentClass = manager->GetWrapperClassForType(pair.component->GetType());
                return componentClass != nullptr && Scripting::IsAssignableFrom(klass, componentClass);
            }
        }
        return false;
    }
};

ComponentMatcher MakeMatcher(ScriptingClassPtr klass)
{
    ComponentMatcher matcher;
    matcher.klass = klass;
    const MonoManager* manager = GetMonoManagerPtr();
    matcher.engineType = manager != nullptr ? manager->NativeTypeForClassCached(klass) : nullptr;
    // An engine type takes precedence, since it is matched by a plain type test. Without a manager
    // no engine type is found, and the class is treated as an interface or a script class.
    if (matcher.engineType != nullptr)
        matcher.kind = Scripting::kMatchEngineType;
    else
        matcher.kind = Scripting::IsInterface(klass) ? Scripting::kMatchInterface : Scripting::kMatchScriptClass;
    return matcher;
}

// Matches gathered in search order: the first ten without an allocation.
class ComponentCollection
{
public:
    // Positions 0 to 9 are in m_Inline and the rest in m_Overflow, shifted by ten: the twelfth
    // match has index 11 and sits at m_Overflow[1]. Indexing is unchecked, so callers stay below
    // Size.
    static constexpr size_t kInlineCount = 10;
    void Add(Component* component)
    {
        if (m_Count < kInlineCount)
            m_Inline[m_Count] = component;
        else
        {
            // Room for 20 more is taken at the first overflow, so matches 11 to 30 need a single
            // allocation.
            if (m_Overflow.empty())
                m_Overflow.reserve(kInlineCount * 2);
            m_Overflow.push_back(component);
        }
        ++m_Count;
    }
    size_t Size() const { return m_Count; }
    Component* operator[](size_t index) const { return index < kInlineCount ? m_Inline[index] : m_Overflow[index - kInlineCount]; }

private:
    Component* m_Inline[kInlineCount] = {};
    size_t m_Count = 0;
    dynamic_array<Component*> m_Overflow{kMemTempAlloc};
};

struct SearchState
{
    // Keeps a reference to the matcher, which must therefore outlive the state. A first-only
    // search fills just first, any other search just all.
    SearchState(const ComponentMatcher& m, bool first) : matcher(m), firstOnly(first) {}
    const ComponentMatcher& matcher;
    bool firstOnly;
    Component* first = nullptr;
    ComponentCollection all;
};

// Tests one game object's components in list order; true when a first-only search is done.
bool ExamineGameObject(const GameObject& gameObject, bool includeInactive, SearchState& state)
{
    // Callers that pass true have settled the question of activity themselves: the single-object
    // search ignores it, and SearchChildren tests each child's own flag before coming here.
    if (!includeInactive && !gameObject.IsActive())
        return false;
    const int count = gameObject.GetComponentCount();
    for (int i = 0; i < count; ++i)
    {
        const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
        if (!state.matcher.Matches(pair))
            continue;
        if (state.firstOnly)
        {
            state.first = pair.component;
            return true;
        }
        state.all.Add(pair.component);
    }
    return false;
}

// Depth first, parent before children, with an explicit stack: a child (and its subtree) is
// entered only when its own flag is set or inactive objects are included.
void SearchChildren(GameObject& start, bool includeInactive, SearchState& state)
{
    // The start object is examined even when it is inactive; the inactive rule applies only to
    // what lies below it.
    if (ExamineGameObject(start, true, state))
        return;
    // Without a transform there is no hierarchy to descend, and the start object's matches are the
    // whole result.
    const Transform* root = start.QueryTransform();
    if (root == nullptr)
        return;
    struct Level
    {
        const Transform* transform;
        int next;
    };
    // Each level remembers the next child to visit. For a root with children A and B, where A has
    // a child C, the order is root, A, C, B.
    dynamic_array<Level> stack(kMemTempAlloc);
    stack.push_back({root, 0});
    while (!stack.empty())
    {
        Level& top = stack.back();
        if (top.next >= top.transform->GetChildrenCount())
        {
            stack.pop_back();
            continue;
        }
        // The index moves on before the child is entered, so the level resumes with the next
        // sibling when it is on top again. It also has to happen before the push below, which may
        // move the stack's storage and invalidate top.
        const Transform* child = top.transform->GetChild(top.next++);
        GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
        // Skipping a child here skips its whole subtree, as it is never pushed. The test uses the
        // child's own flag, so children that are switched on are found even below an inactive
        // start object.
        if (childObject == nullptr || !(includeInactive || childObject->IsSelfActive()))
            continue;
        if (ExamineGameObject(*childObject, true, state))
            return;
        stack.push_back({child, 0});
    }
}

void SearchParents(GameObject& start, bool includeInactive, SearchState& state)
{
    int depth = 0;
    for (GameObject* current = &start; current != nullptr;)
    {
        // An inactive object yields no matches but does not end the climb: its parents are still
        // examined.
        if (ExamineGameObject(*current, includeInactive, state))
            return;
        const Transform* transform = current->QueryTransform();
        // Ends the climb if the parent chain is too long or loops. The start counts as 1, so the
        // object that brings depth to the limit plus one is still examined and is the last.
        // Matches gathered until then are kept.
        if (++depth > Transform::kMaxHierarchyDepth && transform != nullptr)
        {
            Transform::ReportHierarchyTooDeep(*transform);
            return;
        }
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObject() : nullptr;
    }
}

ScriptingObjectPtr WrapperOf(Object* object)
{
    return Scripting::GetOrCreateWrapperForObject(object);
}

ScriptingClassPtr ComponentClass()
{
    return GetCoreScriptingClasses().component;
}

// Writes the matches into the managed list in place and returns null, because the caller already
// holds the result. An array that is large enough is reused: with 8 slots and 3 matches, slots 0
// to 2 are filled, 3 to 7 are nulled and the size becomes 3.
ScriptingObjectPtr FillResultList(ScriptingObjectPtr list, const ComponentCollection& matches, ScriptingClassPtr elementClass)
{
    ManagedListLayout* fields = static_cast<ManagedListLayout*>(list);
    const size_t count = matches.Size();
    mr::ArrayObject* items = fields->items;
    if (items == nullptr || items->m_Length < count)
    {
        // The list keeps its element class: a List<T> never receives an array of another class.
        ScriptingClassPtr itemsClass = items != nullptr ? items->GetClass()->m_ElementClass : elementClass;
        items = Scripting::NewArray(itemsClass, sizeof(void*), count);
        fields->items = items;
    }
    for (size_t i = 0; i < count; ++i)
        Scripting::SetArrayElement(items, i, WrapperOf(matches[i]));
    // Left-over references beyond the new size would keep their objects reachable for the garbage
    // collector.
    for (size_t i = count; i < items->m_Length; ++i)
        Scripting::SetArrayElement(items, i, nullptr);
    fields->size = static_cast<int32_t>(count);
    // List<T> enumerators compare this counter, so a managed loop running over the list notices
    // that its contents changed.
    ++fields->version;
    return nullptr;
}

// A scriptable object is natively a MonoBehaviour, and so a Component, but has no game object.
// Code that sorts out components must ask this first, as IsFindable and UnloadAsset do.
bool IsScriptObjectWithoutGameObject(const Object& object)
{
    return object.IsDerivedFrom(&ClassType::MonoBehaviour) && static_cast<const MonoBehaviour&>(object).IsScriptableObjectScript();
}

void DisableBehavioursOf(GameObject& gameObject)
{
    // The count is read again on each pass because SetEnabled can run scripts that add or remove
    // components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(&ClassType::Behaviour))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

// Whether FindObjectsOfType reports the object.
bool IsFindable(Object& object)
{
    // Persistent objects, such as loaded assets, are left out whatever their type, before any
    // question of activity.
    if ((object.GetHideFlags() & 4u) != 0 || object.IsPersistent())
        return false;
    if (object.IsDerivedFrom(&ClassType::GameObject))
        return static_cast<GameObject&>(object).IsActive();
    if (object.IsDerivedFrom(&ClassType::Component))
    {
        // Has to come before the owner test, which would reject a scriptable object for having no
        // game object.
        if (IsScriptObjectWithoutGameObject(object))
            return true;
        GameObject* owner = static_cast<Component&>(object).GetGameObject();
        return owner != nullptr && owner->IsActive();
    }
    // Whatever is neither a game object nor a component has no active state and is reported.
    return true;
}

// The scheduled end of a script's Destroy: the engine's destruction rules, hierarchy included.
int32_t DestroyWhenDue(Object* object, void*)
{
    DestroyObjectHighLevel(object);
    return 0;
}

// Creates the native half of a scriptable object. A non-null existing ties it to a managed object
// that is already there; with null, the caller reads the managed object from GetInstance
// afterwards. Returns null when no native object could be produced.
MonoBehaviour* NewScriptObject(ScriptingClassPtr klass, ScriptingObjectPtr existing)
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(&ClassType::MonoBehaviour, &ClassType::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    if (behaviour == nullptr)
        return nullptr;
    // The class is set before the object is reset and awakened, so that those steps find the
    // script class in place.
    behaviour->SetClass(klass, existing);
    ResetAndAwakeNewObject(*behaviour, true);
    return behaviour;
}
} // namespace ScriptingObjectRoutinesDetail

ScriptingObjectPtr Scripting::GetComponentsImplementation(const ComponentSearchRequest& request)
{
    using namespace ScriptingObjectRoutinesDetail;
    // Raising does not return, so this test stands before the search state and its temporary array
    // exist. A type without a class, or a missing game object, is no exception: the result is
    // null.
    if (request.systemType == nullptr)
        RaiseArgumentException("Type cannot be null.");
    ScriptingClassPtr klass = ClassFromSystemType(request.systemType);
    if (klass == nullptr || request.gameObject == nullptr)
        return nullptr;
    const ComponentMatcher matcher = MakeMatcher(klass);
    SearchState state{matcher, request.firstOnly};
    GameObject& start = *request.gameObject;
    // A search on the object alone passes true, so includeInactive has no influence on it and an
    // inactive object still yields its components.
    if (!request.recursive)
        ExamineGameObject(start, true, state);
    else if (request.direction == kSearchParents)
        SearchParents(start, request.includeInactive, state);
    else
        SearchChildren(start, request.includeInactive, state);

    // Without a match first is still null and is handed on as it is; no array or list is touched.
    if (request.firstOnly)
        return WrapperOf(state.first);
    // Callers that do not ask for an array of the searched type get one of the general component
    // class. For a result list, this class matters only if the list has no items array yet.
    ScriptingClassPtr elementClass = request.useSearchTypeAsArrayReturnType ? klass : ComponentClass();
    if (request.resultList != nullptr)
        return FillResultList(request.resultList, state.all, elementClass);
    ScriptingArrayPtr array = NewArray(elementClass, sizeof(void*), state.all.Size());
    for (size_t i = 0; i < state.all.Size(); ++i)
        SetArrayElement(array, i, WrapperOf(state.all[i]));
    return array;
}

// Answers the common case, a class with an engine type, by a direct scan in list order without
// building a matcher or a search state. Everything else takes the full search, including a null
// type, which is how the ArgumentException for it gets raised.
ScriptingObjectPtr Scripting::GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = systemType != nullptr ? ClassFromSystemType(systemType) : nullptr;
    const MonoManager* manager = GetMonoManagerPtr();
    const TypeRecord* type = klass != nullptr && manager != nullptr ? manager->NativeTypeForClassCached(klass) : nullptr;
    if (type != nullptr)
    {
        const int count = gameObject.GetComponentCount();
        for (int i = 0; i < count; ++i)
        {
            const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
            if (pair.component != nullptr && pair.IsType(*type))
                return ScriptingObjectRoutinesDetail::WrapperOf(pair.component);
        }
        return nullptr;
    }
    ComponentSearchRequest request;
    request.gameObject = &gameObject;
    request.systemType = systemType;
    request.firstOnly = true;
    request.includeInactive = true;
    request.useSearchTypeAsArrayReturnType = true;
    return GetComponentsImplementation(request);
}

bool Scripting::SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    if (methodName == nullptr || !gameObject.IsActive())
        return false;
    // Only a warning: the message is still sent.
    if ((GetDisallowedOperations() & kDisallowSendMessage) != 0)
        WarningStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", gameObject.GetInstanceID());
    // Read up front, because the game object may no longer exist when the id is needed after a
    // call.
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool sent = false;
    // Calls may add or remove components, or destroy the game object: the list is re-read each time.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
        if (pair.component == nullptr || pair.typeIndex != ClassType::MonoBehaviour.runtimeTypeIndex)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(pair.component);
        ScriptingClassPtr klass = behaviour->GetClass();
        // A script without a class or a managed instance has nothing to call and is passed over.
        if (klass == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethodCached(klass, methodName);
        if (method == nullptr)
            continue;
        // After this call neither pair nor behaviour may be used: the script can change the
        // component list or destroy the object.
        behaviour->InvokeMethodOrCoroutineChecked(method, value);
        sent = true;
        // The id no longer leading to the same object means it was destroyed by the call.
        // Returning at once avoids the loop condition, which would read the dead object; the
        // result is true since a method has run.
        if (Object::IDToPointer(gameObjectID) != &gameObject)
            return true;
    }
    return sent;
}

void Scripting::DestroyObjectImmediate(Object* object, bool)
{
    // Destroys within the call, unlike DestroyObjectDelayed, which only queues the work.
    if (object != nullptr && CheckDestructionAllowed(object))
        DestroyObjectHighLevel(object);
}

void Scripting::DestroyObjectDelayed(int32_t instanceID, float delay)
{
    using namespace ScriptingObjectRoutinesDetail;
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy "
                    "something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    // Zero means no object. An id that no longer resolves is ignored without a message, so
    // destroying something twice is not reported.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    if (object == nullptr)
        return;
    // Destruction is queued even for a delay of 0, so behaviours are switched off now to stop them
    // in the meantime. With a delay of 2.5 nothing is disabled here, and the object carries on
    // until the call is due.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom(&ClassType::Behaviour))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(&ClassType::GameObject))
        {
            GameObject& gameObject = *static_cast<GameObject*>(object);
            DisableBehavioursOf(gameObject);
            if (const Transform* transform = gameObject.QueryTransform())
            {
                // Covers direct children only; deeper levels are not disabled at this point. The
                // count is read again on each pass because disabling can run scripts.
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    if (GameObject* child = transform->GetChild(i)->GetGameObject())
                        DisableBehavioursOf(*child);
                }
            }
        }
        // Disabling runs scripts, which may have destroyed the object already.
        object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            return;
    }
    // The queue gets the id and not the pointer, as the object may be gone when the time comes.
    // The flags let the call run in fixed and dynamic frames and also when the queue is cleared.
    if (CheckDestructionAllowed(object))
        CallDelayed(&DestroyWhenDue, instanceID, nullptr, nullptr,
            DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate | DelayedCallManager::kRunOnClearAll, delay, 0.0f);
}

void Scripting::UnloadAsset(Object* object)
{
    using namespace ScriptingObjectRoutinesDetail;
    if (object == nullptr)
        return;
    const int32_t instanceID = object->GetInstanceID();
    if (!object->IsPersistent())
    {
        ErrorStringObject("UnloadAsset can only be used on assets;", instanceID);
        return;
    }
    const TypeRecord* assetBundle = GetAssetBundleType();
    // A scriptable object counts as a Component by type but may be unloaded like other assets, so
    // it is taken out of the refusal below.
    const bool isComponent = object->IsDerivedFrom(&ClassType::Component) && !IsScriptObjectWithoutGameObject(*object);
    if (object->IsDerivedFrom(&ClassType::GameObject) || isComponent || (assetBundle != nullptr && object->IsDerivedFrom(assetBundle)))
    {
        ErrorStringObject("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles",
            instanceID);
        return;
    }
    // A MonoBehaviour that gets this far is a scriptable object, since scripts on game objects
    // were refused above. It is prepared first, because the batch deletion removes the object.
    if (object->IsDerivedFrom(&ClassType::MonoBehaviour))
        static_cast<MonoBehaviour*>(object)->PrepareForUnload();
    BatchDeleteObjectsByInstanceID(&instanceID, 1);
}

ScriptingArrayPtr Scripting::FindObjectsOfType(ScriptingObjectPtr systemType)
{
    using namespace ScriptingObjectRoutinesDetail;
    ScriptingClassPtr klass = systemType != nullptr ? ClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // The native type narrows the search to engine objects of that kind; a class without one
    // cannot be searched for and ends with an error and a null result.
    const TypeRecord* type = FindNativeTypeForClass(klass);
    if (type == nullptr)
    {
        ErrorString(Format("FindAllObjectsOfType: The type has to be derived from OndrelEngine.Object. Type is %s.", GetClassName(klass)));
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(type, objects, true);
    // Wrappers are collected first because the managed array needs its final length when it is
    // created.
    dynamic_array<ScriptingObjectPtr> wrappers(kMemTempAlloc);
    for (Object* object : objects)
    {
        if (!IsFindable(*object))
            continue;
        ScriptingObjectPtr wrapper = WrapperOf(object);
        // The native type can be wider than the class asked for, since scripts of different
        // classes share the MonoBehaviour type. The managed class decides which objects are kept.
        if (wrapper != nullptr && IsAssignableFrom(klass, GetObjectClass(wrapper)))
            wrappers.push_back(wrapper);
    }
    ScriptingArrayPtr array = NewArray(klass, sizeof(void*), wrappers.size());
    for (size_t i = 0; i < wrappers.size(); ++i)
        SetArrayElement(array, i, wrappers[i]);
    return array;
}

ScriptingObjectPtr Scripting::CreateScriptableObjectInstance(ScriptingObjectPtr systemType)
{
    ScriptingClassPtr klass = systemType != nullptr ? ClassFromSystemType(systemType) : nullptr;
    // A null or unresolvable type gives null without an exception or a log entry.
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ScriptingObjectRoutinesDetail::NewScriptObject(klass, nullptr);
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

void Scripting::CreateScriptableObjectFromManaged(ScriptingObjectPtr object)
{
    // An object that already has a native half is left alone; a second one would compete for the
    // same managed object.
    if (object == nullptr || GetNativePtrFromWrapper(object) != nullptr)
        return;
    ScriptingClassPtr klass = GetObjectClass(object);
    const char* nameSpace = GetClassNamespace(klass);
    const char* name = GetClassName(klass);
    const bool hasNamespace = nameSpace != nullptr && nameSpace[0] != '\0';
    // For class Item in namespace Game the text starts with "Game.Item" and ends with "new Item.";
    // without a namespace the dot is dropped too. The object is still given its native half below.
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
        hasNamespace ? nameSpace : "", hasNamespace ? "." : "", name, name));
    ScriptingObjectRoutinesDetail::NewScriptObject(klass, object);
}
