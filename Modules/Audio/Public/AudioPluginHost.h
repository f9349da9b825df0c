// The effect plug-in host. Audio effects have a format of their own, independent of the audio
// kit: a definition with a name, flags, parameter descriptions and callbacks. Native libraries
// linked into the application offer such definitions through the engine's plug-in table; the
// host turns a definition into a kit unit whose callbacks call the definition's with an
// engine-side state record, keeps the list of offered plug-ins, and finds the spatializer and
// ambisonic decoder the audio settings name. The layouts below are a binary interface with
// plug-in code. List work and instantiation: main thread; the unit callbacks: the kit's mixer
// thread (they touch only their own state and read the shared engine state).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/AudioKit/AudioKitTypes.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class AudioKitCalls;
struct AudioEffectState;

typedef int (*AudioEffectCallback)(AudioEffectState* state);
typedef int (*AudioEffectProcessCallback)(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
typedef int (*AudioEffectSetPositionCallback)(AudioEffectState* state, unsigned int position);
typedef int (*AudioEffectSetFloatParameterCallback)(AudioEffectState* state, int index, float value);
typedef int (*AudioEffectGetFloatParameterCallback)(AudioEffectState* state, int index, float* value, char* valueText);
/// (state, distance, attenuation in, attenuation out) → 0 when the out value is to be used.
typedef int (*AudioEffectDistanceAttenuationCallback)(AudioEffectState* state, float distance, float attenuationIn, float* attenuationOut);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float minimum;
    float maximum;
    float defaultValue;
    float displayScale;
    float displayExponent;
    int32_t padding;
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "a binary interface with plug-in code");

struct AudioEffectDefinition
{
    /// Flag bits.
    static constexpr uint64_t kSideChainTarget = 1;
    static constexpr uint64_t kSpatializer = 2;
    static constexpr uint64_t kAmbisonicDecoder = 4;
    /// A source's spatializer with this bit keeps its input gain 1 and the source's volume.
    static constexpr uint64_t kSpatializerKeepsVolume = 8;

    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    void* unusedCallback;
};
static_assert(sizeof(AudioEffectDefinition) == 136, "a binary interface with plug-in code");

struct AudioPluginRecord;

struct AudioEffectState
{
    /// Flag bits (0 and 1 are the shared engine state's running and paused flags).
    static constexpr uint32_t kSideChainTarget = 8;

    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t padding0;
    void* engineState;
    void* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion;
    void* ambisonicData;
    // Host fields, not seen by the plug-in.
    uint8_t padding1[32];
    AudioPluginRecord* record;
    AudioKitDSP* dsp;
};
static_assert(sizeof(AudioEffectState) == 128 && offsetof(AudioEffectState, ambisonicData) == 72 && offsetof(AudioEffectState, record) == 112,
    "a binary interface with plug-in code");

/// What a spatializer plug-in and the source share: the two matrices, then values the source fills.
struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    AudioEffectDistanceAttenuationCallback distanceAttenuation;
};
static_assert(sizeof(AudioSpatializerData) == 152, "a binary interface with plug-in code");

/// A plug-in's kit unit description made from its definition, with copies of the definition
/// and its parameters; counted references share it.
struct AudioPluginRecord
{
    AudioKitDSPDescription description;
    AudioKitDSPParameterDesc* kitParameters;
    char** descriptionTexts;
    AudioEffectDefinition definition;
    AudioEffectParameterDefinition* parameters;
    int references;
};

/// A counted reference to a plug-in record.
class AudioPluginHandle
{
public:
    explicit AudioPluginHandle(const AudioEffectDefinition& definition);
    AudioPluginHandle(const AudioPluginHandle& other);
    AudioPluginHandle& operator=(const AudioPluginHandle& other) = delete;
    ~AudioPluginHandle();

    const AudioEffectDefinition& GetDefinition() const { return m_Record->definition; }
    AudioPluginRecord* GetRecord() const { return m_Record; }
    bool m_Seen = false;

private:
    AudioPluginRecord* m_Record;
};

namespace AudioPluginHost
{
/// The host's API version given to plug-ins.
constexpr uint32_t kHostAPIVersion = 0x10400;
/// The most parameters a definition may have.
constexpr uint32_t kMaxParameters = 256;

/// Makes a kit unit of the plug-in with a fresh state; null on failure. A spatializer's shared
/// record is handed out when asked.
AudioKitDSP* Instantiate(const AudioPluginHandle& handle, AudioKitCalls& kit, AudioKitSystem* system, void* effectData, float* sideChainBuffer,
    void* ambisonicData, AudioSpatializerData** spatializerData);
/// The plug-ins the linked libraries offer now (refreshed: vanished ones dropped, new ones made);
/// empty while audio is disabled.
const dynamic_array<AudioPluginHandle*>& GetPluginList();
/// The plug-ins whose definition flags share a bit with the mask.
void CollectPlugins(dynamic_array<AudioPluginHandle*>& out, uint64_t mask);
/// The plug-in with the mask's flag whose name equals `name` exactly; null for an empty name.
AudioPluginHandle* FindPlugin(const core::string& name, uint64_t mask);
AudioPluginHandle* FindSpatializerPlugin();
AudioPluginHandle* FindAmbisonicDecoderPlugin();
/// The name of the spatializer the settings name, when a plug-in has it; empty otherwise (and at
/// once for an empty setting).
core::string GetSpatializerPluginName();
core::string GetAmbisonicDecoderPluginName();
/// Drops every handle (the kit is closing, or a test starts afresh).
void ClearPluginList();
/// How many plug-in searches ran (the name lookups cache their answer).
int GetSearchCount();
} // namespace AudioPluginHost
