/*
 * Gives managed reflection its member objects and carries out late-bound calls and field or
 * property access over the runtime's class records. A member object holds little more than the
 * address of its record, so its getters read the record anew. Objects made from records come from
 * one process-wide table keyed by that address, which gives a record the same object on later
 * requests. Method, constructor and property calls meet in InvokeReflected, which checks the
 * target and arguments, unpacks them into a call block, runs the method's invoker and copies
 * by-reference results back. Field writes share its value conversion, StoreReflectedValue, but go
 * straight to the field's memory.
 */
#include "Platform/ManagedRuntime/Corlib/Reflection/MemberInfo.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/ReflectionExceptions.h"
#include "Platform/ManagedRuntime/GcHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

using mr::kCorlibImageName;

MR_DESCRIBE(System::Reflection::Assembly, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "Assembly");
    MR_FIELD(c, _impl, mr::Private);
    MR_PROPERTY_GET(c, FullName);
}

MR_DESCRIBE(System::Reflection::MemberInfo, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "MemberInfo");
    MR_PROPERTY_GET(c, Name);
    MR_PROPERTY_GET(c, DeclaringType);
    // GetCustomAttributes is overloaded, so each form is described with its full signature to tell
    // the two apart.
    MR_METHOD_SIG(c, GetCustomAttributes, mr::Public, mr::Array<mr::Ref<mr::Object>>(bool));
    MR_METHOD_SIG(c, GetCustomAttributes, mr::Public, mr::Array<mr::Ref<mr::Object>>(mr::Ref<System::Type>, bool));
    MR_METHOD(c, IsDefined, mr::Public);
}

MR_DESCRIBE(System::Reflection::MethodBase, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "MethodBase");
    MR_FIELD(c, _impl, mr::Private);
    MR_METHOD(c, GetParameters, mr::Public);
    MR_PROPERTY_GET(c, IsStatic);
    MR_PROPERTY_GET(c, IsPublic);
    MR_PROPERTY_GET(c, IsPrivate);
    MR_PROPERTY_GET(c, IsVirtual);
    MR_PROPERTY_GET(c, IsAbstract);
    MR_PROPERTY_GET(c, IsConstructor);
    MR_PROPERTY_GET(c, IsGenericMethodDefinition);
    MR_METHOD_SIG(c, Invoke, mr::Public, mr::Ref<mr::Object>(mr::Ref<mr::Object>, mr::Array<mr::Ref<mr::Object>>));
}

MR_DESCRIBE(System::Reflection::MethodInfo, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "MethodInfo");
    MR_PROPERTY_GET(c, ReturnType);
}

MR_DESCRIBE(System::Reflection::ConstructorInfo, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "ConstructorInfo");
    // This is the form that creates an object. The form that takes a target is described on
    // MethodBase and runs the constructor on an object that already exists.
    MR_METHOD_SIG(c, Invoke, mr::Public, mr::Ref<mr::Object>(mr::Array<mr::Ref<mr::Object>>));
}

MR_DESCRIBE(System::Reflection::ParameterInfo, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "ParameterInfo");
    MR_FIELD(c, member, mr::Private);
    MR_FIELD(c, position, mr::Private);
    MR_PROPERTY_GET(c, ParameterType);
    MR_PROPERTY_GET(c, Name);
    MR_PROPERTY_GET(c, Position);
    MR_PROPERTY_GET(c, Member);
    MR_PROPERTY_GET(c, IsOut);
}

MR_DESCRIBE(System::Reflection::FieldInfo, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "FieldInfo");
    MR_FIELD(c, _impl, mr::Private);
    MR_PROPERTY_GET(c, FieldType);
    MR_PROPERTY_GET(c, IsStatic);
    MR_PROPERTY_GET(c, IsPublic);
    MR_PROPERTY_GET(c, IsPrivate);
    MR_PROPERTY_GET(c, IsInitOnly);
    MR_PROPERTY_GET(c, IsLiteral);
    MR_METHOD(c, GetValue, mr::Public);
    MR_METHOD(c, SetValue, mr::Public);
}

MR_DESCRIBE(System::Reflection::PropertyInfo, c)
{
    c.Name(kCorlibImageName, "System.Reflection", "PropertyInfo");
    MR_FIELD(c, _impl, mr::Private);
    MR_PROPERTY_GET(c, PropertyType);
    MR_PROPERTY_GET(c, CanRead);
    MR_PROPERTY_GET(c, CanWrite);
    MR_METHOD(c, GetGetMethod, mr::Public);
    MR_METHOD(c, GetSetMethod, mr::Public);
    MR_METHOD(c, GetValue, mr::Public);
    MR_METHOD(c, SetValue, mr::Public);
}

