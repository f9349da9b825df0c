// The process-wide map from a camera's instance id to the intermediate renderers only that
// camera draws (for instance canvas batches rendered through one camera): an open-addressing hash
// table of lists the map owns, emptied after each render of its camera and freed with the
// camera. Takes no lock: camera, render-loop and canvas code use it from the main thread.
#pragma once

#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    alignas(16) static const uint32_t s_HashFactors[8]; // 4097 and 33 in the even lanes, for Hash
#endif

    Bucket* m_Buckets;
    uint32_t m_Mask;
    int32_t m_Count;
    int32_t m_FreeSlots;
    MemLabelId m_BucketLabel;
    uint32_t m_Identifier;
    MemLabelId m_ValueLabel;
};

inline uint32_t PerCameraRenderDataMap::Hash(int32_t key)
{
#if defined(__SSE2__)
    // A lookup is little more than this hash, and the scalar form keeps the integer units busy
    // with one long chain while the lookups around it wait. The first four steps run in a vector
    // register instead (lane 0; the other lanes are ignored), the two multiplications done as
    // such: a + (a << 12) is a * 4097 and a + (a << 5) is a * 33 modulo 2^32, the low half of
    // the unsigned 32 x 32 -> 64 product. The factors are read from the map's unit, so the
    // compiler does not turn the products back into shifts and adds; the empty asm statements
    // keep it from turning the vector steps back into scalar ones (they emit nothing).
    __m128i a = _mm_cvtsi32_si128(key);
    __asm__("" : "+x"(a));
    a = _mm_add_epi32(_mm_mul_epu32(a, _mm_load_si128(reinterpret_cast<const __m128i*>(s_HashFactors))), _mm_set1_epi32(0x7ed55d16));
    a = _mm_xor_si128(_mm_xor_si128(a, _mm_set1_epi32(static_cast<int>(0xc761c23cu))), _mm_srli_epi32(a, 19));
    a = _mm_add_epi32(_mm_mul_epu32(a, _mm_load_si128(reinterpret_cast<const __m128i*>(s_HashFactors + 4))), _mm_set1_epi32(0x165667b1));
    a = _mm_xor_si128(_mm_add_epi32(a, _mm_set1_epi32(static_cast<int>(0xd3a2646cu))), _mm_slli_epi32(a, 9));
    __asm__("" : "+x"(a));
    uint32_t h = static_cast<uint32_t>(_mm_cvtsi128_si32(a));
#else
    uint32_t h = static_cast<uint32_t>(key);
    h = (h + 0x7ed55d16u) + (h << 12);
    h = (h ^ 0xc761c23cu) ^ (h >> 19);
    h = (h + 0x165667b1u) + (h << 5);
    h = (h + 0xd3a2646cu) ^ (h << 9);
#endif
    h = (h + 0xfd7046c5u) + (h << 3);
    h = (h ^ 0xb55a4f09u) ^ (h >> 16);
    return h;
}

// Inline: cameras look their list up several times a frame. Most lookups end at their first
// bucket, tested before the probe loop. That test reads "live and holding the key": a live
// bucket's hash word is always its key's (Insert writes the two together, Rebuild moves them
// together), so this is the match of hash word and key without waiting for the hash word.
// The loop stays inline too: a call for the lookups that go on costs more than it saves.
inline PerCameraRenderDataMap::Bucket* PerCameraRenderDataMap::Find(int32_t key)
{
    const uint32_t hash = Hash(key) & ~3u;
    uint32_t index = (hash >> 3) & m_Mask;
    if (__builtin_expect(m_Buckets[index].key == key && m_Buckets[index].hash < kDeleted, 1))
        return &m_Buckets[index];
    // The free-slot rule keeps a never-used bucket in every table, so a search always ends.
    for (uint32_t step = 1;; ++step)
    {
        if (m_Buckets[index].hash == kNeverUsed)
            return End();
        index = (index + step) & m_Mask;
        if (m_Buckets[index].hash == hash && m_Buckets[index].key == key)
            return &m_Buckets[index];
    }
}

/// The process-wide map; null before start-up and after shutdown.
PerCameraRenderDataMap* GetPerCameraRenderDataMap();
/// Start-up and shutdown steps (registered with the engine's initialise-and-cleanup registry).
void CreatePerCameraRenderDataMap();
void DestroyPerCameraRenderDataMap();
