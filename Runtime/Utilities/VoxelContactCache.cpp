/*
 * Caches contacts in an open-addressing hash table keyed by voxel cell and direction code. Store
 * and Lookup derive the key with ComputeKey and walk the same probe sequence until they meet the
 * key or an empty bucket. The walk relies on empty buckets remaining, so m_FreeBudget counts how
 * many may still be filled and Store rebuilds at 0. Both calls need the same voxelSize, or their
 * keys differ.
 */
#include "Runtime/Utilities/VoxelContactCache.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/HashSetStorage.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CityHash.h"

namespace
{
// floor(v), with NaN as 0 and values beyond the int32 range clamped to it.
int32_t FloorToCell(float v)
{
    if (std::isnan(v))
        return 0;
    const float f = std::floor(v);
    if (f <= -2147483648.0f)
        return INT32_MIN;
    // 2147483648 is exact as a float while INT32_MAX is not; converting values outside the int32
    // range would be undefined.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(f);
}
} // namespace

VoxelContactCache::VoxelContactCache(MemLabelId label)
    : m_Buckets(static_cast<Bucket*>(GetSharedEmptyHashSetTable())), m_Mask(0), m_Count(0), m_FreeBudget(0), m_Label(label)
{
}

VoxelContactCache::~VoxelContactCache()
{
    FreeHashSetTable(m_Buckets, m_Label);
}

bool VoxelContactCache::IsSharedEmpty() const
{
    return IsSharedEmptyHashSetTable(m_Buckets);
}

int VoxelContactCache::DirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // The negated comparisons make ties and NaN choose X. For (1, -3, 2) Y wins over Z and its
    // sign gives 3.
    if (!(ax < ay) && !(ax < az))
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

uint64_t VoxelContactCache::ComputeKey(const Vector3f& position, const Vector3f& direction, float voxelSize)
{
    // Floor keeps the cells on either side of zero apart. With voxelSize 0.5, (1.2, 3, -0.1) gives
    // 2.4, 1.5 and -0.2, so cell (2, 1, -1).
    const int32_t cell[3] = {FloorToCell(position.x / voxelSize), FloorToCell(position.y / (4.0f * voxelSize)),
                             FloorToCell(position.z / voxelSize)};
    unsigned char bytes[12];
    std::memcpy(bytes, cell, sizeof(bytes));
    // The code changes just the low three bits, so the six directions of a cell share tag and
    // start position, and the full key must be compared.
    return CityHash64(bytes, sizeof(bytes)) ^ uint64_t(DirectionCode(direction));
}

void VoxelContactCache::Rebuild(uint32_t bucketCount)
{
    Bucket* buckets = static_cast<Bucket*>(
        AllocateMemory(sizeof(Bucket) * size_t(bucketCount), 8, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    for (uint32_t i = 0; i < bucketCount; ++i)
        buckets[i].tag = kEmptyTag;
    // Masking needs a power-of-two bucketCount: 64 gives 63 × 16 = 1008.
    const uint32_t mask = (bucketCount - 1) * kProbeScale;

    // Derived from the old m_Mask, so it must be read before that is replaced.
    const uint32_t oldCount = GetBucketCount();
    for (uint32_t i = 0; i < oldCount; ++i)
    {
        const Bucket& old = m_Buckets[i];
        if (old.tag == kEmptyTag || old.tag == kDeletedTag)
            continue;
        uint32_t position = uint32_t(old.key >> 32) & mask;
        for (uint32_t step = 1; buckets[position / kProbeScale].tag != kEmptyTag; ++step)
            position = (position + kProbeScale * step) & mask;
        buckets[position / kProbeScale] = old;
    }

    FreeHashSetTable(m_Buckets, m_Label);
    m_Buckets = buckets;
    m_Mask = mask;
    // At least a third of the buckets stays empty so that probing ends: 64 buckets allow 42
    // entries in all.
    m_FreeBudget = bucketCount * 2 / 3 - m_Count;
}

bool VoxelContactCache::Store(const Vector3f& position, const Vector3f& direction, const Vector3f& point, const Vector3f& normal,
                              int32_t valueA, int32_t valueB, float voxelSize)
{
    if (m_FreeBudget == 0)
    {
        const uint32_t buckets = GetBucketCount();
        if (IsSharedEmpty())
            Rebuild(kFirstBucketCount);
        else if (2 * m_Count < buckets * 2 / 3)
            Rebuild(buckets); // only deleted buckets used the budget up
        else
            Rebuild(buckets * 2);
    }

    const uint64_t key = ComputeKey(position, direction, voxelSize);
    // The cleared low bits keep a tag distinct from both markers, which have bits set there.
    const uint32_t tag = TagOf(key);
    // Taken after a possible rebuild, which replaces m_Mask.
    uint32_t probe = uint32_t(key >> 32) & m_Mask;
    Bucket* firstDeleted = nullptr;
    Bucket* target = nullptr;
    for (uint32_t step = 1;; ++step)
    {
        Bucket& b = m_Buckets[probe / kProbeScale];
        if (b.tag == tag && b.key == key)
        {
            b.point = point;
            b.normal = normal;
            b.valueA = valueA;
            b.valueB = valueB;
            return true;
        }
        if (b.tag == kEmptyTag)
        {
            target = firstDeleted;
            if (target == nullptr)
            {
                target = &b;
                --m_FreeBudget;
            }
            break;
        }
        if (b.tag == kDeletedTag && firstDeleted == nullptr)
            firstDeleted = &b;
        // Steps of 1, 2, 3 give offsets 1, 3, 6, a sequence that reaches every bucket of a
        // power-of-two table.
        probe = (probe + kProbeScale * step) & m_Mask;
    }

    target->tag = tag;
    target->key = key;
    target->point = point;
    target->normal = normal;
    target->valueA = valueA;
    target->valueB = valueB;
    ++m_Count;
    return true;
}

bool VoxelContactCache::Lookup(const Vector3f& position, const Vector3f& direction, Vector3f& point, Vector3f& normal,
                               int32_t& valueA, int32_t& valueB, float voxelSize) const
{
    const uint64_t key = ComputeKey(position, direction, voxelSize);
    const uint32_t tag = TagOf(key);
    uint32_t probe = uint32_t(key >> 32) & m_Mask;
    for (uint32_t step = 1;; ++step)
    {
        const Bucket& b = m_Buckets[probe / kProbeScale];
        if (b.tag == tag && b.key == key)
        {
            point = b.point;
            normal = b.normal;
            valueA = b.valueA;
            valueB = b.valueB;
            return true;
        }
        // The outputs stay untouched on a miss.
        if (b.tag == kEmptyTag)
            return false;
        probe = (probe + kProbeScale * step) & m_Mask;
    }
}
