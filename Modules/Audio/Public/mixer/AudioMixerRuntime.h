// The audio mixer runtime: turns a mixer constant (AudioMixerConstant.h) into a live kit graph
// and keeps it up to date. One kit group per mixer group (the master first) with a fader unit at
// its head, the group's effect units (plug-ins, the kit's built-in units, and the mixer's own
// units of AudioMixerUnits.h) with wet/dry connections, side-chain buffers from sends to receives
// and duckers, snapshot interpolation of every parameter, exposed parameters, mute, bypass, and
// suspension of an idle mixer. No mixer asset class is registered, so only tests build
// constants; a constant that fails its checks is refused with "Mixer is not initialized".
// Creation, update and destruction: main thread; the units run on the kit's mixer thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Modules/Audio/Public/mixer/AudioMixerUnits.h"
#include "Runtime/Memory/MemoryManager.h"

class AudioKitChannelGroup;
class AudioKitSystem;

namespace AudioMixer
{
struct Runtime
{
    ConstantView constant{nullptr, 0};
    MemLabelId label;
    uint32_t groupCount = 0;
    uint32_t effectCount = 0;
    uint32_t exposedCount = 0;
    /// The constant's group records, read once (each update walks them).
    GroupRecord* groups = nullptr;
    AudioKitChannelGroup** groupChannelGroups = nullptr;
    AudioKitDSP** groupFaderDSPs = nullptr;
    FaderRecord* embeddedFaders = nullptr;
    FaderRecord* groupFaders = nullptr;
    EffectState* effects = nullptr;
    uint64_t valueCount = 0;
    float* startValues = nullptr;
    float* currentValues = nullptr;
    float* appliedValues = nullptr;
    uint8_t* changed = nullptr;
    /// −infinity: not overridden.
    float* exposedValues = nullptr;
    float transitionProgress = 1.0f;
    float transitionDuration = 0.0f; ///< seconds
    float* blendTargetValues = nullptr;
    bool blend = false;
    int32_t currentSnapshot = 0;
    uint8_t* groupMuted = nullptr;
    AudioKitChannelGroup* muteGroup = nullptr;
    float* sideChainBuffers = nullptr;
    size_t sideChainSliceFloats = 0;
};

/// Null (with "Mixer is not initialized") for a constant that fails its checks.
Runtime* CreateRuntime(const void* constant, size_t constantSize, AudioKitSystem* system, MemLabelId label, int startSnapshot, bool suspendEnabled);
/// `threshold` is a linear power: an idle mixer whose level fell below it is suspended.
void UpdateRuntime(Runtime& runtime, AudioKitSystem* system, float deltaTime, float threshold);
void DestroyRuntime(Runtime* runtime, AudioKitSystem* system);
/// Starts a transition from the current values to the snapshot over the seconds (0: at once).
void TransitionToSnapshot(Runtime& runtime, int snapshot, float seconds);
/// Overrides the value behind an exposed parameter; −infinity stops overriding.
void SetExposedValue(Runtime& runtime, uint32_t exposed, float value);
void SetGroupMuted(Runtime& runtime, uint32_t group, bool muted);
void ApplyEffectBypass(Runtime& runtime);
/// The group's index by its four identifier words, or −1.
int FindGroupIndex(const Runtime& runtime, const uint32_t identifier[4]);
/// Where a source routed to the group plays: its kit group, the mute group while it is muted, null for an unknown group.
AudioKitChannelGroup* GetGroupChannelGroup(const Runtime& runtime, const uint32_t identifier[4]);
void ConnectOutput(Runtime& runtime, AudioKitChannelGroup* parent);
void SetSuspended(Runtime& runtime, bool suspended);
bool IsAnyChannelPlaying(AudioKitChannelGroup* group);
/// Whether the master group's head unit is inactive.
bool IsSuspended(const Runtime& runtime);
} // namespace AudioMixer
