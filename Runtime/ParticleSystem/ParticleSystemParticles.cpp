#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Memory/MemoryManager.h"

// ---- trail history ------------------------------------------------------------------------------

ParticleTrailHistory::ParticleTrailHistory(MemLabelId inLabel) : label(inLabel), last(inLabel), start(inLabel), count(inLabel)
{
}

ParticleTrailHistory::~ParticleTrailHistory()
{
    FreeMemory(points, label);
}

bool ParticleTrailHistory::Resize(size_t n, int64_t m)
{
    if (m < 0)
        m = std::max<int64_t>(static_cast<int64_t>(capacityPerParticle), ParticleSystemParticles::kInitialTrailRingSize);
    const uint64_t ring = static_cast<uint64_t>(m);
    if (last.size() < n)
    {
        last.resize_initialized(n, ring == 0 ? 0 : ring - 1);
        start.resize_initialized(n, 0);
        count.resize_initialized(n, 0);
        if (last.size() < n || start.size() < n || count.size() < n)
            return false;
    }
    if (rows >= n && ring == capacityPerParticle)
        return true;

    const size_t bytes = n * ring * sizeof(Point);
    Point* fresh = nullptr;
    if (bytes != 0)
    {
        fresh = static_cast<Point*>(AllocateMemory(bytes, 4, label, kAllocateOptionNone, __FILE__, __LINE__));
        if (fresh == nullptr)
            return false;
    }
    const size_t kept = std::min<size_t>(static_cast<size_t>(rows), n);
    for (size_t i = 0; i < n; ++i)
    {
        uint64_t c = i < kept ? std::min<uint64_t>(count[i], ring) : 0;
        // The newest points survive a shrinking ring.
        const uint64_t skip = i < kept ? count[i] - c : 0;
        for (uint64_t j = 0; j < c; ++j)
            fresh[i * ring + j] = GetPoint(i, skip + j);
        if (i < last.size())
        {
            count[i] = c;
            start[i] = 0;
            last[i] = ring == 0 ? (c == 0 ? 0 : c - 1) : (c + ring - 1) % ring;
        }
    }
    FreeMemory(points, label);
    points = fresh;
    rows = n;
    capacityPerParticle = ring;
    return true;
}

void ParticleTrailHistory::ResetAll()
{
    for (size_t i = 0; i < last.size(); ++i)
    {
        last[i] = capacityPerParticle == 0 ? 0 : capacityPerParticle - 1;
        start[i] = 0;
        count[i] = 0;
    }
}

void ParticleTrailHistory::CopyEntry(size_t destination, size_t source)
{
    if (destination == source || destination >= last.size() || source >= last.size())
        return;
    const uint64_t ring = capacityPerParticle;
    const uint64_t c = std::min<uint64_t>(count[source], ring);
    if (destination < rows && source < rows)
        for (uint64_t j = 0; j < c; ++j)
            points[destination * ring + j] = GetPoint(source, count[source] - c + j);
    count[destination] = c;
    start[destination] = 0;
    last[destination] = ring == 0 ? 0 : (c + ring - 1) % ring;
}

// ---- storage ------------------------------------------------------------------------------------

namespace
{
template<class TArray, size_t N>
void SetLabels(TArray (&arrays)[N], MemLabelId label)
{
    for (TArray& a : arrays)
        a.set_memory_label(label);
}

inline bool IsParticleDead(const ParticleFloatArray& age, size_t i)
{
    return age[i] > 100.0f;
}
} // namespace

ParticleSystemParticles::ParticleSystemParticles(MemLabelId label)
    : lightBits(label), collisionEvents(label), triggerInside(kMemDynamicArray), triggerOutside(kMemDynamicArray),
      triggerEnter(kMemDynamicArray), triggerExit(kMemDynamicArray), triggerWasInside(label), trailHistory(label), m_Label(label)
{
    SetLabels(position, label);
    SetLabels(velocity, label);
    SetLabels(animatedVelocity, label);
    SetLabels(initialVelocity, label);
    SetLabels(rotationAxis, label);
    SetLabels(rotation, label);
    SetLabels(angularVelocity, label);
    SetLabels(startSize, label);
    SetLabels(size, label);
    color.set_memory_label(label);
    randomSeed.set_memory_label(label);
    ribbonGroup.set_memory_label(label);
    agePercent.set_memory_label(label);
    invStartLifetime.set_memory_label(label);
    SetLabels(noiseSum, label);
    SetLabels(noiseImpulse, label);
    speedModifier.set_memory_label(label);
    SetLabels(emitAccumulator, label);
    SetLabels(customData1, label);
    SetLabels(customData2, label);
}

