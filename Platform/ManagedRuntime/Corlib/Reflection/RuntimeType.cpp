// System.Type's members over the class records, member searches by binding flags, and generic
// instances made at run time.
#include "Platform/ManagedRuntime/Corlib/Reflection/RuntimeType.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/TypeNameParser.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <map>
#include <mutex>
#include <unordered_map>

using mr::kCorlibImageName;

MR_DESCRIBE_ENUM(System::Reflection::BindingFlags, c)
{
    using System::Reflection::BindingFlags;
    c.Name(kCorlibImageName, "System.Reflection", "BindingFlags").Serializable();
    c.Value("Default", BindingFlags::Default)
        .Value("IgnoreCase", BindingFlags::IgnoreCase)
        .Value("DeclaredOnly", BindingFlags::DeclaredOnly)
        .Value("Instance", BindingFlags::Instance)
        .Value("Static", BindingFlags::Static)
        .Value("Public", BindingFlags::Public)
        .Value("NonPublic", BindingFlags::NonPublic)
        .Value("FlattenHierarchy", BindingFlags::FlattenHierarchy)
        .Value("InvokeMethod", BindingFlags::InvokeMethod)
        .Value("CreateInstance", BindingFlags::CreateInstance)
        .Value("GetField", BindingFlags::GetField)
        .Value("SetField", BindingFlags::SetField)
        .Value("GetProperty", BindingFlags::GetProperty)
        .Value("SetProperty", BindingFlags::SetProperty);
}

