/*
 * Builds a mixer's graph of channel groups and processing units from the stored description and
 * keeps it in step with the current snapshot. CreateRuntime wires the graph and runs the first
 * UpdateRuntime; each update interpolates into currentValues, lays the exposed values over them
 * and sends the kit what differs from appliedValues. TransitionToSnapshot and SetExposedValue only
 * store state for the next update to pick up. The runtime keeps a view of the constant, not a
 * copy, so the block has to outlive it.
 */
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Modules/Audio/Public/AudioKitCalls.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/Console/Console.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace AudioMixer
{
namespace AudioMixerRuntimeDetail
{
constexpr const char* kSourcePath = "Modules/Audio/Public/mixer/audiomixerruntime";
// Doubles as a marker: in appliedValues it means that nothing was sent yet, in exposedValues that
// no override is set.
constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();

// Kit failures print and the work goes on.
bool Check(AudioKitResult result, int line)
{
    if (result == AUDIOKIT_OK)
        return true;
    ConsoleWrite(0, "audio kit error in %s line %d: code=%s (%d)\n", kSourcePath, line, AudioKitResultString(result), static_cast<int>(result));
    return false;
}

// No constructor runs, so T has to be valid as all zero bytes. A count of 0 gives null, which Free
// accepts.
template<class T>
T* AllocateZeroed(MemLabelId label, size_t count)
{
    if (count == 0)
        return nullptr;
    T* memory = static_cast<T*>(ONDREL_MALLOC(label, sizeof(T) * count));
    std::memset(static_cast<void*>(memory), 0, sizeof(T) * count);
    return memory;
}

void Free(MemLabelId label, void* memory)
{
    if (memory != nullptr)
        ONDREL_FREE(label, memory);
}

AudioKitDSP* InstantiateUnit(Unit unit, AudioKitSystem* system, void* data, float* sideChain)
{
    const AudioPluginHandle handle(MakeUnitDefinition(unit));
    return AudioPluginHost::Instantiate(handle, GetDefaultAudioKitCalls(), system, data, sideChain, nullptr, nullptr);
}

// The comparison stops at the size of the definition's name field, so a longer name whose first
// characters fill that field could match; the length test rules that out.
AudioPluginHandle* FindPluginByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (AudioPluginHandle* handle : AudioPluginHost::GetPluginList())
        if (handle != nullptr && std::strncmp(handle->GetDefinition().name, name, sizeof(handle->GetDefinition().name)) == 0 &&
            std::strlen(name) < sizeof(handle->GetDefinition().name))
            return handle;
    return nullptr;
}

// Turns progress into the share of the way from start to target. At t = 0.25 type 0 gives 0.25,
// type 1 gives 0.15625, type 2 gives 0.0625 and type 3 gives 0.5. An unlisted type gives 0, which
// leaves the value at its start.
float Weight(int32_t type, float t)
{
    const float u = std::clamp(t, 0.0f, 1.0f);
    switch (type)
    {
        case 0: return t;
        case 1: return 3.0f * u * u - 2.0f * u * u * u;
        case 2: return t * t;
        case 3: return std::sqrt(std::max(t, 0.0f));
        default: return 0.0f;
    }
}

float Interpolate(int32_t type, float start, float target, float t)
{
    // Equal ends return early: two values of minus infinity would otherwise turn into NaN in the
    // subtraction.
    if (start == target)
        return target;
    // Type 4 jumps to the target as soon as progress leaves 0; type 5 holds the start until
    // progress reaches 1.
    if (type == 4)
        return t > 0.000000001f ? target : start;
    if (type == 5)
        return t < 1.0f ? start : target;
    return start + Weight(type, t) * (target - start);
}

int SampleRate(AudioKitSystem* system)
{
    int rate = 0;
    if (system == nullptr || system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != AUDIOKIT_OK || rate <= 0)
        return 48000;
    return rate;
}

// A wet gain of 0 or either bypass flag switches off a unit of type 0 and above. A send heeds only
// the gain of 0, and the other negative types are not bypassed here at all.
bool WantsBypass(const EffectRecord& effect, const GroupRecord& group, float f)
{
    const bool off = f == 0.0f || group.bypassEffects != 0 || effect.bypass != 0;
    return off && (effect.type >= 0 || (effect.type == kEffectSend && f == 0.0f));
}

// Reads the unit's present state first, so setBypass is called only on a difference. The unit must
// exist; both callers test for that.
void ApplyBypass(Runtime& runtime, uint32_t e, float f, int getLine, int setLine)
{
    EffectState& state = runtime.effects[e];
    const EffectRecord effect = runtime.constant.Effect(e);
    const bool wanted = WantsBypass(effect, runtime.constant.Group(static_cast<uint32_t>(effect.group)), f);
    bool current = false;
    Check(state.dsp->getBypass(&current), getLine);
    if (current != wanted)
        Check(state.dsp->setBypass(wanted), setLine);
}
} // namespace AudioMixerRuntimeDetail

