// Remembers, per voxel of space and dominant travel direction, the contact a real collision
// query found there, so particle collision can reuse it instead of querying again. An open-
// addressing hash table with tagged buckets. Not synchronised: one cache per thread or job.
#pragma once

#include <cstdint>

#include "Runtime/Core/HashSetStorage.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"

class VoxelContactCache
{
public:
    // Starts on a shared empty table; nothing is allocated until the first Store.
    explicit VoxelContactCache(MemLabelId label = kMemHashMap);
    ~VoxelContactCache();
    VoxelContactCache(const VoxelContactCache&) = delete;
    VoxelContactCache& operator=(const VoxelContactCache&) = delete;

    // Inserts the contact for the voxel of position and the direction's dominant axis, replacing
    // the contact already stored under that key. Always true.
    bool Store(const Vector3f& position, const Vector3f& direction, const Vector3f& point, const Vector3f& normal, int32_t valueA,
               int32_t valueB, float voxelSize);
    // True and the stored contact when the key is present.
    bool Lookup(const Vector3f& position, const Vector3f& direction, Vector3f& point, Vector3f& normal, int32_t& valueA,
                int32_t& valueB, float voxelSize) const;

    // The key: CityHash64 of the voxel cell (voxels four times taller than wide) XOR the
    // direction code. NaN coordinates count as cell 0; huge ones clamp to the int32 range.
    static uint64_t ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize);
    // 0/1 for ±X dominant, 2/3 for ±Y, 4/5 for ±Z; ties go to X, then Y.
    static int DirectionCode(const Vector3f& direction);

    uint32_t GetBucketCount() const { return m_Mask / kProbeScale + 1; }
    uint32_t GetCount() const { return m_Count; }

private:
    struct Bucket
    {
        uint32_t tag; // kEmptyTag, kDeletedTag, or the key's upper word with the two low bits cleared
        uint64_t key;
        Vector3f point;
        Vector3f normal;
        int32_t valueA, valueB;
    };

    static constexpr uint32_t kEmptyTag = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedTag = 0xFFFFFFFEu;
    static constexpr uint32_t kProbeScale = 16; // probe positions are bucket index × 16
    static constexpr uint32_t kFirstBucketCount = 64;

    // Every cache starts on the hash sets' shared empty table: one empty bucket under mask 0, so
    // lookups miss and the first Store grows to a table of its own.
    static_assert(sizeof(Bucket) <= kSharedEmptyHashSetTableBytes, "a bucket fits the shared empty table");

    static uint32_t TagOf(uint64_t key) { return uint32_t(key >> 32) & ~3u; }
    bool IsSharedEmpty() const;
    void Rebuild(uint32_t bucketCount);

    Bucket* m_Buckets;
    uint32_t m_Mask; // (bucket count − 1) × 16
    uint32_t m_Count;
    uint32_t m_FreeBudget; // insertions into empty buckets left before a rebuild
    MemLabelId m_Label;
};
