// Batched object deletion: the main thread takes objects out of the engine's registries and hands
// their pointers, a batch at a time, to the "BatchDeleteObjects" thread, which runs their
// destructors and frees their memory. Initialize, Cleanup, CreateBatch, CommitBatch and
// BatchDeleteObjectsByInstanceID are main-thread calls (one producer); the deletion thread is the
// only consumer.
#pragma once

#include <cstdint>

class Object;

class BatchDelete
{
public:
    static constexpr uint32_t kMaxBatchCount = 256;
    static constexpr uint32_t kStreamSize = 0x100000;
    static constexpr int kThreadPriority = 1;

    // Slots reserved for up to `capacity` objects; the caller writes pointers into objects[0 ..
    // filled) (null is allowed) and commits. A batch made while the deletion thread cannot take
    // it (not running, or another batch still open) deletes on the committing thread instead.
    struct Batch
    {
        uint32_t capacity = 0;
        uint32_t filled = 0;
        Object** objects = nullptr;
        bool deletesInline = false;
    };

    // Starts the deletion thread and its stream; nothing when it already runs.
    static void Initialize();
    // Lets the thread finish every committed batch, stops and joins it, and frees the record;
    // nothing when it does not run.
    static void Cleanup();
    static bool IsRunning();

    // A batch for min(requestedCount, 256) objects (at least 1), with nothing filled.
    static Batch CreateBatch(uint32_t requestedCount);
    // Removes every filled, non-null object from the registries (under the object-map lock), nulls
    // the unfilled slots and publishes the batch; the caller must not touch the objects again.
    static void CommitBatch(Batch& batch);

    // Deletes the live objects with these ids in batches of at most 256; ids without a live
    // object are skipped.
    static void DeleteObjectsByInstanceID(const int32_t* instanceIDs, uint32_t count);

    // What the deletion thread has read since the process started (counted as it goes).
    struct Statistics
    {
        uint64_t batches = 0;
        uint64_t slots = 0;
        uint64_t deleted = 0;
    };
    static Statistics GetStatistics();
    // How often the main thread found the stream full and had to wait for the deletion thread.
    static uint64_t GetWriterWaitCount();
};

void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, uint32_t count);