// The order of the steps matters: groups before units, side-chain slices before the sends that
// share them, dry paths after all units are in their chains, and values last. A kit call that
// fails is reported and can leave a null entry, which later steps test for. Only a null system or
// a refused constant makes the result null.
Runtime* CreateRuntime(const void* constant, size_t constantSize, AudioKitSystem* system, MemLabelId label, int startSnapshot, bool suspendEnabled)
{
    using namespace AudioMixerRuntimeDetail;
    const ConstantView view(constant, constantSize);
    const char* reason = nullptr;
    if (system == nullptr || !view.Validate(&reason))
    {
        ErrorString("Mixer is not initialized");
        return nullptr;
    }
    Runtime* runtime = new (ONDREL_MALLOC(label, sizeof(Runtime))) Runtime();
    Runtime& r = *runtime;
    r.constant = view;
    r.label = label;
    r.groupCount = view.GroupCount();
    r.effectCount = view.EffectCount();
    r.exposedCount = view.ExposedCount();
    // Validate refuses a constant without snapshots, so the upper bound is at least 0. With 3
    // snapshots a start of 7 becomes 2.
    r.currentSnapshot = std::clamp(startSnapshot, 0, static_cast<int>(view.SnapshotCount()) - 1);
    r.valueCount = view.ValueCount();
    r.groups = AllocateZeroed<GroupRecord>(label, r.groupCount);
    for (uint32_t g = 0; g < r.groupCount; ++g)
        r.groups[g] = view.Group(g);
    r.groupChannelGroups = AllocateZeroed<AudioKitChannelGroup*>(label, r.groupCount);
    r.groupFaderDSPs = AllocateZeroed<AudioKitDSP*>(label, r.groupCount);
    r.embeddedFaders = AllocateZeroed<FaderRecord>(label, r.groupCount);
    r.groupFaders = AllocateZeroed<FaderRecord>(label, r.groupCount);
    r.effects = AllocateZeroed<EffectState>(label, r.effectCount);
    r.startValues = AllocateZeroed<float>(label, r.valueCount);
    r.currentValues = AllocateZeroed<float>(label, r.valueCount);
    r.appliedValues = AllocateZeroed<float>(label, r.valueCount);
    r.changed = AllocateZeroed<uint8_t>(label, r.valueCount);
    r.blendTargetValues = AllocateZeroed<float>(label, r.valueCount);
    r.exposedValues = AllocateZeroed<float>(label, r.exposedCount);
    r.groupMuted = AllocateZeroed<uint8_t>(label, r.groupCount);
    // The records come zeroed, and a gain of 0 would mean silence.
    for (uint32_t g = 0; g < r.groupCount; ++g)
        r.embeddedFaders[g].targetGain = r.embeddedFaders[g].currentGain = r.groupFaders[g].targetGain = r.groupFaders[g].currentGain = 1.0f;

    Check(system->createChannelGroup("MuteGroup", &r.muteGroup), 189);
    if (r.muteGroup != nullptr)
        Check(r.muteGroup->setMute(true), 189);
    int sampleRate = 48000;
    int outputChannels = 8;
    if (!Check(system->getSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr), 193))
    {
        // The failed call may have written to either variable, so both defaults are put back.
        sampleRate = 48000;
        outputChannels = 8;
    }
    unsigned int blockLength = 0;
    Check(system->getDSPBufferSize(&blockLength, nullptr), 196);

    for (uint32_t g = 0; g < r.groupCount; ++g)
    {
        if (g == 0)
        {
            SetFaderBallistics(r.groupFaders[0], static_cast<float>(sampleRate));
            r.groupFaders[0].flags |= FaderRecord::kMetering;
        }
        // Each group starts with its gain in the group fader; an embedded fader effect takes it
        // over further down.
        r.groupFaders[g].flags |= FaderRecord::kApplyGain;
        Check(system->createChannelGroup(view.GroupName(g), &r.groupChannelGroups[g]), 215);
    }
    // The master group waits under the muted group, and so stays silent, until ConnectOutput gives
    // it another parent.
    if (r.muteGroup != nullptr && r.groupChannelGroups[0] != nullptr)
        Check(r.muteGroup->addGroup(r.groupChannelGroups[0]), 221);
    // All groups have been created by now, and Validate made sure that the parent index lies below
    // g.
    for (uint32_t g = 1; g < r.groupCount; ++g)
    {
        AudioKitChannelGroup* parent = r.groupChannelGroups[view.Group(g).parent];
        if (parent != nullptr && r.groupChannelGroups[g] != nullptr)
            Check(parent->addGroup(r.groupChannelGroups[g]), 227);
    }

    // Side-chain slices, in effect order, for the units that read one.
    r.sideChainSliceFloats = static_cast<size_t>(blockLength) * static_cast<size_t>(std::max(outputChannels, 1));
    // With blocks of 1024 frames and 2 channels a slice holds 2048 floats, and slice 1 starts at
    // float 2048. A block length of 0 makes the whole buffer null, and sends are then skipped.
    r.sideChainBuffers = AllocateZeroed<float>(label, static_cast<size_t>(view.SideChainBufferCount()) * r.sideChainSliceFloats);
    uint32_t nextSlice = 0;
    const auto takeSlice = [&]() -> float* {
        if (nextSlice >= view.SideChainBufferCount())
            return nullptr;
        return r.sideChainBuffers + static_cast<size_t>(nextSlice++) * r.sideChainSliceFloats;
    };
    // Slices are dealt out in a pass of their own because a send may target an effect later in the
    // list and needs that effect's slice when its own unit is made.
    for (uint32_t e = 0; e < r.effectCount; ++e)
    {
        const EffectRecord effect = view.Effect(e);
        if (effect.type == kEffectDuckVolume || effect.type == kEffectReceive)
            r.effects[e].sideChainBuffer = takeSlice();
        else if (effect.type >= kFirstPluginEffect)
        {
            // Types from 1000 up index the plug-in name table, so 1002 means entry 2.
            AudioPluginHandle* plugin = FindPluginByName(view.PluginName(static_cast<uint32_t>(effect.type - kFirstPluginEffect)));
            if (plugin != nullptr && (plugin->GetDefinition().flags & AudioEffectDefinition::kSideChainTarget) != 0)
                r.effects[e].sideChainBuffer = takeSlice();
        }
    }

    for (uint32_t e = 0; e < r.effectCount; ++e)
    {
        const EffectRecord effect = view.Effect(e);
        EffectState& state = r.effects[e];
        AudioKitChannelGroup* group = r.groupChannelGroups[effect.group];
        bool skipped = false;
        int addLine = 0;
        if (effect.type == kEffectDuckVolume)
        {
            state.dsp = InstantiateUnit(Unit::kDuckVolume, system, nullptr, state.sideChainBuffer);
            addLine = 346;
        }
        else if (effect.type == kEffectReceive)
        {
            state.dsp = InstantiateUnit(Unit::kReceive, system, nullptr, state.sideChainBuffer);
            addLine = 305;
        }
        else if (effect.type == kEffectSend)
        {
            skipped = effect.sendTarget == -1 || r.effects[effect.sendTarget].sideChainBuffer == nullptr;
            if (!skipped)
            {
                // The send shares the slice of its target. Its unit is given the address of this
                // state, so the effects array must not move while the unit lives.
                state.sideChainBuffer = r.effects[effect.sendTarget].sideChainBuffer;
                state.dsp = InstantiateUnit(Unit::kSend, system, &state, nullptr);
                addLine = 282;
            }
        }
        else if (effect.type == kEffectEmbeddedFader)
        {
            FaderRecord& embedded = r.embeddedFaders[effect.group];
            state.dsp = InstantiateUnit(Unit::kEmbeddedFader, system, &embedded, nullptr);
            SetFaderBallistics(embedded, static_cast<float>(sampleRate));
            embedded.flags |= FaderRecord::kApplyGain;
            // The gain moves to the embedded fader, so the group fader must not apply it a second
            // time. With the flag gone, the loop after this one makes no group fader unit for the
            // group, except for group 0, which still meters.
            r.groupFaders[effect.group].flags &= ~FaderRecord::kApplyGain;
            if (state.dsp != nullptr)
                Check(state.dsp->setBypass(true), 369);
            addLine = 371;
        }
        else if (effect.type >= kFirstPluginEffect)
        {
            const char* name = view.PluginName(static_cast<uint32_t>(effect.type - kFirstPluginEffect));
            AudioPluginHandle* plugin = FindPluginByName(name);
            const char* const kMissing = "Audio effect %s could not be found. Check that the project contains the correct native audio plugin "
                                         "libraries and that the importer settings are set up correctly.";
            if (plugin == nullptr)
            {
                ErrorString(Format(kMissing, name != nullptr ? name : "").c_str());
                // The missing plug-in has just been reported, so the general message below is held
                // back.
                skipped = true;
            }
            else
            {
                state.dsp = AudioPluginHost::Instantiate(*plugin, GetDefaultAudioKitCalls(), system, nullptr, state.sideChainBuffer, nullptr, nullptr);
                if (state.dsp == nullptr)
                    ErrorString(Format(kMissing, plugin->GetDefinition().name).c_str());
                addLine = 385;
            }
        }
        else
        {
            // The kit's built-in units (a negative type outside the mixer's own names unit 1).
            const int kitType = effect.type > 0 ? effect.type : effect.type < 0 ? 1 : 0;
            if (system->createDSPByType(static_cast<AudioKitDSPType>(kitType), &state.dsp) != AUDIOKIT_OK || state.dsp == nullptr)
            {
                state.dsp = nullptr;
                ErrorString("Could not initialise internal audio effect");
            }
            addLine = 395;
        }
        if (state.dsp == nullptr && !skipped)
            ErrorString(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n", effect.type)
                            .c_str());
        if (state.dsp != nullptr && group != nullptr)
            Check(group->addDSP(state.dsp, nullptr), addLine);
    }

    for (uint32_t g = 0; g < r.groupCount; ++g)
    {
        if ((r.groupFaders[g].flags & (FaderRecord::kApplyGain | FaderRecord::kMetering)) == 0 || r.groupChannelGroups[g] == nullptr)
            continue;
        r.groupFaderDSPs[g] = InstantiateUnit(Unit::kGroupFader, system, &r.groupFaders[g], nullptr);
        if (r.groupFaderDSPs[g] == nullptr)
            continue;
        Check(r.groupFaderDSPs[g]->setBypass(true), 428);
        Check(r.groupChannelGroups[g]->addDSP(r.groupFaderDSPs[g], nullptr), 430);
    }

    for (uint32_t e = 0; e < r.effectCount; ++e)
    {
        const EffectRecord effect = view.Effect(e);
        EffectState& state = r.effects[e];
        // The connection to the unit's output carries the wet signal; a second one, from the
        // unit's input straight to its output, carries the dry signal around it. This waits until
        // all units are added, since a later addDSP could change the neighbours. Duck volume,
        // receive and send units have types below -2 and get no such pair.
        if (effect.type >= kEffectEmbeddedFader && state.dsp != nullptr && effect.wetLevelIndex != -1)
        {
            AudioKitDSP* input = nullptr;
            AudioKitDSP* output = nullptr;
            Check(state.dsp->getInput(0, &input, nullptr), 452);
            Check(state.dsp->getOutput(0, &output, &state.wetConnection), 453);
            if (input != nullptr && output != nullptr)
                Check(output->addInput(input, &state.dryConnection), 454);
        }
        state.level = state.dsp != nullptr ? 1.0f : 0.0f;
    }

    // Start values come from snapshot 0 whichever snapshot is current; at progress 1 the
    // transition types 0 to 5 land on the target anyway. The marker in appliedValues makes every
    // finite value count as changed in the first update.
    for (uint64_t i = 0; i < r.valueCount; ++i)
    {
        r.startValues[i] = view.SnapshotValue(0, static_cast<uint32_t>(i));
        r.appliedValues[i] = kNegativeInfinity;
    }
    for (uint32_t i = 0; i < r.exposedCount; ++i)
        r.exposedValues[i] = kNegativeInfinity;
    r.transitionProgress = 1.0f;
    r.transitionDuration = 0.0f;
    r.blend = false;

    // Bypass is lifted only once the graph is wired, and before the update below, which may bypass
    // a unit again because of its wet level or flags.
    for (uint32_t e = 0; e < r.effectCount; ++e)
        if (r.effects[e].dsp != nullptr)
            Check(r.effects[e].dsp->setBypass(false), 484);
    for (uint32_t g = 0; g < r.groupCount; ++g)
        if (r.groupFaderDSPs[g] != nullptr)
            Check(r.groupFaderDSPs[g]->setBypass(false), 488);
    if (suspendEnabled)
        r.groupFaders[0].flags |= FaderRecord::kLevelDetection;

    // kLevelDetection has to be set before this call: with nothing playing, a countdown of 0 and a
    // level under the high threshold, the mixer is suspended right away.
    UpdateRuntime(r, system, 0.0f, 10000.0f);
    return runtime;
}