void ParticleSystemParticles::Reserve(size_t n)
{
    ForEachPresentArray([n](auto& a) { a.reserve(n); });
    if (hasLightBits && lightBits.size() < n)
        lightBits.resize(n, false);
    if (hasTriggerBits && triggerWasInside.size() < n)
        triggerWasInside.resize(n, false);
    if (hasTrailHistory)
        trailHistory.Resize(n, -1);
}

void ParticleSystemParticles::Resize(size_t n)
{
    const size_t before = GetParticleCount();
    ForEachPresentArray([n](auto& a) { a.resize_uninitialized(n, true); });
    // Where an allocation was refused every array ends at the least count reached, so that the
    // arrays always agree.
    size_t reached = n;
    ForEachPresentArray([&reached](auto& a) { reached = std::min(reached, a.size()); });
    if (reached < n)
        ForEachPresentArray([reached](auto& a) { a.resize_uninitialized(reached); });
    // Custom data of new particles starts at 0.
    auto zeroTail = [before, reached](ParticleWordArray* arrays) {
        for (int c = 0; c < 4; ++c)
            for (size_t i = before; i < reached; ++i)
                arrays[c][i] = 0;
    };
    if (hasCustomData1)
        zeroTail(customData1);
    if (hasCustomData2)
        zeroTail(customData2);
    if (hasLightBits && lightBits.size() < reached)
        lightBits.resize(reached, false);
    if (hasTriggerBits && triggerWasInside.size() < reached)
        triggerWasInside.resize(reached, false);
    if (hasTrailHistory && trailHistory.last.size() < reached)
        trailHistory.Resize(reached, -1);
}

void ParticleSystemParticles::CopyParticle(size_t destination, size_t source)
{
    ForEachPresentArray([destination, source](auto& a) { a[destination] = a[source]; });
    if (hasLightBits && destination < lightBits.size() && source < lightBits.size())
        lightBits.set(destination, lightBits.test(source));
    if (hasTrailHistory)
        trailHistory.CopyEntry(destination, source);
}