MR_DESCRIBE(System::Type, c)
{
    c.Name(kCorlibImageName, "System", "Type");
    MR_FIELD(c, _impl, mr::Private);
    MR_PROPERTY_GET(c, FullName);
    MR_PROPERTY_GET(c, Namespace);
    MR_PROPERTY_GET(c, AssemblyQualifiedName);
    MR_PROPERTY_GET(c, Assembly);
    MR_PROPERTY_GET(c, BaseType);
    MR_PROPERTY_GET(c, IsByRef);
    MR_PROPERTY_GET(c, IsClass);
    MR_PROPERTY_GET(c, IsValueType);
    MR_PROPERTY_GET(c, IsEnum);
    MR_PROPERTY_GET(c, IsInterface);
    MR_PROPERTY_GET(c, IsAbstract);
    MR_PROPERTY_GET(c, IsSealed);
    MR_PROPERTY_GET(c, IsPrimitive);
    MR_PROPERTY_GET(c, IsArray);
    MR_PROPERTY_GET(c, IsGenericType);
    MR_PROPERTY_GET(c, IsGenericTypeDefinition);
    MR_PROPERTY_GET(c, IsNested);
    MR_METHOD(c, GetElementType, mr::Public);
    MR_METHOD(c, GetGenericArguments, mr::Public);
    MR_METHOD(c, GetGenericTypeDefinition, mr::Public);
    MR_METHOD(c, MakeGenericType, mr::Public);
    MR_METHOD(c, MakeByRefType, mr::Public);
    MR_METHOD(c, IsSubclassOf, mr::Public).Virtual();
    MR_METHOD(c, IsAssignableFrom, mr::Public).Virtual();
    MR_METHOD(c, IsInstanceOfType, mr::Public).Virtual();
    using T = System::Type;
    using System::Reflection::BindingFlags;
    using mr::Array;
    using mr::Ref;
    using mr::String;
    c.Method<static_cast<Ref<T> (*)(String)>(&T::GetType)>("GetType", mr::Public);
    c.Method<static_cast<Ref<T> (*)(String, bool)>(&T::GetType)>("GetType", mr::Public);
    c.Method<static_cast<Ref<T> (*)(String, bool, bool)>(&T::GetType)>("GetType", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::MethodInfo> (T::*)(String)>(&T::GetMethod)>("GetMethod", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::MethodInfo> (T::*)(String, BindingFlags)>(&T::GetMethod)>("GetMethod", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::MethodInfo> (T::*)(String, Array<Ref<T>>)>(&T::GetMethod)>("GetMethod", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::MethodInfo> (T::*)(String, BindingFlags, Ref<mr::Object>, Array<Ref<T>>, Ref<mr::Object>)>(
        &T::GetMethod)>("GetMethod", mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::MethodInfo>> (T::*)()>(&T::GetMethods)>("GetMethods", mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::MethodInfo>> (T::*)(BindingFlags)>(&T::GetMethods)>("GetMethods", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::PropertyInfo> (T::*)(String)>(&T::GetProperty)>("GetProperty", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::PropertyInfo> (T::*)(String, BindingFlags)>(&T::GetProperty)>("GetProperty", mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::PropertyInfo>> (T::*)()>(&T::GetProperties)>("GetProperties", mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::PropertyInfo>> (T::*)(BindingFlags)>(&T::GetProperties)>("GetProperties", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::FieldInfo> (T::*)(String)>(&T::GetField)>("GetField", mr::Public);
    c.Method<static_cast<Ref<System::Reflection::FieldInfo> (T::*)(String, BindingFlags)>(&T::GetField)>("GetField", mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::FieldInfo>> (T::*)()>(&T::GetFields)>("GetFields", mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::FieldInfo>> (T::*)(BindingFlags)>(&T::GetFields)>("GetFields", mr::Public);
    MR_METHOD(c, GetConstructor, mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::ConstructorInfo>> (T::*)()>(&T::GetConstructors)>("GetConstructors", mr::Public);
    c.Method<static_cast<Array<Ref<System::Reflection::ConstructorInfo>> (T::*)(BindingFlags)>(&T::GetConstructors)>("GetConstructors",
                                                                                                                   mr::Public);
    c.Method<static_cast<Ref<mr::Object> (T::*)(String, BindingFlags, Ref<mr::Object>, Ref<mr::Object>, Array<Ref<mr::Object>>)>(
        &T::InvokeMember)>("InvokeMember", mr::Public);
    c.Method<static_cast<Ref<mr::Object> (T::*)(String, BindingFlags, Ref<mr::Object>, Ref<mr::Object>, Array<Ref<mr::Object>>,
                                                Ref<mr::Object>, Ref<mr::Object>, Array<String>)>(&T::InvokeMember)>("InvokeMember",
                                                                                                      mr::Public);
}

namespace mr {

namespace {

std::mutex& RuntimeTypeMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// ---- member searches ----------------------------------------------------------------------

// Whether a member of access `access` and staticness `isStatic`, found `level` classes above
// the searched one, passes the flags.
bool MemberPasses(BindingFlags flags, uint32_t access, bool isStatic, uint32_t level)
{
    if (!HasFlag(flags, isStatic ? BindingFlags::Static : BindingFlags::Instance))
        return false;
    if (!HasFlag(flags, access == Public ? BindingFlags::Public : BindingFlags::NonPublic))
        return false;
    if (level > 0) {
        if (access == Private)
            return false;
        if (isStatic && !HasFlag(flags, BindingFlags::FlattenHierarchy))
            return false;
    }
    return true;
}

template <class Record, class Visit> void WalkHierarchy(ManagedClass* k, BindingFlags flags, Visit visit)
{
    uint32_t level = 0;
    for (ManagedClass* c = k; c; c = c->m_Parent, ++level) {
        if (level > 0 && HasFlag(flags, BindingFlags::DeclaredOnly))
            break;
        visit(c, level);
    }
}

bool IsConstructorName(const std::string& name)
{
    return name == ".ctor" || name == ".cctor";
}

// A property's access is its most accessible accessor's; it is static when its accessor is.
const MethodInfo* PropertyAccessor(const PropertyInfo& p)
{
    if (p.m_Get && (!p.m_Set || (p.m_Get->m_Flags & kAccessMask) >= (p.m_Set->m_Flags & kAccessMask)))
        return p.m_Get;
    return p.m_Set;
}

ManagedClass* ClassOfTypeObject(Ref<System::Type> type)
{
    return type ? type->GetClassRecord() : nullptr;
}

const ManagedType* ManagedTypeOfTypeObject(Ref<System::Type> type)
{
    ManagedClass* k = ClassOfTypeObject(type);
    if (!k)
        return nullptr;
    return type->get_IsByRef() ? &k->m_ByReference : &k->m_ByValue;
}

bool ParametersMatchExactly(const MethodInfo* m, Array<Ref<System::Type>> types)
{
    int32_t n = types.get_Length();
    if (m->m_Parameters.size() != static_cast<size_t>(n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        Ref<System::Type> t = types[i];
        if (!t)
            Throw<System::ArgumentNullException>(String::FromUtf8("types"));
        if (ManagedTypeOfTypeObject(t) != m->m_Parameters[static_cast<size_t>(i)])
            return false;
    }
    return true;
}

std::string RequireName(String name, const char* parameter)
{
    if (!name)
        Throw<System::ArgumentNullException>(String::FromUtf8(parameter));
    return name.ToUtf8();
}

ManagedClass* RequireClass(System::Type* type)
{
    ManagedClass* k = type->GetClassRecord();
    if (!k)
        ThrowWithText<System::InvalidOperationException>("The type has no class record.");
    return k;
}

template <class R, class Record> Array<Ref<R>> ToObjectArray(const std::vector<const Record*>& records, Ref<R> (*make)(const Record*))
{
    auto result = Array<Ref<R>>::New(static_cast<int64_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        result[static_cast<int32_t>(i)] = make(records[i]);
    return result;
}

Ref<System::Reflection::ConstructorInfo> ConstructorObjectOf(const MethodInfo* m)
{
    return Ref<System::Reflection::ConstructorInfo>::FromObject(MethodObjectOf(m).ObjectStart());
}

// ---- generic instances made at run time ---------------------------------------------------

struct GenericInstanceTable {
    std::unordered_map<const ManagedClass*, ManagedClass*> m_Shared;  // definition -> shared instance
    std::map<std::pair<const ManagedClass*, std::vector<ManagedClass*>>, ManagedClass*> m_Made;
};

GenericInstanceTable& GenericInstances()
{
    static GenericInstanceTable* table = new GenericInstanceTable;
    return *table;
}

const ManagedType* SubstituteType(const ManagedType* t, const std::vector<ManagedClass*>& from, const std::vector<ManagedClass*>& to)
{
    if (!t)
        return nullptr;
    for (size_t i = 0; i < from.size(); ++i)
        if (t->m_Class == from[i])
            return t->m_ByRef ? &to[i]->m_ByReference : &to[i]->m_ByValue;
    return t;
}

// A record like `model` over other arguments. withCode: the model's code serves them (shared
// reference-type code); otherwise the methods are declared without code.
ManagedClass* CloneGenericInstance(ManagedClass* def, ManagedClass* model, const std::vector<ManagedClass*>& arguments, bool withCode)
{
    ManagedClass* k = new ManagedClass;
    k->m_Name = model->m_Name;
    k->m_Namespace = model->m_Namespace;
    k->m_Parent = model->m_Parent;
    k->m_Declaring = model->m_Declaring;
    k->m_Image = model->m_Image;
    k->m_Interfaces = model->m_Interfaces;
    k->m_InstanceSize = model->m_InstanceSize;
    k->m_ValueSize = model->m_ValueSize;
    k->m_ElementSize = model->m_ElementSize;
    k->m_ValueAlignment = model->m_ValueAlignment;
    k->m_TypeAttributes = model->m_TypeAttributes;
    k->m_TypeCode = model->m_TypeCode;
    k->m_IsValueType = model->m_IsValueType;
    k->m_IsInterface = model->m_IsInterface;
    k->m_IsGenericInstance = true;
    k->m_HasFinalizer = model->m_HasFinalizer;
    k->m_PointerFree = model->m_PointerFree;
    k->m_ValueHasReferences = model->m_ValueHasReferences;
    k->m_Construct = withCode ? model->m_Construct : nullptr;
    k->m_InterfaceCast = model->m_InterfaceCast;
    k->m_GenericDefinition = def;
    k->m_GenericArguments = arguments;
    k->m_Attributes = model->m_Attributes;
    // The model's static constructor serves its statics, which the copy shares.
    k->m_InitState.store(static_cast<int>(ClassInitState::kDone));
    const std::vector<ManagedClass*>& from = model->m_GenericArguments;
    for (const FieldInfo& f : model->m_Fields) {
        FieldInfo& copy = k->m_Fields.emplace_back(f);
        copy.m_Parent = k;
        copy.m_Type = SubstituteType(f.m_Type, from, arguments);
    }
    std::unordered_map<const MethodInfo*, MethodInfo*> methods;
    for (const MethodInfo& m : model->m_Methods) {
        MethodInfo& copy = k->m_Methods.emplace_back(m);
        copy.m_Declaring = k;
        copy.m_NativeKey = nullptr;  // delegates bound in C++ keep finding the model's record
        for (const ManagedType*& p : copy.m_Parameters)
            p = SubstituteType(p, from, arguments);
        copy.m_Return = SubstituteType(m.m_Return, from, arguments);
        if (!withCode) {
            copy.m_Invoker = nullptr;
            copy.m_DirectCall = nullptr;
            copy.m_CallSignature = nullptr;
        }
        methods[&m] = &copy;
    }
    for (const PropertyInfo& p : model->m_Properties) {
        PropertyInfo& copy = k->m_Properties.emplace_back(p);
        copy.m_Parent = k;
        copy.m_Get = p.m_Get ? methods[p.m_Get] : nullptr;
        copy.m_Set = p.m_Set ? methods[p.m_Set] : nullptr;
    }
    std::string full = def->m_FullName + "[";
    for (size_t i = 0; i < arguments.size(); ++i)
        full += (i ? "," : "") + arguments[i]->m_FullName;
    k->m_FullName = full + "]";
    k->m_Described = true;
    ClassRegistry::Get().AddClass(k);
    return k;
}

}  // namespace

void RegisterSharedGenericInstance(ManagedClass* sharedInstance)
{
    if (!sharedInstance || !sharedInstance->m_IsGenericInstance || !sharedInstance->m_GenericDefinition)
        return;
    for (ManagedClass* a : sharedInstance->m_GenericArguments)
        if (a->m_IsValueType) {
            ReportError("The shared instance '%s' has a value-type argument", sharedInstance->m_FullName.c_str());
            return;
        }
    std::lock_guard lock(RuntimeTypeMutex());
    GenericInstances().m_Shared[sharedInstance->m_GenericDefinition] = sharedInstance;
}

ManagedClass* FindOrMakeGenericInstance(ManagedClass* def, const std::vector<ManagedClass*>& arguments)
{
    if (!def || !def->m_IsGenericDefinition || arguments.size() != def->m_GenericParameterCount)
        return nullptr;
    for (ManagedClass* a : arguments)
        if (!a || a->m_IsGenericDefinition)
            return nullptr;
    std::vector<ManagedClass*> all = ClassRegistry::Get().AllClasses();
    std::lock_guard lock(RuntimeTypeMutex());
    GenericInstanceTable& table = GenericInstances();
    auto key = std::make_pair(static_cast<const ManagedClass*>(def), arguments);
    if (auto it = table.m_Made.find(key); it != table.m_Made.end())
        return it->second;
    ManagedClass* found = nullptr;
    ManagedClass* model = nullptr;
    for (ManagedClass* k : all) {
        if (k->m_GenericDefinition != def || !IsDescribed(k))
            continue;
        if (k->m_GenericArguments == arguments) {
            found = k;
            break;
        }
        if (!model)
            model = k;
    }
    if (!found) {
        bool allReferences = true;
        for (ManagedClass* a : arguments)
            allReferences = allReferences && !a->m_IsValueType;
        auto shared = table.m_Shared.find(def);
        if (allReferences && shared != table.m_Shared.end())
            found = CloneGenericInstance(def, shared->second, arguments, true);
        else if (shared != table.m_Shared.end() || model)
            found = CloneGenericInstance(def, shared != table.m_Shared.end() ? shared->second : model, arguments, false);
        else
            return nullptr;  // nothing compiled to describe it
    }
    table.m_Made.emplace(key, found);
    return found;
}

std::vector<const MethodInfo*> FindMethods(ManagedClass* k, BindingFlags flags, const std::string* name, bool ignoreCase)
{
    std::vector<const MethodInfo*> found;
    WalkHierarchy<MethodInfo>(k, flags, [&](ManagedClass* c, uint32_t level) {
        size_t fromDerived = found.size();
        for (const MethodInfo& m : c->m_Methods) {
            if (m.m_GenericDefinition || IsConstructorName(m.m_Name))
                continue;
            if (name && !SameReflectionName(m.m_Name, *name, ignoreCase))
                continue;
            if (!MemberPasses(flags, m.m_Flags & kAccessMask, m.IsStatic(), level))
                continue;
            bool hidden = false;
            for (size_t i = 0; i < fromDerived && !hidden; ++i)
                hidden = found[i]->SameSignature(m) || (found[i]->m_Name == m.m_Name && found[i]->m_Parameters == m.m_Parameters);
            if (!hidden)
                found.push_back(&m);
        }
    });
    return found;
}

std::vector<const FieldInfo*> FindFields(ManagedClass* k, BindingFlags flags, const std::string* name, bool ignoreCase)
{
    std::vector<const FieldInfo*> found;
    WalkHierarchy<FieldInfo>(k, flags, [&](ManagedClass* c, uint32_t level) {
        size_t fromDerived = found.size();
        for (const FieldInfo& f : c->m_Fields) {
            if (name && !SameReflectionName(f.m_Name, *name, ignoreCase))
                continue;
            if (!MemberPasses(flags, f.m_Flags & kAccessMask, f.IsStatic(), level))
                continue;
            bool hidden = false;
            for (size_t i = 0; i < fromDerived && !hidden; ++i)
                hidden = found[i]->m_Name == f.m_Name;
            if (!hidden)
                found.push_back(&f);
        }
    });
    return found;
}

std::vector<const PropertyInfo*> FindProperties(ManagedClass* k, BindingFlags flags, const std::string* name, bool ignoreCase)
{
    std::vector<const PropertyInfo*> found;
    WalkHierarchy<PropertyInfo>(k, flags, [&](ManagedClass* c, uint32_t level) {
        size_t fromDerived = found.size();
        for (const PropertyInfo& p : c->m_Properties) {
            const MethodInfo* accessor = PropertyAccessor(p);
            if (!accessor || (name && !SameReflectionName(p.m_Name, *name, ignoreCase)))
                continue;
            if (!MemberPasses(flags, accessor->m_Flags & kAccessMask, accessor->IsStatic(), level))
                continue;
            bool hidden = false;
            for (size_t i = 0; i < fromDerived && !hidden; ++i)
                hidden = found[i]->m_Name == p.m_Name;
            if (!hidden)
                found.push_back(&p);
        }
    });
    return found;
}

std::vector<const MethodInfo*> FindConstructors(ManagedClass* k, BindingFlags flags)
{
    std::vector<const MethodInfo*> found;
    for (const MethodInfo& m : k->m_Methods)
        if (m.m_Name == ".ctor" && !m.m_GenericDefinition && MemberPasses(flags, m.m_Flags & kAccessMask, m.IsStatic(), 0))
            found.push_back(&m);
    return found;
}

std::string ShortClassName(const ManagedClass* k)
{
    return k->m_IsArray ? ShortClassName(k->m_ElementClass) + "[]" : k->m_Name;
}

ManagedClass* VoidClass()
{
    static ManagedClass* const voidClass = [] {
        ShellFacts f;
        f.m_IsValueType = true;
        f.m_TypeCode = kTypeVoid;
        f.m_PointerFree = true;
        f.m_InstanceSize = kObjectHeaderSize;
        ManagedClass* k = CreateShell(f);
        NameClass(k, kCorlibImageName, "System", "Void");
        k->m_Parent = ClassOf<System::ValueType>();
        k->m_Described = true;
        return k;
    }();
    return voidClass;
}

// Made at start-up so that its name resolves before anything asks for it.
[[maybe_unused]] static ManagedClass* const s_VoidClassAtStart = VoidClass();

Ref<System::Type> TypeObjectOf(const ManagedType* type)
{
    if (!type)
        return nullptr;
    if (!type->m_ByRef)
        return TypeObjectOf(type->m_Class);
    static KeptObjectTable* byRef = new KeptObjectTable;
    if (Object* existing = byRef->Find(type->m_Class))
        return Ref<System::Type>::FromObject(existing);
    Object* o = Allocate(ClassOf<System::Type>());
    static_cast<System::Type*>(o)->_impl.m_Value = reinterpret_cast<intptr_t>(type->m_Class) | 1;
    return Ref<System::Type>::FromObject(byRef->Keep(type->m_Class, o));
}

Ref<System::Type> Object::GetType()
{
    return TypeObjectOf(GetClass());
}

}  // namespace mr

namespace System {

mr::String Type::get_Name()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k)
        return mr::String::FromUtf8("");
    std::string name = mr::ShortClassName(k);
    if (get_IsByRef())
        name += "&";
    return mr::String::FromUtf8(name.c_str());
}

mr::String Type::get_FullName()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k)
        return mr::String::FromUtf8("");
    std::string name = mr::ReflectionFullName(k) + (get_IsByRef() ? "&" : "");
    return mr::String::FromUtf8(name.c_str());
}

mr::String Type::get_Namespace()
{
    mr::ManagedClass* k = GetClassRecord();
    while (k && (k->m_IsArray || k->m_Declaring))
        k = k->m_IsArray ? k->m_ElementClass : k->m_Declaring;
    if (!k || k->m_Namespace.empty())
        return nullptr;
    return mr::String::FromUtf8(k->m_Namespace.c_str());
}

mr::String Type::get_AssemblyQualifiedName()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k)
        return nullptr;
    std::string name = mr::ReflectionFullName(k) + (get_IsByRef() ? "&" : "");
    const mr::ManagedClass* owner = k;
    while (owner->m_IsArray)
        owner = owner->m_ElementClass;
    name += ", " + mr::AssemblyFullName(owner->m_Image);
    return mr::String::FromUtf8(name.c_str());
}

mr::Ref<Reflection::Assembly> Type::get_Assembly()
{
    mr::ManagedClass* k = GetClassRecord();
    while (k && k->m_IsArray)
        k = k->m_ElementClass;
    return k ? mr::AssemblyObjectOf(k->m_Image) : nullptr;
}

mr::Ref<Type> Type::get_DeclaringType()
{
    mr::ManagedClass* k = GetClassRecord();
    return k ? mr::TypeObjectOf(k->m_Declaring) : nullptr;
}

mr::Ref<Type> Type::get_BaseType()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k || get_IsByRef() || k->m_IsInterface)
        return nullptr;
    if (k->m_IsArray)
        return mr::TypeObjectOf(mr::ClassOf<mr::ArrayObject>());
    return mr::TypeObjectOf(k->m_Parent);
}

bool Type::get_IsClass()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && !k->m_IsValueType && !k->m_IsInterface;
}

bool Type::get_IsValueType()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && k->m_IsValueType;
}

bool Type::get_IsEnum()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && k->m_IsEnum;
}

bool Type::get_IsInterface()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && k->m_IsInterface;
}

bool Type::get_IsAbstract()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && (k->IsAbstract() || k->m_IsInterface);
}

bool Type::get_IsSealed()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && ((k->m_TypeAttributes & mr::kTypeSealed) || k->m_IsValueType || k->m_IsArray);
}

bool Type::get_IsPrimitive()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k || get_IsByRef() || k->m_IsEnum || !k->m_IsValueType)
        return false;
    return (k->m_TypeCode >= mr::kTypeBoolean && k->m_TypeCode <= mr::kTypeDouble) || k->m_TypeCode == mr::kTypeIntPtr;
}

bool Type::get_IsArray()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && k->m_IsArray;
}