void UpdateRuntime(Runtime& r, AudioKitSystem* system, float deltaTime, float threshold)
{
    using namespace AudioMixerRuntimeDetail;
    const ConstantView& view = r.constant;
    // A transition of 2 seconds at progress 0 with a step of 0.5 gives t = 0.25. A duration of 0
    // skips the division and lands on 1 at once.
    float t = r.transitionDuration <= 0.0f ? 1.0f : r.transitionProgress + deltaTime / r.transitionDuration;
    t = std::min(t, 1.0f);
    r.transitionProgress = t;

    const uint32_t values = static_cast<uint32_t>(r.valueCount);
    if (r.blend)
    {
        // A blend moves each value linearly and ignores the snapshot's transition types. Equal
        // ends are picked out for the same reason as in Interpolate.
        for (uint32_t i = 0; i < values; ++i)
            r.currentValues[i] = r.startValues[i] == r.blendTargetValues[i] ? r.blendTargetValues[i]
                                                                              : r.startValues[i] + t * (r.blendTargetValues[i] - r.startValues[i]);
    }
    else
    {
        const uint32_t snapshot = static_cast<uint32_t>(r.currentSnapshot);
        const SnapshotRecord record = view.Snapshot(snapshot);
        // Interpolate for every value with the weight taken once: the same results, in a loop
        // the compiler can widen.
        const uint8_t* targets = view.SnapshotValueBytes(snapshot);
        const float* start = r.startValues;
        float* current = r.currentValues;
        const int32_t type = record.defaultTransition;
        if (type == 4 || type == 5)
        {
            // These are the two conditions of Interpolate, tested once for all values; a change to
            // one place has to be made in the other.
            const bool reached = type == 4 ? t > 0.000000001f : !(t < 1.0f);
            for (uint32_t i = 0; i < values; ++i)
            {
                float target;
                std::memcpy(&target, targets + static_cast<size_t>(i) * 4, 4);
                current[i] = start[i] == target || reached ? target : start[i];
            }
        }
        else
        {
            const float w = Weight(type, t);
            for (uint32_t i = 0; i < values; ++i)
            {
                float target;
                std::memcpy(&target, targets + static_cast<size_t>(i) * 4, 4);
                current[i] = start[i] == target ? target : start[i] + w * (target - start[i]);
            }
        }
        // The counts were checked against the arrays when the constant was accepted.
        for (uint32_t k = 0; k < record.overrideCount; ++k)
        {
            // An overridden value is computed afresh from startValues, so the result of the
            // default curve is simply replaced.
            const uint32_t index = static_cast<uint32_t>(view.SnapshotOverrideIndex(snapshot, k));
            r.currentValues[index] = Interpolate(view.SnapshotOverrideType(snapshot, k), r.startValues[index], view.SnapshotValue(snapshot, index), t);
        }
    }
    // Exposed values go in after the interpolation, so one that is set hides whatever the snapshot
    // gives.
    for (uint32_t i = 0; i < r.exposedCount; ++i)
        if (r.exposedValues[i] != kNegativeInfinity)
            r.currentValues[view.ExposedIndex(i)] = r.exposedValues[i];
    // Local pointers: the byte flags could alias anything the runtime holds.
    const float* current = r.currentValues;
    uint8_t* changed = r.changed;
    {
        const float* applied = r.appliedValues;
        for (uint32_t i = 0; i < values; ++i)
            changed[i] = current[i] != applied[i] ? 1 : 0;
    }

    for (uint32_t g = 0; g < r.groupCount; ++g)
    {
        const GroupRecord group = r.groups[g];
        AudioKitChannelGroup* channelGroup = r.groupChannelGroups[g];
        if (group.volumeIndex >= 0 && changed[group.volumeIndex] != 0)
        {
            const float gain = DecibelsToGain(current[group.volumeIndex]);
            // The flag tells which fader holds the group's gain. CreateRuntime hands it from the
            // group fader to the embedded one, so the gain is not applied twice.
            if ((r.groupFaders[g].flags & FaderRecord::kApplyGain) != 0)
            {
                r.groupFaders[g].targetGain = gain;
                if (channelGroup != nullptr)
                    Check(channelGroup->setAudibilityFactor(gain), 681);
            }
            if ((r.embeddedFaders[g].flags & FaderRecord::kApplyGain) != 0)
            {
                r.embeddedFaders[g].targetGain = gain;
                if (channelGroup != nullptr)
                    Check(channelGroup->setAudibilityFactor(gain), 688);
            }
        }
        if (group.pitchIndex >= 0 && changed[group.pitchIndex] != 0 && channelGroup != nullptr)
            Check(channelGroup->setPitch(current[group.pitchIndex]), 695);
    }

    for (uint32_t e = 0; e < r.effectCount; ++e)
    {
        const EffectRecord effect = view.Effect(e);
        EffectState& state = r.effects[e];
        if (state.dsp == nullptr)
            continue;
        if (effect.wetLevelIndex >= 0 && r.changed[effect.wetLevelIndex] != 0)
        {
            const float f = DecibelsToGain(r.currentValues[effect.wetLevelIndex]);
            state.level = f;
            if (state.wetConnection != nullptr)
                Check(state.wetConnection->setMix(f), 728);
            if (state.dryConnection != nullptr)
            {
                // The dry reference's level is a gain (1 while its unit exists), taken as it is.
                float e2 = 1.0f;
                if (effect.dryReference != -1 && r.effects[effect.dryReference].dryConnection != nullptr)
                    e2 = std::max(r.effects[effect.dryReference].level, 0.0f);
                // With f = 0.25 the dry path gets 0.75; a reference whose level is 0.5 lowers that
                // to 0.375.
                Check(state.dryConnection->setMix((1.0f - f) * e2), 738);
            }
            ApplyBypass(r, e, f, 747, 749);
        }
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
        {
            const uint32_t index = static_cast<uint32_t>(view.EffectParameterIndex(e, k));
            if (r.changed[index] == 0)
                continue;
            const AudioKitResult result = state.dsp->setParameter(static_cast<int>(k), r.currentValues[index]);
            // Result 35 is passed over without a message; other failures are printed.
            if (result != AUDIOKIT_OK && result != 35)
                Check(result, 759);
        }
    }
    // Stored after the flags have been used, as the base of the next comparison: a value that
    // stays the same is not sent again.
    if (values > 0)
        std::memcpy(r.appliedValues, r.currentValues, sizeof(float) * values);

    AudioKitChannelGroup* master = r.groupChannelGroups[0];
    // While something plays, this call also keeps reloading the countdown. Once the channels have
    // stopped, the mixer runs on until the countdown is 0 and the level is under the threshold, so
    // effect tails can ring out. The -1 is not 0, so later updates do not suspend it again.
    if (IsAnyChannelPlaying(master))
        SetSuspended(r, false);
    else if ((r.groupFaders[0].flags & FaderRecord::kLevelDetection) != 0 && threshold > r.groupFaders[0].level &&
             r.groupFaders[0].suspendCountdown == 0)
    {
        r.groupFaders[0].suspendCountdown = -1;
        SetSuspended(r, true);
    }
}

