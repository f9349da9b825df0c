// OndrelEngine.Object: the managed wrapper of an engine object. Its one field caches the native
// object's address; the engine clears it when the native object goes, after which the wrapper
// tests false (and equal to null) in managed code. Attached threads only.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace OndrelEngine
{
class Object : public mr::Object
{
    MR_CLASS(Object, mr::Object)
public:
    mr::IntPtr cachedPtr; // the native object, null when unconnected or destroyed

    void ctor() { Base::ctor(); }
    bool IsAlive() const { return cachedPtr.m_Value != 0; }
};
static_assert(sizeof(Object) == 24, "the cached pointer is the first field, at 16");
} // namespace OndrelEngine

// A reference to an engine object is true only while its native object exists.
template <class T>
    requires std::is_base_of_v<OndrelEngine::Object, T>
struct mr::RefTruth<T>
{
    static bool Test(const mr::Object* object) { return object != nullptr && static_cast<const OndrelEngine::Object*>(object)->IsAlive(); }
};
