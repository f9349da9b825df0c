// ParticleSystemParticles: the live particles of one particle system as a structure of arrays
// (one array per attribute and vector component, all of one count), with optional arrays that
// exist only while a module or renderer setting needs them. Capacities stay multiples of 32 and
// new particles start at 4-aligned indices so that kernels run four particles at a time.
// Written by the system's update job (and its parents' jobs) between scheduling and sync, on the
// main thread otherwise; only the reference count is shared with render jobs (atomic).
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/DynamicBitset.h"

// The most particles one system can hold; stored limits are clamped to it.
constexpr int32_t kMaxParticlesPerSystem = 1048576;

using ParticleFloatArray = dynamic_array<float, 16>;
using ParticleWordArray = dynamic_array<uint32_t, 16>;

// One collision of the current frame, recorded when the collision module sends messages.
struct ParticleCollisionEvent
{
    float intersection[3];
    float normal[3];
    float velocity[3];
    int32_t colliderInstanceID; // never 0: events are only recorded when it is set
    int32_t bodyInstanceID;     // the collider's rigid body, else the collider itself
};

// Per particle, a ring of recorded trail points of 16 bytes (a position and one value of the
// trail module). Point j of particle i (0 = oldest) is
// points[i × capacityPerParticle + (start[i] + j) mod capacityPerParticle].
struct ParticleTrailHistory
{
    struct Point
    {
        float x, y, z, w;
    };

    explicit ParticleTrailHistory(MemLabelId label);
    ~ParticleTrailHistory();
    ParticleTrailHistory(const ParticleTrailHistory&) = delete;
    ParticleTrailHistory& operator=(const ParticleTrailHistory&) = delete;

    // Lays out n rows of ring size m (−1 keeps the current size, at least 4), keeping every
    // particle's points oldest first. False when the point buffer could not be allocated (the
    // history is then unchanged).
    bool Resize(size_t rows, int64_t ringSize);
    // Every particle's ring empty.
    void ResetAll();
    // Particle i takes particle j's ring: its indices and its points in ring order.
    void CopyEntry(size_t destination, size_t source);
    const Point& GetPoint(size_t particle, uint64_t j) const
    {
        return points[particle * capacityPerParticle + (start[particle] + j) % capacityPerParticle];
    }

    MemLabelId label;
    Point* points = nullptr;
    dynamic_array<uint64_t> last;
    dynamic_array<uint64_t> start;
    dynamic_array<uint64_t> count;
    uint64_t rows = 0;
    uint64_t capacityPerParticle = 0;
};

// The 30-word record in which particles are handed to scripts and to the lights module.
struct ScriptParticle
{
    float position[3];
    float velocity[3];
    float animatedVelocity[3];
    float initialVelocity[3];
    float rotationAxis[3];
    float rotation[3];
    float angularVelocity[3];
    float startSize[3];
    uint32_t color;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ScriptParticle) == 30 * 4, "a script particle is thirty 4-byte words");

class ParticleSystemParticles
{
public:
    static constexpr int kMaxEmitAccumulators = 2;
    // Every per-particle array ForEachPresentArray can visit: the vectors and rotations, sizes,
    // colour, seed, ribbon group, age, lifetime, noise, speed modifier, accumulators, custom data.
    static constexpr int kMaxPresentArrays = 9 + 3 + 3 + 3 + 3 + 3 + 3 + 5 + 3 + 3 + 1 + kMaxEmitAccumulators + 8;
    // Ring size of a newly made trail history.
    static constexpr int64_t kInitialTrailRingSize = 4;