// Starts from the values last computed, exposed ones included, so a transition that is cut short
// continues from where it stood. A negative, infinite or NaN time becomes 0, and the next update
// then lands on the end of the transition. A snapshot number out of range is clamped.
void TransitionToSnapshot(Runtime& r, int snapshot, float seconds)
{
    if (r.valueCount > 0)
        std::memcpy(r.startValues, r.currentValues, sizeof(float) * r.valueCount);
    r.currentSnapshot = std::clamp(snapshot, 0, static_cast<int>(r.constant.SnapshotCount()) - 1);
    r.transitionProgress = 0.0f;
    r.transitionDuration = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    r.blend = false;
}

// A set value holds across snapshot changes. Passing minus infinity, the marker for unset, gives
// the parameter back to the snapshot. An index out of range is ignored.
void SetExposedValue(Runtime& r, uint32_t exposed, float value)
{
    if (exposed < r.exposedCount)
        r.exposedValues[exposed] = value;
}

// Switches the head unit of the master group on or off. The countdown is reloaded with one second
// of samples, 48000 at 48 kHz, only when the head was already active; a call that wakes the mixer
// leaves it as it was, and the next one reloads it.
void SetSuspended(Runtime& r, bool suspended)
{
    using namespace AudioMixerRuntimeDetail;
    AudioKitChannelGroup* master = r.groupChannelGroups[0];
    AudioKitDSP* head = nullptr;
    if (master == nullptr || !Check(master->getDSPHead(&head), 1037) || head == nullptr)
        return;
    bool active = false;
    Check(head->getActive(&active), 1040);
    if (active && !suspended)
    {
        AudioKitSystem* system = nullptr;
        master->getSystemObject(&system);
        r.groupFaders[0].suspendCountdown = SampleRate(system);
    }
    Check(head->setActive(!suspended), 1045);
}

