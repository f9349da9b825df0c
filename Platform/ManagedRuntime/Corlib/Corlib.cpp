// Descriptions of the core library classes, and their methods.
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/GcHeap.h"

#include <mutex>

using mr::kCorlibImageName;

// The builder calls here fill the class record that managed code sees by type test and reflection.
// The type named to the macro is the C++ class, while the strings carry the managed name, so the
// two may differ, as with mr::StringObject and "String".
MR_DESCRIBE(mr::Object, c)
{
    c.Name(kCorlibImageName, "System", "Object").Serializable();
    MR_CTOR(c, ctor);
    MR_METHOD(c, GetType, mr::Public);
    MR_METHOD(c, ToString, mr::Public).Virtual();
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
}

MR_DESCRIBE(System::ValueType, c)
{
    c.Name(kCorlibImageName, "System", "ValueType").Serializable();
    // The abstract bit is OR-ed in, so attribute bits already in the record stay set.
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
}

MR_DESCRIBE_VALUE(mr::IntPtr, c)
{
    c.Name(kCorlibImageName, "System", "IntPtr").Serializable();
}

MR_DESCRIBE(mr::StringObject, c)
{
    c.Name(kCorlibImageName, "System", "String").Serializable().Sealed();
    MR_FIELD(c, m_Length, mr::Private);
    MR_FIELD(c, m_Chars, mr::Private);
}

MR_DESCRIBE(mr::ArrayObject, c)
{
    c.Name(kCorlibImageName, "System", "Array").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
    MR_FIELD(c, m_Bounds, mr::Private);
    MR_FIELD(c, m_Length, mr::Private);
}

MR_DESCRIBE(System::Attribute, c)
{
    c.Name(kCorlibImageName, "System", "Attribute").Serializable();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract;
}

MR_DESCRIBE(System::Runtime::CompilerServices::FixedBufferAttribute, c)
{
    c.Name(kCorlibImageName, "System.Runtime.CompilerServices", "FixedBufferAttribute").Sealed();
    MR_FIELD(c, elementType, mr::Private);
    MR_FIELD(c, length, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY_GET(c, ElementType);
    MR_PROPERTY_GET(c, Length);
}

MR_DESCRIBE_INTERFACE(System::IDisposable, c)
{
    c.Name(kCorlibImageName, "System", "IDisposable");
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

MR_DESCRIBE_INTERFACE(System::Collections::IEnumerator, c)
{
    c.Name(kCorlibImageName, "System.Collections", "IEnumerator");
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    MR_PROPERTY_GET(c, Current);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE(System::Threading::Thread, c)
{
    c.Name(kCorlibImageName, "System.Threading", "Thread").Sealed();
    MR_FIELD(c, managedThreadId, mr::Private);
    MR_FIELD(c, name, mr::Private);
    MR_FIELD(c, synchronizationContext, mr::Private);
    MR_PROPERTY_GET(c, ManagedThreadId);
    MR_PROPERTY_GET(c, CurrentThread);
    MR_PROPERTY(c, Name);
}

namespace mr {

// Uses double-checked locking: a lock-free read serves calls after the first, and the mutex lets
// one thread create the object. Two different objects for one record would break comparisons of
// types by reference.
Ref<System::Type> TypeObjectOf(ManagedClass* klass)
{
    if (!klass)
        return nullptr;
    if (Object* existing = klass->m_TypeObject.load(std::memory_order_acquire))
        return Ref<System::Type>::FromObject(existing);
    // The mutex is allocated once and never freed, so a thread that asks for a type while static
    // objects are being destroyed still finds it alive.
    static std::mutex* mutex = new std::mutex;
    std::lock_guard lock(*mutex);
    // A thread that waited for the lock may find the object already made by the one before it, so
    // the field is read again.
    if (Object* existing = klass->m_TypeObject.load(std::memory_order_acquire))
        return Ref<System::Type>::FromObject(existing);
    Ref<System::Type> type = New<System::Type>();
    // A plain type stores the record's address with the low bit clear; get_IsByRef reads that bit.
    type->_impl.m_Value = reinterpret_cast<intptr_t>(klass);
    // The record lives outside the collected heap; an uncollectable cell keeps the object.
    void** cell = static_cast<void**>(GcHeap::AllocateUncollectable(sizeof(void*)));
    // Thrown before the store below, so a failed allocation leaves m_TypeObject null.
    if (!cell)
        ThrowOutOfMemory();
    *cell = type.ObjectStart();
    // The release store pairs with the acquire loads above: a thread that sees the pointer also
    // sees _impl filled in. It must stay after the cell is written, so the object is kept alive
    // before others can find it.
    klass->m_TypeObject.store(type.ObjectStart(), std::memory_order_release);
    return type;
}

}  // namespace mr

namespace mr {

ManagedClass* FixedBufferAttributeClass()
{
    return ClassOf<System::Runtime::CompilerServices::FixedBufferAttribute>();
}

Object* NewFixedBufferAttribute(ManagedClass* element, int32_t count)
{
    return New<System::Runtime::CompilerServices::FixedBufferAttribute>(TypeObjectOf(element), count).ObjectStart();
}

// The compiler's nested struct for a fixed buffer: one "FixedElementField" of the element type,
// sized for the whole buffer.
ManagedClass* MakeFixedBufferClass(ManagedClass* owner, const std::string& fieldName, ManagedClass* element,
                                   uint32_t elementSize, uint32_t elementAlignment, uint32_t count)
{
    ShellFacts f;
    f.m_IsValueType = true;
    f.m_TypeCode = kTypeValueType;
    // The value covers the whole buffer: 16 elements of 4 bytes give 64. The instance size adds
    // the object header for the boxed form.
    f.m_ValueSize = elementSize * count;
    f.m_ValueAlignment = elementAlignment;
    f.m_InstanceSize = kObjectHeaderSize + f.m_ValueSize;
    // References in the buffer are possible only when the element is itself a reference or a
    // struct that holds some.
    f.m_PointerFree = element->m_IsValueType && !element->m_ValueHasReferences;
    ManagedClass* buffer = CreateShell(f);
    buffer->m_Parent = ClassRegistry::Get().CorlibImage()->FindClass("System", "ValueType");
    buffer->m_TypeAttributes |= kTypeSealed;
    buffer->m_Name = "<" + fieldName + ">e__FixedBuffer";
    buffer->m_Image = owner->m_Image;
    FieldInfo& e = buffer->m_Fields.emplace_back();
    e.m_Name = "FixedElementField";
    e.m_Parent = buffer;
    e.m_Type = &element->m_ByValue;
    // Offsets count from the object start, header included, so the first element lies at the very
    // beginning of the value.
    e.m_Offset = kObjectHeaderSize;
    // The size of one element, not of the buffer; the other elements follow it with no field
    // records of their own.
    e.m_Size = elementSize;
    e.m_Flags = Public;
    // The record is filled in by hand here, without an MR_DESCRIBE body, so it is marked as
    // described directly.
    buffer->m_Described = true;
    SetDeclaringClass(buffer, owner);
    return buffer;
}

}  // namespace mr
