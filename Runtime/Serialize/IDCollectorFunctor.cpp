#include "Runtime/Serialize/IDCollectorFunctor.h"

#include "Runtime/BaseClasses/Object.h"

SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0 || instanceID == 0)
        return instanceID;
    // The set's insertion result stops the walk at objects already seen, which ends cycles.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !m_Set->insert(instanceID).second)
        return instanceID;
    ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, false);
    transfer.SetGenerateIDFunctor(this);
    object->TransferRemapPPtr(transfer);
    return instanceID;
}

void CollectReferencedObjects(int32_t instanceID, InstanceIDSet& set)
{
    IDCollectorFunctor collector(set);
    collector.GenerateInstanceID(instanceID, kMetaStrongReference);
}
