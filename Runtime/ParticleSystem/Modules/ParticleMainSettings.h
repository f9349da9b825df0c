// The pieces the particle core uses around a system's main settings on every step: the advance of
// the playback time through the cycle, and the set-up of the record one simulation step works on.
// The settings record itself (fields, defaults, stored form, consistency rule) is
// ParticleSystemMainSettings, owned by the system.
#pragma once

#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"

class ParticleSystem;

// The names the modules use for the system's records.
using ParticleMainSettings = ParticleSystemMainSettings;
using ParticleRuntimeState = ParticleSystemState;
using ParticleUpdateContext = ParticleSystemUpdateData;

// Playback time += dt; a looping system that passes the cycle's length wraps once and counts a
// loop, a system that does not loop stops at the length.
void AdvancePlaybackTime(ParticleSystemState& state, const ParticleSystemMainSettings& settings, float dt);

// A step's record for the system: its settings and state, every sub-emitter list empty.
void InitializeUpdateContext(ParticleSystemUpdateData& context, ParticleSystem* system, ParticleSystemMainSettings* settings,
    ParticleSystemState* state);
