#pragma once
// The seam through which object references become (local file id, local path id) pairs
// relative to the file being read or written, under kTransferPersistentReferences. The
// persistent manager installs its converter at start-up; reads and writes of references call
// it on the loading thread or the main thread.
#include <cstdint>

struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

class IPersistentIdentifierConverter
{
public:
    virtual ~IPersistentIdentifierConverter() {}
    virtual void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier) = 0;
    virtual int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier) = 0;
};

/// The installed converter, or null (references then keep their instance ids).
IPersistentIdentifierConverter* GetPersistentIdentifierConverter();
void SetPersistentIdentifierConverter(IPersistentIdentifierConverter* converter);

void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier);
int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier);
