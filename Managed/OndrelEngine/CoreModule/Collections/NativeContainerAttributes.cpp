/*
 * Describes the job and container marker attributes to the managed runtime, so that they can be
 * found by namespace and name. The markers without arguments share one macro, which gives each a
 * name, the kind of declaration it may be placed on and a constructor. NativeFixedLengthAttribute
 * is written out separately because it also carries a number. Nothing here acts on the markers.
 */
#include "Managed/OndrelEngine/CoreModule/Collections/NativeContainerAttributes.h"

#include "Platform/ManagedRuntime/Corlib/Reflection/CustomAttributes.h"

namespace
{
// Markers that describe a container type go on structs; those that describe how a job uses a
// container go on fields.
constexpr System::AttributeTargets kNativeContainerTargets = System::AttributeTargets::Struct;
constexpr System::AttributeTargets kJobFieldTargets = System::AttributeTargets::Field;
} // namespace

// #Marker turns the class identifier into the managed name, so renaming the C++ class also renames
// the type that scripts look up.
#define ONDREL_DESCRIBE_COLLECTIONS_MARKER(Marker, targets)                                                   \
    MR_DESCRIBE(OndrelEngine::Collections::Marker, c)                                                         \
    {                                                                                                       \
        c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Collections::kCollectionsNamespace, #Marker); \
        c.Attr<System::AttributeUsageAttribute>(targets);                                                   \
        MR_CTOR(c, ctor);                                                                                   \
    }

// The first four take the struct target and the remaining five the field target.
// ReadOnlyAttribute, for example, is named "ReadOnlyAttribute" and may be placed on fields.
ONDREL_DESCRIBE_COLLECTIONS_MARKER(NativeContainerAttribute, kNativeContainerTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(NativeContainerIsAtomicWriteOnlyAttribute, kNativeContainerTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(NativeContainerSupportsDeallocateOnJobCompletionAttribute, kNativeContainerTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(NativeContainerSupportsMinMaxWriteRestrictionAttribute, kNativeContainerTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(DeallocateOnJobCompletionAttribute, kJobFieldTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(NativeDisableParallelForRestrictionAttribute, kJobFieldTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(NativeMatchesParallelForLengthAttribute, kJobFieldTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(ReadOnlyAttribute, kJobFieldTargets)
ONDREL_DESCRIBE_COLLECTIONS_MARKER(WriteOnlyAttribute, kJobFieldTargets)
#undef ONDREL_DESCRIBE_COLLECTIONS_MARKER

MR_DESCRIBE(OndrelEngine::Collections::NativeFixedLengthAttribute, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, OndrelEngine::Collections::kCollectionsNamespace, "NativeFixedLengthAttribute");
    c.Attr<System::AttributeUsageAttribute>(kJobFieldTargets);
    // The constructor stores its argument in this field, which is public so that the length can be
    // read back from an instance.
    MR_FIELD(c, FixedLength, mr::Public);
    MR_CTOR(c, ctor);
}
