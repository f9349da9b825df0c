// The sub-emitter module's listing of live sub-emitters and the continuous birth emission of its
// children, four parent particles at a time.
#include "Runtime/ParticleSystem/Modules/SubModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

namespace
{
// One resolved list element while GetSubEmitters sorts and deduplicates. The kind and instance ID
// together form its sort key and its identity.
struct ListedSubEmitter
{
    int32_t kind; // 0 birth, 1 collision, 2 death
    int32_t instanceID;
    ParticleSystem* system;
    int32_t properties;
};

// Folds the unclamped stored type into three kinds: -3 gives birth, 1 collision, 7 death.
// GetSubEmitters indexes its three counters with the result, so it must stay within 0 to 2.
int32_t SubEmitterKind(int32_t type)
{
    return type <= kParticleSubEmitterBirth ? kParticleSubEmitterBirth : (type == kParticleSubEmitterCollision ? kParticleSubEmitterCollision : kParticleSubEmitterDeath);
}

bool IsLiveSubEmitter(const ParticleSystem* system)
{
    const GameObject* go = system != nullptr ? system->GetGameObject() : nullptr;
    return go != nullptr && go->IsSelfActive();
}
} // namespace

// Resolves and filters the list into a temporary array, sorts it, then writes each distinct pair
// of kind and system once. Elements (death, id 7), (birth, 9), (birth, 9), (birth, 4) come out as
// 4, 9, 7 with counts 2, 0, 1 and a total of 3. The grouping lets a caller find each trigger's
// range from the counts alone.
size_t SubModule::GetSubEmitters(ParticleSystem** systems, int32_t* properties, int32_t* birthCount, int32_t* collisionCount, int32_t* deathCount,
    const ParticleSystem* self) const
{
    int32_t counts[3] = {0, 0, 0};
    size_t total = 0;
    if (enabled)
    {
        dynamic_array<ListedSubEmitter> listed(kMemTempAlloc);
        listed.reserve(subEmitters.size());
        for (const ParticleSubEmitterEntry& entry : subEmitters)
        {
            ParticleSystem* system = ParticleSystem::ResolveSubEmitter(entry.emitter);
            // A system that names itself would spawn into the storage it is stepping.
            if (system == self || !IsLiveSubEmitter(system))
                continue;
            listed.push_back(ListedSubEmitter{SubEmitterKind(entry.type), system->GetInstanceID(), system, entry.properties});
        }
        // Stability matters for duplicates: equal elements keep their list order, so the
        // properties of the earliest one survive below.
        std::stable_sort(listed.begin(), listed.end(), [](const ListedSubEmitter& a, const ListedSubEmitter& b) {
            return a.kind != b.kind ? a.kind < b.kind : a.instanceID < b.instanceID;
        });
        for (size_t i = 0; i < listed.size(); ++i)
        {
            // Sorting made duplicates adjacent, so comparing with the previous element is enough,
            // even for a run of three.
            if (i > 0 && listed[i].kind == listed[i - 1].kind && listed[i].instanceID == listed[i - 1].instanceID)
                continue; // the same system twice for one trigger fires once
            systems[total] = listed[i].system;
            if (properties != nullptr)
                properties[total] = listed[i].properties;
            ++counts[listed[i].kind];
            ++total;
        }
    }
    // The counts are written for a disabled module too, as zeros.
    if (birthCount != nullptr)
        *birthCount = counts[0];
    if (collisionCount != nullptr)
        *collisionCount = counts[1];
    if (deathCount != nullptr)
        *deathCount = counts[2];
    return total;
}

size_t SubModule::CountSubEmitterEntries() const
{
    // The conversion of old data leaves one birth element with reference 0 when it found no
    // sub-emitter; this keeps such a list from counting as one. Longer lists count unresolved
    // elements too, so the result is an upper bound for GetSubEmitters.
    if (subEmitters.size() == 1 && ParticleSystem::ResolveSubEmitter(subEmitters[0].emitter) == nullptr)
        return 0;
    return subEmitters.size();
}

bool SubModule::InheritsSize() const
{
    for (const ParticleSubEmitterEntry& entry : subEmitters)
        if ((entry.properties & kParticleSubEmitterInheritSize) != 0)
            return true;
    return false;
}

