/*
 * Describes the attribute usage types to the runtime and answers attribute queries on members. The
 * MemberInfo methods pass through CollectCustomAttributes, which walks the member's records and,
 * on request, those of the members it inherits from. AttributeObjectOf turns each matching record
 * into its object, shared through one process-wide table, and the results are then copied into a
 * new managed array.
 */
#include "Platform/ManagedRuntime/Corlib/Reflection/CustomAttributes.h"

#include "Platform/ManagedRuntime/ClassBuilder.h"

using mr::kCorlibImageName;

MR_DESCRIBE_ENUM(System::AttributeTargets, c)
{
    using System::AttributeTargets;
    c.Name(kCorlibImageName, "System", "AttributeTargets").Serializable();
    c.Value("Assembly", AttributeTargets::Assembly)
        .Value("Module", AttributeTargets::Module)
        .Value("Class", AttributeTargets::Class)
        .Value("Struct", AttributeTargets::Struct)
        .Value("Enum", AttributeTargets::Enum)
        .Value("Constructor", AttributeTargets::Constructor)
        .Value("Method", AttributeTargets::Method)
        .Value("Property", AttributeTargets::Property)
        .Value("Field", AttributeTargets::Field)
        .Value("Event", AttributeTargets::Event)
        .Value("Interface", AttributeTargets::Interface)
        .Value("Parameter", AttributeTargets::Parameter)
        .Value("Delegate", AttributeTargets::Delegate)
        .Value("ReturnValue", AttributeTargets::ReturnValue)
        .Value("GenericParameter", AttributeTargets::GenericParameter)
        .Value("All", AttributeTargets::All);
}

MR_DESCRIBE(System::AttributeUsageAttribute, c)
{
    c.Name(kCorlibImageName, "System", "AttributeUsageAttribute").Serializable().Sealed();
    c.Attr<System::AttributeUsageAttribute>(System::AttributeTargets::Class);
    MR_FIELD(c, validOn, mr::Private);
    MR_FIELD(c, allowMultiple, mr::Private);
    MR_FIELD(c, inherited, mr::Private);
    MR_CTOR_SIG(c, ctor, void(System::AttributeTargets));
    MR_PROPERTY_GET(c, ValidOn);
    MR_PROPERTY(c, AllowMultiple);
    MR_PROPERTY(c, Inherited);
}

namespace mr {

namespace {

// The table is created on first use and never deleted, so no destructor runs at process exit and
// later queries can still reach it.
KeptObjectTable& AttributeObjects()
{
    static KeptObjectTable* table = new KeptObjectTable;
    return *table;
}

// A null attributeClass matches every record, even one without a class; with a filter, a record
// without a class never matches.
bool AttributeMatches(const AttributeRecord& record, const ManagedClass* attributeClass)
{
    return !attributeClass || (record.m_Class && record.m_Class->IsSubclassOf(attributeClass, true));
}

}  // namespace

// The record's address is the table key, so a record must stay where it is once it has been
// queried. Two threads can both miss in Find and both run the factory, which is why the result is
// what Keep returns and not the object just made.
Object* AttributeObjectOf(const AttributeRecord& record)
{
    if (Object* existing = AttributeObjects().Find(&record))
        return existing;
    // The factory runs the attribute's constructor (managed code), outside the table's lock.
    Object* made = record.m_Factory ? record.m_Factory() : nullptr;
    return made ? AttributeObjects().Keep(&record, made) : nullptr;
}

// Walks from the attribute class up through its parents, and the nearest usage record that yields
// an object decides. If a base class declares inherited = false and the derived class declares no
// usage, the derived one is not inherited either. The lookup may itself create the usage object
// and so run its constructor.
bool AttributeIsInherited(const ManagedClass* attributeClass)
{
    ManagedClass* usage = ClassOf<System::AttributeUsageAttribute>();
    for (const ManagedClass* k = attributeClass; k; k = k->m_Parent)
        for (const AttributeRecord& r : k->m_Attributes)
            if (r.m_Class == usage)
                if (Object* o = AttributeObjectOf(r))
                    return static_cast<System::AttributeUsageAttribute*>(o)->inherited;
    return true;
}

std::vector<Object*> CollectCustomAttributes(System::Reflection::MemberInfo* member, const ManagedClass* attributeClass, bool inherit)
{
    // Holds plain pointers; the objects stay alive because the table keeps them.
    std::vector<Object*> found;
    Ref<System::Reflection::MemberInfo> current(member);
    // Level 0 is the queried member, where every matching attribute counts. From level 1 on, an
    // attribute must also be inheritable, so one whose usage says inherited = false shows up only
    // on the member that declares it.
    for (uint32_t level = 0; current; ++level) {
        if (const std::vector<AttributeRecord>* records = current->AttributeRecords())
            for (const AttributeRecord& r : *records)
                if (AttributeMatches(r, attributeClass) && (level == 0 || AttributeIsInherited(r.m_Class)))
                    if (Object* o = AttributeObjectOf(r))
                        found.push_back(o);
        if (!inherit)
            break;
        current = current->InheritedAttributeSource();
    }
    return found;
}

}  // namespace mr

namespace System::Reflection {

namespace {

mr::Array<mr::Ref<mr::Object>> AttributeArray(const std::vector<mr::Object*>& objects, const mr::ManagedClass* elementClass)
{
    // Typed as the asked attribute class, so callers may cast the array to that class's array.
    mr::ArrayObject* array = mr::NewArray(const_cast<mr::ManagedClass*>(elementClass), static_cast<int64_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        mr::StoreArrayReference(array, i, objects[i]);
    return mr::Array<mr::Ref<mr::Object>>::FromObject(array);
}

// Throws on a null type before the collector is reached, since a null class there means "no
// filter" and would return every attribute.
const mr::ManagedClass* RequireAttributeClass(mr::Ref<Type> attributeType)
{
    if (!attributeType)
        mr::Throw<ArgumentNullException>(mr::String::FromUtf8("attributeType"));
    return attributeType->GetClassRecord();
}

}  // namespace

mr::Array<mr::Ref<mr::Object>> MemberInfo::GetCustomAttributes(bool inherit)
{
    return AttributeArray(mr::CollectCustomAttributes(this, nullptr, inherit), mr::ClassOf<mr::Object>());
}

mr::Array<mr::Ref<mr::Object>> MemberInfo::GetCustomAttributes(mr::Ref<Type> attributeType, bool inherit)
{
    const mr::ManagedClass* k = RequireAttributeClass(attributeType);
    // An array of a value type would store values in place of references, so such a query gets an
    // array of Object.
    return AttributeArray(mr::CollectCustomAttributes(this, k, inherit), k && !k->m_IsValueType ? k : mr::ClassOf<mr::Object>());
}

bool MemberInfo::IsDefined(mr::Ref<Type> attributeType, bool inherit)
{
    // Runs the full collection, so asking this can construct attribute objects, and a record whose
    // factory yields nothing does not count as defined.
    return !mr::CollectCustomAttributes(this, RequireAttributeClass(attributeType), inherit).empty();
}

}  // namespace System::Reflection
