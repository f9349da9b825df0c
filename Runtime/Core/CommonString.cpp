/*
 * Builds the lookup from text to its one address in the common string buffer, and manages the
 * process-wide table. The constructor walks the buffer string by string and files each under its
 * hash; Find then looks through a single bucket. The registration object at the end ties creation
 * and deletion to runtime start-up and clean-up.
 */
#include "Runtime/Core/CommonString.h"

#include <cstring>

#include "Runtime/Core/HashMap.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

static_assert(sizeof(CommonStringBuffer) == kCommonStringBufferSize);
// The last two bytes are the terminator of the last named string and the empty string's own.
static_assert(CommonStringBuffer[kCommonStringBufferSize - 1] == '\0' && CommonStringBuffer[kCommonStringBufferSize - 2] == '\0',
              "the buffer ends with the empty string");

namespace
{
CommonStringTable* g_CommonStringTable = nullptr;
}

CommonStringTable::CommonStringTable(MemLabelId label) : m_Label(label)
{
    for (dynamic_array<Entry>& bucket : m_Buckets)
    {
        // Swapping in an empty array made with the label puts the bucket's storage under it.
        dynamic_array<Entry> labelled(label);
        bucket.swap(labelled);
    }

    const char* text = CommonStringBuffer;
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        const uint32_t hash = FNV1aHash(text);
        m_Buckets[hash % kBucketCount].push_back({hash, text});
        // Steps over the terminator to the next string: from 0, "AABB" leads to 0 + 4 + 1 = 5.
        text += std::strlen(text) + 1;
    }

    // Read-only from here on: give every bucket exactly the room it uses.
    for (dynamic_array<Entry>& bucket : m_Buckets)
    {
        dynamic_array<Entry> exact(bucket, label);
        bucket.swap(exact);
    }
}

const char* CommonStringTable::Find(const char* text) const
{
    if (!text || IsCommonString(text))
        return text;
    return Find(text, FNV1aHash(text));
}

const char* CommonStringTable::Find(const char* text, uint32_t hash) const
{
    if (!text || IsCommonString(text))
        return text;
    // The hash must come from the same function the constructor used, or the wrong bucket is
    // searched.
    for (const Entry& entry : m_Buckets[hash % kBucketCount])
    {
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}

CommonStringTable* GetCommonStringTable()
{
    return g_CommonStringTable;
}

void InitializeCommonStringTable()
{
    if (!g_CommonStringTable)
        g_CommonStringTable = ONDREL_NEW(CommonStringTable, kMemString)(kMemString);
}

void CleanupCommonStringTable()
{
    ONDREL_DELETE(g_CommonStringTable, kMemString);
    g_CommonStringTable = nullptr;
}

namespace
{
// Built before the other start-up users run (order -1); torn down after them.
const RegisterRuntimeInitializeAndCleanup kCommonStringTableRegistration(
    [](void*) { InitializeCommonStringTable(); }, [](void*) { CleanupCommonStringTable(); }, -1, nullptr);
} // namespace
