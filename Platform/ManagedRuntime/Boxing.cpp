/*
 * Copies values into heap objects, finds them again after a type check, and tells whether an
 * address is such an object.
 */
#include "Platform/ManagedRuntime/Boxing.h"

#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedException.h"

#include <new>

namespace mr {

Object* BoxValue(ManagedClass* valueClass, const void* value)
{
    size_t size = kObjectHeaderSize + valueClass->m_ValueSize;
    // The collector need not scan a value without references, so m_ValueHasReferences must be
    // right for the references inside a box to be found.
    bool pointerFree = !valueClass->m_ValueHasReferences;
    void* memory = pointerFree ? GcHeap::AllocatePointerFree(size) : GcHeap::AllocateScanned(size);
    if (!memory)
        ThrowOutOfMemory();
    BoxObject* box = ::new (memory) BoxObject();
    ObjectAccess::SetClass(box, valueClass);
    if (value && valueClass->m_ValueSize)
        std::memcpy(box->Value(), value, valueClass->m_ValueSize);
    return box;
}

void* UnboxChecked(Object* o, ManagedClass* valueClass)
{
    if (!o)
        ThrowNullReference();
    ManagedClass* k = o->GetClass();
    // An enum over int32 unboxes as int32 and the reverse, but two enums sharing that base do not
    // match each other.
    bool fits = k == valueClass || (k->m_IsEnum && k->m_EnumBase == valueClass) ||
                (valueClass->m_IsEnum && valueClass->m_EnumBase == k);
    if (!fits || !k->m_IsValueType)
        ThrowInvalidCast(k, valueClass);
    return reinterpret_cast<char*>(o) + kObjectHeaderSize;
}

bool IsBoxOf(const void* target, const ManagedClass* valueClass)
{
    // Rejects addresses that do not start a heap block before the class word is read.
    if (!target || GcHeap::BlockBase(target) != target)
        return false;
    return static_cast<const Object*>(target)->GetClass() == valueClass;
}

}  // namespace mr
