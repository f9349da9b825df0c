/*
 * Adds native and script components to game objects in two phases: a plan is worked out
 * recursively without attaching anything, then each planned entry is created and attached in
 * order. The entry points that take a class name, a native type or a managed type converge on one
 * internal routine, which keeps two lists: what has been started, to stop repeats and cycles, and
 * the attachment order, with requirements ahead of whatever needs them. Refusals add text to an
 * optional error string that callers log or hand on. Attaching can run managed code and message
 * handlers, so a new component is looked up again by instance id before further use.
 */
#include "Runtime/BaseClasses/AddComponent.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ComponentRelations.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectLifecycleScripting.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace AddComponentDetail
{
constexpr const char kEnginePrefix[] = "OndrelEngine.";
// The whole prefix is dropped, dot included.
constexpr size_t kEnginePrefixLength = sizeof(kEnginePrefix) - 1;

// The mode the object model's managed entry logs warnings with.
constexpr int kLogModeManagedWarning = 0x200;
constexpr int kLogModeManagedFailure = 4;

// Adds to whatever text the caller's string already holds, so one string can gather several
// messages. A null error means the caller does not want the reason.
void Append(core::string* error, const core::string& text)
{
    if (error != nullptr)
        *error += text;
}

// Refusals carry no file name: the line numbers are part of the report.
void Report(const char* message, int line, int mode, int instanceID)
{
    ReportLogMessage(message, 0, "", line, mode, instanceID, 0, nullptr);
}

// Matches the MonoBehaviour record itself by address; a type derived from it does not count as a
// script type here.
bool IsScriptType(const TypeRecord* type)
{
    return type == &ClassType::MonoBehaviour;
}

// The player's game objects carry no prefab flags, so none is ever a generated prefab.
bool IsGeneratedPrefab(const GameObject&)
{
    return false;
}

// Tells whether an object still exists without touching a pointer that may have gone stale:
// callers remember the id, look it up here and compare addresses. Id 0, a missing map and an
// object that is not a Component all give null.
Component* FindAliveComponent(int32_t instanceID)
{
    InstanceIDMap* map = GetInstanceIDMap();
    Object* object = map != nullptr && instanceID != 0 ? map->Find(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Component) ? static_cast<Component*>(object) : nullptr;
}

bool HoldsComponentDerivedFrom(const GameObject& go, const TypeRecord* type)
{
    return go.QueryComponentByType(*type) != nullptr;
}

// Looks at everything started so far, including entries whose own requirements are still being
// worked out. That is what ends a cycle between types that require each other.
bool PendingDerivesFrom(const AddComponentPlan& pending, const TypeRecord* type)
{
    for (const AddComponentPlanEntry& entry : pending)
    {
        if (entry.type->IsDerivedFrom(type))
            return true;
    }
    return false;
}

// A script component of go, or a pending one, whose class is klass or derives from it.
bool ScriptClassPresent(const GameObject& go, const AddComponentPlan& pending, ScriptingClassPtr klass)
{
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    // Planned entries without a script class are native components, or scripts whose class is not
    // known, and cannot satisfy a script requirement.
    for (const AddComponentPlanEntry& entry : pending)
    {
        if (entry.scriptClass != nullptr && scripting.ClassHasParent(entry.scriptClass, klass))
            return true;
    }
    return FindScriptComponentOfClass(go, klass) != nullptr;
}

// Declared ahead because planning is mutually recursive: a component plans its requirements, and
// each requirement is planned as a component in turn.
bool PlanComponent(GameObject& go, const TypeRecord* type, ScriptingClassPtr scriptClass, Object* script, AddComponentPlan& result,
    AddComponentPlan& pending, core::string* error);

// Adds a required type and everything it needs to the plan.
bool PlanRequirement(GameObject& go, const TypeRecord* type, ScriptingClassPtr scriptClass, Object* script, AddComponentPlan& result,
    AddComponentPlan& pending, core::string* error)
{
    return CheckRequiredTypeAddable(go, type, error) && PlanComponent(go, type, scriptClass, script, result, pending, error);
}

// The rules for script components: the script must be valid, a single-instance class may appear
// once, and the classes of the required-component attributes join the plan.
bool CanAddScript(GameObject& go, AddComponentPlanEntry& entry, AddComponentPlan& result, AddComponentPlan& pending, core::string* error)
{
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    // Callers that know only the class leave the script null, so it is looked up here. The entry
    // is the planner's own copy, and the planner writes the script found back to the pending list.
    if (entry.script == nullptr && entry.scriptClass != nullptr)
        entry.script = scripting.FindScriptForClass(entry.scriptClass);
    if (!ValidateScriptForAdding(entry.script, error))
        return false;
    ScriptingClassPtr klass = entry.scriptClass;
    // Without a class there are no attributes to read, so a script that passed validation is
    // accepted as it stands.
    if (klass == nullptr)
        return true;

    // The class returned may be a base of the one being added, so siblings exclude each other. If
    // Base is single-instance and A and B derive from it, adding B to an object holding A is
    // refused, and the longer message names A as present and Base as the limit. The short message
    // is used when the component present is exactly Base.
    if (ScriptingClassPtr single = scripting.GetSingleInstanceClass(klass))
    {
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            const Component* component = go.GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->IsDerivedFrom(&ClassType::MonoBehaviour))
                continue;
            ScriptingClassPtr existing = scripting.GetBehaviourClass(*component);
            if (existing == nullptr || !scripting.ClassHasParent(existing, single))
                continue;
            if (existing == single)
                Append(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                  scripting.GetClassName(klass), go.GetName(), scripting.GetClassName(single)));
            else
                Append(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component.",
                                  scripting.GetClassName(klass), go.GetName(), scripting.GetClassName(existing), scripting.GetClassName(single)));
            return false;
        }
    }

    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    scripting.GetRequiredComponentClasses(klass, required);
    for (ScriptingClassPtr requiredClass : required)
    {
        if (requiredClass == nullptr || ScriptClassPresent(go, pending, requiredClass))
            continue;
        const RequiredComponentTarget target = ResolveRequiredComponentClass(requiredClass);
        // The class matched neither an engine component type nor a script. Such a requirement is
        // skipped rather than failing the whole addition.
        if (target.nativeType == nullptr)
            continue;
        if (target.scriptClass == nullptr)
        {
            // A native type that is already there, or planned, satisfies the attribute as it
            // satisfies a native requirement.
            if (HoldsComponentDerivedFrom(go, target.nativeType) || PendingDerivesFrom(pending, target.nativeType))
                continue;
        }
        if (!PlanRequirement(go, target.nativeType, target.scriptClass, target.script, result, pending, error))
            return false;
    }
    return true;
}