namespace mr {

namespace {

// The table is allocated once, on first use, and never deleted, so lookups made while static
// objects are being destroyed still find it intact.
KeptObjectTable& ReflectionObjects()
{
    static KeptObjectTable* table = new KeptObjectTable;
    return *table;
}

// Looks the record up first and makes an object only on a miss; if two threads miss together, Keep
// picks one object and both return it. The cast to R is unchecked, so a given record must be asked
// for with the same R each time. The table never drops an entry, so a record must keep its address
// for the life of the process.
template <class R> Ref<R> ReflectionObjectFor(const void* record)
{
    if (!record)
        return nullptr;
    if (Object* existing = ReflectionObjects().Find(record))
        return Ref<R>::FromObject(existing);
    Ref<R> made = New<R>();
    // The record address is set before Keep publishes the object, because another thread may find
    // and use it from that moment.
    made->_impl.m_Value = reinterpret_cast<intptr_t>(record);
    return Ref<R>::FromObject(ReflectionObjects().Keep(record, made.ObjectStart()));
}

// The match is exact, so a static constructor named ".cctor" counts as an ordinary method here.
bool IsConstructorRecord(const MethodInfo* m)
{
    return m->m_Name == ".ctor";
}

// The numeric code of a primitive (an enum counts as its underlying type); 0 for the rest.
uint8_t WideningCode(const ManagedClass* k)
{
    if (k->m_IsEnum && k->m_EnumBase)
        k = k->m_EnumBase;
    // Structs that are not primitives end up as 0 and so never take part in widening. Boolean does
    // get a code, but PrimitiveWidens lists no target for it, so it fits only where the codes are
    // equal.
    if (!k->m_IsValueType || k->m_TypeCode < kTypeBoolean || k->m_TypeCode > kTypeDouble)
        return 0;
    return k->m_TypeCode;
}

// Late binding's primitive widening: from each code, the codes it converts to without loss of
// range (as managed compilers allow implicitly, Char and Byte included).
bool PrimitiveWidens(uint8_t from, uint8_t to)
{
    // Each code selects one bit of a 32-bit mask, so the codes must stay below 32.
    auto bit = [](uint8_t code) { return 1u << code; };
    const uint32_t floats = bit(kTypeSingle) | bit(kTypeDouble);
    uint32_t allowed = 0;
    switch (from) {
    // What counts is range, not precision: Int64 to Single is allowed although 16777217 arrives as
    // 16777216. UInt32 goes to Int64 but not to Int32, which cannot hold its upper half.
    case kTypeChar: allowed = bit(kTypeUInt16) | bit(kTypeUInt32) | bit(kTypeInt32) | bit(kTypeUInt64) | bit(kTypeInt64) | floats; break;
    case kTypeSByte: allowed = bit(kTypeInt16) | bit(kTypeInt32) | bit(kTypeInt64) | floats; break;
    case kTypeByte:
        allowed = bit(kTypeChar) | bit(kTypeUInt16) | bit(kTypeInt16) | bit(kTypeUInt32) | bit(kTypeInt32) | bit(kTypeUInt64) |
                  bit(kTypeInt64) | floats;
        break;
    case kTypeInt16: allowed = bit(kTypeInt32) | bit(kTypeInt64) | floats; break;
    case kTypeUInt16: allowed = bit(kTypeChar) | bit(kTypeUInt32) | bit(kTypeInt32) | bit(kTypeUInt64) | bit(kTypeInt64) | floats; break;
    case kTypeInt32: allowed = bit(kTypeInt64) | floats; break;
    case kTypeUInt32: allowed = bit(kTypeUInt64) | bit(kTypeInt64) | floats; break;
    case kTypeInt64:
    case kTypeUInt64: allowed = floats; break;
    case kTypeSingle: allowed = bit(kTypeDouble); break;
    default: break;
    }
    return (allowed & bit(to)) != 0;
}

// Going through memcpy means the address needs no particular alignment and no object of type T has
// to live there.
template <class T> T ReadAs(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T> void WriteAs(void* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

// Reads the source into one of three wide variables by kind (signed, unsigned or floating), then
// narrows that to the target's size. It does not check the pair itself, so callers ask
// PrimitiveWidens first. SByte -1 to Int32 is read as i = -1 and stored as -1; Byte 200 to Int16
// is read as u = 200 and stored as 200.
void WidenPrimitive(uint8_t from, const void* source, uint8_t to, void* storage)
{
    bool isFloat = from == kTypeSingle || from == kTypeDouble;
    bool isSigned = from == kTypeSByte || from == kTypeInt16 || from == kTypeInt32 || from == kTypeInt64;
    double d = 0;
    int64_t i = 0;
    uint64_t u = 0;
    switch (from) {
    case kTypeChar:
    case kTypeUInt16: u = ReadAs<uint16_t>(source); break;
    case kTypeSByte: i = ReadAs<int8_t>(source); break;
    case kTypeByte: u = ReadAs<uint8_t>(source); break;
    case kTypeInt16: i = ReadAs<int16_t>(source); break;
    case kTypeInt32: i = ReadAs<int32_t>(source); break;
    case kTypeUInt32: u = ReadAs<uint32_t>(source); break;
    case kTypeInt64: i = ReadAs<int64_t>(source); break;
    case kTypeUInt64: u = ReadAs<uint64_t>(source); break;
    case kTypeSingle: d = ReadAs<float>(source); break;
    case kTypeDouble: d = ReadAs<double>(source); break;
    default: break;
    }
    // The cast of u loses nothing for permitted pairs: a UInt64 source widens only to the floating
    // types, so the largest unsigned value that comes through here for an integer target is a
    // UInt32.
    auto asInt = [&]() -> int64_t { return isSigned ? i : static_cast<int64_t>(u); };
    // Unsigned sources convert from u directly. Going through int64_t would turn the largest
    // UInt64 into -1.0.
    auto asDouble = [&]() -> double { return isFloat ? d : isSigned ? static_cast<double>(i) : static_cast<double>(u); };
    switch (to) {
    case kTypeChar:
    case kTypeUInt16: WriteAs(storage, static_cast<uint16_t>(asInt())); break;
    case kTypeInt16: WriteAs(storage, static_cast<int16_t>(asInt())); break;
    case kTypeInt32: WriteAs(storage, static_cast<int32_t>(asInt())); break;
    case kTypeUInt32: WriteAs(storage, static_cast<uint32_t>(asInt())); break;
    case kTypeInt64: WriteAs(storage, asInt()); break;
    case kTypeUInt64: WriteAs(storage, isSigned ? static_cast<uint64_t>(i) : u); break;
    case kTypeSingle: WriteAs(storage, static_cast<float>(asDouble())); break;
    case kTypeDouble: WriteAs(storage, asDouble()); break;
    default: break;
    }
}

[[noreturn]] void ThrowTargetMismatch()
{
    ThrowWithText<System::Reflection::TargetException>("Object does not match target type.");
}

// The target must not be null, since its class is read. A value type accepts only a box of exactly
// the declaring class, while other classes go by assignability.
bool TargetFits(const ManagedClass* declaring, Object* target)
{
    if (!declaring)
        return false;
    if (declaring->m_IsValueType)
        return IsBoxOf(target, declaring);
    return declaring->IsAssignableFrom(target->GetClass());
}

// One slot per parameter in the call block: a value, or a reference for by-reference ones.
uint32_t ArgumentSlotSize(const ManagedType* p)
{
    uint32_t size = p->m_Class->m_IsValueType ? p->m_Class->m_ValueSize : static_cast<uint32_t>(sizeof(void*));
    // Rounds up to a multiple of 16 so that each slot starts 16-byte aligned in the block: a
    // 4-byte Int32 takes 16 bytes and a 24-byte struct takes 32.
    return (size + 15u) & ~15u;
}

}  // namespace

Object* KeptObjectTable::Find(const void* key)
{
    std::lock_guard lock(m_Mutex);
    auto it = m_Objects.find(key);
    return it == m_Objects.end() ? nullptr : it->second;
}

// The map decides the winner: emplace leaves an existing entry alone, so a late maker gets the
// earlier object back and its own is dropped.
Object* KeptObjectTable::Keep(const void* key, Object* made)
{
    // The cell is what keeps the object alive for the collector. It is allocated before the map is
    // touched, so running out of memory leaves no entry without a cell.
    void** cell = static_cast<void**>(GcHeap::AllocateUncollectable(sizeof(void*)));
    if (!cell)
        ThrowOutOfMemory();
    std::lock_guard lock(m_Mutex);
    auto [it, added] = m_Objects.emplace(key, made);
    *cell = it->second;
    return it->second;
}

void ThrowUnfitValue(Object* value, const ManagedClass* to)
{
    std::string from = value ? ReflectionFullName(value->GetClass()) : std::string("null");
    ThrowWithText<System::ArgumentException>("Object of type '" + from + "' cannot be converted to type '" + ReflectionFullName(to) + "'.");
}

// Tries the cases from cheapest to loosest: a reference, null, the exact class, equal primitive
// codes, then widening. Each false return comes before any write, so storage is unchanged when the
// value does not fit.
bool StoreReflectedValue(ManagedClass* to, Object* value, void* storage)
{
    if (!to->m_IsValueType) {
        if (value && !to->IsAssignableFrom(value->GetClass()))
            return false;
        *static_cast<Object**>(storage) = value;
        return true;
    }
    if (!value) {
        std::memset(storage, 0, to->m_ValueSize);  // null passes the default value
        return true;
    }
    ManagedClass* from = value->GetClass();
    // The payload of a boxed value begins right after the object header.
    const void* source = static_cast<char*>(static_cast<void*>(value)) + kObjectHeaderSize;
    if (from == to) {
        std::memcpy(storage, source, to->m_ValueSize);
        return true;
    }
    // From here on only primitives and enums can still fit. A boxed Int32 going into an Int64
    // field gets two different codes that widen, while a struct of another class gets 0 and is
    // refused.
    uint8_t fromCode = WideningCode(from);
    uint8_t toCode = WideningCode(to);
    if (!fromCode || !toCode || !from->m_IsValueType)
        return false;
    if (fromCode == toCode) {  // an enum and its underlying type
        std::memcpy(storage, source, to->m_ValueSize);
        return true;
    }
    if (!PrimitiveWidens(fromCode, toCode))
        return false;
    WidenPrimitive(fromCode, source, toCode, storage);
    return true;
}

// Answers the same question as StoreReflectedValue without writing anything. The two must change
// together, or a value accepted here could still be refused when the call is built. Null fits
// everywhere, because a value type then receives its default.
bool ReflectedArgumentFits(const ManagedType* type, Object* value)
{
    ManagedClass* k = type->m_Class;
    if (!value)
        return true;
    if (!k->m_IsValueType)
        return k->IsAssignableFrom(value->GetClass());
    if (value->GetClass() == k)
        return true;
    uint8_t fromCode = WideningCode(value->GetClass());
    uint8_t toCode = WideningCode(k);
    return fromCode && toCode && value->GetClass()->m_IsValueType && (fromCode == toCode || PrimitiveWidens(fromCode, toCode));
}

// Works in four steps: check the call, convert the arguments into a block of slots, run the
// invoker, then write by-reference results back into args. The checks come before any allocation,
// and a failed conversion throws before the method has run.
Object* InvokeReflected(const MethodInfo* method, Object* target, ArrayObject* args)
{
    const size_t count = method->m_Parameters.size();
    // A null array counts as no arguments, so it is accepted for a method without parameters. Once
    // the counts match, args cannot be null when there is at least one parameter.
    const size_t given = args ? args->m_Length : 0;
    if (method->m_GenericDefinition)
        ThrowWithText<System::InvalidOperationException>(
            "Late bound operations cannot be performed on types or methods for which ContainsGenericParameters is true.");
    if (given != count)
        ThrowWithText<System::Reflection::TargetParameterCountException>("Parameter count mismatch.");
    if (!method->IsStatic()) {
        // This has to come before TargetFits, which reads the target's class.
        if (!target)
            ThrowWithText<System::Reflection::TargetException>("Non-static method requires a target.");
        if (!TargetFits(method->m_Declaring, target))
            ThrowTargetMismatch();
    } else {
        // A target passed to a static method is ignored rather than refused.
        target = nullptr;
    }
    // Parameters (Int32, String, ref Double) need 16 + 16 + 16 = 48 bytes. The local block holds
    // 32 slots of 16 bytes, and anything larger goes to the heap.
    uint32_t total = 0;
    for (const ManagedType* p : method->m_Parameters)
        total += ArgumentSlotSize(p);
    // The block lives on the stack (scanned by the collector) or in scanned heap memory.
    alignas(16) unsigned char local[512];
    unsigned char* block = local;
    if (total > sizeof(local)) {
        block = static_cast<unsigned char*>(GcHeap::AllocateScanned(total));
        if (!block)
            ThrowOutOfMemory();
    }
    // Clears leftover bytes, which a scan of the block could otherwise take for references.
    std::memset(block, 0, total);
    void* inlinePointers[16];
    std::vector<void*> morePointers;
    void** pointers = inlinePointers;
    if (count > 16) {
        morePointers.resize(count);
        pointers = morePointers.data();
    }
    Object** elements = args ? reinterpret_cast<Object**>(args->Elements()) : nullptr;
    uint32_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        const ManagedType* p = method->m_Parameters[i];
        void* slot = block + offset;
        offset += ArgumentSlotSize(p);
        Object* a = elements[i];
        if (!StoreReflectedValue(p->m_Class, a, slot))
            ThrowUnfitValue(a, p->m_Class);
        // The invoker gets the slot's address for values and by-reference parameters, but the
        // object itself for a plain reference. For (Int32, String, ref String) that is slot 0, the
        // string object, and slot 2. The plain reference is also stored in its slot, so the
        // scanned block keeps it reachable during the call.
        pointers[i] = p->m_Class->m_IsValueType || p->m_ByRef ? slot : a;
    }
    // Checked after the conversion, so unsuitable arguments are reported before missing code is.
    if (!method->m_Invoker)
        ThrowNoAotCode(method);
    Object* thrown = nullptr;
    Object* result = mirrak_runtime_invoke(method, target, count ? pointers : nullptr, &thrown);
    // The method's own exception becomes the inner exception. By-reference results are not copied
    // back in this case, so args keeps its original elements.
    if (thrown)
        Throw<System::Reflection::TargetInvocationException>(String::FromUtf8("Exception has been thrown by the target of an invocation."),
                                                             Ref<System::Exception>::FromObject(thrown));
    // Walks the parameters again with the same slot sizes, so the offsets match those used when
    // the block was filled.
    offset = 0;
    for (size_t i = 0; i < count; ++i) {
        const ManagedType* p = method->m_Parameters[i];
        void* slot = block + offset;
        offset += ArgumentSlotSize(p);
        // A by-reference value is boxed again and replaces the array element; the box the caller
        // passed in is not modified.
        if (p->m_ByRef)
            StoreArrayReference(args, i, p->m_Class->m_IsValueType ? BoxValue(p->m_Class, slot) : *static_cast<Object**>(slot));
    }
    return result;
}

// Builds the name recursively: an array adds "[]" to its element's name, and a nested class puts
// its outer class and "+" in front. A null class gives an empty string.
std::string ReflectionFullName(const ManagedClass* k)
{
    if (!k)
        return std::string();
    if (k->m_IsArray)
        return ReflectionFullName(k->m_ElementClass) + "[]";
    // An instance takes its name and outer class from its generic definition, and its arguments
    // are appended afterwards.
    const ManagedClass* named = k->m_IsGenericInstance && k->m_GenericDefinition ? k->m_GenericDefinition : k;
    std::string text;
    // For a nested class the namespace comes from the outermost class; the nested class's own
    // namespace is not used.
    if (named->m_Declaring)
        text = ReflectionFullName(named->m_Declaring) + "+" + named->m_Name;
    else
        text = named->m_Namespace.empty() ? named->m_Name : named->m_Namespace + "." + named->m_Name;
    if (k->m_IsGenericInstance) {
        text += "[";
        for (size_t i = 0; i < k->m_GenericArguments.size(); ++i) {
            if (i)
                text += ",";
            // Each argument has its own brackets because its assembly-qualified name contains
            // commas. Two arguments give "Ns.Pair[[Ns.A, Lib, Version=...],[Ns.B, Lib,
            // Version=...]]".
            text += "[" + AssemblyQualifiedName(k->m_GenericArguments[i]) + "]";
        }
        text += "]";
    }
    return text;
}

// Prefers the recorded assembly name and falls back to the image name without its ".dll" ending,
// so "Game.dll" gives "Game". The ending is matched case-sensitively, and the version, culture and
// token are fixed text.
std::string AssemblyFullName(const ManagedImage* image)
{
    std::string name = image ? image->m_Assembly.m_Name : std::string();
    if (name.empty() && image) {
        name = image->m_Name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
            name.resize(name.size() - 4);
    }
    return name + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

std::string AssemblyQualifiedName(const ManagedClass* k)
{
    // An array is attributed to the image of its innermost element class, so an array of arrays is
    // unwrapped until a class that is not an array remains.
    const ManagedClass* owner = k;
    while (owner && owner->m_IsArray)
        owner = owner->m_ElementClass;
    return ReflectionFullName(k) + ", " + AssemblyFullName(owner ? owner->m_Image : nullptr);
}

Ref<System::Reflection::MethodBase> MethodObjectOf(const MethodInfo* method)
{
    if (!method)
        return nullptr;
    // Constructors and methods share one table, so this choice must agree with MethodInfoObjectOf;
    // otherwise a kept ConstructorInfo could be handed out as a MethodInfo.
    if (IsConstructorRecord(method))
        return ReflectionObjectFor<System::Reflection::ConstructorInfo>(method);
    return ReflectionObjectFor<System::Reflection::MethodInfo>(method);
}

Ref<System::Reflection::MethodInfo> MethodInfoObjectOf(const MethodInfo* method)
{
    if (!method || IsConstructorRecord(method))
        return nullptr;
    return ReflectionObjectFor<System::Reflection::MethodInfo>(method);
}

Ref<System::Reflection::FieldInfo> FieldObjectOf(const FieldInfo* field)
{
    return ReflectionObjectFor<System::Reflection::FieldInfo>(field);
}

Ref<System::Reflection::PropertyInfo> PropertyObjectOf(const PropertyInfo* property)
{
    return ReflectionObjectFor<System::Reflection::PropertyInfo>(property);
}

Ref<System::Reflection::Assembly> AssemblyObjectOf(ManagedImage* image)
{
    return ReflectionObjectFor<System::Reflection::Assembly>(image);
}

}  // namespace mr

namespace System::Reflection {

mr::String Assembly::get_FullName()
{
    return mr::String::FromUtf8(mr::AssemblyFullName(GetImage()).c_str());
}

// ---- MethodBase ---------------------------------------------------------------------------

mr::String MethodBase::get_Name()
{
    return mr::String::FromUtf8(GetRecord()->m_Name.c_str());
}

mr::Ref<Type> MethodBase::get_DeclaringType()
{
    return mr::TypeObjectOf(GetRecord()->m_Declaring);
}

// Unlike member objects, ParameterInfo objects are not kept, so two calls return different objects
// for the same parameter. Each one stores its method and index and looks its type up from those.
mr::Array<mr::Ref<ParameterInfo>> MethodBase::GetParameters()
{
    const mr::MethodInfo* m = GetRecord();
    auto result = mr::Array<mr::Ref<ParameterInfo>>::New(static_cast<int64_t>(m->m_Parameters.size()));
    for (size_t i = 0; i < m->m_Parameters.size(); ++i) {
        mr::Ref<ParameterInfo> p = mr::New<ParameterInfo>();
        p->member = mr::Ref<MethodBase>(this);
        p->position = static_cast<int32_t>(i);
        result[static_cast<int32_t>(i)] = p;
    }
    return result;
}

bool MethodBase::get_IsStatic()
{
    return GetRecord()->IsStatic();
}

bool MethodBase::get_IsPublic()
{
    // The access level is one value within the flags, not a bit per level, so it is masked out and
    // compared whole. A level other than public or private makes both IsPublic and IsPrivate
    // false.
    return (GetRecord()->m_Flags & mr::kAccessMask) == mr::Public;
}

bool MethodBase::get_IsPrivate()
{
    return (GetRecord()->m_Flags & mr::kAccessMask) == mr::Private;
}

bool MethodBase::get_IsVirtual()
{
    return (GetRecord()->m_Flags & mr::kMethodVirtual) != 0;
}

// Abstractness is inferred from the record: a virtual method with no invoker. Generic definitions
// are left out, so a virtual one without an invoker is not reported as abstract.
bool MethodBase::get_IsAbstract()
{
    const mr::MethodInfo* m = GetRecord();
    return (m->m_Flags & mr::kMethodVirtual) && !m->m_Invoker && !m->m_GenericDefinition;
}

bool MethodBase::get_IsConstructor()
{
    return GetRecord()->m_Name == ".ctor";
}

bool MethodBase::get_IsGenericMethodDefinition()
{
    return GetRecord()->m_GenericDefinition;
}

mr::Ref<mr::Object> MethodBase::Invoke(mr::Ref<mr::Object> target, mr::Array<mr::Ref<mr::Object>> args)
{
    return mr::Ref<mr::Object>::FromObject(mr::InvokeReflected(GetRecord(), target.ObjectStart(), args.get()));
}

namespace {
// Uses the bare class name without its namespace. A null type stands for no result, and "&" marks
// a by-reference parameter.
std::string ShortTypeName(const mr::ManagedType* t)
{
    if (!t)
        return "Void";
    return t->m_Class->m_Name + (t->m_ByRef ? "&" : "");
}
}  // namespace

mr::String MethodBase::ToString()
{
    const mr::MethodInfo* m = GetRecord();
    // A constructor shows "Void" whatever its record says, as in "Void .ctor(Int32, String&)".
    std::string text = m->m_Name == ".ctor" ? std::string("Void") : ShortTypeName(m->m_Return);
    text += " " + m->m_Name + "(";
    for (size_t i = 0; i < m->m_Parameters.size(); ++i)
        text += (i ? ", " : "") + ShortTypeName(m->m_Parameters[i]);
    text += ")";
    return mr::String::FromUtf8(text.c_str());
}

// The pointer leads into the record itself, so the caller does not own the list and must not free
// it.
const std::vector<mr::AttributeRecord>* MethodBase::AttributeRecords()
{
    return &GetRecord()->m_Attributes;
}

mr::Ref<Type> MethodInfo::get_ReturnType()
{
    const mr::MethodInfo* m = GetRecord();
    if (!m->m_Return)
        return mr::TypeObjectOf(mr::VoidClass());
    return mr::TypeObjectOf(m->m_Return);
}

// A virtual method inherits the attributes of the method it overrides.
mr::Ref<MemberInfo> MethodInfo::InheritedAttributeSource()
{
    const mr::MethodInfo* m = GetRecord();
    if (!(m->m_Flags & mr::kMethodVirtual) || m->IsStatic() || !m->m_Declaring)
        return nullptr;
    // Starts at the parent, so the method cannot find itself, and climbs upward, so the nearest
    // matching virtual method wins. Interfaces are not searched.
    for (mr::ManagedClass* k = m->m_Declaring->m_Parent; k; k = k->m_Parent)
        for (const mr::MethodInfo& base : k->m_Methods)
            if ((base.m_Flags & mr::kMethodVirtual) && !base.IsStatic() && base.SameSignature(*m))
                return mr::MethodInfoObjectOf(&base);
    return nullptr;
}

// Allocates the object and runs the constructor with it as the target. The constructor's own
// result is ignored, and if it throws, the new object is dropped and the caller sees
// TargetInvocationException.
mr::Ref<mr::Object> ConstructorInfo::Invoke(mr::Array<mr::Ref<mr::Object>> args)
{
    const mr::MethodInfo* m = GetRecord();
    mr::ManagedClass* k = m->m_Declaring;
    if (k->IsAbstract() || k->m_IsInterface || k->m_IsGenericDefinition)
        mr::ThrowWithText<MemberAccessException>("Cannot create an instance of " + mr::ReflectionFullName(k) +
                                                 " because it is an abstract class.");
    // InvokeReflected tests this too, but only after an object would have been allocated and the
    // arguments converted.
    if (!m->m_Invoker)
        mr::ThrowNoAotCode(m);
    mr::Object* o = mr::Allocate(k);
    mr::InvokeReflected(m, o, args.get());
    return mr::Ref<mr::Object>::FromObject(o);
}

// ---- ParameterInfo ------------------------------------------------------------------------

mr::Ref<Type> ParameterInfo::get_ParameterType()
{
    // GetParameters sets position from its loop over the same record, which keeps the index in
    // range.
    return mr::TypeObjectOf(member->GetRecord()->m_Parameters[static_cast<size_t>(position)]);
}

bool ParameterInfo::get_IsOut()
{
    return false;  // the records do not tell out from ref
}

// ---- FieldInfo ----------------------------------------------------------------------------

namespace {

// Finds where the field's value lives. A null target raises TargetException, while a target of the
// wrong class raises ArgumentException. The result can be null for a static field whose record has
// no address, so callers test it.
void* FieldAddress(const mr::FieldInfo* f, mr::Object* obj)
{
    if (f->IsStatic()) {
        // The class initializer has to run before the address is used: a read would otherwise miss
        // the initial values, and a later run could overwrite a value just written.
        mr::EnsureClassInitialized(f->m_Parent);
        return f->m_StaticAddress;
    }
    if (!obj)
        mr::ThrowWithText<TargetException>("Non-static field requires a target.");
    mr::ManagedClass* parent = f->m_Parent;
    bool fits = parent->m_IsValueType ? mr::IsBoxOf(obj, parent) : obj->GetClass()->IsSubclassOf(parent, false);
    if (!fits)
        mr::ThrowWithText<ArgumentException>("Field '" + f->m_Name + "' defined on type '" + mr::ReflectionFullName(parent) +
                                             "' is not a field on the target object which is of type '" +
                                             mr::ReflectionFullName(obj->GetClass()) + "'.");
    // The offset counts from the start of the object, header included, for boxed values as well.
    return reinterpret_cast<char*>(obj) + f->m_Offset;
}

}  // namespace

mr::String FieldInfo::get_Name()
{
    return mr::String::FromUtf8(GetRecord()->m_Name.c_str());
}

mr::Ref<Type> FieldInfo::get_DeclaringType()
{
    return mr::TypeObjectOf(GetRecord()->m_Parent);
}

mr::Ref<Type> FieldInfo::get_FieldType()
{
    return mr::TypeObjectOf(GetRecord()->m_Type);
}

bool FieldInfo::get_IsStatic()
{
    return GetRecord()->IsStatic();
}

bool FieldInfo::get_IsPublic()
{
    return (GetRecord()->m_Flags & mr::kAccessMask) == mr::Public;
}

bool FieldInfo::get_IsPrivate()
{
    return (GetRecord()->m_Flags & mr::kAccessMask) == mr::Private;
}

bool FieldInfo::get_IsInitOnly()
{
    return (GetRecord()->m_Flags & mr::kFieldInitOnly) != 0;
}

bool FieldInfo::get_IsLiteral()
{
    return (GetRecord()->m_Flags & mr::kFieldLiteral) != 0;
}

mr::Ref<mr::Object> FieldInfo::GetValue(mr::Ref<mr::Object> obj)
{
    const mr::FieldInfo* f = GetRecord();
    void* address = FieldAddress(f, obj.ObjectStart());
    // A static field without storage reads as null.
    if (!address)
        return nullptr;
    mr::ManagedClass* k = f->m_Type->m_Class;
    if (k->m_IsValueType)
        return mr::Ref<mr::Object>::FromObject(mr::BoxValue(k, address));
    return mr::Ref<mr::Object>::FromObject(*static_cast<mr::Object**>(address));
}

void FieldInfo::SetValue(mr::Ref<mr::Object> obj, mr::Ref<mr::Object> value)
{
    const mr::FieldInfo* f = GetRecord();
    // Constants are refused before FieldAddress can start the class initializer. Init-only fields
    // are not refused here.
    if (f->m_Flags & mr::kFieldLiteral)
        mr::ThrowWithText<FieldAccessException>("Cannot set a constant field.");
    // Resolved before the value is converted, so a wrong target is reported ahead of a wrong
    // value.
    void* address = FieldAddress(f, obj.ObjectStart());
    mr::ManagedClass* k = f->m_Type->m_Class;
    // Converted into a scanned local first, so a value that does not fit changes nothing.
    alignas(16) unsigned char local[256];
    void* staging = k->m_ValueSize <= sizeof(local) ? static_cast<void*>(local) : mr::GcHeap::AllocateScanned(k->m_ValueSize);
    if (!staging)
        mr::ThrowOutOfMemory();
    if (!mr::StoreReflectedValue(k, value.ObjectStart(), staging))
        mr::ThrowUnfitValue(value.ObjectStart(), k);
    // A value type is copied in full and a class field as one reference. With no address the value
    // has still been checked, but nothing is stored.
    if (address)
        std::memcpy(address, staging, k->m_IsValueType ? k->m_ValueSize : sizeof(void*));
}

// ---- PropertyInfo -------------------------------------------------------------------------

namespace {

// Runs ahead of InvokeReflected so that a target of the wrong class gives ArgumentException with
// both type names, not the TargetException of a plain method call. A null or empty index passes,
// and a static accessor skips the target checks.
void CheckPropertyCall(const mr::MethodInfo* accessor, mr::Object* obj, mr::ArrayObject* index)
{
    if (index && index->m_Length)
        mr::ThrowWithText<TargetParameterCountException>("Parameter count mismatch.");
    if (accessor->IsStatic())
        return;
    if (!obj)
        mr::ThrowWithText<TargetException>("Non-static method requires a target.");
    mr::ManagedClass* declaring = accessor->m_Declaring;
    bool fits = declaring->m_IsValueType ? mr::IsBoxOf(obj, declaring) : declaring->IsAssignableFrom(obj->GetClass());
    if (!fits)
        mr::ThrowWithText<ArgumentException>("Object of type '" + mr::ReflectionFullName(obj->GetClass()) +
                                             "' does not match the property's declaring type '" + mr::ReflectionFullName(declaring) + "'.");
}

}  // namespace

mr::String PropertyInfo::get_Name()
{
    return mr::String::FromUtf8(GetRecord()->m_Name.c_str());
}

mr::Ref<Type> PropertyInfo::get_DeclaringType()
{
    return mr::TypeObjectOf(GetRecord()->m_Parent);
}

// Uses the getter's return type or, for a write-only property, the setter's last parameter, which
// is the value. With neither available the result is null.
mr::Ref<Type> PropertyInfo::get_PropertyType()
{
    const mr::PropertyInfo* p = GetRecord();
    if (p->m_Get && p->m_Get->m_Return)
        return mr::TypeObjectOf(p->m_Get->m_Return);
    if (p->m_Set && !p->m_Set->m_Parameters.empty())
        return mr::TypeObjectOf(p->m_Set->m_Parameters.back());
    return nullptr;
}

// Counts an accessor of any access level, whereas GetGetMethod returns only a public one. A
// property with a private getter is therefore readable here while GetGetMethod gives null.
bool PropertyInfo::get_CanRead()
{
    return GetRecord()->m_Get != nullptr;
}

bool PropertyInfo::get_CanWrite()
{
    return GetRecord()->m_Set != nullptr;
}

mr::Ref<MethodInfo> PropertyInfo::GetGetMethod()
{
    const mr::MethodInfo* m = GetRecord()->m_Get;
    return m && (m->m_Flags & mr::kAccessMask) == mr::Public ? mr::MethodInfoObjectOf(m) : nullptr;
}

mr::Ref<MethodInfo> PropertyInfo::GetSetMethod()
{
    const mr::MethodInfo* m = GetRecord()->m_Set;
    return m && (m->m_Flags & mr::kAccessMask) == mr::Public ? mr::MethodInfoObjectOf(m) : nullptr;
}

// Takes the getter from the record, so one that is not public is called as well. An exception it
// throws reaches the caller inside TargetInvocationException.
mr::Ref<mr::Object> PropertyInfo::GetValue(mr::Ref<mr::Object> obj, mr::Array<mr::Ref<mr::Object>> index)
{
    const mr::MethodInfo* getter = GetRecord()->m_Get;
    if (!getter)
        mr::ThrowWithText<ArgumentException>("Property Get method was not found.");
    CheckPropertyCall(getter, obj.ObjectStart(), index.get());
    return mr::Ref<mr::Object>::FromObject(mr::InvokeReflected(getter, obj.ObjectStart(), nullptr));
}

void PropertyInfo::SetValue(mr::Ref<mr::Object> obj, mr::Ref<mr::Object> value, mr::Array<mr::Ref<mr::Object>> index)
{
    const mr::MethodInfo* setter = GetRecord()->m_Set;
    if (!setter)
        mr::ThrowWithText<ArgumentException>("Property set method not found.");
    CheckPropertyCall(setter, obj.ObjectStart(), index.get());
    if (setter->m_Parameters.size() != 1)
        mr::ThrowWithText<TargetParameterCountException>("Parameter count mismatch.");
    // Tests the value before the argument array is allocated, with the same fitting rules the call
    // itself applies.
    if (!mr::ReflectedArgumentFits(setter->m_Parameters[0], value.ObjectStart()))
        mr::ThrowUnfitValue(value.ObjectStart(), setter->m_Parameters[0]->m_Class);
    // InvokeReflected takes its arguments as a managed object array, so the single value is
    // wrapped in an array of length one.
    mr::ArrayObject* args = mr::NewArray(mr::ClassOf<mr::Object>(), 1);
    mr::StoreArrayReference(args, 0, value.ObjectStart());
    mr::InvokeReflected(setter, obj.ObjectStart(), args);
}

const std::vector<mr::AttributeRecord>* FieldInfo::AttributeRecords()
{
    return &GetRecord()->m_Attributes;
}

const std::vector<mr::AttributeRecord>* PropertyInfo::AttributeRecords()
{
    return &GetRecord()->m_Attributes;
}

}  // namespace System::Reflection
