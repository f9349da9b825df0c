// OndrelEngine.TrackedReference: the base of managed objects that wrap a native pointer without
// being engine objects; two compare equal when their pointers are, and a zero pointer equals null.
// And OndrelEngine.DrivenPropertyTracker, which the layout components hold: it tracks nothing
// in the player. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class TrackedReference : public mr::Object
{
    MR_CLASS(TrackedReference, mr::Object)
public:
    mr::IntPtr m_Ptr;

    void ctor() { Base::ctor(); }
    static bool op_Equality(mr::Ref<TrackedReference> x, mr::Ref<TrackedReference> y);
    static bool op_Inequality(mr::Ref<TrackedReference> x, mr::Ref<TrackedReference> y) { return !op_Equality(x, y); }
    bool Equals(mr::Ref<mr::Object> o) override;
    // The pointer narrowed to 32 bits.
    int32_t GetHashCode() override { return static_cast<int32_t>(m_Ptr.m_Value); }
};

class RectTransform;

struct DrivenPropertyTracker
{
    int32_t m_Unused; // no state in the player

    static void Add(DrivenPropertyTracker& self, mr::Ref<mr::Object> driver, mr::Ref<RectTransform> rectTransform, int32_t drivenProperties);
    static void Clear(DrivenPropertyTracker& self);
};
} // namespace OndrelEngine
