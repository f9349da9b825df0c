// Class records: the runtime's metadata for classes, fields, methods, properties and images.
// Records are created at start-up (or when a generic instance is first used) and never freed;
// after description they are read-only and may be read from any thread.
#pragma once

#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedObject.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace mr {

// Element-type codes of the runtime's types.
enum TypeCode : uint8_t {
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeSByte = 0x04,
    kTypeByte = 0x05,
    kTypeInt16 = 0x06,
    kTypeUInt16 = 0x07,
    kTypeInt32 = 0x08,
    kTypeUInt32 = 0x09,
    kTypeInt64 = 0x0a,
    kTypeUInt64 = 0x0b,
    kTypeSingle = 0x0c,
    kTypeDouble = 0x0d,
    kTypeString = 0x0e,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeGenericInstance = 0x15,
    kTypeIntPtr = 0x18,
    kTypeObject = 0x1c,
    kTypeSzArray = 0x1d,
};

// Field and method attribute bits (access in the low three bits).
inline constexpr uint32_t kAccessMask = 7;
inline constexpr uint32_t Private = 1;
inline constexpr uint32_t Internal = 3;
inline constexpr uint32_t Protected = 4;
inline constexpr uint32_t Public = 6;
inline constexpr uint32_t kFieldStatic = 0x10;
inline constexpr uint32_t kFieldInitOnly = 0x20;
inline constexpr uint32_t kFieldLiteral = 0x40;
inline constexpr uint32_t kFieldNotSerialized = 0x80;
inline constexpr uint32_t kMethodStatic = 0x10;
inline constexpr uint32_t kMethodVirtual = 0x40;

// Type attribute bits.
inline constexpr uint32_t kTypePublic = 0x1;
inline constexpr uint32_t kTypeInterface = 0x20;
inline constexpr uint32_t kTypeAbstract = 0x80;
inline constexpr uint32_t kTypeSealed = 0x100;
inline constexpr uint32_t kTypeSerializable = 0x2000;

inline constexpr uint32_t kObjectHeaderSize = 16;

struct ManagedClass;
struct ManagedImage;

// A use of a class as a type: by value, or by reference ("&" in binding names).
struct ManagedType {
    ManagedClass* m_Class = nullptr;
    bool m_ByRef = false;
    uint8_t Code() const;
};

// A custom attribute: its class, and how to make the attribute object when reflection asks.
struct AttributeRecord {
    ManagedClass* m_Class = nullptr;
    std::function<Object*()> m_Factory;
};

struct FieldInfo {
    std::string m_Name;
    ManagedClass* m_Parent = nullptr;
    const ManagedType* m_Type = nullptr;
    uint32_t m_Offset = 0;  // from the object start, header included
    uint32_t m_Size = 0;    // bytes the field occupies
    uint32_t m_Flags = 0;
    void* m_StaticAddress = nullptr;  // static fields only
    std::vector<AttributeRecord> m_Attributes;
    bool IsStatic() const { return (m_Flags & kFieldStatic) != 0; }
    bool HasAttribute(const ManagedClass* attributeClass) const;
};

// Calls a method: target is the object (or the value for value-type methods; null for
// static ones), args[i] points at argument i as the type mapping says. Value results boxed.
using InvokerFunction = Object* (*)(void* target, void** args);

struct MethodInfo {
    std::string m_Name;
    ManagedClass* m_Declaring = nullptr;
    std::vector<const ManagedType*> m_Parameters;
    const ManagedType* m_Return = nullptr;  // null for void
    uint32_t m_Flags = 0;
    InvokerFunction m_Invoker = nullptr;  // null: declared without code
    const void* m_NativeKey = nullptr;    // identifies the C++ function behind it (MethodKey<Fn>)
    // A delegate thunk R (*)(System::Delegate*, A...) that calls the function directly, and the
    // key of its exact C++ signature R(A...); null for value-type methods.
    const void* m_DirectCall = nullptr;
    const void* m_CallSignature = nullptr;
    bool m_GenericDefinition = false;
    uint32_t m_GenericArity = 0;
    std::vector<AttributeRecord> m_Attributes;
    bool IsStatic() const { return (m_Flags & kMethodStatic) != 0; }
    bool HasAttribute(const ManagedClass* attributeClass) const;
    bool SameSignature(const MethodInfo& other) const;
    std::string FullName() const;  // "Namespace.Class::Name(Param,Types)"
};

