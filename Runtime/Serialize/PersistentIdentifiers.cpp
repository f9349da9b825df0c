/*
 * Forwards reference conversions to the installed converter, or falls back to a plain encoding
 * without one.
 */
#include "Runtime/Serialize/PersistentIdentifiers.h"

#include <atomic>

namespace
{
std::atomic<IPersistentIdentifierConverter*> s_Converter{nullptr};
}

IPersistentIdentifierConverter* GetPersistentIdentifierConverter()
{
    return s_Converter.load(std::memory_order_acquire);
}

void SetPersistentIdentifierConverter(IPersistentIdentifierConverter* converter)
{
    // The release store pairs with the acquire load above: a thread that sees the new pointer also
    // sees what was written before it was installed.
    s_Converter.store(converter, std::memory_order_release);
}

void InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID, LocalSerializedObjectIdentifier& identifier)
{
    if (IPersistentIdentifierConverter* converter = GetPersistentIdentifierConverter())
    {
        converter->InstanceIDToLocalSerializedObjectIdentifier(instanceID, identifier);
        return;
    }
    // Both fallbacks must agree: id 42 becomes (42, 0), and the reverse function reads 42 back
    // from the file index.
    identifier.localSerializedFileIndex = instanceID;
    identifier.localIdentifierInFile = 0;
}

int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    if (IPersistentIdentifierConverter* converter = GetPersistentIdentifierConverter())
        return converter->LocalSerializedObjectIdentifierToInstanceID(identifier);
    return identifier.localSerializedFileIndex;
}
