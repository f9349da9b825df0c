/*
 * Runs native effect plug-ins as units of the audio kit. GetPluginList turns the definitions that
 * loaded libraries offer into handles, each holding a reference to a record with its own copy of
 * the definition and a kit description. Instantiate builds one state per unit, which takes a
 * further reference to the record and travels as the unit's user data. The kit's callbacks fetch
 * that state back, refresh it from the shared engine state and call the plug-in's function. A
 * record is freed with its last reference, so a unit can outlive its entry in the list.
 */
#include "Modules/Audio/Public/AudioPluginHost.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/Public/AudioEngineState.h"
#include "Modules/Audio/Public/AudioKitCalls.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Utilities/Format.h"

namespace AudioPluginHostDetail
{
// The unit's user data is its engine state; a unit without one answers an invalid handle.
AudioEffectState* StateOf(AudioKitDSPState* kitState, AudioKitResult* failure)
{
    void* userData = nullptr;
    const AudioKitResult result = kitState != nullptr && kitState->instance != nullptr ? kitState->instance->getUserData(&userData)
                                                                                       : AUDIOKIT_ERR_INVALID_HANDLE;
    if (result != AUDIOKIT_OK)
    {
        *failure = result;
        return nullptr;
    }
    // The kit can report success and still hand back null, as it does once OnRelease has cleared
    // the pointer. Without this the caller would return OK for a call that reached no plug-in.
    if (userData == nullptr)
        *failure = AUDIOKIT_ERR_INVALID_HANDLE;
    return static_cast<AudioEffectState*>(userData);
}

// Before every plug-in callback the state mirrors the shared engine state.
void Refresh(AudioEffectState& state)
{
    const AudioEngineState& engine = GetAudioEngineState();
    // Only the two lowest bits come from the engine; the others belong to the unit and survive.
    // With state flags 9 and engine flags 2 the result is 8 | 2 = 10.
    state.flags = (state.flags & ~3u) | (engine.GetFlags() & 3u);
    state.currentDSPTick = engine.GetDSPClock();
    state.sampleRate = engine.GetSampleRate();
    state.dspBufferSize = engine.GetDSPBufferLength();
}

AudioKitResult Answer(int pluginResult)
{
    // The plug-in's own code is lost here: any value other than 0 becomes the same kit error.
    return pluginResult == 0 ? AUDIOKIT_OK : AUDIOKIT_ERR_UNSUPPORTED;
}

// Declared early because OnRelease calls it ahead of its definition.
void FreeState(AudioEffectState* state);

AudioKitResult OnCreate(AudioKitDSPState* kitState)
{
    AudioKitResult failure = AUDIOKIT_OK;
    AudioEffectState* state = StateOf(kitState, &failure);
    if (state == nullptr)
        return failure;
    Refresh(*state);
    const AudioEffectDefinition& definition = state->record->definition;
    if ((definition.flags & AudioEffectDefinition::kSpatializer) != 0 && state->spatializerData == nullptr)
    {
        // Made before the plug-in's create function runs, so that function already finds the data.
        // FreeState deletes it again under the same flag.
        AudioSpatializerData* data = ONDREL_NEW(AudioSpatializerData, kMemAudio)();
        std::memset(data, 0, sizeof(*data));
        // The steps 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so both matrices start as
        // identity.
        for (int i = 0; i < 16; i += 5)
            data->listenerMatrix[i] = data->sourceMatrix[i] = 1.0f;
        state->spatializerData = data;
    }
    // Also set ahead of the plug-in's create function, which receives the state and may want its
    // unit.
    state->dsp = kitState->instance;
    kitState->plugindata = state;
    return definition.create != nullptr ? Answer(definition.create(state)) : AUDIOKIT_OK;
}

AudioKitResult OnRelease(AudioKitDSPState* kitState)
{
    AudioKitResult failure = AUDIOKIT_OK;
    AudioEffectState* state = StateOf(kitState, &failure);
    if (state == nullptr)
        return failure;
    // Cleared first, so that a later callback on this unit gets an invalid handle from StateOf
    // instead of a freed state. The local pointer keeps the state reachable for the rest of this
    // function.
    kitState->instance->setUserData(nullptr);
    Refresh(*state);
    const AudioEffectDefinition& definition = state->record->definition;
    // The plug-in releases its own data while the state is still whole. The answer is kept in a
    // local, because FreeState may free the record that the definition reference points into.
    const AudioKitResult result = definition.release != nullptr ? Answer(definition.release(state)) : AUDIOKIT_OK;
    FreeState(state);
    kitState->plugindata = nullptr;
    return result;
}

AudioKitResult OnReset(AudioKitDSPState* kitState)
{
    AudioKitResult failure = AUDIOKIT_OK;
    AudioEffectState* state = StateOf(kitState, &failure);
    if (state == nullptr)
        return failure;
    Refresh(*state);
    const AudioEffectCallback reset = state->record->definition.reset;
    return reset != nullptr ? Answer(reset(state)) : AUDIOKIT_OK;
}

AudioKitResult OnRead(AudioKitDSPState* kitState, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    AudioKitResult failure = AUDIOKIT_OK;
    AudioEffectState* state = StateOf(kitState, &failure);
    if (state == nullptr)
        return failure;
    Refresh(*state);
    const AudioEffectProcessCallback process = state->record->definition.process;
    // A side-chain target's buffer is cleared before a block that follows a gap (it holds old
    // sound), otherwise after the block has read it.
    const bool sideChain = (state->flags & AudioEffectState::kSideChainTarget) != 0 && state->sideChainBuffer != nullptr;
    // A negative channel count is taken as 0; converted to size_t as it is, it would become a huge
    // size.
    const size_t sideChainFloats = static_cast<size_t>(length) * static_cast<size_t>(std::max(inChannels, 0));
    // With blocks of 512 frames, going from tick 1024 to 1536 is a difference of 512 and no gap,
    // while going from 1024 to 2560 is 1536 and a gap. Decided before the plug-in runs, so that
    // the two clears below exclude each other.
    const bool afterGap = state->currentDSPTick - state->previousDSPTick > length;
    if (sideChain && afterGap)
        std::memset(state->sideChainBuffer, 0, sizeof(float) * sideChainFloats);
    const AudioKitResult result = process != nullptr ? Answer(process(state, in, out, length, inChannels, outChannels)) : AUDIOKIT_OK;
    if (sideChain && !afterGap)
        std::memset(state->sideChainBuffer, 0, sizeof(float) * sideChainFloats);
    // Stored only after the gap test has used the old value, and also when the plug-in reports an
    // error. The other callbacks leave it alone, so it marks the last block read.
    state->previousDSPTick = state->currentDSPTick;
    return result;
}

AudioKitResult OnSetPosition(AudioKitDSPState* kitState, unsigned int position)
{
    AudioKitResult failure = AUDIOKIT_OK;
    AudioEffectState* state = StateOf(kitState, &failure);
    if (state == nullptr)
        return failure;
    Refresh(*state);
    const AudioEffectSetPositionCallback setPosition = state->record->definition.setPosition;
    return setPosition != nullptr ? Answer(setPosition(state, position)) : AUDIOKIT_OK;
}

AudioKitResult OnSetParameter(AudioKitDSPState* kitState, int index, float value)
{
    AudioKitResult failure = AUDIOKIT_OK;
    AudioEffectState* state = StateOf(kitState, &failure);
    if (state == nullptr)
        return failure;
    Refresh(*state);
    const AudioEffectSetFloatParameterCallback set = state->record->definition.setFloatParameter;
    // Callbacks are optional: for a plug-in without this one the change is accepted and has no
    // effect.
    return set != nullptr ? Answer(set(state, index, value)) : AUDIOKIT_OK;
}

AudioKitResult OnGetParameter(AudioKitDSPState* kitState, int index, float* value, char* valueText)
{
    AudioKitResult failure = AUDIOKIT_OK;
    AudioEffectState* state = StateOf(kitState, &failure);
    if (state == nullptr)
        return failure;
    Refresh(*state);
    const AudioEffectGetFloatParameterCallback get = state->record->definition.getFloatParameter;
    return get != nullptr ? Answer(get(state, index, value, valueText)) : AUDIOKIT_OK;
}

void ReleaseRecord(AudioPluginRecord* record)
{
    // Drops one reference and goes on only when it was the last. The null test comes first, so the
    // count is not touched through a null record.
    if (record == nullptr || --record->references > 0)
        return;
    // The description's count equals the number of texts the handle's constructor copied, so each
    // is freed once, before the array that holds them.
    const int count = record->description.numparameters;
    for (int i = 0; i < count; ++i)
        ONDREL_FREE(kMemAudio, record->descriptionTexts[i]);
    ONDREL_FREE(kMemAudio, record->descriptionTexts);
    ONDREL_FREE(kMemAudio, record->kitParameters);
    ONDREL_FREE(kMemAudio, record->parameters);
    ONDREL_DELETE(record, kMemAudio);
}

void FreeState(AudioEffectState* state)
{
    // The flag is read from the record, so this has to precede ReleaseRecord, which may free it.
    // The cast gives the delete the type that OnCreate allocated.
    if ((state->record->definition.flags & AudioEffectDefinition::kSpatializer) != 0 && state->spatializerData != nullptr)
        ONDREL_DELETE(static_cast<AudioSpatializerData*>(state->spatializerData), kMemAudio);
    ReleaseRecord(state->record);
    // The state came from ONDREL_MALLOC, so it is freed as raw memory rather than deleted as an
    // object.
    ONDREL_FREE(kMemAudio, state);
}

char* CopyText(const char* text)
{
    // A null text becomes an empty one, so the kit's description always points at a terminated
    // string. The record owns the copy, and ReleaseRecord frees it.
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(ONDREL_MALLOC(kMemAudio, length + 1));
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Copies a fixed text field, always ending it.
template <size_t N, size_t M>
void CopyName(char (&to)[N], const char (&from)[M])
{
    // The source may fill its whole field without a terminator, so the search stops at M; N - 1
    // keeps room for the terminator. A 20-character name copied from a field of 32 into one of 16
    // keeps its first 15 characters.
    const size_t length = strnlen(from, std::min(N - 1, M));
    std::memcpy(to, from, length);
    std::memset(to + length, 0, N - length);
}

// Whether a definition can be hosted; logs once why not.
bool Acceptable(const AudioEffectDefinition* definition, int library)
{
    const char* reason = nullptr;
    // The first matching reason wins, and the order matters: the null test has to stand before the
    // tests that read the definition.
    if (definition == nullptr)
        reason = "a null definition";
    else if (strnlen(definition->name, sizeof(definition->name)) == 0)
        reason = "a definition without a name";
    else if (definition->parameterCount > AudioPluginHost::kMaxParameters)
        reason = "more than 256 parameters";
    else if (definition->parameterCount > 0 && definition->parameters == nullptr)
        reason = "parameters without their definitions";
    if (reason == nullptr)
        return true;
    ErrorString(Format("The audio effect plug-in library %d offers %s; the effect is skipped.", library, reason));
    return false;
}

dynamic_array<AudioPluginHandle*>& PluginList()
{
    // Built on first use, so it does not depend on the order of static initialisation. The list
    // owns its handles.
    static dynamic_array<AudioPluginHandle*> s_List(kMemAudio);
    return s_List;
}

// Raised by FindPlugin for each name that is not empty, so a caller can tell a search from an
// answer out of the cached name.
int g_SearchCount = 0;
core::string& CachedSpatializerName()
{
    static core::string s_Name;
    return s_Name;
}
core::string& CachedAmbisonicName()
{
    static core::string s_Name;
    return s_Name;
}

core::string PluginName(const core::string& setting, core::string& cached, uint64_t mask)
{
    // The cache holds the last setting that was found. A hit answers without refreshing the
    // plug-in list, and lasts until the setting changes or ClearPluginList runs.
    if (!setting.empty() && setting == cached)
        return setting;
    AudioPluginHandle* found = AudioPluginHost::FindPlugin(setting, mask);
    // A failure is not cached, so the next call searches again and can find a plug-in whose
    // library has been loaded since.
    if (found == nullptr)
        return core::string();
    cached = setting;
    return core::string(found->GetDefinition().name);
}
} // namespace AudioPluginHostDetail

AudioPluginHandle::AudioPluginHandle(const AudioEffectDefinition& definition)
{
    using namespace AudioPluginHostDetail;
    AudioPluginRecord* record = ONDREL_NEW(AudioPluginRecord, kMemAudio)();
    // Callbacks and fields not filled in below stay null or zero for the kit.
    std::memset(&record->description, 0, sizeof(record->description));
    record->definition = definition;
    // The structure copy above takes the name as it is, possibly without a terminator; this second
    // copy makes sure it has one.
    CopyName(record->definition.name, definition.name);
    // Bounded here as well as in Acceptable, because the constructor can be called without that
    // check.
    const int count = static_cast<int>(std::min(definition.parameterCount, AudioPluginHost::kMaxParameters));
    record->definition.parameterCount = static_cast<uint32_t>(count);
    // At least one element is requested, so a plug-in without parameters does not ask for zero
    // bytes here or in the next two allocations.
    record->parameters = static_cast<AudioEffectParameterDefinition*>(ONDREL_MALLOC(kMemAudio, sizeof(AudioEffectParameterDefinition) * std::max(count, 1)));
    record->kitParameters = static_cast<AudioKitDSPParameterDesc*>(ONDREL_MALLOC(kMemAudio, sizeof(AudioKitDSPParameterDesc) * std::max(count, 1)));
    record->descriptionTexts = static_cast<char**>(ONDREL_MALLOC(kMemAudio, sizeof(char*) * std::max(count, 1)));
    for (int i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& from = definition.parameters[i];
        record->parameters[i] = from;
        AudioKitDSPParameterDesc& kit = record->kitParameters[i];
        kit.min = from.minimum;
        kit.max = from.maximum;
        kit.defaultval = from.defaultValue;
        CopyName(kit.name, from.name);
        CopyName(kit.label, from.unit);
        // Copied, so that the kit's description does not point into the library's memory.
        record->descriptionTexts[i] = CopyText(from.description);
        kit.description = record->descriptionTexts[i];
    }
    // Replaces the library's array, which the structure copy still pointed to, with the record's
    // own.
    record->definition.parameters = record->parameters;
    AudioKitDSPDescription& description = record->description;
    CopyName(description.name, definition.name);
    description.numparameters = count;
    description.paramdesc = count > 0 ? record->kitParameters : nullptr;
    description.create = &OnCreate;
    description.release = &OnRelease;
    description.reset = &OnReset;
    description.read = &OnRead;
    description.setposition = &OnSetPosition;
    description.setparameter = &OnSetParameter;
    description.getparameter = &OnGetParameter;
    // This first reference is the handle's own. Copies of the handle and units made from it add
    // theirs.
    record->references = 1;
    m_Record = record;
}

AudioPluginHandle::AudioPluginHandle(const AudioPluginHandle& other) : m_Seen(other.m_Seen), m_Record(other.m_Record)
{
    // A copy shares the record instead of duplicating it, which lets a caller keep a plug-in after
    // its list entry has been deleted.
    ++m_Record->references;
}

AudioPluginHandle::~AudioPluginHandle()
{
    AudioPluginHostDetail::ReleaseRecord(m_Record);
}

namespace AudioPluginHost
{
AudioKitDSP* Instantiate(const AudioPluginHandle& handle, AudioKitCalls& kit, AudioKitSystem* system, void* effectData, float* sideChainBuffer,
    void* ambisonicData, AudioSpatializerData** spatializerData)
{
    AudioPluginRecord* record = handle.GetRecord();
    AudioEffectState* state = static_cast<AudioEffectState*>(ONDREL_MALLOC(kMemAudio, sizeof(AudioEffectState)));
    // The zeroes matter: OnCreate makes spatializer data only when the pointer is null, and the
    // first block compares its tick with a previous tick of 0.
    std::memset(state, 0, sizeof(*state));
    state->structSize = 80;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->ambisonicData = ambisonicData;
    state->engineState = &GetAudioEngineState();
    state->hostAPIVersion = kHostAPIVersion;
    state->record = record;
    // Taken before the unit is created, because the failure path below ends in FreeState, which
    // gives one reference back.
    ++record->references;
    // OnRead looks for the side-chain flag in the state, not in the definition, so it is carried
    // over here.
    if ((record->definition.flags & AudioEffectDefinition::kSideChainTarget) != 0)
        state->flags |= AudioEffectState::kSideChainTarget;
    // One description serves every instance of the plug-in: its user data is set for this one.
    record->description.userdata = state;
    AudioKitDSP* dsp = nullptr;
    // The create callback needs the state's record and pointers, so everything above has to be in
    // place before this call.
    if (kit.createDSP(system, &record->description, &dsp) == AUDIOKIT_OK && dsp != nullptr)
    {
        // The spatializer data exists only once the create callback has run. It still belongs to
        // the state and is gone after the unit's release; for other plug-ins the caller's pointer
        // is left untouched.
        if (spatializerData != nullptr && state->spatializerData != nullptr)
            *spatializerData = static_cast<AudioSpatializerData*>(state->spatializerData);
        return dsp;
    }
    AudioPluginHostDetail::FreeState(state);
    return nullptr;
}

// Refreshes the list on each call by marking: handles still offered are kept, new ones added, the
// rest deleted. The result is the live list itself, so a later call may delete handles a caller
// took from it; copy a handle to keep its record.
const dynamic_array<AudioPluginHandle*>& GetPluginList()
{
    using namespace AudioPluginHostDetail;
    dynamic_array<AudioPluginHandle*>& list = PluginList();
    static const dynamic_array<AudioPluginHandle*> s_Empty(kMemAudio);
    AudioManager* manager = GetAudioManagerIfExists();
    // Disabled audio gets a separate empty list, and the handles gathered earlier stay as they
    // are. An absent manager does not stop the refresh.
    if (manager != nullptr && manager->IsAudioDisabled())
        return s_Empty;
    if (list.capacity() < 1024)
        list.reserve(1024);
    for (AudioPluginHandle* handle : list)
        handle->m_Seen = false;
    for (int library = 0; library < GetNumPlugins(); ++library)
    {
        void** definitions = nullptr;
        const int64_t count = GetPluginAudioEffectDefinitions(library, &definitions);
        for (int64_t i = 0; definitions != nullptr && i < count; ++i)
        {
            const AudioEffectDefinition* definition = static_cast<const AudioEffectDefinition*>(definitions[i]);
            if (!Acceptable(definition, library))
                continue;
            const size_t length = strnlen(definition->name, sizeof(definition->name));
            const auto same = [&](const AudioPluginHandle* handle) {
                // Compares the given length and then requires the known name to end there, so
                // "Echo" does not match "Echo Wide". The offered name may lack a terminator, which
                // rules out a plain strcmp.
                return std::strncmp(handle->GetDefinition().name, definition->name, length) == 0 && handle->GetDefinition().name[length] == 0;
            };
            auto found = std::find_if(list.begin(), list.end(), same);
            // The first definition with a name wins: a second library offering the same name only
            // marks the existing handle.
            if (found != list.end())
                (*found)->m_Seen = true;
            else
            {
                list.push_back(ONDREL_NEW(AudioPluginHandle, kMemAudio)(*definition));
                // A new handle has to be marked too, or the sweep below would delete it at once.
                list.back()->m_Seen = true;
            }
        }
    }
    // Runs from the end, so the last entry, moved into a freed place, has already been checked. In
    // A, B, C with B not seen, C moves to place 1 and the loop goes on with A. The order of the
    // list can change.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (list[i]->m_Seen)
            continue;
        // Gives up the list's reference only; units still running keep the record alive.
        ONDREL_DELETE(list[i], kMemAudio);
        list[i] = list.back();
        list.pop_back();
    }
    return list;
}

void CollectPlugins(dynamic_array<AudioPluginHandle*>& out, uint64_t mask)
{
    // One shared bit is enough to be collected, and a mask of 0 collects nothing. The call also
    // refreshes the list.
    for (AudioPluginHandle* handle : GetPluginList())
        if ((handle->GetDefinition().flags & mask) != 0)
            out.push_back(handle);
}

AudioPluginHandle* FindPlugin(const core::string& name, uint64_t mask)
{
    // An empty name means no plug-in is chosen, so there is no refresh and no search is counted.
    if (name.empty())
        return nullptr;
    ++AudioPluginHostDetail::g_SearchCount;
    dynamic_array<AudioPluginHandle*> candidates(kMemTempAlloc);
    CollectPlugins(candidates, mask);
    for (AudioPluginHandle* handle : candidates)
        if (name == handle->GetDefinition().name)
            return handle;
    return nullptr;
}

AudioPluginHandle* FindSpatializerPlugin()
{
    AudioManager* manager = GetAudioManagerIfExists();
    // Searches on each call; the cached name serves GetSpatializerPluginName alone, because a name
    // can outlast a handle.
    return manager != nullptr ? FindPlugin(manager->GetSettings().spatializerPlugin, AudioEffectDefinition::kSpatializer) : nullptr;
}

AudioPluginHandle* FindAmbisonicDecoderPlugin()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager != nullptr ? FindPlugin(manager->GetSettings().ambisonicDecoderPlugin, AudioEffectDefinition::kAmbisonicDecoder) : nullptr;
}

