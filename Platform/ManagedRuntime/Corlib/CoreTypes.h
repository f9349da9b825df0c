// The core library classes the runtime itself needs: ValueType, Enum, Type, Attribute,
// FixedBufferAttribute, IEnumerator, IDisposable and Thread (delegates: Delegate.h).
// Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/Delegate.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/BindingFlags.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace System {

class ValueType : public mr::Object {
    MR_CLASS(ValueType, mr::Object)
};

class Type;

// The enums' common base; its static members read the enum's class record (EnumHelpers.cpp).
class Enum : public ValueType {
    MR_CLASS(Enum, ValueType)
public:
    // The member name, the flags list, or the decimal text when no member matches.
    static mr::String Format(mr::Ref<Type> enumType, mr::Ref<mr::Object> value, mr::String format);
    static mr::String GetName(mr::Ref<Type> enumType, mr::Ref<mr::Object> value);  // null when undefined
    static mr::Array<mr::String> GetNames(mr::Ref<Type> enumType);
    static mr::Ref<mr::ArrayObject> GetValues(mr::Ref<Type> enumType);  // an array of the enum type
    static bool IsDefined(mr::Ref<Type> enumType, mr::Ref<mr::Object> value);  // a name, a number or an enum box
    // Names, comma lists of names (flags), or decimal text; ArgumentException when unknown.
    static mr::Ref<mr::Object> Parse(mr::Ref<Type> enumType, mr::String text) { return Parse(enumType, text, false); }
    static mr::Ref<mr::Object> Parse(mr::Ref<Type> enumType, mr::String text, bool ignoreCase);
    static bool TryParse(mr::Ref<Type> enumType, mr::String text, bool ignoreCase, mr::Ref<mr::Object>& result);
    static mr::Ref<mr::Object> ToObject(mr::Ref<Type> enumType, int64_t value);
    static mr::Ref<mr::Object> ToObject(mr::Ref<Type> enumType, mr::Ref<mr::Object> value);
    static mr::Ref<Type> GetUnderlyingType(mr::Ref<Type> enumType);
};

namespace Reflection {
class Assembly;
class MethodInfo;
class ConstructorInfo;
class FieldInfo;
class PropertyInfo;

// The common base of types and members: custom attributes (Reflection/CustomAttributes.cpp).
class MemberInfo : public mr::Object {
    MR_CLASS(MemberInfo, mr::Object)
public:
    virtual mr::String get_Name() = 0;
    virtual mr::Ref<Type> get_DeclaringType() = 0;
    // A new array of the member's attribute objects in declaration order; with inherit, those of
    // the inherited member too when their usage says Inherited.
    mr::Array<mr::Ref<mr::Object>> GetCustomAttributes(bool inherit);
    // Only attributes of attributeType or a class derived from it (null: ArgumentNullException).
    mr::Array<mr::Ref<mr::Object>> GetCustomAttributes(mr::Ref<Type> attributeType, bool inherit);
    bool IsDefined(mr::Ref<Type> attributeType, bool inherit);

    // The attribute records of this member, and the member whose attributes it inherits.
    virtual const std::vector<mr::AttributeRecord>* AttributeRecords() { return nullptr; }
    virtual mr::Ref<MemberInfo> InheritedAttributeSource() { return nullptr; }
};
}  // namespace Reflection

// System.Type for a class record; one object per record, so identity holds. A by-reference
// type (MakeByRefType) is an object of its own whose _impl has the low bit set.
// Reflection names nest with "+" ("Ns.Outer+Inner"). Members: Reflection/RuntimeType.cpp.
class Type : public Reflection::MemberInfo {
    MR_CLASS(Type, Reflection::MemberInfo)
public:
    mr::IntPtr _impl;  // the ManagedClass
    mr::ManagedClass* GetClassRecord() const { return reinterpret_cast<mr::ManagedClass*>(_impl.m_Value & ~intptr_t(1)); }
    bool get_IsByRef() const { return (_impl.m_Value & 1) != 0; }