bool Type::get_IsGenericType()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && (k->m_IsGenericInstance || k->m_IsGenericDefinition);
}

bool Type::get_IsGenericTypeDefinition()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() && k->m_IsGenericDefinition;
}

bool Type::get_IsNested()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && k->m_Declaring;
}

mr::Ref<Type> Type::GetElementType()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k)
        return nullptr;
    if (get_IsByRef())
        return mr::TypeObjectOf(k);
    return k->m_IsArray ? mr::TypeObjectOf(k->m_ElementClass) : nullptr;
}

mr::Array<mr::Ref<Type>> Type::GetGenericArguments()
{
    mr::ManagedClass* k = GetClassRecord();
    size_t n = k && k->m_IsGenericInstance && !get_IsByRef() ? k->m_GenericArguments.size() : 0;
    auto result = mr::Array<mr::Ref<Type>>::New(static_cast<int64_t>(n));
    for (size_t i = 0; i < n; ++i)
        result[static_cast<int32_t>(i)] = mr::TypeObjectOf(k->m_GenericArguments[i]);
    return result;
}

mr::Ref<Type> Type::GetGenericTypeDefinition()
{
    mr::ManagedClass* k = GetClassRecord();
    if (k && !get_IsByRef() && k->m_IsGenericDefinition)
        return mr::Ref<Type>(this);
    if (!k || get_IsByRef() || !k->m_IsGenericInstance || !k->m_GenericDefinition)
        mr::ThrowWithText<InvalidOperationException>("This operation is only valid on generic types.");
    return mr::TypeObjectOf(k->m_GenericDefinition);
}