core::string GetSpatializerPluginName()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return core::string();
    // Each kind has its own cached name, so asking for the decoder does not push out the
    // spatializer's.
    return AudioPluginHostDetail::PluginName(manager->GetSettings().spatializerPlugin, AudioPluginHostDetail::CachedSpatializerName(),
        AudioEffectDefinition::kSpatializer);
}

core::string GetAmbisonicDecoderPluginName()
{
    AudioManager* manager = GetAudioManagerIfExists();
    if (manager == nullptr)
        return core::string();
    return AudioPluginHostDetail::PluginName(manager->GetSettings().ambisonicDecoderPlugin, AudioPluginHostDetail::CachedAmbisonicName(),
        AudioEffectDefinition::kAmbisonicDecoder);
}

void ClearPluginList()
{
    dynamic_array<AudioPluginHandle*>& list = AudioPluginHostDetail::PluginList();
    for (AudioPluginHandle* handle : list)
        ONDREL_DELETE(handle, kMemAudio);
    // Emptied after the deletes so that no freed pointer stays for the next refresh to mark.
    list.clear();
    // The names go together with the handles; otherwise PluginName would keep answering from the
    // cache for plug-ins that have been dropped.
    AudioPluginHostDetail::CachedSpatializerName().clear();
    AudioPluginHostDetail::CachedAmbisonicName().clear();
}

int GetSearchCount()
{
    return AudioPluginHostDetail::g_SearchCount;
}
} // namespace AudioPluginHost