// Plans the whole addition before creating anything, so a refusal by the rules leaves the object
// as it was. Once attaching has begun there is no rollback: if one entry fails, those attached
// before it stay.
Component* AddPlanned(GameObject* gameObject, const TypeRecord* type, ScriptingClassPtr scriptClass, Object* script, core::string* error)
{
    if (gameObject == nullptr)
    {
        Append(error, "Can't add component because the game object is null.");
        return nullptr;
    }
    // A null type returns without any text, unlike a null game object, so callers cannot count on
    // a message with every null result.
    if (type == nullptr)
        return nullptr;
    AddComponentPlan result(kMemTempAlloc);
    AddComponentPlan pending(kMemTempAlloc);
    if (!PlanComponent(*gameObject, type, scriptClass, script, result, pending, error) || result.empty())
        return nullptr;
    Component* component = nullptr;
    for (const AddComponentPlanEntry& entry : result)
    {
        component = AddComponentInternal(*gameObject, entry.type, entry.scriptClass, entry.script, error);
        if (component == nullptr)
            return nullptr;
    }
    // The planner appends the requested component after all its requirements, so the last one
    // attached is the one the caller asked for.
    return component;
}

// Walks the variadic names until a null pointer, which callers must supply as the last argument. A
// name that fails is reported and the loop goes on, so the remaining components are still tried. A
// null game object is reported with instance id 0.
void AddComponentsByNameV(GameObject* gameObject, const char* firstName, va_list names)
{
    int line = 782;
    for (const char* name = firstName; name != nullptr; name = va_arg(names, const char*))
    {
        core::string error;
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            Report(error.c_str(), line, kLogModeError, gameObject != nullptr ? gameObject->GetInstanceID() : 0);
        line = 790;
    }
}