// A missing master group or a failed call leaves active true, so the answer is then false.
bool IsSuspended(const Runtime& r)
{
    AudioKitDSP* head = nullptr;
    bool active = true;
    if (r.groupChannelGroups[0] != nullptr && r.groupChannelGroups[0]->getDSPHead(&head) == AUDIOKIT_OK && head != nullptr)
        head->getActive(&active);
    return !active;
}

bool IsAnyChannelPlaying(AudioKitChannelGroup* group)
{
    // The kit looks at the group's channels and every group below it in one locked walk.
    bool playing = false;
    return group != nullptr && group->isPlaying(&playing) == AUDIOKIT_OK && playing;
}

// Records the mute for GetGroupChannelGroup and sets or clears the flag of value 4 in the group's
// plug-in units. Channels already routed to the group are not moved here.
void SetGroupMuted(Runtime& r, uint32_t group, bool muted)
{
    if (group >= r.groupCount)
        return;
    r.groupMuted[group] = muted ? 1 : 0;
    for (uint32_t e = 0; e < r.effectCount; ++e)
    {
        const EffectRecord effect = r.constant.Effect(e);
        if (static_cast<uint32_t>(effect.group) != group || effect.type < 0 || r.effects[e].dsp == nullptr)
            continue;
        void* userData = nullptr;
        if (r.effects[e].dsp->getUserData(&userData) != AUDIOKIT_OK || userData == nullptr)
            continue;
        // Plug-in units carry their state record as user data.
        AudioEffectState* state = static_cast<AudioEffectState*>(userData);
        // The user data counts as a plug-in state only when it has a record and points back at
        // this very unit.
        if (state->record == nullptr || state->dsp != r.effects[e].dsp)
            continue;
        state->flags = muted ? (state->flags | 4u) : (state->flags & ~4u);
    }
}

