/*
 * Keeps an open-addressing table of heap-allocated lists, and the lifetime of the one shared
 * instance of it. Find does the lookups; Insert adds keys and calls Rebuild when the free slots
 * run out, which replaces the bucket array and so invalidates bucket pointers and End(). The lists
 * themselves stay where they are, since just their pointers move. Two registered pairs of steps
 * create and destroy the identifier list and the map.
 */
#include "Runtime/Graphics/PerCameraRenderDataMap.h"

#include <new>

#include "Runtime/Camera/IntermediateRendererList.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/IndexFreeList.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// With mask 0 this single never-used bucket lets Find end at once on a new map, without a null
// test on the array.
PerCameraRenderDataMap::Bucket PerCameraRenderDataMap::s_EmptyBucket = {PerCameraRenderDataMap::kNeverUsed, 0, nullptr};
#if defined(__SSE2__)
alignas(16) const uint32_t PerCameraRenderDataMap::s_HashFactors[8] = {4097, 0, 4097, 0, 33, 0, 33, 0};
#endif

namespace
{
PerCameraRenderDataMap* s_PerCameraRenderDataMap = nullptr;
// Identifiers each map holds while it lives.
IndexFreeList* s_PerCameraMapIdentifiers = nullptr;

// Creates the list on demand, so a map can be built whether or not the start-up step has run.
IndexFreeList& GetPerCameraMapIdentifiers()
{
    if (s_PerCameraMapIdentifiers == nullptr)
        s_PerCameraMapIdentifiers = ONDREL_NEW(IndexFreeList, kMemRenderer)(kMemRenderer);
    return *s_PerCameraMapIdentifiers;
}

void InitializePerCameraMapIdentifiers(void*)
{
    GetPerCameraMapIdentifiers();
}

void CleanupPerCameraMapIdentifiers(void*)
{
    if (s_PerCameraMapIdentifiers != nullptr)
        ONDREL_DELETE(s_PerCameraMapIdentifiers, kMemRenderer);
    s_PerCameraMapIdentifiers = nullptr;
}

void CreatePerCameraRenderDataMapStep(void*)
{
    CreatePerCameraRenderDataMap();
}

void DestroyPerCameraRenderDataMapStep(void*)
{
    DestroyPerCameraRenderDataMap();
}

RegisterRuntimeInitializeAndCleanup s_PerCameraMapIdentifiersRegistration(&InitializePerCameraMapIdentifiers, &CleanupPerCameraMapIdentifiers, -1);
RegisterRuntimeInitializeAndCleanup s_PerCameraRenderDataMapRegistration(&CreatePerCameraRenderDataMapStep, &DestroyPerCameraRenderDataMapStep, 0);
} // namespace

// Allocates no table: zero free slots make the first Insert build one of 64 buckets. The
// identifier is kept one below the number handed out, and the destructor adds it back.
PerCameraRenderDataMap::PerCameraRenderDataMap(MemLabelId valueLabel)
    : m_Buckets(&s_EmptyBucket)
    , m_Mask(0)
    , m_Count(0)
    , m_FreeSlots(0)
    , m_BucketLabel(kMemRenderer)
    , m_Identifier(GetPerCameraMapIdentifiers().Allocate() - 1)
    , m_ValueLabel(valueLabel)
{
}

PerCameraRenderDataMap::~PerCameraRenderDataMap()
{
    // EraseCamera marks buckets without moving or freeing the array, so the walk by index stays
    // valid.
    for (size_t i = 0; i < GetBucketArraySize(); ++i)
    {
        if (m_Buckets[i].hash < kDeleted)
            EraseCamera(m_Buckets[i].key);
    }
    GetPerCameraMapIdentifiers().Free(m_Identifier + 1);
    if (m_Buckets != &s_EmptyBucket)
        ONDREL_FREE(m_BucketLabel, m_Buckets);
}

IntermediateRendererList* PerCameraRenderDataMap::NewList() const
{
    return ONDREL_NEW_ALIGNED(IntermediateRendererList, m_ValueLabel, 16)();
}

void PerCameraRenderDataMap::DeleteList(IntermediateRendererList* list) const
{
    ONDREL_DELETE(list, m_ValueLabel);
}

