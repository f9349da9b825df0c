// The process-wide map from a camera's instance id to the intermediate renderers only that
// camera draws (for instance canvas batches rendered through one camera): an open-addressing hash
// table of lists the map owns, emptied after each render of its camera and freed with the
// camera. Takes no lock: camera, render-loop and canvas code use it from the main thread.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Memory/MemoryLabels.h"

class IntermediateRendererList;

class PerCameraRenderDataMap
{
public:
    static constexpr uint32_t kNeverUsed = 0xFFFFFFFFu;
    static constexpr uint32_t kDeleted = 0xFFFFFFFEu;
    static constexpr uint32_t kFirstBucketCount = 64;

    struct Bucket
    {
        uint32_t hash; // the key's hash with the two low bits cleared, or kNeverUsed / kDeleted
        int32_t key;   // camera instance id
        IntermediateRendererList* value;
    };

    explicit PerCameraRenderDataMap(MemLabelId valueLabel);
    /// Frees every list and the renderers still queued in them.
    ~PerCameraRenderDataMap();
    PerCameraRenderDataMap(const PerCameraRenderDataMap&) = delete;
    PerCameraRenderDataMap& operator=(const PerCameraRenderDataMap&) = delete;

    /// The camera's list, made empty on first use.
    IntermediateRendererList& GetOrCreate(int32_t cameraID);
    /// Cuts the camera's list to size (destroying the renderers after it); nothing for a camera without one.
    void ResizeCameraList(int32_t cameraID, size_t size);
    /// Empties every camera's list; the lists keep their capacity.
    void ClearAll();
    /// Frees the camera's list and its renderers and forgets the camera.
    void EraseCamera(int32_t cameraID);

    /// Marks the key's bucket deleted: 1, or 0 when absent. The list is not freed.
    int EraseKey(int32_t key);
    /// The key's bucket, or End().
    Bucket* Find(int32_t key);
    Bucket* End() { return m_Buckets + GetBucketArraySize(); }
    /// The key's bucket and true when it was inserted; an existing key keeps its value (false).
    std::pair<Bucket*, bool> Insert(int32_t key, IntermediateRendererList* value);

    /// 0 while the map has never held an entry.
    uint32_t GetBucketCount() const { return m_Buckets == &s_EmptyBucket ? 0 : m_Mask + 1; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetFreeSlots() const { return m_FreeSlots; }
    uint32_t GetIdentifier() const { return m_Identifier; }

    /// The 32-bit integer hash of a camera instance id (Robert Jenkins' six-step variant).
    static uint32_t Hash(int32_t key);

private:
    size_t GetBucketArraySize() const { return size_t(m_Mask) + 1; }
    void Rebuild(uint32_t bucketCount);
    IntermediateRendererList* NewList() const;
    void DeleteList(IntermediateRendererList* list) const;

    static Bucket s_EmptyBucket; // the table of every map that has held nothing; never written

    Bucket* m_Buckets;
    uint32_t m_Mask;
    int32_t m_Count;
    int32_t m_FreeSlots;
    MemLabelId m_BucketLabel;
    uint32_t m_Identifier;
    MemLabelId m_ValueLabel;
};

/// The process-wide map; null before start-up and after shutdown.
PerCameraRenderDataMap* GetPerCameraRenderDataMap();
/// Start-up and shutdown steps (registered with the engine's initialise-and-cleanup registry).
void CreatePerCameraRenderDataMap();
void DestroyPerCameraRenderDataMap();
