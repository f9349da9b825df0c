// OndrelEngine.ParticleSystem: the script side of the engine's particle systems, here the
// simulation in advance and the start of playback. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Component.h"

namespace OndrelEngine
{
inline constexpr const char* kParticleSystemModuleAssembly = "OndrelEngine.ParticleSystemModule.dll";

class ParticleSystem : public Component
{
    MR_CLASS(ParticleSystem, Component)
public:
    void ctor() { Base::ctor(); }
    // Advances the system by t seconds at once (with its child systems when withChildren; from the
    // start when restart; in fixed time steps when fixedTimeStep).
    void Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep);
    // With children, from the start, in fixed time steps.
    void Simulate(float t) { Simulate(t, true, true, true); }
    void Play(bool withChildren);
    // With children.
    void Play() { Play(true); }
};
} // namespace OndrelEngine
