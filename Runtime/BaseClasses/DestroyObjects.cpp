/*
 * Checks a chain of refusals first and destroys only what passes them. DestroyObjectHighLevel
 * picks the path: a component is deactivated, given its pre-delete hook, taken out of its game
 * object and deleted, while a game object goes through DestroyGameObjectHierarchy, which
 * deactivates it, marks from the top down, detaches busy subtrees, unparents the root and queues
 * from the bottom up into a deletion batch. Deactivation and hooks can run managed code that
 * destroys or moves objects, so the code carries instance ids across such calls and looks the
 * object up again before touching it.
 */
#include "Runtime/BaseClasses/DestroyObjects.h"

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ComponentRelations.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/IPersistentManager.h"
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"

namespace DestroyObjectsDetail
{
const char kDestroyedTwice[] = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectActivating[] = "Cannot destroy GameObject while it is being activated or deactivated.";

// Refusals carry no file name: the line numbers are part of the report.
void Report(const char* message, int line, int instanceID)
{
    ReportLogMessage(message, 0, "", line, kLogModeError, instanceID, 0, nullptr);
}

// The live object behind the id, or null; never loads.
Object* FindAlive(int32_t instanceID)
{
    InstanceIDMap* map = GetInstanceIDMap();
    return instanceID != 0 && map != nullptr ? map->Find(instanceID) : nullptr;
}

GameObject* FindAliveGameObject(int32_t instanceID)
{
    Object* object = FindAlive(instanceID);
    return object != nullptr && object->IsDerivedFrom(&ClassType::GameObject) ? static_cast<GameObject*>(object) : nullptr;
}

bool IsScriptComponent(const Object& object)
{
    return object.IsDerivedFrom(&ClassType::MonoBehaviour);
}

// The order matters: the refusals come first, then deactivation, the hook, removal from the game
// object and deletion. `forced` skips only CanRemoveComponent; a forced call is still refused
// during disallowed callbacks, while the game object is activating or being destroyed, and for a
// Transform.
void DestroyComponent(Component& component, bool forced)
{
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    const int32_t id = component.GetInstanceID();
    if (IsScriptComponent(component) && scripting.IsBehaviourBeingDestroyed(component))
    {
        Report(kDestroyedTwice, 1472, id);
        return;
    }
    GameObject* go = component.GetGameObject();
    // A component without a game object has no siblings that could need it and no list to leave,
    // so only the hook and the deletion remain. The hook may already have deleted it, hence the
    // look-up by id.
    if (go == nullptr)
    {
        component.WillDestroyComponent();
        if (FindAlive(id) == &component)
            DeleteObjectInternal(&component);
        return;
    }
    if ((GetDisallowedOperations() & kDisallowImmediateDestruction) != 0)
    {
        Report("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
            1482, id);
        return;
    }
    // A game object being destroyed takes its components with it through the batch, so deleting
    // one here would free it twice.
    if (go->IsDestroying())
    {
        Report(kDestroyedTwice, 1488, id);
        return;
    }
    if (go->IsActivating())
    {
        Report("Cannot destroy Component while GameObject is being activated or deactivated.", 1495, go->GetInstanceID());
        return;
    }
    if (!forced)
    {
        core::string error;
        // CanRemoveComponent returns false with an empty text when the component is not in its
        // game object's list; that case gets the generic message, the others their specific
        // reason.
        if (!CanRemoveComponent(component, &error))
        {
            if (error.empty())
                Report("Component Removing internal failure", 1544, id);
            else
                Report(error.c_str(), 1502, id);
            return;
        }
    }
    // CanRemoveComponent compares with the exact Transform type, and a forced call never asks it.
    // This test therefore catches forced removals and classes derived from Transform.
    if (component.IsDerivedFrom(&ClassType::Transform))
    {
        const char* typeName = component.GetType()->className;
        Report(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                   typeName, go->GetName(), typeName)
                   .c_str(),
            1518, id);
        return;
    }

    // Deactivation and the pre-delete hook may run managed code that destroys the component.
    if (go->IsActive())
    {
        component.Deactivate(kDeactivateForDestruction);
        if (FindAlive(id) != &component)
            return;
    }
    component.WillDestroyComponent();
    if (FindAlive(id) != &component)
        return;
    // Read again after the callbacks, which may have changed the component list; an index taken
    // earlier could name another component. An index of -1 is reported, but the component is still
    // deleted below, its hook having already run.
    go = component.GetGameObject();
    const int index = go != nullptr ? go->GetComponentIndex(&component) : -1;
    if (index < 0)
        Report("Component Removing internal failure", 1544, id);
    else
    {
        go->RemoveComponentAtIndex(index);
        if (FindAlive(id) != &component)
            return;
    }
    DeleteObjectInternal(&component);
}

