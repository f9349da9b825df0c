/*
 * Builds, resets and frees the single memory block that holds a particle system's modules. Create
 * allocates raw memory, constructs the modules in it and calls ResetAll; if that fails, it hands
 * the half-reset block to Destroy and returns null.
 */
#include "Runtime/ParticleSystem/ParticleSystemModules.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"

// The external forces and trigger modules take no label and are default-constructed in their
// place.
ParticleSystemModules::ParticleSystemModules(MemLabelId label)
    : initial(label), shape(label), emission(label), size(label), rotation(label), color(label), uv(label), velocity(label),
      inheritVelocity(label), force(label), clampVelocity(label), noise(label), sizeBySpeed(label), rotationBySpeed(label),
      colorBySpeed(label), collision(label), trail(label), sub(label), lights(label), customData(label)
{
}

bool ParticleSystemModules::ResetAll()
{
    // Stops at the first module that cannot allocate: the caller throws the block away.
    return initial.Reset() && shape.Reset() && emission.Reset() && size.Reset() && rotation.Reset() && color.Reset() && uv.Reset() &&
        velocity.Reset() && inheritVelocity.Reset() && force.Reset() && externalForces.Reset() && clampVelocity.Reset() &&
        noise.Reset() && sizeBySpeed.Reset() && rotationBySpeed.Reset() && colorBySpeed.Reset() && collision.Reset() &&
        trail.Reset() && trigger.Reset() && sub.Reset() && lights.Reset() && customData.Reset();
}

ParticleSystemModules* ParticleSystemModules::Create(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(ParticleSystemModules), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Construction completes before any reset, so Destroy can run the full destructor even when
    // ResetAll stopped early.
    ParticleSystemModules* modules = new (memory) ParticleSystemModules(label);
    if (!modules->ResetAll())
    {
        Destroy(modules, label);
        return nullptr;
    }
    return modules;
}

void ParticleSystemModules::Destroy(ParticleSystemModules* modules, MemLabelId label)
{
    if (modules == nullptr)
        return;
    // Placement new needs an explicit destructor call; the label must be the one given to Create.
    modules->~ParticleSystemModules();
    FreeMemory(modules, label);
}

// Index 0 gives initial, 21 gives customData, and -1 or 22 gives null. The table must follow the
// member order, and a new module has to be added here, in ResetAll and in kModuleCount.
ParticleSystemModule* ParticleSystemModules::GetModule(int index)
{
    ParticleSystemModule* const all[kModuleCount] = {&initial, &shape, &emission, &size, &rotation, &color, &uv, &velocity,
        &inheritVelocity, &force, &externalForces, &clampVelocity, &noise, &sizeBySpeed, &rotationBySpeed, &colorBySpeed,
        &collision, &trail, &trigger, &sub, &lights, &customData};
    return index >= 0 && index < kModuleCount ? all[index] : nullptr;
}