// Shared body of the variadic creators. The hide flags argument is ignored unless setHideFlags is
// true. The object is returned even when some of its components could not be added, and it is null
// only when the object itself could not be produced.
GameObject* CreateGameObjectV(const char* name, uint32_t hideFlags, bool setHideFlags, bool activate, const char* firstComponent, va_list names)
{
    Object* object = Object::Produce(&ClassType::GameObject, &ClassType::GameObject, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        ErrorString(Format("Failure to create a game object named '%s'", name != nullptr ? name : ""));
        return nullptr;
    }
    GameObject* go = static_cast<GameObject*>(object);
    go->Reset();
    go->SetName(name != nullptr ? name : "");
    // Must come before the components are added, because attaching copies the game object's hide
    // flags to the new component.
    if (setHideFlags)
        go->SetHideFlags(hideFlags);
    go->AfterLoad(4);
    if (activate)
        go->Activate();
    AddComponentsByNameV(go, firstComponent, names);
    return go;
}

// The object model's add-component primitive, routed through the rules here.
Component* AddComponentOfTypeRule(GameObject& gameObject, const TypeRecord& type)
{
    core::string error;
    Component* component = AddComponentChecked(&gameObject, &type, nullptr, &error);
    // An empty error with a null result is a silent failure, for instance when the component was
    // destroyed while it was being attached, so there is nothing to log.
    if (component == nullptr && !error.empty())
        ErrorStringObject(error, gameObject.GetInstanceID());
    return component;
}
// The comma expression exists for its side effect: initializing this constant registers the rule
// during static initialization. Code that runs earlier in that phase may not see the rule yet.
const bool kAddComponentRuleInstalled = (SetAddComponentOfTypeFunction(&AddComponentOfTypeRule), true);
} // namespace AddComponentDetail

// Maps a managed class to what must be planned for it. An engine class resolves to a native type
// alone; a user script resolves to MonoBehaviour with its class and script filled in. When neither
// fits, nativeType keeps its default, and callers test it for null.
RequiredComponentTarget ResolveRequiredComponentClass(ScriptingClassPtr klass)
{
    using namespace AddComponentDetail;
    RequiredComponentTarget target;
    if (klass == nullptr)
        return target;
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    const char* nameSpace = scripting.GetClassNamespace(klass);
    nameSpace = nameSpace != nullptr ? nameSpace : "";
    // The namespace itself is compared without regard to case, while nested ones must start with
    // the prefix including its dot. "OndrelEngine.UI" therefore qualifies and "OndrelEngineExtras"
    // does not.
    const bool engineNamespace = StrICmp(nameSpace, "OndrelEngine") == 0 || BeginsWith(nameSpace, kEnginePrefix);
    if (engineNamespace)
    {
        const TypeManager* manager = GetTypeManager();
        const TypeRecord* type = manager != nullptr ? manager->FindTypeByName(scripting.GetClassName(klass)) : nullptr;
        if (type != nullptr && type->IsDerivedFrom(&ClassType::Component))
        {
            target.nativeType = type;
            return target;
        }
    }
    // Also reached by classes in an engine namespace that have no native component type, so
    // scripts that live there still resolve.
    if (Object* script = scripting.FindScriptForClass(klass))
    {
        target.nativeType = &ClassType::MonoBehaviour;
        target.scriptClass = klass;
        target.script = script;
    }
    return target;
}

// Native component types win over scripts of the same name. A native type that is not a component
// does not end the search, because a script may still carry that name; it only decides which
// message is given when both lookups fail.
Component* AddComponentByName(GameObject* gameObject, const char* className, core::string* error)
{
    using namespace AddComponentDetail;
    const char* name = className != nullptr ? className : "";
    // Only an exact-case prefix is removed: "OndrelEngine.Light" loses its first 13 characters and
    // is looked up as "Light". A null name is handled as an empty one.
    if (std::strncmp(name, kEnginePrefix, kEnginePrefixLength) == 0)
        name += kEnginePrefixLength;
    const TypeManager* manager = GetTypeManager();
    const TypeRecord* type = manager != nullptr ? manager->FindTypeByName(name) : nullptr;
    if (type != nullptr && type->IsDerivedFrom(&ClassType::Component))
        return AddPlanned(gameObject, type, nullptr, nullptr, error);
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    if (Object* script = scripting.FindScriptByClassName(name))
        return AddPlanned(gameObject, &ClassType::MonoBehaviour, scripting.GetScriptClass(*script), script, error);
    if (type != nullptr)
        Append(error, Format("Can't add component because '%s' is not derived from Component.", name));
    else
        Append(error, Format("Can't add component because class '%s' doesn't exist!", name));
    return nullptr;
}

