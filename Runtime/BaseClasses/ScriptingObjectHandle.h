// The managed-wrapper handle every Object carries (a 32-bit collector handle in a 64-bit field),
// and the scripting services it needs. The
// scripting bridge installs its implementation of IScriptingObjectServices once the managed
// runtime is up; until then handles stay empty. Main thread, like the objects that hold them.
#pragma once

#include <cstdint>

class Object;

// A managed object of the scripting runtime; opaque to the object model.
using ScriptingObjectPtr = void*;

class IScriptingObjectServices
{
public:
    virtual ~IScriptingObjectServices() {}
    // Takes a strong garbage-collection handle that keeps the managed object alive.
    virtual int64_t AcquireStrongHandle(ScriptingObjectPtr object) = 0;
    // Takes a weak handle, whose target reads null once the object has died (-1: none).
    virtual int64_t AcquireWeakHandle(ScriptingObjectPtr object) { return -1; }
    virtual void ReleaseHandle(int64_t handle) = 0;
    virtual ScriptingObjectPtr GetHandleTarget(int64_t handle) = 0;
    // Writes the cached native-object pointer field of a managed engine object (null detaches it).
    virtual void SetCachedNativePointer(ScriptingObjectPtr object, Object* native) = 0;
    // Whether the scripting manager exists; deletion detaches wrappers only then.
    virtual bool IsScriptingManagerPresent() = 0;
};

IScriptingObjectServices* GetScriptingObjectServices();
// Returns the previous services.
IScriptingObjectServices* SetScriptingObjectServices(IScriptingObjectServices* services);

class ScriptingObjectHandle
{
public:
    enum Kind : int32_t
    {
        kNone = 0,
        kWeak = 1,
        kStrong = 2,
    };
    static constexpr int64_t kNoHandle = -1;

    bool HasHandle() const { return m_Handle != kNoHandle; }
    int64_t GetHandle() const { return m_Handle; }
    Kind GetKind() const { return m_Kind; }

    // Releases what the record held, then: a null object leaves no handle (the kind is kept); kind
    // kWeak takes a weak handle; any other kind a strong one and keeps the object in the record.
    void Acquire(ScriptingObjectPtr object, Kind kind);
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, kWeak); }
    // Strong handle; the managed object is kept in the record as well.
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kStrong); }
    // Frees the handle (when there is one) and resets the record.
    void Release();
    // The managed object: the kept pointer for strong handles, else the handle's target.
    ScriptingObjectPtr Resolve() const;

private:
    int64_t m_Handle = kNoHandle;
    Kind m_Kind = kNone;
    ScriptingObjectPtr m_Object = nullptr;
};