    explicit ParticleSystemParticles(MemLabelId label);
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    size_t GetParticleCount() const { return position[0].size(); }
    // Capacity of the always-present arrays.
    size_t GetCapacity() const { return position[0].capacity(); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // Every present array gets capacity at least n (exactly n when it grows); bit sets reach n
    // bits; the trail history is laid out for n rows keeping its ring size.
    void Reserve(size_t n);
    // Every present array gets count n (new elements unspecified, custom data 0); bit sets grow
    // with 0 bits; new trail entries are empty.
    void Resize(size_t n);
    // Slot j over slot i in every present per-particle array, the light bit and the trail ring
    // (not the trigger bit).
    void CopyParticle(size_t destination, size_t source);
    // Makes room for k new particles under the limit: returns how many fit (the request is cut)
    // and sets *start to the 4-aligned index they are written from; the count is then the
    // aligned old count plus k, rounded up to 4, the capacity a multiple of 32. The caller writes
    // them and closes the gap with CompactNew(start, old count, written).
    size_t PrepareEmission(size_t maxParticles, size_t k, size_t* start);
    // Closes the gap of 0 to 3 empty slots between the old particles (c of them) and a block of
    // k new ones written from aligned index a; the count becomes c + k.
    void CompactNew(size_t alignedStart, size_t oldCount, size_t newCount);
    // Removes particle i: the last particle takes its slot; the order is not kept.
    void RemoveParticle(size_t index);
    // Removes the particles of [begin, end) whose agePercent is above 100, in groups of 4 from the
    // highest lane down, testing a group again after a particle moved into it. With keepTrails a
    // dead particle whose trail still has points stays. Each removal decrements *newParticles when
    // given. Returns the number removed; every array ends at the final count.
    size_t KillDead(size_t begin, size_t end, int* newParticles, bool keepTrails);

    void SetRecordsCollisions(bool on);
    void SetUsesTriggerBits(bool on);

    // Ensure operations: each sets its flag and makes its arrays present for the storage's count
    // and capacity with their initial values.
    void EnsureRotationAxis();
    void EnsureAngularVelocity();
    void Ensure3DRotation();
    void Ensure3DSize();
    void EnsureSize();
    void EnsureInitialVelocity();
    void EnsureNoiseSum();
    void EnsureNoiseImpulse();
    void EnsureSpeedModifier();
    void EnsureLightBits();
    void EnsureTrailHistory();
    void EnsureRibbonGroup();
    void EnsureCustomData(int stream);
    void EnsureEmitAccumulators(int count);
    // Clearing the 3D flags keeps their memory; the arrays come back with their initial values.
    void Clear3DRotation() { has3DRotation = false; }
    void Clear3DSize() { has3DSize = false; }
    void ClearTrailHistory() { hasTrailHistory = false; }

    // Fills n records from the particles starting at first.
    void ToScriptParticles(ScriptParticle* out, size_t n, size_t first) const;
    // Slots count … (count rounded up to 4) − 1 of the arrays the bounds read take copies of the
    // last particle (the capacity keeps those slots).
    void FillToMultipleOf4();
    // Empties the storage: no particles, no trigger lists, no trigger bits.
    void ResetParticleData();
    // trailVertexCount = the sum over particles with q > 0 points of 2q + 4.
    void UpdateTrailVertexCount();

    int32_t AddReference() { return referenceCount.fetch_add(1, std::memory_order_acq_rel) + 1; }
    // Returns the count left; the caller that sees 0 frees the storage (and the module block).
    int32_t ReleaseReference() { return referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    // Calls f(array) for every present per-particle float or word array.
    template<class F>
    void ForEachPresentArray(F&& f);

    ParticleFloatArray position[3];
    ParticleFloatArray velocity[3];
    ParticleFloatArray animatedVelocity[3];
    ParticleFloatArray initialVelocity[3];
    ParticleFloatArray rotationAxis[3];
    ParticleFloatArray rotation[3];
    ParticleFloatArray angularVelocity[3];
    ParticleFloatArray startSize[3];
    ParticleFloatArray size[3];
    ParticleWordArray color; // bytes r, g, b, a in memory order
    ParticleWordArray randomSeed;
    ParticleWordArray ribbonGroup;
    ParticleFloatArray agePercent;
    ParticleFloatArray invStartLifetime;
    ParticleFloatArray noiseSum[3];
    ParticleFloatArray noiseImpulse[3];
    ParticleFloatArray speedModifier;
    ParticleFloatArray emitAccumulator[kMaxEmitAccumulators];
    dynamic_bitset lightBits;
    dynamic_array<ParticleCollisionEvent> collisionEvents;
    dynamic_array<uint32_t> triggerInside;
    dynamic_array<uint32_t> triggerOutside;
    dynamic_array<uint32_t> triggerEnter;
    dynamic_array<uint32_t> triggerExit;
    dynamic_bitset triggerWasInside;
    ParticleTrailHistory trailHistory;
    uint64_t trailVertexCount = 0;
    ParticleWordArray customData1[4];
    ParticleWordArray customData2[4];

    bool hasRotationAxis = false;
    bool hasAngularVelocity = false;
    bool hasSize = false;
    bool has3DRotation = false;
    bool has3DSize = false;
    bool hasInitialVelocity = false;
    bool hasNoiseSum = false;
    bool hasNoiseImpulse = false;
    bool hasSpeedModifier = false;
    bool hasLightBits = false;
    bool hasTrailHistory = false;
    bool hasCustomData1 = false;
    bool hasCustomData2 = false;
    bool recordsCollisionEvents = false;
    bool hasTriggerBits = false;
    bool hasRibbonGroup = false;
    int32_t emitAccumulatorCount = 0;
    std::atomic<int32_t> referenceCount{1};

private:
    template<class TArray>
    void MakePresent(TArray& array, typename TArray::value_type value);

    MemLabelId m_Label;
};

template<class F>
void ParticleSystemParticles::ForEachPresentArray(F&& f)
{
    for (int i = 0; i < 3; ++i)
    {
        f(position[i]);
        f(velocity[i]);
        f(animatedVelocity[i]);
    }
    if (hasInitialVelocity)
        for (ParticleFloatArray& a : initialVelocity)
            f(a);
    if (hasRotationAxis)
        for (ParticleFloatArray& a : rotationAxis)
            f(a);
    f(rotation[2]);
    if (has3DRotation)
    {
        f(rotation[0]);
        f(rotation[1]);
    }
    if (hasAngularVelocity)
    {
        f(angularVelocity[2]);
        if (has3DRotation)
        {
            f(angularVelocity[0]);
            f(angularVelocity[1]);
        }
    }
    f(startSize[0]);
    if (has3DSize)
    {
        f(startSize[1]);
        f(startSize[2]);
    }
    if (hasSize)
    {
        f(size[0]);
        if (has3DSize)
        {
            f(size[1]);
            f(size[2]);
        }
    }
    f(color);
    f(randomSeed);
    if (hasRibbonGroup)
        f(ribbonGroup);
    f(agePercent);
    f(invStartLifetime);
    if (hasNoiseSum)
        for (ParticleFloatArray& a : noiseSum)
            f(a);
    if (hasNoiseImpulse)
        for (ParticleFloatArray& a : noiseImpulse)
            f(a);
    if (hasSpeedModifier)
        f(speedModifier);
    for (int i = 0; i < emitAccumulatorCount && i < kMaxEmitAccumulators; ++i)
        f(emitAccumulator[i]);
    if (hasCustomData1)
        for (ParticleWordArray& a : customData1)
            f(a);
    if (hasCustomData2)
        for (ParticleWordArray& a : customData2)
            f(a);
}
