// System.Reflection member objects over the class records: MethodBase, MethodInfo,
// ConstructorInfo, FieldInfo, PropertyInfo, ParameterInfo and Assembly. One object per record,
// made on first use and kept for the process; any attached thread may use them.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

#include <mutex>
#include <unordered_map>

namespace System::Reflection {

class ParameterInfo;

class Assembly : public mr::Object {
    MR_CLASS(Assembly, mr::Object)
public:
    mr::IntPtr _impl;  // the ManagedImage
    mr::ManagedImage* GetImage() const { return reinterpret_cast<mr::ManagedImage*>(_impl.m_Value); }
    // "Name, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"
    mr::String get_FullName();
    mr::String ToString() override { return get_FullName(); }
};

// Methods and constructors: parameters and late-bound calls.
class MethodBase : public MemberInfo {
    MR_CLASS(MethodBase, MemberInfo)
public:
    mr::IntPtr _impl;  // the mr::MethodInfo record
    const mr::MethodInfo* GetRecord() const { return reinterpret_cast<const mr::MethodInfo*>(_impl.m_Value); }

    mr::String get_Name() override;
    mr::Ref<Type> get_DeclaringType() override;
    mr::Array<mr::Ref<ParameterInfo>> GetParameters();  // a new array each call
    bool get_IsStatic();
    bool get_IsPublic();
    bool get_IsPrivate();
    bool get_IsVirtual();
    bool get_IsAbstract();
    bool get_IsConstructor();
    bool get_IsGenericMethodDefinition();
    // Unboxes the arguments into the call, writes by-reference results back into args and boxes
    // a value result. TargetParameterCountException, ArgumentException, TargetException, and the
    // method's own exception as the inner exception of TargetInvocationException.
    mr::Ref<mr::Object> Invoke(mr::Ref<mr::Object> target, mr::Array<mr::Ref<mr::Object>> args);
    // Shown as "ReturnType Name(ParameterTypes)".
    mr::String ToString() override;

    const std::vector<mr::AttributeRecord>* AttributeRecords() override;
};

class MethodInfo : public MethodBase {
    MR_CLASS(MethodInfo, MethodBase)
public:
    mr::Ref<Type> get_ReturnType();  // System.Void for none
    mr::Ref<MemberInfo> InheritedAttributeSource() override;
};

class ConstructorInfo : public MethodBase {
    MR_CLASS(ConstructorInfo, MethodBase)
public:
    // A new object of the declaring class with this constructor run on it.
    mr::Ref<mr::Object> Invoke(mr::Array<mr::Ref<mr::Object>> args);
    using MethodBase::Invoke;
};

class ParameterInfo : public mr::Object {
    MR_CLASS(ParameterInfo, mr::Object)
public:
    mr::Ref<MethodBase> member;
    int32_t position;
    mr::Ref<Type> get_ParameterType();
    mr::String get_Name() { return nullptr; }  // the records keep no parameter names
    int32_t get_Position() { return position; }
    mr::Ref<MethodBase> get_Member() { return member; }
    bool get_IsOut();
};

class FieldInfo : public MemberInfo {
    MR_CLASS(FieldInfo, MemberInfo)
public:
    mr::IntPtr _impl;  // the mr::FieldInfo record
    const mr::FieldInfo* GetRecord() const { return reinterpret_cast<const mr::FieldInfo*>(_impl.m_Value); }

    mr::String get_Name() override;
    mr::Ref<Type> get_DeclaringType() override;
    mr::Ref<Type> get_FieldType();
    bool get_IsStatic();
    bool get_IsPublic();
    bool get_IsPrivate();
    bool get_IsInitOnly();
    bool get_IsLiteral();
    // A boxed copy for value fields; static fields ignore obj.
    mr::Ref<mr::Object> GetValue(mr::Ref<mr::Object> obj);
    void SetValue(mr::Ref<mr::Object> obj, mr::Ref<mr::Object> value);

    const std::vector<mr::AttributeRecord>* AttributeRecords() override;
};

class PropertyInfo : public MemberInfo {
    MR_CLASS(PropertyInfo, MemberInfo)
public:
    mr::IntPtr _impl;  // the mr::PropertyInfo record
    const mr::PropertyInfo* GetRecord() const { return reinterpret_cast<const mr::PropertyInfo*>(_impl.m_Value); }

    mr::String get_Name() override;
    mr::Ref<Type> get_DeclaringType() override;
    mr::Ref<Type> get_PropertyType();
    bool get_CanRead();
    bool get_CanWrite();
    mr::Ref<MethodInfo> GetGetMethod();  // public accessors only, as managed code sees them
    mr::Ref<MethodInfo> GetSetMethod();
    // index must be null or empty: the records hold no indexed properties.
    mr::Ref<mr::Object> GetValue(mr::Ref<mr::Object> obj, mr::Array<mr::Ref<mr::Object>> index);
    void SetValue(mr::Ref<mr::Object> obj, mr::Ref<mr::Object> value, mr::Array<mr::Ref<mr::Object>> index);

    const std::vector<mr::AttributeRecord>* AttributeRecords() override;
};

}  // namespace System::Reflection

namespace mr {

// Objects made once per key (a record's address) and kept for the life of the process by
// uncollectable cells. Any attached thread.
class KeptObjectTable {
public:
    Object* Find(const void* key);
    // Keeps `made` for key unless a racing maker got there first; returns the object kept.
    Object* Keep(const void* key, Object* made);

private:
    std::mutex m_Mutex;
    std::unordered_map<const void*, Object*> m_Objects;
};

// The reflection object of a record (one per record, never collected); null for null.
Ref<System::Reflection::MethodBase> MethodObjectOf(const MethodInfo* method);  // a ConstructorInfo for ".ctor"
Ref<System::Reflection::MethodInfo> MethodInfoObjectOf(const MethodInfo* method);  // null for a constructor
Ref<System::Reflection::FieldInfo> FieldObjectOf(const FieldInfo* field);
Ref<System::Reflection::PropertyInfo> PropertyObjectOf(const PropertyInfo* property);
Ref<System::Reflection::Assembly> AssemblyObjectOf(ManagedImage* image);

// The late-bound call behind MethodBase.Invoke: target already checked by the caller when
// checkTarget is false.
Object* InvokeReflected(const MethodInfo* method, Object* target, ArrayObject* args);
// ArgumentException "Object of type 'A' cannot be converted to type 'B'."
[[noreturn]] void ThrowUnfitValue(Object* value, const ManagedClass* to);
// System.Void, the type of a method without result.
ManagedClass* VoidClass();
// Whether a boxed argument (or null) can be passed where `type` is expected.
bool ReflectedArgumentFits(const ManagedType* type, Object* value);
// Writes value into storage of class `to` (value types: m_ValueSize bytes; classes: one
// reference), widening primitives as managed late binding does. False when it does not fit.
bool StoreReflectedValue(ManagedClass* to, Object* value, void* storage);
// The reflection spelling of a class name: "Ns.Outer+Inner", generic arguments in [[...]].
std::string ReflectionFullName(const ManagedClass* klass);
std::string AssemblyQualifiedName(const ManagedClass* klass);
// "Name, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null" of an image.
std::string AssemblyFullName(const ManagedImage* image);

}  // namespace mr