void DestroyGameObject(GameObject& go)
{
    const int32_t id = go.GetInstanceID();
    if ((GetDisallowedOperations() & kDisallowImmediateDestruction) != 0)
    {
        Report("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.",
            1562, id);
        return;
    }
    if (go.IsDestroying())
    {
        Report(kDestroyedTwice, 1569, id);
        return;
    }
    if (go.IsActivating())
    {
        Report(kGameObjectActivating, 1575, id);
        return;
    }
    const Transform* transform = go.QueryTransform();
    const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    const GameObject* parentGO = parent != nullptr ? parent->GetGameObject() : nullptr;
    if (parentGO != nullptr && parentGO->IsActivating())
    {
        Report("Cannot destroy GameObject while it's parent is being activated or deactivated.", 1585, id);
        return;
    }
    DestroyGameObjectHierarchy(go);
}

// One game object waiting in the first walk, with the transform it was found under (0 for the
// root): a child that managed code moved elsewhere meanwhile is no longer part of the walk.
struct PendingGameObject
{
    int32_t gameObjectID;
    int32_t parentTransformID;
};

// The root has no recorded parent and passes in any case. A child found under transform 40 that
// now hangs under 52 gives false and so escapes the destruction.
bool IsStillChildOf(const GameObject& go, int32_t parentTransformID)
{
    if (parentTransformID == 0)
        return true;
    const Transform* transform = go.QueryTransform();
    const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    return parent != nullptr && parent->GetInstanceID() == parentTransformID;
}

// The first walk, parents before children: marks every game object as being destroyed and takes
// it out of the object model's lists; game objects that are (de)activating are reported and
// skipped with their subtrees. Returns the number of objects (components and game objects) marked.
uint32_t MarkHierarchyForDestruction(int32_t rootID, dynamic_array<int32_t>& skipped)
{
    uint32_t count = 0;
    // Holds ids instead of pointers, since hooks run between pushing an entry and popping it and
    // may delete what it refers to.
    dynamic_array<PendingGameObject> pending(kMemTempAlloc);
    pending.push_back(PendingGameObject{rootID, 0});
    while (!pending.empty())
    {
        const PendingGameObject item = pending.back();
        pending.pop_back();
        GameObject* go = FindAliveGameObject(item.gameObjectID);
        if (go == nullptr || go->IsDestroying() || !IsStillChildOf(*go, item.parentTransformID))
            continue;
        if (go->IsActivating())
        {
            Report(kGameObjectActivating, 1357, item.gameObjectID);
            skipped.push_back(item.gameObjectID);
            continue;
        }
        // The components' pre-delete hooks may run managed code.
        go->WillDestroyGameObject();
        go = FindAliveGameObject(item.gameObjectID);
        if (go == nullptr)
            continue;
        go->GetActiveNode().RemoveFromList();
        // Counts the game object and its components: a root with 3 components and a child with 2
        // give 4 + 3 = 7. The sum later sizes the batch.
        count += static_cast<uint32_t>(go->GetComponentCount()) + 1;
        if (Transform* transform = go->QueryTransform())
        {
            // Pushed last to first so that the stack hands them out first to last. The child list
            // is read only after the hook, so children the hook added are included and those it
            // removed are left out.
            for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            {
                Transform* child = transform->GetChild(i);
                if (child != nullptr && child->GetGameObject() != nullptr)
                    pending.push_back(PendingGameObject{child->GetGameObject()->GetInstanceID(), transform->GetInstanceID()});
            }
        }
    }
    return count;
}

// A skipped game object's activation pass is still running: it must not keep a parent that is
// about to be freed, so its subtree leaves the doomed hierarchy and becomes a root.
void DetachSkippedGameObjects(const dynamic_array<int32_t>& skipped, dynamic_array<int32_t>& detached)
{
    for (int32_t id : skipped)
    {
        GameObject* go = FindAliveGameObject(id);
        Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        const GameObject* parentGO = parent != nullptr ? parent->GetGameObject() : nullptr;
        // A skipped object that no longer hangs under a marked parent is in no danger of losing
        // it, so it stays where it is.
        if (parentGO == nullptr || !parentGO->IsDestroying())
            continue;
        // Only successful moves are recorded, for the caller to report. A subtree that could not
        // be moved stays under the root; if it is still activating, the queueing walk reports and
        // skips it instead.
        if (transform->SetParent(nullptr, Transform::kWorldPositionStays))
            detached.push_back(id);
    }
}

