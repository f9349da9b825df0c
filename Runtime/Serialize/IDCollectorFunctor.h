#pragma once
// Collects the set of objects reachable from one object through strong references (meta flag
// kMetaStrongReference), loading them on demand. One walk, on the main thread.
#include <cstdint>
#include <set>

#include "Runtime/Serialize/ReferenceRemapTransfer.h"

typedef std::set<int32_t> InstanceIDSet;

class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(InstanceIDSet& set) : m_Set(&set) {}
    /// Follows strong references into objects not yet collected; always returns the id unchanged.
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags) override;

private:
    InstanceIDSet* m_Set;
};

/// Inserts the object of instanceID (when it exists) and everything strongly reachable from it.
void CollectReferencedObjects(int32_t instanceID, InstanceIDSet& set);
