/*
 * Keeps a system's main settings consistent, moves its playback clock and prepares the record of
 * one step.
 */
#include "Runtime/ParticleSystem/Modules/ParticleMainSettings.h"

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// A non-looping system keeps its start delay; only looping together with prewarm clears it.
void ParticleSystemMainSettings::CheckConsistency()
{
    // Prewarm and a start delay exclude each other, and only a looping system prewarms.
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay.Reset(kMinMaxCurveConstant, 0.0f);
}

void AdvancePlaybackTime(ParticleSystemState& state, const ParticleSystemMainSettings& settings, float dt)
{
    state.cycleTime += dt;
    if (settings.looping)
    {
        if (state.cycleTime > settings.lengthInSec)
        {
            // Subtracting rather than zeroing keeps the overshoot: with a length of 5, 4.9 + 0.2
            // becomes 0.1. Landing exactly on 5 does not wrap yet.
            state.cycleTime -= settings.lengthInSec;
            state.loopCount += 1;
        }
    }
    else
        state.cycleTime = std::min(state.cycleTime, settings.lengthInSec);
}

void InitializeUpdateContext(ParticleSystemUpdateData& context, ParticleSystem* system, ParticleSystemMainSettings* settings,
    ParticleSystemState* state)
{
    context.system = system;
    context.settings = settings;
    context.state = state;
    context.subEmitters.clear();
    context.birthCount = 0;
    context.collisionCount = 0;
    context.deathCount = 0;
}
