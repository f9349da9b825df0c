// The trigger module: colliders resolved on the main thread, the particles' swept test through
// the physics interfaces in records of four, the actions in their fixed order, and its bindings.
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/DynamicBitset.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ParticleCollisionRecords.h"
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleKernels.h"
#include "Runtime/ParticleSystem/ParticleMatrixMath.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

namespace
{
// Past 100 %, so that the core's removal of dead particles takes it.
constexpr float kKilledAgePercent = 100.00001f;

// Indices are narrowed to 32 bits, the element type of the trigger lists.
void Append(dynamic_array<uint32_t>& list, size_t index)
{
    list.push_back(static_cast<uint32_t>(index));
}
} // namespace

// Walks the references in slot order and adds at most one collider for each. Duplicates are kept:
// two references into one game object list its collider twice.
void TriggerModule::ResolveColliders(ParticleSystemUpdateData& data) const
{
    // Cleared before anything can be skipped, so colliders from an earlier call never remain in
    // the lists.
    data.triggerColliders.clear();
    data.triggerColliders2D.clear();
    for (ParticleObjectReference id : collisionShapes)
    {
        // Only objects already loaded count: a reference to one that is not is skipped.
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        // The type test has to come before the cast to Component below, since a reference may
        // resolve to an object of another type.
        if (object == nullptr || !object->IsDerivedFrom(&ClassType::Component))
            continue;
        GameObject* go = static_cast<Component*>(object)->GetGameObject();
        if (go == nullptr)
            continue;
        // Component order decides, across both dimensions: with a Collider2D ahead of a Collider
        // on the same object, the 2D one is listed and the search ends there.
        for (int c = 0; c < go->GetComponentCount(); ++c)
        {
            Component* component = go->GetComponentPtrAtIndex(c);
            if (component == nullptr)
                continue;
            if (component->IsDerivedFrom(&ClassType::Collider))
            {
                data.triggerColliders.push_back(reinterpret_cast<Collider*>(component));
                break;
            }
            if (component->IsDerivedFrom(&ClassType::Collider2D))
            {
                data.triggerColliders2D.push_back(reinterpret_cast<Collider2D*>(component));
                break;
            }
        }
    }
    // An interface is fetched when its list has entries; otherwise the pointer is null, and
    // PostUpdate skips that dimension.
    data.raycast = data.triggerColliders.empty() ? nullptr : GetIRaycast();
    data.physics2D = data.triggerColliders2D.empty() ? nullptr : GetIPhysics2D();
}