// Works from the level kept since the last wet change, so bypass can be settled again without any
// value having moved.
void ApplyEffectBypass(Runtime& r)
{
    for (uint32_t e = 0; e < r.effectCount; ++e)
        if (r.effects[e].dsp != nullptr)
            AudioMixerRuntimeDetail::ApplyBypass(r, e, r.effects[e].level, 1108, 1110);
}

// Compares all four words and answers the first match, or -1 when there is none.
int FindGroupIndex(const Runtime& r, const uint32_t identifier[4])
{
    for (uint32_t g = 0; g < r.groupCount; ++g)
    {
        uint32_t words[4];
        r.constant.GroupIdentifier(g, words);
        if (std::memcmp(words, identifier, sizeof(words)) == 0)
            return static_cast<int>(g);
    }
    return -1;
}

// For a muted group the answer is the mute group, so what gets routed there is silent while the
// group itself keeps its place and settings. An unknown identifier gives null.
AudioKitChannelGroup* GetGroupChannelGroup(const Runtime& r, const uint32_t identifier[4])
{
    const int index = FindGroupIndex(r, identifier);
    if (index < 0)
        return nullptr;
    return r.groupMuted[index] != 0 ? r.muteGroup : r.groupChannelGroups[index];
}

void ConnectOutput(Runtime& r, AudioKitChannelGroup* parent)
{
    if (parent != nullptr && r.groupChannelGroups[0] != nullptr)
        AudioMixerRuntimeDetail::Check(parent->addGroup(r.groupChannelGroups[0]), 1026);
}