mr::Ref<Type> Type::MakeGenericType(mr::Array<mr::Ref<Type>> typeArguments)
{
    mr::ManagedClass* def = GetClassRecord();
    if (!def || get_IsByRef() || !def->m_IsGenericDefinition)
        mr::ThrowWithText<InvalidOperationException>(mr::ReflectionFullName(def) + " is not a GenericTypeDefinition. MakeGenericType may only be called on a type for which Type.IsGenericTypeDefinition is true.");
    if (!typeArguments)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("typeArguments"));
    std::vector<mr::ManagedClass*> arguments;
    for (int32_t i = 0; i < typeArguments.get_Length(); ++i) {
        mr::Ref<Type> t = typeArguments[i];
        if (!t)
            mr::Throw<ArgumentNullException>(mr::String::FromUtf8("typeArguments"));
        if (t->get_IsByRef() || !t->GetClassRecord() || t->GetClassRecord()->m_IsGenericDefinition)
            mr::ThrowWithText<ArgumentException>("The type '" + t->get_FullName().ToUtf8() + "' may not be used as a type argument.");
        arguments.push_back(t->GetClassRecord());
    }
    if (arguments.size() != def->m_GenericParameterCount)
        mr::Throw<ArgumentException>(mr::String::FromUtf8("The number of generic arguments provided doesn't equal the arity of the generic type definition."),
                                     mr::String::FromUtf8("instantiation"));
    mr::ManagedClass* k = mr::FindOrMakeGenericInstance(def, arguments);
    if (!k)
        mr::ThrowWithText<NotSupportedException>("No code exists for any instance of " + mr::ReflectionFullName(def) + ".");
    return mr::TypeObjectOf(k);
}

