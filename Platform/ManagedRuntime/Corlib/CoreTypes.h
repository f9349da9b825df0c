// The core library classes the runtime itself needs: ValueType, Enum, Type, Attribute,
// FixedBufferAttribute, IEnumerator, IDisposable and Thread (delegates: Delegate.h).
// Any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/Delegate.h"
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

// System.Type for a class record; one object per record, so identity holds.
class Type : public mr::Object {
    MR_CLASS(Type, mr::Object)
public:
    mr::IntPtr _impl;  // the ManagedClass
    mr::ManagedClass* GetClassRecord() const { return reinterpret_cast<mr::ManagedClass*>(_impl.m_Value); }
    mr::String get_FullName();
    mr::String get_Name();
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
    int32_t get_ManagedThreadId() { return managedThreadId; }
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
template <class T> Ref<System::Type> TypeOf() { return TypeObjectOf(HandleClassOf<T>()); }
}  // namespace mr
