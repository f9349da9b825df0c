/*
 * Provides the default behaviour of managed objects and creates instances from their class
 * description. AllocateOrNull does the work and reports failure as null, for callers that must not
 * raise; Allocate wraps it and turns null into a managed exception.
 */
#include "Platform/ManagedRuntime/ManagedObject.h"

#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedString.h"

namespace mr {

String Object::ToString()
{
    return String::FromUtf8(GetClass() ? GetClass()->m_FullName.c_str() : "");
}

bool Object::Equals(Ref<Object> other)
{
    return other.ObjectStart() == this;
}

int32_t Object::GetHashCode()
{
    uintptr_t p = reinterpret_cast<uintptr_t>(this);
    // Drops the low four address bits and folds the high ones in: address 0x12345670 hashes to
    // 0x1234567.
    return static_cast<int32_t>((p >> 4) ^ (p >> 36));
}

Object* AllocateOrNull(ManagedClass* k)
{
    if (!k || k->m_IsInterface || k->IsAbstract() || k->m_IsGenericDefinition)
        return nullptr;
    // A value type is created as a box around zeroed bytes. BoxValue reports failure by throwing,
    // which is turned into null here.
    if (k->m_IsValueType) {
        std::vector<unsigned char> zero(k->m_ValueSize, 0);
        try {
            return BoxValue(k, zero.data());
        } catch (const MirrakExceptionWrapper&) {
            return nullptr;
        }
    }
    if (!k->m_Construct)
        return nullptr;
    void* memory = k->m_PointerFree ? GcHeap::AllocatePointerFree(k->m_InstanceSize) : GcHeap::AllocateScanned(k->m_InstanceSize);
    if (!memory)
        return nullptr;
    k->m_Construct(memory);
    Object* o = static_cast<Object*>(memory);
    ObjectAccess::SetClass(o, k);
    // Registered last, once the object is constructed and has its class.
    if (k->m_HasFinalizer)
        GcHeap::RegisterFinalizer(o);
    return o;
}

void* AllocateObjectMemory(size_t size)
{
    void* memory = GcHeap::AllocateScanned(size);
    if (!memory)
        ThrowOutOfMemory();
    return memory;
}

Object* Allocate(ManagedClass* k)
{
    if (Object* o = AllocateOrNull(k))
        return o;
    // Null carries no reason, so the class is examined again to choose the exception.
    if (!k || k->m_IsInterface || k->IsAbstract() || !k->m_Construct)
        Throw<System::MemberAccessException>(String::FromUtf8("Cannot create an instance of an abstract class or interface."));
    ThrowOutOfMemory();
}

}  // namespace mr