mr::Ref<Type> Type::MakeByRefType()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k || get_IsByRef())
        mr::ThrowWithText<TypeLoadException>("Could not make a by-reference type of a by-reference type.");
    return mr::TypeObjectOf(&k->m_ByReference);
}

bool Type::IsSubclassOf(mr::Ref<Type> other)
{
    if (!other)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("c"));
    mr::ManagedClass* k = GetClassRecord();
    mr::ManagedClass* o = other->GetClassRecord();
    if (!k || !o || k == o || get_IsByRef() || other->get_IsByRef())
        return false;
    return k->IsSubclassOf(o, false);
}

bool Type::IsAssignableFrom(mr::Ref<Type> other)
{
    if (!other)
        return false;
    if (other.ObjectStart() == this)
        return true;
    mr::ManagedClass* k = GetClassRecord();
    mr::ManagedClass* o = other->GetClassRecord();
    if (!k || !o || get_IsByRef() || other->get_IsByRef())
        return false;
    return k->IsAssignableFrom(o);
}

bool Type::IsInstanceOfType(mr::Ref<mr::Object> object)
{
    mr::ManagedClass* k = GetClassRecord();
    return object && k && !get_IsByRef() && k->IsAssignableFrom(object->GetClass());
}

mr::Ref<Type> Type::GetType(mr::String typeName, bool throwOnError, bool ignoreCase)
{
    if (!typeName)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("typeName"));
    std::string text = typeName.ToUtf8();
    mr::ParsedTypeName parsed;
    std::string error;
    if (text.size() > mr::kMaxTypeNameLength || !mr::ParseTypeName(text, parsed, &error)) {
        if (throwOnError)
            mr::Throw<ArgumentException>(mr::String::FromUtf8(("The type name is malformed: " + error + ".").c_str()), mr::String::FromUtf8("typeName"));
        return nullptr;
    }
    mr::ManagedClass* k = mr::ResolveTypeName(parsed, ignoreCase);
    if (!k) {
        if (throwOnError) {
            std::string assembly = parsed.m_Assembly.empty() ? mr::AssemblyFullName(mr::ClassRegistry::Get().CorlibImage()) : parsed.m_Assembly;
            mr::ThrowWithText<TypeLoadException>("Could not load type '" + text.substr(0, text.find(',')) + "' from assembly '" + assembly + "'.");
        }
        return nullptr;
    }
    return parsed.m_ByRef ? mr::TypeObjectOf(&k->m_ByReference) : mr::TypeObjectOf(k);
}