// Units and groups are released before any memory is freed, because units were created with
// pointers into the fader records, effect states and side-chain slices.
void DestroyRuntime(Runtime* runtime, AudioKitSystem* system)
{
    using namespace AudioMixerRuntimeDetail;
    if (runtime == nullptr)
        return;
    Runtime& r = *runtime;
    for (uint32_t e = 0; e < r.effectCount; ++e)
        if (r.effects[e].dsp != nullptr)
            Check(r.effects[e].dsp->release(), 505);
    for (uint32_t g = 0; g < r.groupCount; ++g)
    {
        if (r.groupFaderDSPs[g] != nullptr)
            Check(r.groupFaderDSPs[g]->release(), 510);
        if (r.groupChannelGroups[g] != nullptr)
            Check(r.groupChannelGroups[g]->release(), 511);
    }
    if (r.muteGroup != nullptr)
        Check(r.muteGroup->release(), 514);
    // The kit gets an update between the releases and the freeing; with a null system this step is
    // left out.
    if (system != nullptr)
        Check(system->update(), 516);
    // Copied out first, since the runtime's own memory is freed with this label after its
    // destructor has run.
    const MemLabelId label = r.label;
    for (void* memory : {static_cast<void*>(r.groups), static_cast<void*>(r.groupChannelGroups), static_cast<void*>(r.groupFaderDSPs), static_cast<void*>(r.embeddedFaders),
             static_cast<void*>(r.groupFaders), static_cast<void*>(r.effects), static_cast<void*>(r.startValues), static_cast<void*>(r.currentValues),
             static_cast<void*>(r.appliedValues), static_cast<void*>(r.changed), static_cast<void*>(r.blendTargetValues),
             static_cast<void*>(r.exposedValues), static_cast<void*>(r.groupMuted), static_cast<void*>(r.sideChainBuffers)})
        Free(label, memory);
    r.~Runtime();
    ONDREL_FREE(label, runtime);
}
} // namespace AudioMixer
