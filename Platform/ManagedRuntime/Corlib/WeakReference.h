// System.WeakReference: observes an object without keeping it alive, over a weak GC handle
// that its finalizer frees. Target reads null once the object died. Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace System {

class WeakReference : public mr::Object {
    MR_CLASS(WeakReference, mr::Object)
public:
    int32_t handle;  // the weak GC handle; 0 when none

    void ctor(mr::Ref<mr::Object> target);
    mr::Ref<mr::Object> get_Target();
    void set_Target(mr::Ref<mr::Object> target);
    bool get_IsAlive() { return get_Target().ObjectStart() != nullptr; }
    void Finalize() override;
};

}  // namespace System