mr::Ref<Reflection::MethodInfo> Type::GetMethod(mr::String name)
{
    return GetMethod(name, Reflection::kDefaultLookup);
}

mr::Ref<Reflection::MethodInfo> Type::GetMethod(mr::String name, Reflection::BindingFlags flags)
{
    std::string wanted = mr::RequireName(name, "name");
    std::vector<const mr::MethodInfo*> found =
        mr::FindMethods(mr::RequireClass(this), flags, &wanted, Reflection::HasFlag(flags, Reflection::BindingFlags::IgnoreCase));
    if (found.empty())
        return nullptr;
    if (found.size() > 1)
        mr::ThrowWithText<Reflection::AmbiguousMatchException>("Ambiguous match found.");
    return mr::MethodInfoObjectOf(found[0]);
}

mr::Ref<Reflection::MethodInfo> Type::GetMethod(mr::String name, mr::Array<mr::Ref<Type>> types)
{
    return GetMethod(name, Reflection::kDefaultLookup, nullptr, types, nullptr);
}

mr::Ref<Reflection::MethodInfo> Type::GetMethod(mr::String name, Reflection::BindingFlags flags, mr::Ref<mr::Object>,
                                                mr::Array<mr::Ref<Type>> types, mr::Ref<mr::Object>)
{
    std::string wanted = mr::RequireName(name, "name");
    if (!types)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("types"));
    std::vector<const mr::MethodInfo*> found =
        mr::FindMethods(mr::RequireClass(this), flags, &wanted, Reflection::HasFlag(flags, Reflection::BindingFlags::IgnoreCase));
    for (const mr::MethodInfo* m : found)
        if (mr::ParametersMatchExactly(m, types))
            return mr::MethodInfoObjectOf(m);
    return nullptr;
}