namespace
{
size_t RoundUpToMultiple(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

size_t ParticleSystemParticles::PrepareEmission(size_t maxParticles, size_t k, size_t* start)
{
    const size_t c = GetParticleCount();
    const size_t d = std::min(maxParticles, c + k);
    if (d < c + k)
        k = d > c ? d - c : 0;
    const size_t n = RoundUpToMultiple(RoundUpToMultiple(c, 4) + k, 4);
    Reserve(RoundUpToMultiple(n, 32));
    Resize(n);
    if (GetParticleCount() < n)
        k = 0; // the memory manager refused: nothing is emitted
    if (start != nullptr)
        *start = RoundUpToMultiple(std::min(d, c), 4);
    return k;
}

void ParticleSystemParticles::CompactNew(size_t alignedStart, size_t oldCount, size_t newCount)
{
    const size_t gap = alignedStart > oldCount ? alignedStart - oldCount : 0;
    if (gap > 0 && newCount > 0)
    {
        const size_t moved = std::min(newCount, gap);
        const size_t end = std::min(GetParticleCount(), alignedStart + newCount);
        const size_t from = end >= moved ? end - moved : 0;
        for (size_t j = 0; j < moved; ++j)
            CopyParticle(oldCount + j, from + j);
    }
    Resize(oldCount + newCount);
}

void ParticleSystemParticles::RemoveParticle(size_t index)
{
    const size_t count = GetParticleCount();
    if (index >= count)
        return;
    CopyParticle(index, count - 1);
    Resize(count - 1);
}

size_t ParticleSystemParticles::KillDead(size_t begin, size_t end, int* newParticles, bool keepTrails)
{
    size_t count = GetParticleCount();
    end = std::min(end, count);
    size_t removed = 0;
    // Most steps kill nobody: a branch-free scan for the first dead particle skips the rest.
    {
        const float* ages = agePercent.data();
        size_t first = begin;
        while (first + 8 <= end)
        {
            bool any = false;
            for (size_t k = 0; k < 8; ++k)
                any |= ages[first + k] > 100.0f;
            if (any)
                break;
            first += 8;
        }
        while (first < end && !(ages[first] > 100.0f))
            ++first;
        if (first >= end)
            return 0;
        begin = first / 4 * 4;
    }
    const bool trails = keepTrails && hasTrailHistory;
    // The walk decides every move from the ages (and trail counts) alone: it moves those at once
    // and records the moves of the other arrays, which are then made a few arrays at a time in
    // the walk's order. Each array is read at its tail and written at its dead slots as two
    // steady streams, where moving a particle through every array at once keeps two streams per
    // array open (some thirty), more than the processor's prefetching follows.
    float* floats[kMaxPresentArrays];
    uint32_t* words[kMaxPresentArrays];
    int floatCount = 0;
    int wordCount = 0;
    ForEachPresentArray([&](auto& a) {
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(a[0])>, float>)
        {
            if (&a != &agePercent)
                floats[floatCount++] = a.data();
        }
        else
            words[wordCount++] = a.data();
    });
    float* age = agePercent.data();
    const bool moveLightBits = hasLightBits;
    const bool moveTrails = hasTrailHistory;
    const auto isDead = [&](size_t i) { return age[i] > 100.0f && !(trails && i < trailHistory.count.size() && trailHistory.count[i] != 0); };
    // Moves recorded and not yet made (slot moveTo[k] takes slot moveFrom[k]'s values), made in
    // batches that stay in the first-level cache. Made in the same order in every array they
    // give each array the values the walk would have given it. Indices fit 32 bits: a storage
    // is limited to kMaxParticlesPerSystem particles.
    constexpr size_t kMoveBatch = 512;
    uint32_t moveTo[kMoveBatch];
    uint32_t moveFrom[kMoveBatch];
    size_t pending = 0;
    // Four arrays a pass (eight streams) share the loads of each move's indices.
    const auto moveArrays = [&moveTo, &moveFrom](auto** arrays, int n, size_t pending) {
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            auto* a = arrays[i];
            auto* b = arrays[i + 1];
            auto* c = arrays[i + 2];
            auto* d = arrays[i + 3];
            for (size_t k = 0; k < pending; ++k)
            {
                const uint32_t to = moveTo[k], from = moveFrom[k];
                a[to] = a[from];
                b[to] = b[from];
                c[to] = c[from];
                d[to] = d[from];
            }
        }
        for (; i < n; ++i)
        {
            auto* a = arrays[i];
            for (size_t k = 0; k < pending; ++k)
                a[moveTo[k]] = a[moveFrom[k]];
        }
    };
    // The count of moves is passed by value so that the walk keeps it in a register.
    const auto makeMovesOf = [&](size_t n) {
        moveArrays(floats, floatCount, n);
        moveArrays(words, wordCount, n);
    };
    const auto makeMoves = [&]() {
        makeMovesOf(pending);
        pending = 0;
    };
    if (!trails)
    {
        // Without the trail rule a particle is dead by its age alone, so each pass over a group
        // takes the dead lanes as a bit mask and follows it from the highest lane down, the dead
        // particles that moved in giving the mask of the next pass. A move whose particle is dead
        // is left out of the recorded moves: that slot is always written again (or dropped) later
        // in the walk, and a move out of it carries a dead particle too, left out in turn; so
        // every slot that ends holding a live particle holds its values in every array.
        // The groups holding a dead particle are first listed a stretch at a time by a scan
        // without branches (most groups have none): a group's lanes change only when the walk
        // reaches it or when they leave the storage as the last particles, so its listed mask
        // holds until then, cut to the count.
        constexpr size_t kScanGroups = 256;
        uint32_t hitGroup[kScanGroups];
        unsigned hitMask[kScanGroups];
        size_t group = begin;
        size_t waiting = 0;
        while (group < end && group < count)
        {
            const size_t scanEnd = std::min(group + 4 * kScanGroups, std::min(end, count));
            size_t hits = 0;
            for (; group < scanEnd && group + 4 <= count; group += 4)
            {
#if defined(__SSE2__)
                const unsigned mask = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(age + group), _mm_set1_ps(100.0f))));
#else
                unsigned mask = 0;
                for (size_t k = 0; k < 4; ++k)
                    mask |= static_cast<unsigned>(age[group + k] > 100.0f) << k;
#endif
                hitGroup[hits] = static_cast<uint32_t>(group);
                hitMask[hits] = mask;
                hits += mask != 0 ? 1 : 0;
            }
            if (group < scanEnd)
            {
                // The last group, cut by the count.
                unsigned mask = 0;
                for (size_t lane = group; lane < count; ++lane)
                    mask |= static_cast<unsigned>(age[lane] > 100.0f) << (lane - group);
                hitGroup[hits] = static_cast<uint32_t>(group);
                hitMask[hits] = mask;
                hits += mask != 0 ? 1 : 0;
                group += 4;
            }
            for (size_t h = 0; h < hits; ++h)
            {
                const size_t at = hitGroup[h];
                if (at >= end || at >= count)
                    break;
                unsigned dead = hitMask[h];
                while (dead != 0)
                {
                    // Lanes at or past the count left the storage (as last particles) meanwhile.
                    if (count < at + 4)
                        dead &= (1u << (count - at)) - 1u;
                    unsigned next = 0;
                    while (dead != 0)
                    {
                        const unsigned bit = 31u - static_cast<unsigned>(__builtin_clz(dead));
                        dead &= ~(1u << bit);
                        const size_t lane = at + bit;
                        --count;
                        ++removed;
                        if (lane == count)
                            continue;
                        const float moved = age[count];
                        age[lane] = moved;
                        const bool movedDead = moved > 100.0f;
                        next |= static_cast<unsigned>(movedDead) << bit;
                        moveTo[waiting] = static_cast<uint32_t>(lane);
                        moveFrom[waiting] = static_cast<uint32_t>(count);
                        waiting += movedDead ? 0 : 1;
                        if (waiting == kMoveBatch)
                        {
                            makeMovesOf(waiting);
                            waiting = 0;
                        }
                        if (moveLightBits && count < lightBits.size())
                            lightBits.set(lane, lightBits.test(count));
                        if (moveTrails)
                            trailHistory.CopyEntry(lane, count);
                    }
                    dead = next;
                }
                if (end > count)
                    end = count;
            }
        }
        pending = waiting;
    }
    else
    {
        for (size_t group = begin; group < end && group < count; group += 4)
        {
#if defined(__SSE2__)
            // A whole group alive (the common case) is passed with one comparison.
            if (group + 4 <= count && _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(age + group), _mm_set1_ps(100.0f))) == 0)
                continue;