void AddComponentsByName(GameObject* gameObject, const char* firstName, ...)
{
    va_list names;
    va_start(names, firstName);
    AddComponentDetail::AddComponentsByNameV(gameObject, firstName, names);
    va_end(names);
}

GameObject* CreateGameObjectWithComponents(const char* name, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject* go = AddComponentDetail::CreateGameObjectV(name, 0, false, true, firstComponent, names);
    va_end(names);
    return go;
}

GameObject* CreateGameObjectWithComponentsAndFlags(const char* name, uint32_t hideFlags, bool activate, const char* firstComponent, ...)
{
    va_list names;
    va_start(names, firstComponent);
    GameObject* go = AddComponentDetail::CreateGameObjectV(name, hideFlags, true, activate, firstComponent, names);
    va_end(names);
    return go;
}

GameObject* CreateGameObjectForScripts(const char* name)
{
    // The terminator is cast because variadic arguments are not converted to the parameter type: a
    // plain 0 would be passed as an int, which va_arg cannot validly read as a pointer.
    return CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", "Transform", static_cast<const char*>(nullptr));
}

// Entry point for managed callers. Problems are logged here against the game object's id and the
// caller just receives null. MonoBehaviour itself is refused, classes derived from it are added as
// scripts, and anything else is matched to a native type by class name alone, without its
// namespace.
ScriptingObjectPtr GameObject_Internal_AddComponentWithType(GameObject* gameObject, ScriptingObjectPtr managedType)
{
    using namespace AddComponentDetail;
    if (gameObject == nullptr)
    {
        ErrorString("AddComponent was called on a null game object");
        return nullptr;
    }
    const int32_t id = gameObject->GetInstanceID();
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    ScriptingClassPtr klass = scripting.ClassFromSystemType(managedType);
    if (klass == nullptr)
    {
        Report("AddComponent asking for invalid type", 54, kLogModeManagedWarning, id);
        return nullptr;
    }
    ScriptingClassPtr monoBehaviour = scripting.GetMonoBehaviourClass();
    if (monoBehaviour != nullptr && klass == monoBehaviour)
    {
        Report("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.", 61,
            kLogModeError, id);
        return nullptr;
    }
    core::string error;
    Component* component = nullptr;
    if (monoBehaviour != nullptr && scripting.ClassHasParent(klass, monoBehaviour))
    {
        Object* script = scripting.GetOrCreateScriptForClass(klass);
        // Calls the planner directly to hand over the script just obtained. AddComponentChecked
        // has no parameter for it and would leave the planner to look it up from the class.
        component = AddPlanned(gameObject, &ClassType::MonoBehaviour, klass, script, &error);
    }
    else
    {
        const char* className = scripting.GetClassName(klass);
        const TypeManager* manager = GetTypeManager();
        const TypeRecord* type = manager != nullptr ? manager->FindTypeByName(className) : nullptr;
        if (type == nullptr)
        {
            Report(Format("AddComponent asking for \"%s\" which is not a Ondrel engine type.", className).c_str(), 71,
                kLogModeManagedWarning, id);
            return nullptr;
        }
        component = AddComponentChecked(gameObject, type, nullptr, &error);
    }
    if (component == nullptr)
    {
        if (!error.empty())
            Report(error.c_str(), 97, kLogModeManagedFailure, id);
        return nullptr;
    }
    return scripting.GetManagedObject(*component);
}

Component* AddComponentChecked(GameObject* gameObject, const TypeRecord* type, ScriptingClassPtr scriptClass, core::string* error)
{
    return AddComponentDetail::AddPlanned(gameObject, type, scriptClass, nullptr, error);
}

// Plans without adding. Both lists belong to the caller and are appended to; entries already in
// pending count as components about to exist. After a false return the lists may hold partial
// entries and do not form a usable plan.
bool CanAddComponent(GameObject& go, const TypeRecord* type, ScriptingClassPtr scriptClass, AddComponentPlan& result,
    AddComponentPlan& pending, core::string* error)
{
    return AddComponentDetail::PlanComponent(go, type, scriptClass, nullptr, result, pending, error);
}

