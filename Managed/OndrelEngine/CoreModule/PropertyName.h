// OndrelEngine.PropertyName: a text's 32-bit identifier (the CRC-32 of its bytes, 0 for null or
// empty), a fast key for named properties; and OndrelEngine.PropertyNameUtils, which asks the
// engine for the identifier. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
struct PropertyName
{
    int32_t id;

    void ctor(mr::String name);
    static bool op_Equality(PropertyName lhs, PropertyName rhs) { return lhs.id == rhs.id; }
    static bool op_Inequality(PropertyName lhs, PropertyName rhs) { return lhs.id != rhs.id; }
    // True only for a boxed PropertyName with the same identifier.
    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const { return id; }
    mr::String ToString() const;
};

class PropertyNameUtils : public mr::Object
{
    MR_CLASS(PropertyNameUtils, mr::Object)
public:
    static PropertyName PropertyNameFromString(mr::String name);
    // Stores the identifier in `result` and returns it.
    static int32_t PropertyNameFromString_Injected(mr::String name, PropertyName& result);
};
} // namespace OndrelEngine