#endif
            bool again = true;
            while (again)
            {
                again = false;
                const size_t top = std::min(group + 4, count);
                for (size_t lane = top; lane-- > group;)
                {
                    if (!isDead(lane))
                        continue;
                    --count;
                    if (lane != count)
                    {
                        age[lane] = age[count];
                        moveTo[pending] = static_cast<uint32_t>(lane);
                        moveFrom[pending] = static_cast<uint32_t>(count);
                        if (++pending == kMoveBatch)
                            makeMoves();
                        if (moveLightBits && count < lightBits.size())
                            lightBits.set(lane, lightBits.test(count));
                        if (moveTrails)
                            trailHistory.CopyEntry(lane, count);
                        // A particle that moved in may be dead as well (unless only trail keepers
                        // remain): then the group is walked again. Only moves change what a lane
                        // holds, and a particle moved in now stays in the group (a later move of this
                        // walk only takes it to a lower lane, tested there again), so testing each
                        // one where it lands finds every dead particle a test of the group after the
                        // walk would.
                        again |= isDead(lane);
                    }
                    ++removed;
                    if (end > count)
                        end = count;
                }
            }
        }
    }
    makeMoves();
    if (newParticles != nullptr)
        *newParticles -= static_cast<int>(removed);
    if (removed != 0)
        Resize(count);
    return removed;
}

