// The collision module's voxel cache of world hits: per voxel of space (four times taller than
// wide) and dominant direction of motion, the last hit a real physics query found there, so that
// particles outside the step's query window can be answered by one hash lookup. Bounded: when it
// holds kMaxCollisionCacheEntries it is emptied before the next insertion (only cached answers
// are lost; the response tests every answer against the particle's real motion anyway). Owned by
// one collision module and used by its system's update job only.
#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"

class VoxelContactCache;

constexpr uint32_t kMaxCollisionCacheEntries = 65536;

class ParticleCollisionCache
{
public:
    explicit ParticleCollisionCache(MemLabelId label);
    ~ParticleCollisionCache();
    ParticleCollisionCache(const ParticleCollisionCache&) = delete;
    ParticleCollisionCache& operator=(const ParticleCollisionCache&) = delete;

    // The entry of (start, motion) becomes this hit (an entry with the same key is overwritten).
    void Insert(const Vector3f& start, const Vector3f& motion, const Vector3f& normal, const Vector3f& point, int32_t colliderInstanceID,
        int32_t bodyInstanceID, float voxelSize);
    // True and the stored hit when the key of (start, motion) is present.
    bool Lookup(const Vector3f& start, const Vector3f& motion, float voxelSize, Vector3f& normal, Vector3f& point, int32_t& colliderInstanceID,
        int32_t& bodyInstanceID) const;

    // The key: CityHash64 of the voxel (floor(x / s), floor(y / 4s), floor(z / s) as three
    // little-endian int32) XOR the face of the motion's dominant axis (0/1 ±x, 2/3 ±y, 4/5 ±z).
    static uint64_t ComputeKey(const Vector3f& position, const Vector3f& motion, float voxelSize);

    uint32_t GetCount() const;
    // How often a full table was emptied.
    uint32_t GetClearCount() const { return m_ClearCount; }

private:
    MemLabelId m_Label;
    VoxelContactCache* m_Table;
    uint32_t m_ClearCount = 0;
};