struct PropertyInfo {
    std::string m_Name;
    ManagedClass* m_Parent = nullptr;
    MethodInfo* m_Get = nullptr;
    MethodInfo* m_Set = nullptr;
    std::vector<AttributeRecord> m_Attributes;
};

struct EnumValue {
    std::string m_Name;
    int64_t m_Value = 0;
};

struct ManagedAssembly {
    ManagedImage* m_Image = nullptr;
    std::string m_Name;  // "Fixture" for the image "Fixture.dll"
};

// One compiled-in assembly image: its top-level classes by (namespace, name).
struct ManagedImage {
    std::string m_Name;  // "Fixture.dll"
    ManagedAssembly m_Assembly;
    std::unordered_map<std::string, ManagedClass*> m_ClassesByName;
    std::vector<ManagedClass*> m_Classes;  // top-level classes in registration order
    bool m_Declared = false;  // exists even without classes (MR_ASSEMBLY)
    ManagedClass* FindClass(const char* nameSpace, const char* name) const;
};

enum class ClassInitState : int { kNotStarted = 0, kRunning = 1, kDone = 2 };

struct ManagedClass {
    std::string m_Name;
    std::string m_Namespace;
    std::string m_FullName;  // "Namespace.Outer/Inner"
    ManagedClass* m_Parent = nullptr;
    ManagedClass* m_Declaring = nullptr;  // outer class of a nested class
    ManagedImage* m_Image = nullptr;
    std::vector<ManagedClass*> m_Nested;
    std::vector<ManagedClass*> m_Interfaces;  // declared directly
    uint32_t m_InstanceSize = 0;  // object size, header included (a box for value types)
    uint32_t m_ValueSize = 0;     // one value: the struct for value types, a pointer for classes
    uint32_t m_ElementSize = 0;   // arrays: one element
    uint32_t m_ValueAlignment = alignof(void*);
    uint32_t m_TypeAttributes = kTypePublic;
    uint8_t m_TypeCode = kTypeClass;
    bool m_IsValueType = false;
    bool m_IsEnum = false;
    bool m_IsInterface = false;
    bool m_IsArray = false;
    bool m_IsGenericDefinition = false;
    bool m_IsGenericInstance = false;
    bool m_HasFinalizer = false;
    bool m_PointerFree = false;        // instances hold no managed references
    bool m_ValueHasReferences = true;  // value types: the value holds references
    bool m_Described = false;
    ManagedClass* m_ElementClass = nullptr;  // arrays
    ManagedClass* m_EnumBase = nullptr;      // enums: the underlying type
    ManagedClass* m_GenericDefinition = nullptr;
    std::vector<ManagedClass*> m_GenericArguments;
    uint32_t m_GenericParameterCount = 0;
    std::deque<FieldInfo> m_Fields;
    std::deque<MethodInfo> m_Methods;
    std::deque<PropertyInfo> m_Properties;
    std::vector<EnumValue> m_EnumValues;
    std::vector<AttributeRecord> m_Attributes;
    std::vector<uint32_t> m_FieldAlignments;  // per field, for the coverage check
    void (*m_Construct)(void* memory) = nullptr;  // installs the dispatch table; runs no user code
    void (*m_StaticConstructor)() = nullptr;
    void* (*m_InterfaceCast)(Object*) = nullptr;  // interfaces: the C++ interface subobject
    std::atomic<int> m_InitState{0};
    std::thread::id m_InitThread;
    std::atomic<ManagedClass*> m_ArrayClass{nullptr};
    std::atomic<Object*> m_TypeObject{nullptr};  // System.Type, kept alive by an uncollectable cell
    const std::type_info* m_CppType = nullptr;
    ManagedType m_ByValue{this, false};
    ManagedType m_ByReference{this, true};

    ManagedClass() = default;
    ManagedClass(const ManagedClass&) = delete;
    ManagedClass& operator=(const ManagedClass&) = delete;