// The second walk, children before parents: each game object's components, then the game
// object, go to the batch.
void QueueHierarchyForDeletion(GameObject& root, BatchDelete::Batch& batch)
{
    struct Frame
    {
        GameObject* go;
        int nextChild;
    };
    dynamic_array<Frame> frames(kMemTempAlloc);
    auto enter = [&frames](GameObject* go) {
        if (go->IsActivating())
        {
            Report(kGameObjectActivating, 1343, go->GetInstanceID());
            return;
        }
        frames.push_back(Frame{go, 0});
    };
    enter(&root);
    while (!frames.empty())
    {
        Frame& frame = frames.back();
        Transform* transform = frame.go->QueryTransform();
        if (transform != nullptr && frame.nextChild < transform->GetChildrenCount())
        {
            // The index advances before `enter`, whose push may move the array and leave `frame`
            // dangling; nothing reads `frame` after that call in this round. A child that `enter`
            // refuses is thereby stepped over, not tried again.
            Transform* child = transform->GetChild(frame.nextChild++);
            if (child != nullptr && child->GetGameObject() != nullptr)
                enter(child->GetGameObject());
            continue;
        }
        GameObject* go = frame.go;
        frames.pop_back();
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            if (Component* component = go->GetComponentPtrAtIndex(i))
                AddObjectToDeleteBatch(*component, batch);
        }
        AddObjectToDeleteBatch(*go, batch);
    }
}

// Whether `component` is what `dependent` requires: through the native required sets, or, for a
// script, through its class's required-component attributes.
bool Requires(const Component& dependent, const Component& component, const ComponentRelations& relations)
{
    const TypeRecord* removedType = component.GetType();
    for (const ComponentRelations::Entry& entry : relations.GetRequiredTypes(*dependent.GetType()))
    {
        if (removedType->IsDerivedFrom(entry.other))
            return true;
    }
    if (!IsScriptComponent(dependent))
        return false;
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    ScriptingClassPtr dependentClass = scripting.GetBehaviourClass(dependent);
    if (dependentClass == nullptr)
        return false;
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    scripting.GetRequiredComponentClasses(dependentClass, required);
    const bool removedIsScript = IsScriptComponent(component);
    ScriptingClassPtr removedClass = removedIsScript ? scripting.GetBehaviourClass(component) : nullptr;
    for (ScriptingClassPtr requiredClass : required)
    {
        const RequiredComponentTarget target = ResolveRequiredComponentClass(requiredClass);
        // A requirement that resolves to a native class is tested by type. MonoBehaviour alone
        // does not tell which script is meant, so that case goes to the class comparison below,
        // which needs the removed component to be a script with a known class.
        if (target.nativeType != nullptr && target.nativeType != &ClassType::MonoBehaviour)
        {
            if (removedType->IsDerivedFrom(target.nativeType))
                return true;
        }
        else if (target.scriptClass != nullptr && removedClass != nullptr && scripting.ClassHasParent(removedClass, target.scriptClass))
            return true;
    }
    return false;
}

// Different scripts can share one type record, so they count as the same kind only when their
// classes match too. A derived class is a different kind.
bool IsSameKind(const Component& a, const Component& b)
{
    if (a.GetType() != b.GetType())
        return false;
    if (!IsScriptComponent(a))
        return true;
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    return scripting.GetBehaviourClass(a) == scripting.GetBehaviourClass(b);
}
} // namespace DestroyObjectsDetail

const TypeRecord* GetAssetBundleType()
{
    const TypeManager* manager = GetTypeManager();
    const TypeRecord* type = manager != nullptr ? manager->FindTypeByName("AssetBundle") : nullptr;
    return type != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnassigned ? type : nullptr;
}

core::string GetComponentDisplayName(const Component& component)
{
    if (DestroyObjectsDetail::IsScriptComponent(component))
    {
        IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
        if (ScriptingClassPtr klass = scripting.GetBehaviourClass(component))
            return Format("%s (Script)", scripting.GetClassName(klass));
    }
    return core::string(component.GetType()->className);
}

