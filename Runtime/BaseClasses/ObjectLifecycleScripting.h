// What adding and destroying components and the unused-asset collection ask of the scripting
// layer: scripts and their classes, script components, and the managed liveness walk. The
// scripting bridge installs its implementation; the default knows no scripts, creates none and
// skips the liveness walk. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Component;
class Object;

// A script's class check: 0 valid; the negative codes name why the class cannot be attached; any
// other value means the class does not derive from the script base class.
enum ScriptClassCheck : int
{
    kScriptClassValid = 0,
    kScriptClassNotCompiled = -1,
    kScriptClassNameMismatch = -3,
    kScriptClassAbstract = -4,
    kScriptClassInterface = -5,
    kScriptClassGeneric = -6,
    kScriptClassNotDerived = -7,
};

// Callbacks of one managed liveness walk. markNative receives the instance id of the engine object
// behind each reachable managed object; stopWorld and resumeWorld bracket the walk's pause of the
// managed world.
struct ScriptingLivenessCallbacks
{
    void* userData = nullptr;
    void (*markNative)(void* userData, int32_t instanceID) = nullptr;
    void (*stopWorld)(void* userData) = nullptr;
    void (*resumeWorld)(void* userData) = nullptr;
};

class IObjectLifecycleScripting
{
public:
    virtual ~IObjectLifecycleScripting() {}

    // ---- scripts (engine objects that name a managed class) ----
    // The script whose class has this name (without namespace); null when none.
    virtual Object* FindScriptByClassName(const char* className) { return nullptr; }
    virtual Object* FindScriptForClass(ScriptingClassPtr klass) { return nullptr; }
    // The class's script, created when the class has none; null when none can be made.
    virtual Object* GetOrCreateScriptForClass(ScriptingClassPtr klass) { return nullptr; }
    virtual ScriptingClassPtr GetScriptClass(Object& script) { return nullptr; }
    virtual int GetScriptClassCheck(Object& script) { return kScriptClassNotDerived; }
    virtual bool IsEditorScript(Object& script) { return false; }

    // ---- managed classes ----
    virtual const char* GetClassName(ScriptingClassPtr klass) { return ""; }
    virtual const char* GetClassNamespace(ScriptingClassPtr klass) { return ""; }
    // True when klass is parent or derives from it.
    virtual bool ClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr parent) { return klass == parent; }
    // The class, klass itself or its nearest base, that carries the single-instance attribute; null
    // when none does.
    virtual ScriptingClassPtr GetSingleInstanceClass(ScriptingClassPtr klass) { return nullptr; }
    // Appends the classes named by klass's required-component attributes, in declaration order.
    virtual void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& classes) {}
    // The class a managed type object denotes; null for null.
    virtual ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) { return nullptr; }
    // The managed class of script components itself.
    virtual ScriptingClassPtr GetMonoBehaviourClass() { return nullptr; }

    // ---- script components ----
    virtual ScriptingClassPtr GetBehaviourClass(const Component& behaviour) { return nullptr; }
    // The instance id of the behaviour's script; 0 without one.
    virtual int32_t GetBehaviourScriptInstanceID(const Component& behaviour) { return 0; }
    // True once the behaviour's own destruction has begun.
    virtual bool IsBehaviourBeingDestroyed(const Component& behaviour) { return false; }
    // Gives the behaviour its script and class (either may be null); runs managed code, which may
    // destroy the behaviour.
    virtual void SetBehaviourClass(Component& behaviour, Object* script, ScriptingClassPtr klass) {}
    // Releases the managed instance the behaviour owns, before the behaviour is deleted.
    virtual void ReleaseBehaviourManagedObject(Component& behaviour) {}
    // The object's managed wrapper, created on demand; null without scripting.
    virtual ScriptingObjectPtr GetManagedObject(Object& object) { return nullptr; }

    // ---- managed liveness (the unused-asset collection) ----
    virtual bool IsScriptingManagerPresent() { return false; }
    // False when no walk can run; then none of the walk operations below are called.
    virtual bool BeginLivenessCalculation(const ScriptingLivenessCallbacks& callbacks) { return false; }
    // Walks the behaviour's managed instance and the managed objects it keeps.
    virtual void LivenessFromRoot(Component& behaviour) {}
    virtual void LivenessFromStatics() {}
    virtual void EndLivenessCalculation() {}
};

// The installed implementation, or the default one; never null.
IObjectLifecycleScripting& GetObjectLifecycleScripting();
// Null restores the default; returns the previous implementation (null for the default).
IObjectLifecycleScripting* SetObjectLifecycleScripting(IObjectLifecycleScripting* scripting);
