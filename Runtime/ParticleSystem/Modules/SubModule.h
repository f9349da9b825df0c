// Sub-emitters: other particle systems that spawn particles at the birth (continuously while a
// particle lives), collision or death of this system's particles. The module keeps the list and
// its stored form, answers the core's questions about it (main thread: references are resolved
// there), and performs the birth emission on the update job from the lists the step was prepared
// with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;
class ParticleSystemParticles;
struct ParticleSystemUpdateData;

// One element of the list: the sub-emitter system, when it fires (0 birth, 1 collision, every
// higher value death; stored unclamped) and what its particles take from the parent particle.
struct ParticleSubEmitterEntry
{
    ParticleObjectReference emitter = 0; // the ParticleSystem
    int32_t type = 0;
    int32_t properties = 0;

    static const char* GetTypeString() { return "SubEmitterData"; }
    // The stored form (SubModuleTransfer.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(ParticleSubEmitterEntry) == 12, "three 32-bit fields");

class SubModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SubModule"; }
    static constexpr int kVersion = 2;
    // The per-particle start-delay value of a birth sub-emitter.
    static constexpr uint32_t kStartDelayOffset = 0x34BFA39Au;

    explicit SubModule(MemLabelId label) : subEmitters(label) {}

    bool Reset()
    {
        enabled = false;
        subEmitters.clear();
        return true;
    }

    // The stored form (SubModuleTransfer.h).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The live, deduplicated sub-emitters in the order birth, collision, death (each by instance
    // id), skipping `self`; nothing when the module is off. `systems` (and `properties` when given)
    // hold at least CountSubEmitterEntries elements. Returns the total. Main thread.
    size_t GetSubEmitters(ParticleSystem** systems, int32_t* properties, int32_t* birthCount, int32_t* collisionCount, int32_t* deathCount,
        const ParticleSystem* self = nullptr) const;
    // The list's length, except that a single element that does not resolve counts 0.
    size_t CountSubEmitterEntries() const;
    // Whether an element (live or not) passes its parent's size on.
    bool InheritsSize() const;
    // The birth emission of the step for parent particles [first, end) over the step dt. Runs on
    // the parent's update job; the children are scheduled behind it.
    static void PostUpdate(const ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t first, size_t end, float dt);

    dynamic_array<ParticleSubEmitterEntry> subEmitters;
};