// `forced` reaches only the component path. Objects that are neither components, game objects nor
// asset bundles are deleted without further checks.
void DestroyObjectHighLevel(Object* object, bool forced)
{
    using namespace DestroyObjectsDetail;
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(&ClassType::Component))
    {
        DestroyComponent(*static_cast<Component*>(object), forced);
        return;
    }
    if (object->IsDerivedFrom(&ClassType::GameObject))
    {
        DestroyGameObject(*static_cast<GameObject*>(object));
        return;
    }
    if (object->IsDerivedFrom(GetAssetBundleType()))
    {
        Report("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.", 1597,
            object->GetInstanceID());
        return;
    }
    DeleteObjectInternal(object);
}

// A direct call bypasses the refusals in DestroyGameObject. The root is looked up by id again
// after the steps that may destroy it. Marking must finish before detaching, since
// DetachSkippedGameObjects recognises doomed parents by their mark, and both must precede
// queueing, which follows the child lists as they then stand.
void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    using namespace DestroyObjectsDetail;
    const int32_t rootID = gameObject.GetInstanceID();
    gameObject.Deactivate(kDeactivateForDestruction);
    if (FindAliveGameObject(rootID) == nullptr)
        return; // managed code destroyed it while it was deactivated

    dynamic_array<int32_t> skipped(kMemTempAlloc);
    const uint32_t count = MarkHierarchyForDestruction(rootID, skipped);
    GameObject* root = FindAliveGameObject(rootID);
    if (root == nullptr || !root->IsDestroying())
        return; // the root itself was skipped

    dynamic_array<int32_t> detached(kMemTempAlloc);
    DetachSkippedGameObjects(skipped, detached);
    if ((root = FindAliveGameObject(rootID)) == nullptr)
        return;
    if (Transform* transform = root->QueryTransform())
        transform->RemoveFromParentForDestroy();
    // A count of 0 with a marked root means that the root was already being destroyed before this
    // call: the walk passed over it, so it must not be queued a second time.
    if (count == 0 || (root = FindAliveGameObject(rootID)) == nullptr)
        return;

    // The detached subtrees are no longer part of the walk below; they are reported for it here.
    for (int32_t id : detached)
        Report(kGameObjectActivating, 1343, id);
    BatchDelete::Batch batch = BatchDelete::CreateBatch(count);
    QueueHierarchyForDeletion(*root, batch);
    BatchDelete::CommitBatch(batch);
}

// The batch may be replaced here: a full one is committed and the caller goes on with the new one,
// so the caller must still commit whatever the last batch holds. Persistence ends before queueing,
// while the object certainly still exists.
void AddObjectToDeleteBatch(Object& object, BatchDelete::Batch& batch)
{
    if (object.IsPersistent())
    {
        if (IPersistentManager* manager = GetObjectPersistentManager())
            manager->MakeObjectUnpersistent(object.GetInstanceID(), true);
        object.SetIsPersistent(false);
    }
    if (batch.filled >= batch.capacity)
    {
        BatchDelete::CommitBatch(batch);
        batch = BatchDelete::CreateBatch(BatchDelete::kMaxBatchCount);
    }
    batch.objects[batch.filled++] = &object;
}

bool CanRemoveComponent(Component& component, core::string* error)
{
    using namespace DestroyObjectsDetail;
    if (error != nullptr)
        error->clear();
    GameObject* go = component.GetGameObject();
    if (go == nullptr || go->GetComponentIndex(&component) < 0)
        return false;
    if (component.GetType() == &ClassType::Transform)
    {
        if (error != nullptr)
            *error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                go->GetName());
        return false;
    }
    const ComponentRelations& relations = GetComponentRelations();
    core::string dependents;
    int sameKind = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        const Component* other = go->GetComponentPtrAtIndex(i);
        if (other == nullptr)
            continue;
        if (IsSameKind(*other, component))
            ++sameKind;
        if (other != &component && Requires(*other, component, relations))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += GetComponentDisplayName(*other);
        }
    }
    // `sameKind` includes the component itself, so 2 or more means that a twin remains to serve
    // the dependents. With two BoxColliders and a script requiring one, either may go; with a
    // single one the count is 1 and the removal is refused, naming the script.
    if (sameKind < 2 && !dependents.empty())
    {
        if (error != nullptr)
            *error = Format("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(), dependents.c_str());
        return false;
    }
    return true;
}

// Only answers and reports, so the caller must act on false. Null counts as allowed.
bool CheckDestructionAllowed(Object* object)
{
    if (object == nullptr || object->IsDestructionAllowed())
        return true;
    DestroyObjectsDetail::Report(Format("Destroying object \"%s\" is not allowed at this time.", object->GetName()).c_str(), 1294,
        object->GetInstanceID());
    return false;
}
