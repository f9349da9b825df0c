// The records the cloud web services queue: one event as the client hands it over, and a data
// block, the group of events that is archived and posted together. Events are reference counted
// (any thread); a block is filled, archived and sent on its handler's worker thread only, except
// for the in-use flag, which the producer's mutex guards.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

namespace OndrelEngine::CloudWebService
{
class DataProducer;

class QueuedEvent
{
public:
    enum Type : int32_t
    {
        kTypeConfigured = 0, // any other value than 2 and 3: the configured event format
        kTypeFormat2 = 2,
        kTypeRawPost = 3, // posted alone, as it is, to the URL in the extra text
    };
    enum Flags : uint32_t
    {
        kFlagCloseBlock = 1,
        kFlagArchiveBlock = 2,
    };

    /// A new event with one reference (label "CloudService").
    static QueuedEvent* Create(std::string_view text, uint32_t flags, int32_t type = kTypeConfigured, std::string_view extraText = {});

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// The last release frees the event.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    core::string m_Text{kMemCloudService};
    core::string m_ExtraText{kMemCloudService};
    uint32_t m_Flags = 0;
    DataProducer* m_Producer = nullptr;
    int32_t m_Type = kTypeConfigured;

private:
    std::atomic<int32_t> m_RefCount{1};
};

/// Four of these belong to a producer, one more to the dispatcher for blocks read back from the
/// archive.
struct DataBlock
{
    static constexpr int32_t kNoIndex = 4;

    DataBlock() = default;
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    ~DataBlock() { Reset(); }

    /// Releases the events and clears everything but the archive folder and the index.
    void Reset();
    /// Takes a reference on the event.
    void Append(QueuedEvent* event);
    /// Releases and removes the first `count` events.
    void RemoveFirst(size_t count);
    bool HasId() const { return m_BlockId != 0; }

    core::string m_ArchiveFolder{kMemCloudService};
    core::string m_FolderName{kMemCloudService};
    core::string m_GroupTag{kMemCloudService};
    core::string m_SessionHeader{kMemCloudService};
    dynamic_array<QueuedEvent*> m_Events{kMemCloudService};
    bool m_InUse = false;
    bool m_NeedsArchive = false;
    bool m_HeaderChanged = false;
    bool m_InFlight = false;
    bool m_TimerArmed = false;
    bool m_TimerExpired = false;
    uint64_t m_BlockId = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Counter = 0;
    int32_t m_Index = kNoIndex;
    // What the last failed folder deletion found: "e" result, "e" locked, "s" result, "s" locked.
    uint8_t m_DeleteDiagnostics[4] = {0, 0, 0, 0};
};

/// The next value of the process-wide 16-bit block counter (it wraps).
uint16_t NextBlockCounter();
} // namespace OndrelEngine::CloudWebService