    bool IsAbstract() const { return (m_TypeAttributes & kTypeAbstract) != 0; }
    bool IsInterface() const { return m_IsInterface; }
    // This class derives from (or is, or implements) other.
    bool IsSubclassOf(const ManagedClass* other, bool includeInterfaces = true) const;
    // A value of class `from` may be stored where this class is expected.
    bool IsAssignableFrom(const ManagedClass* from) const;
    bool Implements(const ManagedClass* interfaceClass) const;
    // First method of this class (not its parents) with the name and parameter count (-1: any);
    // generic method definitions are skipped.
    MethodInfo* FindMethod(const char* name, int parameterCount = -1);
    // The same, searched up the parents.
    MethodInfo* FindMethodInHierarchy(const char* name, int parameterCount = -1);
    FieldInfo* FindField(const char* name);
    bool HasAttribute(const ManagedClass* attributeClass) const;
};

// Facts the compiler knows about a C++ managed type, recorded in its shell.
struct ShellFacts {
    const std::type_info* m_CppType = nullptr;
    ManagedClass* m_Parent = nullptr;
    uint32_t m_InstanceSize = 0;
    uint32_t m_ValueSize = 0;
    uint32_t m_ValueAlignment = alignof(void*);
    uint8_t m_TypeCode = kTypeClass;
    bool m_IsValueType = false;
    bool m_IsEnum = false;
    bool m_IsInterface = false;
    bool m_IsAbstract = false;
    bool m_PointerFree = false;
    ManagedClass* m_EnumBase = nullptr;
    void (*m_Construct)(void*) = nullptr;
    void* (*m_InterfaceCast)(Object*) = nullptr;
};

ManagedClass* CreateShell(const ShellFacts& facts);

using DescribeFunction = void (*)(ManagedClass*);
// Queues a description; it runs at start-up, or (generic instances) on first use after it.
void QueueDescription(ManagedClass* klass, DescribeFunction describe);
// Runs the queued descriptions (start-up, and after a generic instance is first used).
void RunPendingDescriptions();
bool DescriptionsStarted();

// The compiled-in images and class records of this process.
class ClassRegistry {
public:
    static ClassRegistry& Get();
    ManagedImage* FindImage(const char* imageName);  // "Fixture.dll", or "Fixture"
    ManagedImage* GetOrCreateImage(const std::string& imageName);
    ManagedImage* CorlibImage();
    std::vector<ManagedImage*> Images();
    std::vector<ManagedClass*> AllClasses();
    bool IsClassRecord(const void* pointer);  // a pointer to one of the records
    void AddClass(ManagedClass* klass);

private:
    std::recursive_mutex m_Mutex;
    std::deque<ManagedImage> m_Images;
    std::vector<ManagedClass*> m_Classes;
    std::unordered_map<const void*, ManagedClass*> m_ClassSet;
};

inline constexpr const char* kCorlibImageName = "mscorlib.dll";

// Makes the image of an assembly that may hold no class of its own (a facade), so that it can be
// opened and listed; true once it exists.
bool DeclareAssemblyImage(const char* imageName);

// The array class of an element class, rank 1; one per element class.
ManagedClass* ArrayClassOf(ManagedClass* elementClass);

// ---- C++ type to class record ------------------------------------------------------------

template <class T> void DescribeTemplateThunk(ManagedClass* klass);  // ClassBuilder.h

template <class T> void ConstructInPlace(void* memory) { ::new (memory) T(); }

template <class T> constexpr uint8_t PrimitiveCode()
{
    if constexpr (std::is_same_v<T, bool>) return kTypeBoolean;
    else if constexpr (std::is_same_v<T, char16_t>) return kTypeChar;
    else if constexpr (std::is_same_v<T, int8_t>) return kTypeSByte;
    else if constexpr (std::is_same_v<T, uint8_t>) return kTypeByte;
    else if constexpr (std::is_same_v<T, int16_t>) return kTypeInt16;
    else if constexpr (std::is_same_v<T, uint16_t>) return kTypeUInt16;
    else if constexpr (std::is_same_v<T, int32_t>) return kTypeInt32;
    else if constexpr (std::is_same_v<T, uint32_t>) return kTypeUInt32;
    else if constexpr (std::is_same_v<T, int64_t>) return kTypeInt64;
    else if constexpr (std::is_same_v<T, uint64_t>) return kTypeUInt64;
    else if constexpr (std::is_same_v<T, float>) return kTypeSingle;
    else if constexpr (std::is_same_v<T, double>) return kTypeDouble;
    else return 0;
}

