/*
 * Most of these free functions answer questions by walking live state: the instance-id map, the
 * active-object lists, a component list or the parent and child links of transforms. Broadcasting
 * works in two steps, first taking a list of instance ids and then resolving each one again at its
 * turn, because receivers may change the scene in between. Script components share one native
 * type, so queries for them go through the lifecycle scripting interface to compare script
 * classes. Nothing is cached between calls.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

// Appends to whatever the caller's list already holds; without a map the list stays as it was.
void CollectGameObjectsForBroadcast(dynamic_array<int32_t>& instanceIDs)
{
    InstanceIDMap* map = GetInstanceIDMap();
    if (map == nullptr)
        return;
    // Every live object's id, in the map's order: the type of each is tested when the message is
    // sent, so a caller that sends in slices spreads those tests (a read of every object) too.
    instanceIDs.reserve(instanceIDs.size() + map->Size());
    map->ForEach([&](int32_t id, Object* object) {
        if (object != nullptr)
            instanceIDs.push_back(id);
    });
}

void SendMessageToGameObjects(const MessageIdentifier& message, MessageData& data, const int32_t* instanceIDs, size_t count)
{
    InstanceIDMap* map = GetInstanceIDMap();
    for (size_t i = 0; i < count; ++i)
    {
        // An earlier receiver may have destroyed this one.
        Object* object = map != nullptr ? map->Find(instanceIDs[i]) : nullptr;
        // The id list may name objects of any class, so this test also guards the static_cast
        // below.
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::GameObject))
            continue;
        GameObject* go = static_cast<GameObject*>(object);
        // Read at the object's turn: one that an earlier receiver deactivated is skipped, one that
        // it activated is reached.
        if (go->IsActive())
            go->SendMessageAny(message, data);
    }
}

void BroadcastMessageToAllGameObjects(const MessageIdentifier& message, MessageData& data)
{
    dynamic_array<int32_t> gameObjects(kMemTempAlloc);
    // The ids are a snapshot, so game objects that a receiver creates during the broadcast do not
    // get this message.
    Object::FindAllObjectsOfType(&ClassType::GameObject, gameObjects);
    SendMessageToGameObjects(message, data, gameObjects.data(), gameObjects.size());
}

Behaviour* FindMainCamera()
{
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    // Objects join the list at its front: walking from the back visits them in activation order.
    for (ListNode<GameObject>* node = lists->taggedNodes.back(); node != nullptr; node = lists->taggedNodes.prev(*node))
    {
        GameObject* go = node->GetOwner();
        if (go == nullptr || go->GetTag() != kMainCameraTag)
            continue;
        // One camera per object is looked at; when it is disabled the walk moves on to the next
        // tagged object.
        Component* camera = go->QueryComponentByType(ClassType::Camera);
        if (camera != nullptr && camera->IsDerivedFrom(&ClassType::Behaviour) && camera->GetEnabled())
            return static_cast<Behaviour*>(camera);
    }
    return nullptr;
}

Component* FindScriptComponentOfClass(const GameObject& gameObject, ScriptingClassPtr klass)
{
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(&ClassType::MonoBehaviour))
            continue;
        ScriptingClassPtr componentClass = scripting.GetBehaviourClass(*component);
        if (componentClass != nullptr && scripting.ClassHasParent(componentClass, klass))
            return component;
    }
    return nullptr;
}

Component* GetComponentWithScriptClass(GameObject& gameObject, const TypeRecord& type, Object* script)
{
    // Compares record addresses, so just MonoBehaviour itself takes the script path; every other
    // type is matched by its native type alone.
    if (&type != &ClassType::MonoBehaviour)
        return gameObject.QueryComponentByType(type);
    if (script == nullptr)
        return nullptr;
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    ScriptingClassPtr klass = scripting.GetScriptClass(*script);
    if (klass == nullptr)
        return nullptr;
    return FindScriptComponentOfClass(gameObject, klass);
}

// Appends to result without clearing it. For A with children B and C, where B has a child D, the
// order is A, B, D, C.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, const TypeRecord& type, dynamic_array<Component*>& result)
{
    // Depth first with an explicit stack, children in their order.
    dynamic_array<GameObject*> pending(kMemTempAlloc);
    pending.push_back(&gameObject);
    while (!pending.empty())
    {
        GameObject* go = pending.back();
        pending.pop_back();
        // An inactive object withholds its own components, yet its children are still pushed and
        // tested themselves.
        if (includeInactive || go->IsActive())
        {
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                if (go->GetComponentPairAtIndex(i).IsType(type))
                    result.push_back(go->GetComponentPtrAtIndex(i));
            }
        }
        if (Transform* transform = go->QueryTransform())
        {
            // Pushed last to first, because the stack pops the newest entry: B then comes off
            // before C.
            for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            {
                if (GameObject* child = transform->GetChild(i)->GetGameObject())
                    pending.push_back(child);
            }
        }
    }
}

Transform* GetTransformOfObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->IsDerivedFrom(&ClassType::Component))
    {
        GameObject* go = static_cast<Component*>(object)->GetGameObject();
        return go != nullptr ? go->QueryTransform() : nullptr;
    }
    if (object->IsDerivedFrom(&ClassType::GameObject))
        return static_cast<GameObject*>(object)->QueryTransform();
    return nullptr;
}

core::string GetObjectDisplayText(Object* object)
{
    if (object == nullptr)
        return core::string("null");
    if (object->IsDerivedFrom(&ClassType::MonoBehaviour))
    {
        IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
        if (ScriptingClassPtr klass = scripting.GetBehaviourClass(*static_cast<Component*>(object)))
            return Format("%s (%s)", object->GetName(), scripting.GetClassName(klass));
    }
    return Format("%s (OndrelEngine.%s)", object->GetName(), object->GetType()->className);
}

// Builds the path from the object upwards by putting each parent in front: Gun becomes Hand/Gun,
// then Player/Hand/Gun.
core::string GetSceneHierarchyPath(Object* object)
{
    GameObject* go = nullptr;
    if (object != nullptr && object->IsDerivedFrom(&ClassType::Component))
        go = static_cast<Component*>(object)->GetGameObject();
    else if (object != nullptr && object->IsDerivedFrom(&ClassType::GameObject))
        go = static_cast<GameObject*>(object);
    if (go == nullptr)
        return core::string();
    core::string path(go->GetName());
    const Transform* transform = go->QueryTransform();
    int depth = 0;
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        // Bounds the walk, so a parent chain that loops back on itself still ends; up to
        // kMaxHierarchyDepth ancestors are added, then the error is reported and the partial path
        // returned.
        if (++depth > Transform::kMaxHierarchyDepth)
        {
            Transform::ReportHierarchyTooDeep(*transform);
            break;
        }
        const GameObject* parentGO = parent->GetGameObject();
        // A parent without a game object contributes an empty segment, which keeps its level
        // visible, as in /Gun.
        path = Format("%s/%s", parentGO != nullptr ? parentGO->GetName() : "", path.c_str());
    }
    return path;
}

core::string DescribeSceneHierarchyPath(Object* object)
{
    const core::string path = GetSceneHierarchyPath(object);
    if (path.empty())
        return path;
    return Format("Scene hierarchy path \"%s\"", path.c_str());
}

void ResetAndAwakeObject(Object& object)
{
    object.Reset();
    object.ResetFromSiblings();
    // Waking comes last so that AfterLoad sees the values both resets left.
    object.AfterLoad(0);
}