void SubModule::PostUpdate(const ParticleSystemUpdateData& data, ParticleSystemParticles& p, size_t first, size_t end, float dt)
{
    if (data.birthCount <= 0 || first >= end || data.state == nullptr)
        return;
    const uint32_t emissionWord = data.state->random.x;
    for (int32_t entry = 0; entry < data.birthCount; ++entry)
    {
        const ParticleSubEmitterLink& link = data.subEmitters[size_t(entry)];
        const ParticleSystem& child = *link.system;
        const ParticleSystemMainSettings& childSettings = child.GetMainSettings();
        // A looping child has no end to its emission; any other stops once its length has passed
        // since the delay.
        const float window = childSettings.looping ? INFINITY : childSettings.lengthInSec;
        const MinMaxCurve& startDelay = childSettings.startDelay;
        const EmissionModule& childEmission = child.GetModules().emission;
        const float rate = childEmission.rateOverTime.scalar + childEmission.rateOverDistance.scalar;
        const bool hasCarry = entry < ParticleSystemParticles::kMaxEmitAccumulators && entry < p.emitAccumulatorCount;
        // The count changes only in the children: the range stays this storage's.
        end = std::min(end, p.GetParticleCount());
        for (size_t i = first; i < end; i += 4)
        {
            const size_t lanes = std::min<size_t>(4, end - i);
            float delay[4], c[4], t[4];
            bool emits[4];
            for (size_t k = 0; k < 4; ++k)
            {
                emits[k] = false;
                if (k >= lanes)
                    continue;
                // The value depends only on the particle's seed and a fixed offset, so a parent
                // draws the same random value in every step.
                const float r = GenerateParticleRandom(p.randomSeed[i + k], kStartDelayOffset);
                delay[k] = startDelay.Evaluate(0.0f, r);
                const float inverse = p.invStartLifetime[i + k];
                // c is the share of the parent's lifetime passed since the delay, t the same in
                // seconds. With a lifetime of 4 s (inverse 0.25), an age of 50 and a delay of 1 s,
                // c is 0.5 - 0.25 = 0.25 and t is 1 s.
                c[k] = p.agePercent[i + k] * 0.01f - inverse * delay[k];
                t[k] = c[k] / inverse;
                // An inverse of 0 makes t infinite or NaN; the strict comparison rejects both,
                // even against an infinite window.
                emits[k] = c[k] >= 0.0f && c[k] < 1.0f && t[k] < window;
            }
            for (size_t k = 0; k < lanes; ++k)
            {
                if (!emits[k])
                    continue;
                const size_t index = i + k;
                const float inverse = p.invStartLifetime[index];
                // The same clock at the start of the step: with the numbers above and dt 0.1, the
                // age was 47.5, giving 0.225 / 0.25 = 0.9 s. It is negative when the delay ran out
                // during this step.
                const float t0 = ((p.agePercent[index] - inverse * dt * 100.0f) * 0.01f - inverse * delay[k]) / inverse;
                ParticleEmissionState state;
                state.accumulators[0] = 0.0f;
                if (hasCarry)
                    state.accumulators[1] = p.emitAccumulator[entry][index];
                else
                {
                    // Without a stored carry, the fraction is rebuilt from the elapsed time: 1.3 s
                    // at rate 5 gives 6.5, so 0.5. A non-finite product would turn into NaN here
                    // and starts from 0 instead.
                    const float x = t[k] * rate;
                    state.accumulators[1] = std::isfinite(x) ? x - std::floor(x) : 0.0f;
                }
                // The word is shared by the whole step, and the particle's own seed separates the
                // parents; the unsigned sum may wrap.
                state.random.SetSeed(p.randomSeed[index] + emissionWord);
                ParticleSystem::TriggerSubEmitter(state, link, data, p, ParticleSystem::kSubEmitterEventBirth, entry, index, t0, t[k], c[k], window);
                // Stores what the trigger left over, so the next step continues from this
                // fraction.
                if (hasCarry)
                    p.emitAccumulator[entry][index] = state.accumulators[1];
            }
        }
    }
}