template <class T> ManagedClass* MakeShell()
{
    ShellFacts f;
    f.m_CppType = &typeid(T);
    if constexpr (!std::is_abstract_v<T>)
        f.m_ValueAlignment = static_cast<uint32_t>(std::is_base_of_v<Object, T> || kIsInterface<T> ? alignof(void*) : alignof(T));
    if constexpr (std::is_enum_v<T>) {
        f.m_IsValueType = true;
        f.m_IsEnum = true;
        f.m_TypeCode = kTypeValueType;
        f.m_ValueSize = sizeof(T);
        f.m_InstanceSize = kObjectHeaderSize + sizeof(T);
        f.m_PointerFree = true;
        f.m_EnumBase = ClassOf<std::underlying_type_t<T>>();
    } else if constexpr (PrimitiveCode<T>() != 0 || std::is_same_v<T, IntPtr>) {
        f.m_IsValueType = true;
        if constexpr (std::is_same_v<T, IntPtr>)
            f.m_TypeCode = kTypeIntPtr;
        else
            f.m_TypeCode = PrimitiveCode<T>();
        f.m_ValueSize = sizeof(T);
        f.m_InstanceSize = kObjectHeaderSize + sizeof(T);
        f.m_PointerFree = true;
    } else if constexpr (kIsInterface<T>) {
        f.m_IsInterface = true;
        f.m_IsAbstract = true;
        f.m_ValueSize = sizeof(void*);
        f.m_InterfaceCast = [](Object* o) -> void* { return dynamic_cast<T*>(o); };
    } else if constexpr (std::is_base_of_v<Object, T>) {
        if constexpr (!std::is_same_v<T, Object>) {
            static_assert(std::is_base_of_v<typename T::Base, T>, "MR_CLASS names the base class");
            f.m_Parent = ClassOf<typename T::Base>();
        }
        f.m_InstanceSize = sizeof(T);
        f.m_ValueSize = sizeof(void*);
        if constexpr (std::is_same_v<T, Object>)
            f.m_TypeCode = kTypeObject;
        else if constexpr (std::is_same_v<T, StringObject>)
            f.m_TypeCode = kTypeString;
        f.m_IsAbstract = std::is_abstract_v<T>;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            f.m_Construct = &ConstructInPlace<T>;
    } else {
        static_assert(std::is_trivially_destructible_v<T>, "managed value types are plain structs");
        f.m_IsValueType = true;
        f.m_TypeCode = kTypeValueType;
        f.m_ValueSize = sizeof(T);
        f.m_InstanceSize = kObjectHeaderSize + sizeof(T);
    }
    ManagedClass* klass = CreateShell(f);
    if constexpr (requires { &TemplateDescriber<T>::Run; })
        QueueDescription(klass, &DescribeTemplateThunk<T>);
    return klass;
}

inline bool IsDescribed(ManagedClass* klass)
{
    return std::atomic_ref<bool>(klass->m_Described).load(std::memory_order_acquire);
}

template <class T> ManagedClass* ClassOf()
{
    static_assert(!std::is_const_v<T> && !std::is_reference_v<T>);
    static ManagedClass* const klass = MakeShell<T>();  // only queues: no description inside a static initialiser
    if constexpr (requires { &TemplateDescriber<T>::Run; }) {
        // A generic instance first used after start-up is described before it is handed out.
        if (!IsDescribed(klass) && DescriptionsStarted())
            RunPendingDescriptions();
    }
    return klass;
}

// The allocation of New<T>: inline for plain classes, Allocate for the rest (finalizers,
// abstract records, exhausted heap).
template <class T> T* AllocateInstance()
{
    ManagedClass* k = ClassOf<T>();
    if constexpr (std::is_base_of_v<Object, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        if (!k->m_HasFinalizer && !k->IsAbstract()) [[likely]] {
            void* memory = k->m_PointerFree ? GcHeap::AllocatePointerFree(k->m_InstanceSize) : GcHeap::AllocateScanned(k->m_InstanceSize);
            if (memory) [[likely]] {
                T* object = ::new (memory) T();
                ObjectAccess::SetClass(object, k);
                return object;
            }
        }
    }
    return static_cast<T*>(Allocate(k));
}

}  // namespace mr
