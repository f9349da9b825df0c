/*
 * Writes an array of C strings as a 32-bit count followed by each text, copying every entry into a
 * temporary engine string.
 */
#include "Runtime/BaseClasses/StringArrayTransfer.h"

#include "Runtime/Serialize/BinaryWriteTransfer.h"

void TransferCStringArray(BinaryWriteTransfer& transfer, const char* const* strings, size_t count)
{
    SInt32 stored = static_cast<SInt32>(count);
    transfer.TransferBasicData(stored);
    for (size_t i = 0; i < count; ++i)
    {
        core::string text(strings[i] != nullptr ? strings[i] : "");
        transfer.TransferStringField(text);
    }
}
