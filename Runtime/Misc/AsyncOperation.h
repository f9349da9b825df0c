// AsyncOperation: the base of scene loads, resource loads, asset-unload and web-request
// operations. Reference counted and shared between the main thread and loading threads: any
// thread may retain and release, and the last release destroys the operation on that thread.
// The completion callbacks and the managed wrapper's handle are touched on the main thread only.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Memory/MemoryManager.h"

class AsyncOperation
{
public:
    // Run once at completion with the callback object (resolved then) and the user data.
    using CoroutineCallback = void (*)(Object* object, void* userData);
    // Run after the completion callback, or instead of it when it is cancelled or its object is gone.
    using CleanupCallback = void (*)(void* userData);

    explicit AsyncOperation(MemLabelId label) : m_Label(label) {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // Releases the managed wrapper's handle when one is still held.
    virtual ~AsyncOperation();                            // 0, 1
    virtual bool IsDone() = 0;                            // 2
    virtual float GetProgress() = 0;                      // 3
    virtual int32_t GetPriority() { return 0; }           // 4: operations that keep a priority answer it
    virtual void SetPriority(int32_t) {}                  // 5
    virtual bool GetAllowSceneActivation() { return true; } // 6
    virtual void SetAllowSceneActivation(bool) {}         // 7
    // Delivers completion, once, on the main thread: the coroutine callback (only while its
    // object lives), its clean-up, then the managed wrapper's completion event, after which the
    // wrapper's handle is released.
    virtual void InvokeCoroutine();                       // 8

    // Starts at one reference; the last Release destroys the operation under its label.
    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // Stores all four (the object by instance id, 0 for none); all null detaches.
    void SetCoroutineCallback(CoroutineCallback callback, Object* object, void* userData, CleanupCallback cleanup);
    // Runs the clean-up instead of a callback still pending; nothing once completion was delivered.
    void CancelCoroutineCallback();
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }

    // Keeps the managed wrapper alive through a strong handle until completion.
    void SetScriptingObject(ScriptingObjectPtr wrapper);
    void ReleaseScriptingObject();
    const ScriptingObjectHandle& GetScriptingObject() const { return m_ScriptingObject; }

    // The native side of the managed wrapper's finaliser: drops the wrapper's handle, if any is
    // still held, and the wrapper's reference. Null does nothing.
    static void InternalDestroy(AsyncOperation* operation);

private:
    MemLabelId m_Label;
    std::atomic<int> m_ReferenceCount{1};
    CoroutineCallback m_CoroutineCallback = nullptr;
    CleanupCallback m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackObjectID = 0;
    ScriptingObjectHandle m_ScriptingObject;
};
