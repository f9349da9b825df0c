// The bindings of OndrelEngine.ParticleSystem and its description.
#include "Managed/OndrelEngine/ParticleSystemModule/ParticleSystem.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
// Only the full form crosses into the engine. The object itself goes along as the first argument,
// which the signature string leaves out. Simulate(2.0f) arrives here as (2.0f, true, true, true).
void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep)
{
    MR_ICALL("OndrelEngine.ParticleSystem::Simulate(System.Single,System.Boolean,System.Boolean,System.Boolean)",
        void (*)(mr::Ref<ParticleSystem>, float, bool, bool, bool))(mr::Ref<ParticleSystem>(this), t, withChildren, restart, fixedTimeStep);
}

void ParticleSystem::Play(bool withChildren)
{
    MR_ICALL("OndrelEngine.ParticleSystem::Play(System.Boolean)", void (*)(mr::Ref<ParticleSystem>, bool))(mr::Ref<ParticleSystem>(this), withChildren);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::ParticleSystem, c)
{
    c.Name(OndrelEngine::kParticleSystemModuleAssembly, "OndrelEngine", "ParticleSystem").Sealed();
    MR_CTOR(c, ctor);
    using OndrelEngine::ParticleSystem;
    // Simulate and Play are overloaded, so each entry spells out a signature to pick its form; the
    // bare name would be ambiguous in C++.
    MR_METHOD_SIG(c, Simulate, mr::Public, void(float, bool, bool, bool));
    MR_METHOD_SIG(c, Simulate, mr::Public, void(float));
    MR_METHOD_SIG(c, Play, mr::Public, void(bool));
    MR_METHOD_SIG(c, Play, mr::Public, void());
}