    mr::String get_Name() override;
    mr::String get_FullName();
    mr::String get_Namespace();
    // "Ns.Name, Assembly, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"
    mr::String get_AssemblyQualifiedName();
    mr::Ref<Reflection::Assembly> get_Assembly();
    mr::Ref<Type> get_DeclaringType() override;
    mr::Ref<Type> get_BaseType();
    bool get_IsClass();
    bool get_IsValueType();
    bool get_IsEnum();
    bool get_IsInterface();
    bool get_IsAbstract();
    bool get_IsSealed();
    bool get_IsPrimitive();
    bool get_IsArray();
    bool get_IsGenericType();
    bool get_IsGenericTypeDefinition();
    bool get_IsNested();
    mr::Ref<Type> GetElementType();
    mr::Array<mr::Ref<Type>> GetGenericArguments();
    mr::Ref<Type> GetGenericTypeDefinition();
    mr::Ref<Type> MakeGenericType(mr::Array<mr::Ref<Type>> typeArguments);
    mr::Ref<Type> MakeByRefType();
    bool IsSubclassOf(mr::Ref<Type> other);
    bool IsAssignableFrom(mr::Ref<Type> other);
    bool IsInstanceOfType(mr::Ref<mr::Object> object);

    // Names as "Ns.Name", "Ns.Outer+Inner" or with an assembly part; see Reflection/TypeNameParser.h.
    static mr::Ref<Type> GetType(mr::String typeName) { return GetType(typeName, false, false); }
    static mr::Ref<Type> GetType(mr::String typeName, bool throwOnError) { return GetType(typeName, throwOnError, false); }
    static mr::Ref<Type> GetType(mr::String typeName, bool throwOnError, bool ignoreCase);

    mr::Ref<Reflection::MethodInfo> GetMethod(mr::String name);
    mr::Ref<Reflection::MethodInfo> GetMethod(mr::String name, Reflection::BindingFlags flags);
    mr::Ref<Reflection::MethodInfo> GetMethod(mr::String name, mr::Array<mr::Ref<Type>> types);
    // binder and modifiers are accepted and ignored (null in every caller).
    mr::Ref<Reflection::MethodInfo> GetMethod(mr::String name, Reflection::BindingFlags flags, mr::Ref<mr::Object> binder,
                                              mr::Array<mr::Ref<Type>> types, mr::Ref<mr::Object> modifiers);
    mr::Array<mr::Ref<Reflection::MethodInfo>> GetMethods() { return GetMethods(Reflection::kDefaultLookup); }
    mr::Array<mr::Ref<Reflection::MethodInfo>> GetMethods(Reflection::BindingFlags flags);
    mr::Ref<Reflection::PropertyInfo> GetProperty(mr::String name) { return GetProperty(name, Reflection::kDefaultLookup); }
    mr::Ref<Reflection::PropertyInfo> GetProperty(mr::String name, Reflection::BindingFlags flags);
    mr::Array<mr::Ref<Reflection::PropertyInfo>> GetProperties() { return GetProperties(Reflection::kDefaultLookup); }
    mr::Array<mr::Ref<Reflection::PropertyInfo>> GetProperties(Reflection::BindingFlags flags);
    mr::Ref<Reflection::FieldInfo> GetField(mr::String name) { return GetField(name, Reflection::kDefaultLookup); }
    mr::Ref<Reflection::FieldInfo> GetField(mr::String name, Reflection::BindingFlags flags);
    mr::Array<mr::Ref<Reflection::FieldInfo>> GetFields() { return GetFields(Reflection::kDefaultLookup); }
    mr::Array<mr::Ref<Reflection::FieldInfo>> GetFields(Reflection::BindingFlags flags);
    // Public instance constructors of exactly these parameter types.
    mr::Ref<Reflection::ConstructorInfo> GetConstructor(mr::Array<mr::Ref<Type>> types);
    mr::Array<mr::Ref<Reflection::ConstructorInfo>> GetConstructors() { return GetConstructors(Reflection::BindingFlags::Public | Reflection::BindingFlags::Instance); }
    mr::Array<mr::Ref<Reflection::ConstructorInfo>> GetConstructors(Reflection::BindingFlags flags);
    // With InvokeMethod: the first method of that name (declaration order, most derived class
    // first) whose parameters take the arguments; none gives MissingMethodException.
    mr::Ref<mr::Object> InvokeMember(mr::String name, Reflection::BindingFlags flags, mr::Ref<mr::Object> binder, mr::Ref<mr::Object> target,
                                     mr::Array<mr::Ref<mr::Object>> args);
    mr::Ref<mr::Object> InvokeMember(mr::String name, Reflection::BindingFlags flags, mr::Ref<mr::Object> binder, mr::Ref<mr::Object> target,
                                     mr::Array<mr::Ref<mr::Object>> args, mr::Ref<mr::Object> modifiers, mr::Ref<mr::Object> culture,
                                     mr::Array<mr::String> namedParameters);

