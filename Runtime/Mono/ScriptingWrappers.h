// Managed wrappers of engine objects: every engine object scripts can see has at most one, a
// managed object whose first field (offset 16) caches the native address. Creating, connecting
// and resolving wrappers and the collector handles by which natives hold them. Connecting runs
// under the object-creation lock; the rest on the main thread (handles are thread-safe).
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

class Object;
class ScriptingObjectHandle;

namespace Scripting
{
// Offset of the cached native pointer in a managed engine object.
inline constexpr size_t kCachedPtrOffset = 16;

// The handle's object; null for -1 or a weak handle whose target died.
ScriptingObjectPtr GetHandleTarget(int64_t handle);

// Under the object-creation lock: a native that already has a live wrapper keeps it (returned,
// the given one stays unconnected); otherwise the given one is connected and returned.
ScriptingObjectPtr ConnectWrapperToNative(ScriptingObjectPtr wrapper, Object* native);
// The wrapper's native object or value, null for a null wrapper or a cleared pointer. Inline:
// every binding call on an engine object starts here.
inline void* GetNativePtrFromWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    void* native;
    std::memcpy(&native, static_cast<const char*>(wrapper) + kCachedPtrOffset, sizeof(native));
    return native;
}
void SetCachedNativePtr(ScriptingObjectPtr wrapper, void* native);
// 0 for a null wrapper or one whose native object is gone.
int32_t GetInstanceIDFromWrapper(ScriptingObjectPtr wrapper);
// 0 gives null; otherwise the live or loadable object's wrapper.
ScriptingObjectPtr GetWrapperForInstanceID(int32_t instanceID);
// The wrapper of a native holder that is not an engine object: the record's live object, or a new
// one of the class (its cached pointer is the record) held strongly by the record.
ScriptingObjectPtr GetOrCreateHandleWrapper(ScriptingObjectHandle* record, ScriptingClassPtr klass);

void* UnboxValue(ScriptingObjectPtr boxed);
// No constructor runs; null when the class cannot be instantiated or allocation fails.
ScriptingObjectPtr NewObject(ScriptingClassPtr klass);
ScriptingObjectPtr NewObjectOrNull(ScriptingClassPtr klass);
// After the default constructor; its exception comes back in *exception.
ScriptingObjectPtr NewObjectAndConstruct(ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
ScriptingObjectPtr NewWrapperObject(ScriptingClassPtr klass, Object* native);
ScriptingObjectPtr NewWrapperObjectAndConstruct(ScriptingClassPtr klass, Object* native, ScriptingExceptionPtr* exception);
// The constructor's exception is logged (instance id 0) and the object returned all the same.
ScriptingObjectPtr NewObjectAndConstructLogged(ScriptingClassPtr klass);
void RunDefaultConstructorLogged(ScriptingObjectPtr object);
inline ScriptingObjectPtr CreateObjectWithDefaultConstructor(ScriptingClassPtr klass) { return NewObjectAndConstructLogged(klass); }
inline void RunDefaultConstructor(ScriptingObjectPtr object) { RunDefaultConstructorLogged(object); }

// What the bridge's invoker does for GetOrCreateWrapper: the held wrapper, else none for script
// instance owners, else a new wrapper of the class nearest the object's type.
ScriptingObjectPtr GetOrCreateWrapperForObject(Object* object);
} // namespace Scripting
