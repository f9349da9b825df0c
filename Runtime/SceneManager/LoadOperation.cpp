/*
 * Moves freshly loaded objects from the loading thread to the main thread while the load still
 * runs. OnObjectLoadedThreaded sorts them into two queues, and IntegrateQueues drains those under
 * a time budget, uploads ahead of plain ids. An element is peeked, integrated and then popped, so
 * a step that stops early finds the same element in front next time.
 */
#include "Runtime/SceneManager/LoadOperation.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

LoadOperation::LoadOperation(MemLabelId label) : PreloadManagerOperation(label), m_Name(label), m_Queues(kMemSerialization), m_InstanceIDs(label)
{
}

LoadOperation::~LoadOperation()
{
    m_Name.deallocate();
    m_Queues.uploadQueue.Release();
    m_Queues.objectQueue.Release();
    m_InstanceIDs.clear_and_free();
}

void LoadOperation::IntegrateOnMainThread()
{
    ReleaseEarlyIntegrationBlocks();
}

void LoadOperation::ReleaseEarlyIntegrationBlocks()
{
    m_Queues.uploadQueue.Release();
    m_Queues.objectQueue.Release();
}

bool LoadOperation::IntegrateQueues(int budgetMs)
{
    BlockFifo& uploads = m_Queues.uploadQueue;
    BlockFifo& objects = m_Queues.objectQueue;
    if (uploads.IsEmpty<EarlyIntegrationQueues::Upload>() && objects.IsEmpty<int32_t>())
        return true;
    PersistentManager* manager = GetPersistentManagerPtr();
    IPreloadClock& clock = GetPreloadClock();
    const uint64_t start = clock.NowNanoseconds();
    // Elapsed time is cut to whole milliseconds: with a budget of 2, objects may start until 2 ms
    // have fully passed. A zero or negative budget integrates nothing and just reports whether
    // both queues are empty.
    const auto withinBudget = [&]() { return (clock.NowNanoseconds() - start) / 1000000u < static_cast<uint64_t>(budgetMs < 0 ? 0 : budgetMs); };
    while (withinBudget())
    {
        EarlyIntegrationQueues::Upload upload;
        int32_t instanceID = 0;
        bool fromUploads = uploads.Peek(upload);
        if (fromUploads)
        {
            // An unfinished upload at the front holds back the object queue too, since ids are
            // taken only while no upload is queued.
            if (!Texture::IsUploadFinished(upload.record, upload.fence))
                return false;
            instanceID = upload.instanceID;
        }
        else if (!objects.Peek(instanceID))
            break;
        if (manager != nullptr && !manager->TryIntegrateCompletedObject(instanceID, nullptr))
            return false;
        // Popped whether or not an object came back: it may have been integrated another way.
        if (fromUploads)
            uploads.Pop<EarlyIntegrationQueues::Upload>();
        else
            objects.Pop<int32_t>();
    }
    return uploads.IsEmpty<EarlyIntegrationQueues::Upload>() && objects.IsEmpty<int32_t>();
}

void OnObjectLoadedThreaded(Object* object, void* userData)
{
    if (object == nullptr || userData == nullptr)
        return;
    EarlyIntegrationQueues& queues = *static_cast<EarlyIntegrationQueues*>(userData);
    const Texture::PendingUpload upload = Texture::GetPendingUpload(object);
    // A zero fence means no upload to wait for, so such a texture falls through to the class test
    // and is queued by id alone.
    if (upload.fence != 0)
    {
        queues.uploadQueue.Push(EarlyIntegrationQueues::Upload{upload.record, upload.fence, object->GetInstanceID()});
        return;
    }
    if (object->IsDerivedFrom(&ClassType::AnimationClip) || object->IsDerivedFrom(&ClassType::Texture) ||
        object->IsDerivedFrom(&ClassType::AudioClip) || object->IsDerivedFrom(&ClassType::Mesh))
        queues.objectQueue.Push(object->GetInstanceID());
}
