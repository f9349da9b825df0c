/*
 * Splits an asset collection over two threads: an operation is queued on creation, its
 * loading-thread part closes unused serialized files, and its main-thread part runs the collector
 * and reports full progress.
 */
#include "Runtime/SceneManager/UnloadUnusedAssetsOperation.h"

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Create(int mode, PreloadManager* manager)
{
    UnloadUnusedAssetsOperation* operation = ONDREL_NEW(UnloadUnusedAssetsOperation, kMemDefault)(kMemDefault, mode);
    (manager != nullptr ? *manager : PreloadManager::GetInstance()).AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsOperation::RunOnLoadingThread()
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateOnMainThread()
{
    // Mode 0 passes false; every other value passes true.
    UnloadUnusedAssetsImmediate(m_Mode != 0);
    SetProgress(1.0f);
}
