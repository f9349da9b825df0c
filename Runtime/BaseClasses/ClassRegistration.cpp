/*
 * Turns the class list into storage and into registrations. The list expands once into a live
 * TypeRecord per class and once into a constant row table, while g_Implementations holds at the
 * same index whatever a class attached. Attaching and reading back both find the row by the
 * address of its record. RegisterAllClasses then merges each row with its implementation and hands
 * the result to the TypeManager, so anything attached after that call no longer reaches the
 * registration.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

namespace ClassType
{
// Object has no row in the list, but EditorExtension and GameManager name it as their base, so its
// record is defined by hand.
TypeRecord Object;
#define ONDREL_DEFINE_CLASS_TYPE(name, ns, id, base, abstract, sealed, callbacks, attribute) TypeRecord name;
ONDREL_REGISTERED_CLASSES(ONDREL_DEFINE_CLASS_TYPE)
#undef ONDREL_DEFINE_CLASS_TYPE
} // namespace ClassType

namespace MessageParameterType
{
TypeRecord Int;
TypeRecord Bool;
TypeRecord Float;
TypeRecord MonoObject;
TypeRecord Collision;
TypeRecord Vector3f;
TypeRecord RootMotionData;
TypeRecord Collision2D;
TypeRecord AudioMixerLiveUpdateFloat;
TypeRecord AudioMixerLiveUpdateBool;
TypeRecord Polygon2D;
TypeRecord Void;
} // namespace MessageParameterType

namespace TypeAttributeType
{
TypeRecord NoReferenceScan;
TypeRecord ScriptHost;
} // namespace TypeAttributeType

namespace
{
// A row may name a base that comes later, as Behaviour does with Component, because only the
// addresses of the records are stored.
const RegisteredClassInfo kRegisteredClasses[] = {
#define ONDREL_CLASS_ROW(name, ns, id, base, abstract, sealed, callbacks, attribute) \
    {#name, ns, id, &ClassType::name, &ClassType::base, abstract, sealed, callbacks, attribute},
    ONDREL_REGISTERED_CLASSES(ONDREL_CLASS_ROW)
#undef ONDREL_CLASS_ROW
};
// g_Implementations is sized by the constant but indexed by row, so a list longer than the
// constant would run past its end.
static_assert(sizeof(kRegisteredClasses) / sizeof(kRegisteredClasses[0]) == kRegisteredClassCount);

// Constant-initialised, so class source files may attach from their static initialisers.
ClassImplementation g_Implementations[kRegisteredClassCount];

const TypeAttribute kNoReferenceScanAttribute[] = {{&TypeAttributeType::NoReferenceScan, nullptr}};
const TypeAttribute kScriptHostAttribute[] = {{&TypeAttributeType::ScriptHost, nullptr}};

// Compares addresses, not names or ids, and gives -1 for a record outside the list, such as
// ClassType::Object.
int FindRow(const TypeRecord& liveRecord)
{
    for (int i = 0; i < kRegisteredClassCount; ++i)
    {
        if (kRegisteredClasses[i].liveRecord == &liveRecord)
            return i;
    }
    return -1;
}
} // namespace

const RegisteredClassInfo* GetRegisteredClasses()
{
    return kRegisteredClasses;
}

bool AttachClassImplementation(const TypeRecord& liveRecord, const ClassImplementation& implementation)
{
    const int row = FindRow(liveRecord);
    if (row < 0)
        return false;
    // Replaces the whole entry, so a second attach drops members that only the first one set.
    g_Implementations[row] = implementation;
    return true;
}

ClassImplementation GetClassImplementation(const TypeRecord& liveRecord)
{
    const int row = FindRow(liveRecord);
    // An unknown record and a row with nothing attached give the same default result, so callers
    // cannot tell them apart here.
    return row < 0 ? ClassImplementation() : g_Implementations[row];
}

void RegisterMessageParameterTypes(TypeManager& manager)
{
    // The order of these calls is not the order of the ids: Void, 100011, comes fourth.
    manager.RegisterNonObjectType(100000, &MessageParameterType::Int, "int", "");
    manager.RegisterNonObjectType(100001, &MessageParameterType::Bool, "bool", "");
    manager.RegisterNonObjectType(100002, &MessageParameterType::Float, "float", "");
    manager.RegisterNonObjectType(100011, &MessageParameterType::Void, "void", "");
    manager.RegisterNonObjectType(100010, &MessageParameterType::Polygon2D, "Polygon2D", "");
    manager.RegisterNonObjectType(100005, &MessageParameterType::Vector3f, "Vector3f", "");
    manager.RegisterNonObjectType(100009, &MessageParameterType::AudioMixerLiveUpdateBool, "AudioMixerLiveUpdateBool", "");
    manager.RegisterNonObjectType(100008, &MessageParameterType::AudioMixerLiveUpdateFloat, "AudioMixerLiveUpdateFloat", "");
    manager.RegisterNonObjectType(100004, &MessageParameterType::Collision, "Collision", "");
    manager.RegisterNonObjectType(100007, &MessageParameterType::Collision2D, "Collision2D", "");
    manager.RegisterNonObjectType(100003, &MessageParameterType::MonoObject, "MonoObject", "");
    manager.RegisterNonObjectType(100006, &MessageParameterType::RootMotionData, "RootMotionData", "");
}

void RegisterAllClasses(TypeManager& manager)
{
    RegisterMessageParameterTypes(manager);
    for (int i = 0; i < kRegisteredClassCount; ++i)
    {
        const RegisteredClassInfo& row = kRegisteredClasses[i];
        const ClassImplementation& implementation = g_Implementations[i];
        TypeRegistration registration;
        registration.image.base = row.baseRecord;
        registration.image.factory = implementation.factory;
        registration.image.className = row.className;
        registration.image.classNamespace = row.classNamespace;
        registration.image.persistentTypeID = row.persistentTypeID;
        registration.image.size = implementation.size;
        registration.image.isAbstract = row.isAbstract;
        registration.image.isSealed = row.isSealed;
        // The attribute comes from the row alone; the row of the base is not consulted.
        if (row.attribute == kAttributeNoReferenceScan)
        {
            registration.image.attributes = kNoReferenceScanAttribute;
            registration.image.attributeCount = 1;
        }
        else if (row.attribute == kAttributeScriptHost)
        {
            registration.image.attributes = kScriptHostAttribute;
            registration.image.attributeCount = 1;
        }
        registration.liveRecord = row.liveRecord;
        // The row's flags decide which callbacks are passed on. MeshRenderer has only
        // kClassInitialize, so a cleanup attached for it would not be registered; a flagged
        // callback that was not attached is passed as null.
        if (row.callbacks & kClassInitialize)
            registration.initialize = implementation.initialize;
        if (row.callbacks & kClassPostInitialize)
            registration.postInitialize = implementation.postInitialize;
        if (row.callbacks & kClassCleanup)
            registration.cleanup = implementation.cleanup;
        manager.RegisterType(registration);
    }
}
