// LoadOperation: an operation that loads objects on the loading thread and hands the large ones
// (textures, meshes, audio and animation clips) to the main thread while the load still runs,
// through two lock-free queues with the loading thread as the only producer. Scene loads derive
// from it. Created on the main thread, then shared with the loading thread through its reference
// count.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/SceneManager/BlockFifo.h"
#include "Runtime/SceneManager/PreloadManagerOperation.h"

class Object;

/// The queues through which freshly loaded assets reach the main thread early.
struct EarlyIntegrationQueues
{
    /// A texture whose device upload is still in flight: integrated once the record's value no
    /// longer equals the fence.
    struct Upload
    {
        const volatile int32_t* record;
        int32_t fence;
        int32_t instanceID;
    };
    static constexpr uint32_t kUploadQueueFirstBlock = 32768;
    static constexpr uint32_t kObjectQueueFirstBlock = 4096;

    explicit EarlyIntegrationQueues(MemLabelId blockLabel = kMemSerialization)
        : uploadQueue(blockLabel, kUploadQueueFirstBlock), objectQueue(blockLabel, kObjectQueueFirstBlock)
    {
    }

    BlockFifo uploadQueue; // Upload elements
    BlockFifo objectQueue; // instance ids
};

class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    // Releases the name, both queues' blocks and the instance-id array, in that order.
    ~LoadOperation() override;

    void RunOnLoadingThread() override {}
    bool IntegrateStep(int budgetMs) override { return IntegrateQueues(budgetMs); }
    // Frees the early-integration blocks.
    void IntegrateOnMainThread() override;

    /// Main thread: integrates queued objects until the budget (whole milliseconds) is spent;
    /// true when both queues are empty. Stops early at an upload still in flight or a pending
    /// table held by the loading thread.
    bool IntegrateQueues(int budgetMs);
    void ReleaseEarlyIntegrationBlocks();

    EarlyIntegrationQueues& GetEarlyIntegrationQueues() { return m_Queues; }
    core::string& GetName() { return m_Name; }
    dynamic_array<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }

private:
    core::string m_Name;
    EarlyIntegrationQueues m_Queues;
    dynamic_array<int32_t> m_InstanceIDs;
};

/// Loading thread, once per loaded object (user data: the operation's EarlyIntegrationQueues):
/// a texture with an upload in flight goes to the upload queue, the other large assets to the
/// object queue; everything else stays pending.
void OnObjectLoadedThreaded(Object* object, void* queues);
