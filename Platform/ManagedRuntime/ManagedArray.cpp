/*
 * Creates managed arrays and checks stores into reference arrays. NewArray turns an element class
 * and a length into a byte count, takes memory from the collected heap and hands it to
 * ConstructArrayIn, which fills in the array's header. Failures leave as exceptions, so NewArray
 * does not return null.
 */
#include "Platform/ManagedRuntime/ManagedArray.h"

#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace mr {

namespace {
constexpr uint64_t kMaxArrayBytes = uint64_t(1) << 40;
}

ArrayObject* NewArray(ManagedClass* elementClass, int64_t length)
{
    if (length < 0)
        ThrowOverflow();
    if (!elementClass)
        Throw<System::ArgumentNullException>(String::FromUtf8("elementType"));
    ManagedClass* arrayClass = ArrayClassOf(elementClass);
    uint64_t elementSize = arrayClass->m_ElementSize;
    // Dividing the limit keeps the multiplication below from wrapping: with 8-byte elements, up to
    // 2^37 of them pass. An element size of zero skips the test, which would divide by zero.
    if (elementSize && static_cast<uint64_t>(length) > (kMaxArrayBytes / elementSize))
        ThrowOutOfMemory();
    size_t bytes = ArrayObject::kArrayElementsOffset + static_cast<size_t>(elementSize * static_cast<uint64_t>(length));
    void* memory = arrayClass->m_PointerFree ? GcHeap::AllocatePointerFree(bytes) : GcHeap::AllocateScanned(bytes);
    if (!memory)
        ThrowOutOfMemory();
    return ConstructArrayIn(memory, arrayClass, static_cast<uintptr_t>(length));
}

ArrayObject* ConstructArrayIn(void* memory, ManagedClass* arrayClass, uintptr_t length)
{
    ClassOf<ArrayObject>()->m_Construct(memory);
    ArrayObject* a = static_cast<ArrayObject*>(static_cast<Object*>(memory));
    ObjectAccess::SetClass(a, arrayClass);
    a->m_Bounds = nullptr;
    a->m_Length = length;
    return a;
}

void ThrowIndexOutOfRange()
{
    Throw<System::IndexOutOfRangeException>(String::FromUtf8("Index was outside the bounds of the array."));
}

void ThrowArrayTypeMismatch()
{
    Throw<System::ArrayTypeMismatchException>(String::FromUtf8("Attempted to access an element as a type incompatible with the array."));
}

void StoreArrayReference(ArrayObject* array, uintptr_t index, Object* value)
{
    if (!array)
        ThrowNullReference();
    if (index >= array->m_Length)
        ThrowIndexOutOfRange();
    // The array's runtime element class decides, not the caller's static type: a string array seen
    // as an object array still refuses other objects. Null skips the check.
    ManagedClass* element = array->GetClass()->m_ElementClass;
    if (value && element && !element->IsAssignableFrom(value->GetClass()))
        ThrowArrayTypeMismatch();
    reinterpret_cast<Object**>(array->Elements())[index] = value;
}

}  // namespace mr