// CanAddComponent, carrying the script of a script component when the caller already found it.
bool AddComponentDetail::PlanComponent(GameObject& go, const TypeRecord* type, ScriptingClassPtr scriptClass, Object* script,
    AddComponentPlan& result, AddComponentPlan& pending, core::string* error)
{
    if (type == nullptr)
        return false;
    if (go.IsDestroying())
    {
        Append(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    const char* typeName = type->className;
    if (!type->IsDerivedFrom(&ClassType::Component))
    {
        Append(error, Format("Can't add component because '%s' is not derived from Component.", typeName));
        return false;
    }
    const ComponentRelations& relations = GetComponentRelations();
    // Conflicts are tested against the components already attached and then against those planned
    // so far, since two requirements of one component could exclude each other.
    const ComponentRelations::Range conflicts = relations.GetConflictingTypes(*type);
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        const Component* existing = go.GetComponentPtrAtIndex(i);
        if (existing == nullptr)
            continue;
        for (const ComponentRelations::Entry& conflict : conflicts)
        {
            if (existing->IsDerivedFrom(conflict.other))
            {
                Append(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                  typeName, go.GetName(), existing->GetType()->className));
                return false;
            }
        }
    }
    for (const AddComponentPlanEntry& entry : pending)
    {
        for (const ComponentRelations::Entry& conflict : conflicts)
        {
            if (entry.type->IsDerivedFrom(conflict.other))
            {
                Append(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!", typeName,
                                  go.GetName(), conflict.other->className));
                return false;
            }
        }
    }
    // A second instance is refused only when the relations do not allow several of this type. This
    // looks at attached components, not at planned ones.
    if (HoldsComponentDerivedFrom(go, type) && !relations.AllowsMultipleInstances(*type))
    {
        Append(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!", typeName,
                          go.GetName()));
        return false;
    }
    if (IsGeneratedPrefab(go))
    {
        Append(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.",
                          typeName, go.GetName()));
        return false;
    }
    if (type->isAbstract)
    {
        Append(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                          typeName, typeName));
        return false;
    }

    // Entered before its requirements are examined, which ends cycles: if A requires B and B
    // requires A, planning B finds A pending and does not plan it again.
    pending.push_back(AddComponentPlanEntry{type, scriptClass, script});
    // An index is kept instead of a reference because the recursive calls append to the same array
    // and may move its storage.
    const size_t pendingIndex = pending.size() - 1;
    // Something attached or already planned satisfies a requirement, so two components needing the
    // same type share one instance.
    for (const ComponentRelations::Entry& required : relations.GetRequiredTypes(*type))
    {
        if (HoldsComponentDerivedFrom(go, required.other) || PendingDerivesFrom(pending, required.other))
            continue;
        if (!PlanRequirement(go, required.other, nullptr, nullptr, result, pending, error))
            return false;
    }
    // Works on a copy for the same reason: planning the script's required components can grow the
    // pending list while the entry is in use.
    AddComponentPlanEntry entry = pending[pendingIndex];
    if (IsScriptType(type) && !CanAddScript(go, entry, result, pending, error))
        return false;
    pending[pendingIndex].script = entry.script;
    // Appended after everything it needs. For X requiring Y, pending reads X, Y while result reads
    // Y, X, and result is the order of attachment.
    result.push_back(entry);
    return true;
}