void ParticleSystemParticles::SetRecordsCollisions(bool on)
{
    recordsCollisionEvents = on;
    if (!on)
        collisionEvents.clear();
}

void ParticleSystemParticles::SetUsesTriggerBits(bool on)
{
    if (on == hasTriggerBits)
        return;
    hasTriggerBits = on;
    if (on)
    {
        triggerWasInside.resize(0);
        triggerWasInside.resize(GetParticleCount(), false);
    }
    else
        triggerWasInside = dynamic_bitset(m_Label);
}

template<class TArray>
void ParticleSystemParticles::MakePresent(TArray& array, typename TArray::value_type value)
{
    array.reserve(GetCapacity());
    array.resize_uninitialized(GetParticleCount(), true);
    for (size_t i = 0; i < array.size(); ++i)
        array[i] = value;
}

void ParticleSystemParticles::EnsureRotationAxis()
{
    if (hasRotationAxis)
        return;
    MakePresent(rotationAxis[0], 0.0f);
    MakePresent(rotationAxis[1], 1.0f);
    MakePresent(rotationAxis[2], 0.0f);
    hasRotationAxis = true;
}

void ParticleSystemParticles::EnsureAngularVelocity()
{
    if (hasAngularVelocity)
        return;
    MakePresent(angularVelocity[2], 0.0f);
    if (has3DRotation)
    {
        MakePresent(angularVelocity[0], 0.0f);
        MakePresent(angularVelocity[1], 0.0f);
    }
    hasAngularVelocity = true;
}

void ParticleSystemParticles::Ensure3DRotation()
{
    if (has3DRotation)
        return;
    MakePresent(rotation[0], 0.0f);
    MakePresent(rotation[1], 0.0f);
    if (hasAngularVelocity)
    {
        MakePresent(angularVelocity[0], 0.0f);
        MakePresent(angularVelocity[1], 0.0f);
    }
    has3DRotation = true;
}

void ParticleSystemParticles::Ensure3DSize()
{
    if (has3DSize)
        return;
    auto copyX = [this](ParticleFloatArray* arrays) {
        for (int axis = 1; axis < 3; ++axis)
        {
            ParticleFloatArray& a = arrays[axis];
            a.reserve(GetCapacity());
            a.resize_uninitialized(GetParticleCount(), true);
            for (size_t i = 0; i < a.size() && i < arrays[0].size(); ++i)
                a[i] = arrays[0][i];
        }
    };
    copyX(startSize);
    if (hasSize)
        copyX(size);
    has3DSize = true;
}

void ParticleSystemParticles::EnsureSize()
{
    if (hasSize)
        return;
    MakePresent(size[0], 0.0f);
    if (has3DSize)
    {
        MakePresent(size[1], 0.0f);
        MakePresent(size[2], 0.0f);
    }
    hasSize = true;
}

void ParticleSystemParticles::EnsureInitialVelocity()
{
    if (hasInitialVelocity)
        return;
    for (ParticleFloatArray& a : initialVelocity)
        MakePresent(a, 0.0f);
    hasInitialVelocity = true;
}

void ParticleSystemParticles::EnsureNoiseSum()
{
    if (hasNoiseSum)
        return;
    for (ParticleFloatArray& a : noiseSum)
        MakePresent(a, 0.0f);
    hasNoiseSum = true;
}

void ParticleSystemParticles::EnsureNoiseImpulse()
{
    if (hasNoiseImpulse)
        return;
    for (ParticleFloatArray& a : noiseImpulse)
        MakePresent(a, 0.0f);
    hasNoiseImpulse = true;
}

void ParticleSystemParticles::EnsureSpeedModifier()
{
    if (hasSpeedModifier)
        return;
    MakePresent(speedModifier, 1.0f);
    hasSpeedModifier = true;
}

void ParticleSystemParticles::EnsureLightBits()
{
    if (hasLightBits)
        return;
    lightBits.resize(0);
    lightBits.resize(std::max(GetParticleCount(), GetCapacity()), false);
    hasLightBits = true;
}