mr::Array<mr::Ref<Reflection::MethodInfo>> Type::GetMethods(Reflection::BindingFlags flags)
{
    return mr::ToObjectArray<Reflection::MethodInfo, mr::MethodInfo>(mr::FindMethods(mr::RequireClass(this), flags, nullptr),
                                                                     &mr::MethodInfoObjectOf);
}

mr::Ref<Reflection::PropertyInfo> Type::GetProperty(mr::String name, Reflection::BindingFlags flags)
{
    std::string wanted = mr::RequireName(name, "name");
    std::vector<const mr::PropertyInfo*> found =
        mr::FindProperties(mr::RequireClass(this), flags, &wanted, Reflection::HasFlag(flags, Reflection::BindingFlags::IgnoreCase));
    if (found.empty())
        return nullptr;
    if (found.size() > 1)
        mr::ThrowWithText<Reflection::AmbiguousMatchException>("Ambiguous match found.");
    return mr::PropertyObjectOf(found[0]);
}

mr::Array<mr::Ref<Reflection::PropertyInfo>> Type::GetProperties(Reflection::BindingFlags flags)
{
    return mr::ToObjectArray<Reflection::PropertyInfo, mr::PropertyInfo>(mr::FindProperties(mr::RequireClass(this), flags, nullptr),
                                                                         &mr::PropertyObjectOf);
}