// Creates a component that belongs to no game object yet. An object of the wrong kind is deleted
// and then handled like a failed creation, so both cases give the same message.
Component* ProduceComponent(const TypeRecord* type, core::string* error)
{
    using namespace AddComponentDetail;
    if (type == nullptr)
        return nullptr;
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr && !object->IsDerivedFrom(&ClassType::Component))
    {
        DeleteObjectInternal(object);
        object = nullptr;
    }
    if (object == nullptr)
    {
        Append(error, Format("Failure to create component of type '%s' (0x%08X)", type->className, static_cast<uint32_t>(type->persistentTypeID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(object);
    component->Reset();
    return component;
}

// Attaches a single component without consulting relations or requirements; callers are expected
// to have planned it. A null return without new error text means a null type, or a component
// destroyed by code that ran while it was being attached.
Component* AddComponentInternal(GameObject& go, const TypeRecord* type, ScriptingClassPtr scriptClass, Object* script, core::string* error)
{
    using namespace AddComponentDetail;
    if (type == nullptr)
        return nullptr;
    // Only the plain Transform type is refused here, and before anything is created, so there is
    // nothing to clean up. A type derived from Transform passes and takes the existing transform's
    // place further down.
    if (type == &ClassType::Transform)
    {
        if (Transform* existing = go.QueryTransform())
        {
            Append(error, Format("Can't add a %s component because one is already added.", existing->GetType()->className));
            return nullptr;
        }
    }
    Component* component = ProduceComponent(type, error);
    if (component == nullptr)
        return nullptr;
    const int32_t id = component->GetInstanceID();

    if (type->IsDerivedFrom(&ClassType::Transform))
    {
        if (go.QueryTransform() != nullptr)
        {
            // Keeps the place in the hierarchy; the replaced transform is destroyed.
            go.ReplaceTransformComponentInternal(static_cast<Transform*>(component));
        }
        else
        {
            dynamic_array<ComponentPair>& components = go.GetComponentArrayInternal();
            // The first transform goes to the front of the component array, ahead of any
            // components added before it.
            components.insert(components.begin(), ComponentPair::FromComponent(component));
            component->SetGameObjectInternal(&go);
            // The qualified call runs Object's own version, even if the component's class
            // overrides it.
            component->Object::SetHideFlags(go.GetHideFlags());
            go.UpdateSupportedMessages();
            component->Reset();
        }
    }
    else
    {
        go.AddComponentInternalNoAwake(component);
        component->Object::SetHideFlags(go.GetHideFlags());
        // Refreshed once the component is in the array, so that the game object's message
        // information can take the newcomer into account.
        go.UpdateSupportedMessages();
        if (IsScriptType(type))
        {
            // Setting the class runs managed code, which may destroy the component.
            GetObjectLifecycleScripting().SetBehaviourClass(*component, script, scriptClass);
            // The pointer may be stale here, so it is only compared with the result of the lookup
            // and not dereferenced.
            if (FindAliveComponent(id) != component)
                return nullptr;
        }
        // A second reset after the one at creation, this time with the component attached and, for
        // a script, its class set.
        component->Reset();
        component->ResetFromSiblings();
    }

    MessageData data;
    data.type = &ClassType::Component;
    data.pointerValue = component;
    go.SendMessageAny(kDidAddComponent, data);
    // Handlers of the message may have destroyed the component, so the same check is repeated
    // before AfterLoad is called on it.
    if (FindAliveComponent(id) != component)
        return nullptr;
    component->AfterLoad(4);
    return component;
}

// An abstract requirement cannot be created automatically because there is no telling which
// derived type is wanted. The refusal lists the candidates, for example "'BoxCollider' or
// 'SphereCollider'", so the user can add one first. A null type passes here and is turned down by
// the planner.
bool CheckRequiredTypeAddable(GameObject& go, const TypeRecord* requiredType, core::string* error)
{
    if (requiredType == nullptr || !requiredType->isAbstract)
        return true;
    core::string choices;
    if (const TypeManager* manager = GetTypeManager())
    {
        dynamic_array<const TypeRecord*> concrete(kMemTempAlloc);
        manager->FindAllDerivedClasses(requiredType, concrete, true);
        for (const TypeRecord* type : concrete)
        {
            if (!choices.empty())
                choices += " or ";
            choices += Format("'%s'", type->className);
        }
    }
    AddComponentDetail::Append(error, Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                                          choices.c_str(), go.GetName()));
    return false;
}

// Turns the scripting layer's verdict on a script into a message. The order of the tests decides
// which reason is shown when several apply: a name mismatch comes before the editor folder, and
// that before the interface, abstract, compilation and generic cases.
bool ValidateScriptForAdding(Object* script, core::string* error)
{
    using namespace AddComponentDetail;
    if (script == nullptr)
    {
        Append(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    IObjectLifecycleScripting& scripting = GetObjectLifecycleScripting();
    const int check = scripting.GetScriptClassCheck(*script);
    const char* name = script->GetName();
    const char* format = nullptr;
    if (check == kScriptClassValid)
        return true;
    if (check == kScriptClassNameMismatch)
        format = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
    else if (scripting.IsEditorScript(*script))
        format = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
    else if (check == kScriptClassInterface)
        format = "Can't add script behaviour %s. The script can't be an interface!";
    else if (check == kScriptClassAbstract)
        format = "Can't add script behaviour %s. The script class can't be abstract!";
    else if (check == kScriptClassNotCompiled)
        format = "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
    else if (check == kScriptClassGeneric)
        format = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
    else
        format = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
    // The format is chosen at run time, so each text above must contain exactly one %s, for the
    // script's name.
    Append(error, Format(format, name));
    return false;
}
