/*
 * Creates managed objects and ties them to native ones in both directions: the managed object
 * caches a native address, and the native side holds a handle to the managed object. Wrappers of
 * engine objects all go through ConnectWrapperToNative, which settles under a lock which object
 * becomes the wrapper. GetOrCreateHandleWrapper does the same job for holders that are not engine
 * objects, without that lock. Allocation and construction are separate steps, so a caller can
 * connect an object before its constructor runs.
 */
#include "Runtime/Mono/ScriptingWrappers.h"

#include <cstring>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"

namespace
{
// The native object's live managed object: the kept one for a strong record, else the target.
ScriptingObjectPtr LiveManagedObject(const ScriptingObjectHandle& record)
{
    // A strong record that resolves to nothing is not final: the handle's target is tried next.
    if (record.GetKind() == ScriptingObjectHandle::kStrong)
    {
        if (ScriptingObjectPtr kept = record.Resolve())
            return kept;
    }
    return record.HasHandle() ? Scripting::GetHandleTarget(record.GetHandle()) : nullptr;
}

// Holds the object-creation lock for a scope, so each return path of ConnectWrapperToNative
// releases it. Copying is deleted because a copy would unlock a second time.
class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};
} // namespace

ScriptingObjectPtr Scripting::GetHandleTarget(int64_t handle)
{
    // The collector's handles are 32 bits wide. Without this test -1 would be cast to 4294967295
    // and looked up as a handle.
    if (handle < 0 || handle > UINT32_MAX)
        return nullptr;
    return mirrak_gchandle_get_target(static_cast<uint32_t>(handle));
}

void Scripting::SetCachedNativePtr(ScriptingObjectPtr wrapper, void* native)
{
    if (wrapper != nullptr)
        std::memcpy(static_cast<char*>(wrapper) + kCachedPtrOffset, &native, sizeof(native));
}

int32_t Scripting::GetInstanceIDFromWrapper(ScriptingObjectPtr wrapper)
{
    const Object* native = static_cast<const Object*>(GetNativePtrFromWrapper(wrapper));
    return native != nullptr ? native->GetInstanceID() : 0;
}

ScriptingObjectPtr Scripting::ConnectWrapperToNative(ScriptingObjectPtr wrapper, Object* native)
{
    if (native == nullptr)
        return nullptr;
    // The check for a live wrapper and the connection form one step under the lock. Otherwise two
    // threads could both find none and each connect its own object.
    ObjectCreationLock lock;
    if (ScriptingObjectPtr live = LiveManagedObject(native->GetScriptingHandle()))
        return live;
    if (wrapper == nullptr)
        return nullptr;
    // The wrapper gets its native address before the native object publishes it, so a wrapper
    // obtained from the native already points back.
    SetCachedNativePtr(wrapper, native);
    native->SetScriptingWrapper(wrapper);
    return wrapper;
}

ScriptingObjectPtr Scripting::GetWrapperForInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return Scripting::GetOrCreateWrapper(PPtr<Object>(instanceID).Dereference());
}

ScriptingObjectPtr Scripting::GetOrCreateHandleWrapper(ScriptingObjectHandle* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    // A dead target is released first so that AcquireStrong starts from an empty record. If the
    // allocation then fails, the record stays empty and the next call tries again.
    if (record->HasHandle())
    {
        if (ScriptingObjectPtr live = LiveManagedObject(*record))
            return live;
        record->Release(); // its weak target died
    }
    ScriptingObjectPtr object = NewObject(klass);
    if (object == nullptr)
        return nullptr;
    record->AcquireStrong(object);
    // The object caches the record's own address, so the record must not move or be freed while
    // scripts can still use the object.
    SetCachedNativePtr(object, record);
    return object;
}

void* Scripting::UnboxValue(ScriptingObjectPtr boxed)
{
    return mirrak_object_unbox(static_cast<MirrakObject*>(boxed));
}

ScriptingObjectPtr Scripting::NewObject(ScriptingClassPtr klass)
{
    return klass != nullptr ? mirrak_object_new(klass) : nullptr;
}

ScriptingObjectPtr Scripting::NewObjectOrNull(ScriptingClassPtr klass)
{
    return NewObject(klass);
}

ScriptingObjectPtr Scripting::NewObjectAndConstruct(ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    // Cleared up front, so a null result with a null exception means that nothing was allocated,
    // while an object together with an exception means that its constructor threw.
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr object = NewObject(klass);
    if (object != nullptr)
    {
        MirrakException* thrown = nullptr;
        mirrak_runtime_object_init_exception(static_cast<MirrakObject*>(object), &thrown);
        if (exception != nullptr)
            *exception = thrown;
    }
    return object;
}

ScriptingObjectPtr Scripting::NewWrapperObject(ScriptingClassPtr klass, Object* native)
{
    ScriptingObjectPtr object = NewObject(klass);
    // If the native already has a live wrapper, that one is returned and the object just allocated
    // is left to the collector.
    return object != nullptr ? ConnectWrapperToNative(object, native) : nullptr;
}

ScriptingObjectPtr Scripting::NewWrapperObjectAndConstruct(ScriptingClassPtr klass, Object* native, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr object = NewWrapperObject(klass, native);
    if (object != nullptr)
    {
        MirrakException* thrown = nullptr;
        mirrak_runtime_object_init_exception(static_cast<MirrakObject*>(object), &thrown);
        if (exception != nullptr)
            *exception = thrown;
    }
    return object;
}

ScriptingObjectPtr Scripting::NewObjectAndConstructLogged(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = NewObject(klass);
    RunDefaultConstructorLogged(object);
    return object;
}

void Scripting::RunDefaultConstructorLogged(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    MirrakException* thrown = nullptr;
    mirrak_runtime_object_init_exception(static_cast<MirrakObject*>(object), &thrown);
    if (thrown != nullptr)
        LogException(thrown, 0);
}

ScriptingObjectPtr Scripting::GetOrCreateWrapperForObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Tested before the script check below, so a script component that already has its managed
    // instance still returns it.
    if (ScriptingObjectPtr live = LiveManagedObject(object->GetScriptingHandle()))
        return live;
    // Script components get their managed instance from the script set-up, never a generic wrapper.
    if (object->IsScriptInstanceOwner())
        return nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // Starts at the object's exact type and stops before Object; the first type with a table entry
    // decides the class. Null if none has one.
    for (const TypeRecord* type = object->GetType(); type != nullptr && type != &ClassType::Object; type = type->base)
    {
        if (ScriptingClassPtr klass = manager->GetWrapperClassForType(type))
            return NewWrapperObject(klass, object);
    }
    return nullptr;
}
