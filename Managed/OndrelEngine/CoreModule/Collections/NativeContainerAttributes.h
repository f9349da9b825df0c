// OndrelEngine.Collections: the allocator kinds and the markers that native containers and the
// fields of jobs carry for the job safety checks. This build runs no such checks; the markers
// exist so that scripts and the engine's class cache find them. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::Collections
{
inline constexpr const char* kCollectionsNamespace = "OndrelEngine.Collections";

// A marker without arguments.
#define ONDREL_COLLECTIONS_MARKER(Name)          \
    class Name : public System::Attribute        \
    {                                            \
        MR_CLASS(Name, System::Attribute)        \
    public:                                      \
        void ctor() { Base::ctor(); }            \
    };

// On a struct: it is a native container.
ONDREL_COLLECTIONS_MARKER(NativeContainerAttribute)
// On a native container: jobs may only write to it, atomically.
ONDREL_COLLECTIONS_MARKER(NativeContainerIsAtomicWriteOnlyAttribute)
// On a native container: it can be freed when the job that uses it completes.
ONDREL_COLLECTIONS_MARKER(NativeContainerSupportsDeallocateOnJobCompletionAttribute)
// On a native container: parallel jobs may restrict it to their range.
ONDREL_COLLECTIONS_MARKER(NativeContainerSupportsMinMaxWriteRestrictionAttribute)
// On a job's field: freed when the job completes.
ONDREL_COLLECTIONS_MARKER(DeallocateOnJobCompletionAttribute)
// On a job's field: no parallel-for range restriction.
ONDREL_COLLECTIONS_MARKER(NativeDisableParallelForRestrictionAttribute)
// On a job's field: its length must equal the parallel-for length.
ONDREL_COLLECTIONS_MARKER(NativeMatchesParallelForLengthAttribute)
// On a job's field: read only.
ONDREL_COLLECTIONS_MARKER(ReadOnlyAttribute)
// On a job's field: write only.
ONDREL_COLLECTIONS_MARKER(WriteOnlyAttribute)
#undef ONDREL_COLLECTIONS_MARKER

// On a fixed-size buffer field of a job: its element count.
class NativeFixedLengthAttribute : public System::Attribute
{
    MR_CLASS(NativeFixedLengthAttribute, System::Attribute)
public:
    int32_t FixedLength;
    void ctor(int32_t fixedLength)
    {
        Base::ctor();
        FixedLength = fixedLength;
    }
};
} // namespace OndrelEngine::Collections
