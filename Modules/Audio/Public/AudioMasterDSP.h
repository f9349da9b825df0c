// The master clock unit "MasterDSP": an effect on the master channel group whose only work is to
// count the frames of every mixed block into the shared engine state's DSP clock, passing the
// signal through unchanged. It is the only writer of that clock once the kit runs. Created and
// released on the main thread; its callbacks run on the kit's mixer thread (or in the offline
// output's pump, on the pumping thread).
#pragma once

#include "Modules/Audio/Public/AudioKitCalls.h"

struct AudioEngineState;

inline constexpr const char* kAudioMasterDSPName = "MasterDSP";

/// Creates the unit over the given engine state (which must outlive it).
AudioKitResult CreateAudioMasterDSP(AudioKitCalls& kit, AudioKitSystem* system, AudioEngineState& state, AudioKitDSP** dsp);