    const std::vector<mr::AttributeRecord>* AttributeRecords() override;
    mr::Ref<MemberInfo> InheritedAttributeSource() override;
    mr::String ToString() override { return get_FullName(); }
};

class Attribute : public mr::Object {
    MR_CLASS(Attribute, mr::Object)
};

class IDisposable : public virtual mr::Interface {
public:
    virtual void Dispose() = 0;
};

namespace Collections {
class IEnumerator : public virtual mr::Interface {
public:
    virtual bool MoveNext() = 0;
    virtual mr::Ref<mr::Object> get_Current() = 0;
    virtual void Reset() = 0;
};
}  // namespace Collections

namespace Runtime::CompilerServices {
class FixedBufferAttribute : public Attribute {
    MR_CLASS(FixedBufferAttribute, Attribute)
public:
    mr::Ref<Type> elementType;
    int32_t length;
    void ctor(mr::Ref<Type> type, int32_t count)
    {
        Base::ctor();
        elementType = type;
        length = count;
    }
    mr::Ref<Type> get_ElementType() { return elementType; }
    int32_t get_Length() { return length; }
};
}  // namespace Runtime::CompilerServices

namespace Threading {
class Thread : public mr::Object {
    MR_CLASS(Thread, mr::Object)
public:
    int32_t managedThreadId;
    mr::String name;
    mr::Ref<mr::Object> synchronizationContext;  // this thread's current context (Threading/SynchronizationContext.h)
    int32_t get_ManagedThreadId() { return managedThreadId; }
    // The calling thread's object; null on a thread that is not attached (Threading/Thread.cpp).
    static mr::Ref<Thread> get_CurrentThread();
    mr::String get_Name() { return name; }
    void set_Name(mr::String value);  // once; a second time: InvalidOperationException
};
}  // namespace Threading

}  // namespace System

namespace mr {
// Managed `using (resource) { ... }`: disposes the resource at scope exit, also while an
// exception unwinds; a null resource is skipped. Dispose is reached through IDisposable.
template <class T> class Using {
public:
    explicit Using(Ref<T> resource) : m_Resource(resource), m_Unwinding(std::uncaught_exceptions()) {}
    ~Using() noexcept(false)
    {
        static_assert(std::is_base_of_v<System::IDisposable, T>, "using needs an IDisposable");
        if (!m_Resource.ObjectStart())
            return;
        auto disposable = Ref<System::IDisposable>::FromObject(m_Resource.ObjectStart());
        if (std::uncaught_exceptions() == m_Unwinding) {
            disposable->Dispose();
            return;
        }
        // Already unwinding: C++ cannot replace the exception in flight, so report this one.
        try {
            disposable->Dispose();
        } catch (const MirrakExceptionWrapper& e) {
            ReportUnhandledException(e.Object());
        }
    }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;
    Ref<T> get() const { return m_Resource; }

private:
    Ref<T> m_Resource;
    int m_Unwinding;
};

// The System.Type object of a class record (made once, kept for the process).
Ref<System::Type> TypeObjectOf(ManagedClass* klass);
// The System.Type of a use of a class: by value, or its by-reference type.
Ref<System::Type> TypeObjectOf(const ManagedType* type);
template <class T> Ref<System::Type> TypeOf() { return TypeObjectOf(HandleClassOf<T>()); }
}  // namespace mr