// Finds which particles are inside now, compares that with the stored bits of the previous step,
// and then applies the actions. The comparison must finish before the bits are overwritten.
void TriggerModule::PostUpdate(const ParticleSystemUpdateData& data, const ParticleSystemMainSettings& settings, const ParticleSystemState& state,
    ParticleSystemParticles& p, size_t first, float dt) const
{
    // Emptied ahead of the early return, so a call with nothing to do leaves no old indices
    // behind. The enter and exit lists are not cleared here: their entries are appended to what
    // they already hold.
    p.triggerInside.clear();
    p.triggerOutside.clear();
    const size_t count = p.GetParticleCount();
    if (first >= count || (inside == kTriggerActionIgnore && outside == kTriggerActionIgnore && enter == kTriggerActionIgnore &&
                              exit == kTriggerActionIgnore))
        return;
    // Must precede the reads of hasTriggerBits below, which decide whether there is a previous
    // state to compare with.
    p.SetUsesTriggerBits(NeedsInsideBits());
    // Slots added by the resize start as false, so a new particle counts as having been outside.
    if (p.hasTriggerBits && p.triggerWasInside.size() < count)
        p.triggerWasInside.resize(count, false);
    const bool bits = p.hasTriggerBits;

    // With colliders but no interface the test is skipped, the results stay 0, and the particles
    // count as outside.
    const bool any3D = !data.triggerColliders.empty() && data.raycast != nullptr;
    const bool any2D = !data.triggerColliders2D.empty() && data.physics2D != nullptr;
    if (data.triggerColliders.empty() && data.triggerColliders2D.empty())
    {
        // Nothing to be inside of: whoever was inside has left.
        if (bits)
        {
            // Runs from 0 and not from first, because the bits of the whole array are reset below.
            // The reset makes each exit fire once. This path returns before the outside action is
            // reached.
            for (size_t i = 0; i < count; ++i)
            {
                if (!p.triggerWasInside.test(i))
                    continue;
                if (exit == kTriggerActionCallback)
                    Append(p.triggerExit, i);
                else if (exit == kTriggerActionKill)
                    p.agePercent[i] = kKilledAgePercent;
            }
            p.triggerWasInside.set_all(false);
        }
        return;
    }

    // One record per four particles from `first`; spare lanes repeat lane 0 and name the index
    // one past the last particle.
    dynamic_array<ParticleTriggerGroup, 16> groups(kMemTempJobAlloc);
    // Rounded up to whole records: first 3 and count 10 leave 7 particles, and (7 + 3) / 4 gives 2
    // records with one spare lane.
    groups.resize_uninitialized((count - first + 3) / 4);
    // Unless moveWithTransform is 1, both ends of the sweep go through localToWorld; with 1 they
    // are used as they stand.
    const bool toWorld = settings.moveWithTransform != 1;
    const ParticleFloatArray* sizes = p.hasSize ? p.size : p.startSize;
    // Size is treated as a diameter: size 3 with a radiusScale of 1 gives a radius of 1.5.
    const float factor = radiusScale * 0.5f;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        ParticleTriggerGroup& group = groups[g];
        for (int lane = 0; lane < 4; ++lane)
        {
            // With first 3 and count 10, record 1 covers indices 7 to 10. Index 10 is past the
            // end, so that lane reads particle 7 instead of running off the arrays.
            size_t i = first + g * 4 + size_t(lane);
            const bool spare = i >= count;
            if (spare)
                i = first + g * 4;
            Vector3f current(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                p.velocity[2][i] + p.animatedVelocity[2][i]);
            // The start of the sweep is rebuilt from the total velocity, animated part included,
            // instead of being stored. Both ends then use the same matrix, so movement of the
            // transform itself is not swept.
            Vector3f previous = current - v * dt;
            if (toWorld)
            {
                current = ParticleMultiplyPoint(state.localToWorld, current);
                previous = ParticleMultiplyPoint(state.localToWorld, previous);
            }
            float size = sizes[0][i];
            // The test uses one radius, so the largest of the three axes is taken.
            if (p.has3DSize)
                size = std::max(size, std::max(sizes[1][i], sizes[2][i]));
            group.index[lane] = static_cast<int32_t>(spare ? count : i);
            group.previousX[lane] = previous.x, group.previousY[lane] = previous.y, group.previousZ[lane] = previous.z;
            group.currentX[lane] = current.x, group.currentY[lane] = current.y, group.currentZ[lane] = current.z;
            group.radius[lane] = factor * size;
            // The records were allocated uninitialized, and a lane that no test writes to must
            // read as outside.
            group.result[lane] = 0;
        }
    }
    // Both tests receive the same records, so particles are matched against 3D and 2D colliders
    // before the results are read once below.
    if (any3D)
        data.raycast->TestParticleTriggers(groups, data.triggerColliders.data(), static_cast<int>(data.triggerColliders.size()));
    if (any2D)
        data.physics2D->TestParticleTriggers(groups, data.triggerColliders2D.data(), static_cast<int>(data.triggerColliders2D.size()));

    dynamic_bitset in(count, false, kMemTempJobAlloc);
    for (size_t g = 0; g < groups.size(); ++g)
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = first + g * 4 + size_t(lane);
            // The bound drops the spare lanes, whose result belongs to a repeated particle. Bits
            // below first stay false and are not read.
            if (i < count && groups[g].result[lane] != 0)
                in.set(i);
        }
    // Without stored bits the answer is false, so no exit can be seen.
    auto was = [&](size_t i) { return bits && p.triggerWasInside.test(i); };
    if (inside == kTriggerActionCallback)
        for (size_t i = first; i < count; ++i)
            if (in.test(i))
                Append(p.triggerInside, i);
    if (outside == kTriggerActionCallback)
        for (size_t i = first; i < count; ++i)
            if (!in.test(i))
                Append(p.triggerOutside, i);
    if (enter == kTriggerActionCallback)
        for (size_t i = first; i < count; ++i)
            if (in.test(i) && !was(i))
                Append(p.triggerEnter, i);
    if (exit == kTriggerActionCallback)
        for (size_t i = first; i < count; ++i)
            if (!in.test(i) && was(i))
                Append(p.triggerExit, i);
    // Has to run before the bits are replaced below, since it still needs the previous state.
    if (exit == kTriggerActionKill)
        for (size_t i = first; i < count; ++i)
            if (!in.test(i) && was(i))
                p.agePercent[i] = kKilledAgePercent;
    // From here on the previous state is gone; the kills that follow look at the current state
    // alone.
    if (bits)
        for (size_t i = first; i < count; ++i)
            p.triggerWasInside.set(i, in.test(i));
    // A kill on entering needs no history: the first step that finds the particle inside ends it,
    // which is why NeedsInsideBits leaves this case out. A particle already put in a callback list
    // can still be killed here.
    if (inside == kTriggerActionKill || enter == kTriggerActionKill)
        for (size_t i = first; i < count; ++i)
            if (in.test(i))
                p.agePercent[i] = kKilledAgePercent;
    if (outside == kTriggerActionKill)
        for (size_t i = first; i < count; ++i)
            if (!in.test(i))
                p.agePercent[i] = kKilledAgePercent;
}

// ---- bindings ------------------------------------------------------------------------------------

const char* const TriggerModulePropertyBindings::kNames[kRowCount] = {
    "TriggerModule.enabled",
    "TriggerModule.radiusScale",
};

// The row number is registered with the name and comes back as index in GetValue and SetValue, so
// the order of kNames must match the cases there.
void TriggerModulePropertyBindings::RegisterBindings(ParticleSystemPropertyBindings& table) const
{
    for (int32_t i = 0; i < kRowCount; ++i)
        table.AddBinding(ParticleBindingNameHash(kNames[i]), this, i == 0 ? ParticleBindingBoolType() : ParticleBindingFloatType(), i);
}

// The flag is reported as 1 or 0, and an index outside the table reads as 0.
float TriggerModulePropertyBindings::GetValue(const ParticleSystem& system, int32_t index) const
{
    const TriggerModule& m = system.GetModules().trigger;
    return index == 0 ? (m.enabled ? 1.0f : 0.0f) : (index == 1 ? m.radiusScale : 0.0f);
}

void TriggerModulePropertyBindings::SetValue(ParticleSystem& system, int32_t index, float value) const
{
    // Rejected before the sync, so a bad index neither waits nor changes anything.
    if (index < 0 || index >= kRowCount)
        return;
    // The sync comes before the module is written to.
    SyncParticleSystemForSet(system);
    TriggerModule& m = system.GetModules().trigger;
    if (index == 0)
        m.enabled = ParticleBindingBoolValue(value);
    else
        m.radiusScale = ClampParticleValue(value, TriggerModule::kMinimumRadiusScale, INFINITY);
}