void ParticleSystemParticles::EnsureTrailHistory()
{
    if (hasTrailHistory)
        return;
    trailHistory.Resize(0, 0);
    trailHistory.last.clear();
    trailHistory.start.clear();
    trailHistory.count.clear();
    trailHistory.Resize(std::max(GetParticleCount(), GetCapacity()), kInitialTrailRingSize);
    trailHistory.ResetAll();
    hasTrailHistory = true;
}

void ParticleSystemParticles::EnsureRibbonGroup()
{
    if (hasRibbonGroup)
        return;
    MakePresent(ribbonGroup, 0u);
    hasRibbonGroup = true;
}

void ParticleSystemParticles::EnsureCustomData(int stream)
{
    bool& has = stream == 0 ? hasCustomData1 : hasCustomData2;
    if (has || stream < 0 || stream > 1)
        return;
    for (ParticleWordArray& a : stream == 0 ? customData1 : customData2)
        MakePresent(a, 0u);
    has = true;
}

void ParticleSystemParticles::EnsureEmitAccumulators(int count)
{
    count = std::clamp(count, 0, kMaxEmitAccumulators);
    for (int i = emitAccumulatorCount; i < count; ++i)
        MakePresent(emitAccumulator[i], 0.0f);
    if (count > emitAccumulatorCount)
        emitAccumulatorCount = count;
}

void ParticleSystemParticles::ToScriptParticles(ScriptParticle* out, size_t n, size_t first) const
{
    const size_t count = GetParticleCount();
    for (size_t k = 0; k < n && first + k < count; ++k)
    {
        const size_t i = first + k;
        ScriptParticle& p = out[k];
        for (int axis = 0; axis < 3; ++axis)
        {
            p.position[axis] = position[axis][i];
            p.velocity[axis] = velocity[axis][i];
            p.animatedVelocity[axis] = animatedVelocity[axis][i];
            p.initialVelocity[axis] = hasInitialVelocity ? initialVelocity[axis][i] : 0.0f;
            p.rotationAxis[axis] = hasRotationAxis ? rotationAxis[axis][i] : (axis == 1 ? 1.0f : 0.0f);
            const bool threeD = axis == 2 || has3DRotation;
            p.rotation[axis] = threeD ? rotation[axis][i] : 0.0f;
            p.angularVelocity[axis] = hasAngularVelocity && threeD ? angularVelocity[axis][i] : 0.0f;
            p.startSize[axis] = has3DSize ? startSize[axis][i] : startSize[0][i];
        }
        p.color = color[i];
        p.randomSeed = randomSeed[i];
        p.remainingLifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
        p.startLifetime = 1.0f / invStartLifetime[i];
        for (int a = 0; a < kMaxEmitAccumulators; ++a)
            p.emitAccumulator[a] = a < emitAccumulatorCount ? emitAccumulator[a][i] : 0.0f;
    }
}

void ParticleSystemParticles::FillToMultipleOf4()
{
    const size_t count = GetParticleCount();
    if (count == 0)
        return;
    const size_t padded = (count + 3) & ~size_t(3);
    auto fill = [count, padded](ParticleFloatArray& a) {
        if (a.capacity() < padded)
            return;
        float* data = a.data();
        for (size_t i = count; i < padded; ++i)
            data[i] = data[count - 1];
    };
    for (int axis = 0; axis < 3; ++axis)
    {
        fill(position[axis]);
        fill(velocity[axis]);
        fill(animatedVelocity[axis]);
        if (axis == 0 || has3DSize)
            fill(startSize[axis]);
        if (hasSize && (axis == 0 || has3DSize))
            fill(size[axis]);
        if (axis == 2 || has3DRotation)
            fill(rotation[axis]);
    }
    fill(agePercent);
}

void ParticleSystemParticles::ResetParticleData()
{
    Resize(0);
    triggerInside.clear();
    triggerOutside.clear();
    triggerEnter.clear();
    triggerExit.clear();
    triggerWasInside.set_all(false);
}

void ParticleSystemParticles::UpdateTrailVertexCount()
{
    uint64_t total = 0;
    const size_t count = std::min(GetParticleCount(), trailHistory.count.size());
    for (size_t i = 0; i < count; ++i)
        if (const uint64_t q = trailHistory.count[i])
            total += 2 * q + 4;
    trailVertexCount = total;
}