mr::Ref<Reflection::FieldInfo> Type::GetField(mr::String name, Reflection::BindingFlags flags)
{
    std::string wanted = mr::RequireName(name, "name");
    std::vector<const mr::FieldInfo*> found =
        mr::FindFields(mr::RequireClass(this), flags, &wanted, Reflection::HasFlag(flags, Reflection::BindingFlags::IgnoreCase));
    if (found.empty())
        return nullptr;
    if (found.size() > 1)
        mr::ThrowWithText<Reflection::AmbiguousMatchException>("Ambiguous match found.");
    return mr::FieldObjectOf(found[0]);
}

mr::Array<mr::Ref<Reflection::FieldInfo>> Type::GetFields(Reflection::BindingFlags flags)
{
    return mr::ToObjectArray<Reflection::FieldInfo, mr::FieldInfo>(mr::FindFields(mr::RequireClass(this), flags, nullptr),
                                                                   &mr::FieldObjectOf);
}

mr::Ref<Reflection::ConstructorInfo> Type::GetConstructor(mr::Array<mr::Ref<Type>> types)
{
    if (!types)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("types"));
    for (const mr::MethodInfo* m : mr::FindConstructors(mr::RequireClass(this), Reflection::BindingFlags::Public | Reflection::BindingFlags::Instance))
        if (mr::ParametersMatchExactly(m, types))
            return mr::ConstructorObjectOf(m);
    return nullptr;
}

mr::Array<mr::Ref<Reflection::ConstructorInfo>> Type::GetConstructors(Reflection::BindingFlags flags)
{
    return mr::ToObjectArray<Reflection::ConstructorInfo, mr::MethodInfo>(mr::FindConstructors(mr::RequireClass(this), flags),
                                                                          &mr::ConstructorObjectOf);
}

mr::Ref<mr::Object> Type::InvokeMember(mr::String name, Reflection::BindingFlags flags, mr::Ref<mr::Object> binder, mr::Ref<mr::Object> target,
                                       mr::Array<mr::Ref<mr::Object>> args)
{
    return InvokeMember(name, flags, binder, target, args, nullptr, nullptr, nullptr);
}

mr::Ref<mr::Object> Type::InvokeMember(mr::String name, Reflection::BindingFlags flags, mr::Ref<mr::Object>, mr::Ref<mr::Object> target,
                                       mr::Array<mr::Ref<mr::Object>> args, mr::Ref<mr::Object>, mr::Ref<mr::Object>, mr::Array<mr::String>)
{
    std::string wanted = mr::RequireName(name, "name");
    if (!Reflection::HasFlag(flags, Reflection::BindingFlags::InvokeMethod))
        mr::Throw<ArgumentException>(mr::String::FromUtf8("Must specify binding flags describing the invoke operation required."),
                                     mr::String::FromUtf8("invokeAttr"));
    // Without any visibility or kind flags a call looks at public instance and static members.
    if (!Reflection::HasFlag(flags, Reflection::BindingFlags::Public | Reflection::BindingFlags::NonPublic))
        flags = flags | Reflection::BindingFlags::Public;
    if (!Reflection::HasFlag(flags, Reflection::BindingFlags::Instance | Reflection::BindingFlags::Static))
        flags = flags | Reflection::BindingFlags::Instance | Reflection::BindingFlags::Static;
    mr::ManagedClass* k = mr::RequireClass(this);
    size_t count = args ? static_cast<size_t>(args.get_Length()) : 0;
    mr::Object** elements = args ? reinterpret_cast<mr::Object**>(args.get()->Elements()) : nullptr;
    for (const mr::MethodInfo* m : mr::FindMethods(k, flags, &wanted, Reflection::HasFlag(flags, Reflection::BindingFlags::IgnoreCase))) {
        if (m->m_Parameters.size() != count)
            continue;
        if (!m->IsStatic() && !target)
            continue;
        bool fits = true;
        for (size_t i = 0; i < count && fits; ++i)
            fits = mr::ReflectedArgumentFits(m->m_Parameters[i], elements[i]);
        if (fits)
            return mr::Ref<mr::Object>::FromObject(mr::InvokeReflected(m, target.ObjectStart(), args.get()));
    }
    mr::ThrowWithText<MissingMethodException>("Method '" + mr::ReflectionFullName(k) + "." + wanted + "' not found.");
}

const std::vector<mr::AttributeRecord>* Type::AttributeRecords()
{
    mr::ManagedClass* k = GetClassRecord();
    return k && !get_IsByRef() ? &k->m_Attributes : nullptr;
}

mr::Ref<Reflection::MemberInfo> Type::InheritedAttributeSource()
{
    mr::ManagedClass* k = GetClassRecord();
    if (!k || get_IsByRef() || !k->m_Parent)
        return nullptr;
    return mr::TypeObjectOf(k->m_Parent);
}

}  // namespace System