std::pair<PerCameraRenderDataMap::Bucket*, bool> PerCameraRenderDataMap::Insert(int32_t key, IntermediateRendererList* value)
{
    // 64 buckets allow 42 filled ones. With 20 or fewer live, deleted buckets took the rest and
    // the same size is rebuilt; with 21 or more the table doubles.
    if (m_FreeSlots == 0)
    {
        const uint32_t n = GetBucketCount();
        if (n != 0 && 2 * uint64_t(m_Count) < (2 * uint64_t(n)) / 3)
            Rebuild(n); // drops the deleted buckets
        else
            Rebuild(n == 0 ? kFirstBucketCount : n * 2);
    }
    // Clearing the low bits keeps a live hash word at 0xFFFFFFFC or below, under both markers.
    const uint32_t hash = Hash(key) & ~3u;
    uint32_t index = (hash >> 3) & m_Mask;
    Bucket* deleted = nullptr;
    Bucket* target = nullptr;
    // Growing steps give offsets 1, 3, 6, 10 and so on, which reach each bucket of a power-of-two
    // table once.
    for (uint32_t step = 1; step <= m_Mask + 1; ++step)
    {
        Bucket& bucket = m_Buckets[index];
        if (bucket.hash == hash && bucket.key == key)
            return {&bucket, false};
        // The search goes on past a deleted bucket because the key may still sit further along.
        if (bucket.hash == kDeleted && deleted == nullptr)
            deleted = &bucket;
        if (bucket.hash == kNeverUsed)
        {
            target = &bucket;
            break;
        }
        index = (index + step) & m_Mask;
    }
    // A reused deleted bucket was already charged when it was first filled.
    if (deleted != nullptr)
        target = deleted;
    else
        --m_FreeSlots; // the free-slot count keeps a never-used bucket for every search to end on
    target->hash = hash;
    target->key = key;
    target->value = value;
    ++m_Count;
    return {target, true};
}

void PerCameraRenderDataMap::Rebuild(uint32_t bucketCount)
{
    Bucket* buckets = static_cast<Bucket*>(ONDREL_MALLOC(m_BucketLabel, sizeof(Bucket) * bucketCount));
    for (uint32_t i = 0; i < bucketCount; ++i)
        buckets[i] = Bucket{kNeverUsed, 0, nullptr};
    const uint32_t mask = bucketCount - 1;
    for (size_t i = 0; i < GetBucketArraySize(); ++i)
    {
        const Bucket& old = m_Buckets[i];
        if (old.hash >= kDeleted)
            continue;
        // The stored hash is enough to place the entry; keys are unique, so the first never-used
        // bucket will do.
        uint32_t index = (old.hash >> 3) & mask;
        for (uint32_t step = 1; buckets[index].hash != kNeverUsed; ++step)
            index = (index + step) & mask;
        buckets[index] = old;
    }
    if (m_Buckets != &s_EmptyBucket)
        ONDREL_FREE(m_BucketLabel, m_Buckets);
    m_Buckets = buckets;
    m_Mask = mask;
    m_FreeSlots = static_cast<int32_t>((2 * uint64_t(bucketCount)) / 3) - m_Count;
}

int PerCameraRenderDataMap::EraseKey(int32_t key)
{
    Bucket* bucket = Find(key);
    if (bucket == End())
        return 0;
    // A never-used mark here would cut the probe path of keys placed beyond this bucket. The free
    // slot comes back at the next Rebuild.
    bucket->hash = kDeleted;
    --m_Count;
    return 1;
}

// The reference outlives later insertions, but not EraseCamera for this camera.
IntermediateRendererList& PerCameraRenderDataMap::GetOrCreate(int32_t cameraID)
{
    Bucket* bucket = Find(cameraID);
    if (bucket != End())
        return *bucket->value;
    IntermediateRendererList* list = NewList();
    Insert(cameraID, list);
    return *list;
}

void PerCameraRenderDataMap::ResizeCameraList(int32_t cameraID, size_t size)
{
    Bucket* bucket = Find(cameraID);
    if (bucket != End())
        bucket->value->Resize(size);
}

void PerCameraRenderDataMap::ClearAll()
{
    for (size_t i = 0; i < GetBucketArraySize(); ++i)
    {
        if (m_Buckets[i].hash < kDeleted)
            m_Buckets[i].value->Resize(0);
    }
}

void PerCameraRenderDataMap::EraseCamera(int32_t cameraID)
{
    Bucket* bucket = Find(cameraID);
    if (bucket == End())
        return;
    IntermediateRendererList* list = bucket->value;
    EraseKey(cameraID);
    list->Resize(0);
    DeleteList(list); // the list's arrays are freed with it
}

PerCameraRenderDataMap* GetPerCameraRenderDataMap()
{
    return s_PerCameraRenderDataMap;
}

void CreatePerCameraRenderDataMap()
{
    if (s_PerCameraRenderDataMap == nullptr)
        s_PerCameraRenderDataMap = ONDREL_NEW_ALIGNED(PerCameraRenderDataMap, kMemRenderer, 16)(kMemRenderer);
}

void DestroyPerCameraRenderDataMap()
{
    // The map goes first, because its destructor hands its identifier back to the list that
    // FreeAll then empties.
    if (s_PerCameraRenderDataMap != nullptr)
    {
        ONDREL_DELETE(s_PerCameraRenderDataMap, kMemRenderer);
        s_PerCameraRenderDataMap = nullptr;
    }
    if (s_PerCameraMapIdentifiers != nullptr)
        s_PerCameraMapIdentifiers->FreeAll();
}
