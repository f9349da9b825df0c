// The effect plug-in host over the real kit: units made from definitions of test plug-ins
// offered through the engine's plug-in table (a gain effect, a bare definition without
// callbacks, two spatializers and a side-chain target), the refreshed list, the name lookups and
// the definitions that are refused.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioEngineState.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Transform/Transform.h"
#include "Modules/Audio/Public/AudioPluginHost.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
// Builds plug-in definitions in memory, offers them to the host through a native plug-in record
// and checks what the host makes of them. SetUp fills g_Library and registers OfferDefinitions, so
// a test changes the offer by editing g_Library.definitions and listing again. Units are driven
// either directly, through the fixture's Read, or by a playing source and its updates. The
// callbacks are plain functions without a fixture, so they report through the globals g_Created
// and g_SideChainClearOnEntry. Plug-ins are looked up by name and must be listed before a unit can
// be made.
AudioEffectDefinition Definition(const char* name, uint64_t flags)
{
    AudioEffectDefinition definition;
    // Zeroing leaves the callbacks null and the parameter count 0, so a definition returned as it
    // stands is the bare plug-in; callers fill in what they need.
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    definition.apiVersion = AudioPluginHost::kHostAPIVersion;
    definition.flags = flags;
    // Copies at most one byte less than the field holds; the last byte stays 0 from the memset, so
    // a longer name is cut but still terminated.
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}

// The gain effect: its state's effect data is where the created instances record themselves.
std::vector<AudioEffectState*> g_Created;
// Keeps the pointers in creation order, which lets a test match g_Created[0] with its first unit.
// The states are borrowed, not owned.
int GainCreate(AudioEffectState* state)
{
    g_Created.push_back(state);
    return 0;
}
// The length counts frames of interleaved samples: 2 frames of 2 channels are 4 samples, and an
// input of 1 comes out as 0.5. The output is indexed by the input's channel count, so it needs at
// least as many samples.
int GainProcess(AudioEffectState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(inChannels); ++i)
        out[i] = in[i] * 0.5f;
    return 0;
}

// The side-chain target notes whether its buffer was clear when a block began.
bool g_SideChainClearOnEntry = false;
int SideChainProcess(AudioEffectState* state, float*, float*, unsigned int length, int inChannels, int)
{
    // Starts true and is and-ed with every sample, so one non-zero sample makes it false for the
    // rest of the block. A block of 4 frames and 2 channels checks 8 floats.
    g_SideChainClearOnEntry = true;
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(inChannels); ++i)
        g_SideChainClearOnEntry = g_SideChainClearOnEntry && state->sideChainBuffer[i] == 0.0f;
    return 0;
}

// Static, because definitions hold its address for as long as they are offered.
AudioEffectParameterDefinition g_GainParameter = {"Gain", "dB", "the gain", -80.0f, 10.0f, 0.0f, 1.0f, 1.0f, 0};

// What the test plug-in offers. The pointers aim into the definitions vector, and an erase,
// push_back or assignment there can move or shift the elements, so the pointers count only once
// OfferDefinitions has rebuilt them.
struct Library
{
    std::vector<AudioEffectDefinition> definitions;
    std::vector<void*> pointers;
};
Library g_Library;
// Rebuilds the pointer table on every call, which is how edits to the definitions reach the host.
// The table stays owned by g_Library and holds until the next call.
int32_t OfferDefinitions(void*** definitions)
{
    g_Library.pointers.clear();
    // Iterates by reference: the address of a loop copy would be dead by the time the caller reads
    // the table.
    for (AudioEffectDefinition& definition : g_Library.definitions)
        g_Library.pointers.push_back(&definition);
    *definitions = g_Library.pointers.data();
    return static_cast<int32_t>(g_Library.pointers.size());
}

class AudioPluginHostTest : public AudioTest::SoundTestFixture
{
protected:
    void SetUp() override
    {
        SoundTestFixture::SetUp();
        // The global outlives a test, so states recorded by an earlier one must go before
        // instances are counted.
        g_Created.clear();
        AudioEffectDefinition gain = Definition("Test Gain", 0);
        gain.create = &GainCreate;
        gain.process = &GainProcess;
        gain.parameterCount = 1;
        gain.parameters = &g_GainParameter;
        AudioEffectDefinition sideChain = Definition("Test Side Chain", AudioEffectDefinition::kSideChainTarget);
        // No create callback is set, so this plug-in also covers a unit that has only a process
        // callback.
        sideChain.process = &SideChainProcess;
        // Six entries, the count the list test expects; "Test Bare" must stay at index 1, because
        // that test erases it by position.
        g_Library.definitions = {gain, Definition("Test Bare", 0),
            Definition("Test Spatializer", AudioEffectDefinition::kSpatializer | AudioEffectDefinition::kSpatializerKeepsVolume),
            Definition("Test Plain Spatializer", AudioEffectDefinition::kSpatializer), sideChain,
            Definition("Test Ambisonic Decoder", AudioEffectDefinition::kAmbisonicDecoder)};
        NativePluginRecord record;
        record.getAudioEffectDefinitions = &OfferDefinitions;
        AddNativePluginRecordForTests(record);
    }
    void TearDown() override
    {
        // Sources are disabled before their clips are deleted, as they still refer to them.
        for (AudioBehaviour* member : m_Members)
            member->UpdateEnabledState(false);
        for (AudioClip* clip : m_Clips)
            DeleteObjectInternal(clip);
        // The list goes first, then the record it was read from. A record left behind would offer
        // its definitions again beside the one the next SetUp adds.
        AudioPluginHost::ClearPluginList();
        ClearNativePluginRecordsForTests();
        SoundTestFixture::TearDown();
    }
    // The listed plug-in of that name, whatever its flags.
    static AudioPluginHandle* Plugin(const char* name)
    {
        // Each lookup asks for the list anew, so it sees the current g_Library. The match is
        // exact, and the first of two equal names would win.
        for (AudioPluginHandle* handle : AudioPluginHost::GetPluginList())
            if (std::strcmp(handle->GetDefinition().name, name) == 0)
                return handle;
        return nullptr;
    }
    // A playing source of the tone 4 units ahead of a listener, spatialized by the named plug-in.
    AudioSource* SpatializedSource(const char* plugin, bool postEffects)
    {
        // Set before the source exists, so that the name is in place when Play looks for a
        // spatializer.
        m_Manager->GetSettings().spatializerPlugin = plugin;
        GameObject* ears = MakeGameObject("Ears");
        AudioListener* listener = Make<AudioListener>(ClassType::AudioListener);
        ears->AddComponentInternal(listener);
        m_Members.push_back(listener);
        listener->UpdateEnabledState(true);
        GameObject* go = MakeGameObject("Speaker");
        // The distance fixes the numbers checked later: an attenuation of 1/4 and a z translation
        // of 4 in the source matrix.
        go->QueryTransform()->SetPosition(Vector3f(0, 0, 4));
        AudioSource* source = Make<AudioSource>(ClassType::AudioSource);
        go->AddComponentInternal(source);
        m_Members.push_back(source);
        // Otherwise enabling the source below could start it before it has a clip.
        source->m_PlayOnAwake = false;
        // The clip lasts one second; looping keeps the source playing however far a test advances
        // it.
        source->m_Loop = true;
        source->m_SpatializePostEffects = postEffects;
        source->UpdateEnabledState(true);
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        m_Clips.push_back(clip);
        // The clip's format is filled in by hand and has to agree with the WAV data the resource
        // points at.
        clip->m_Frequency = kRate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 1.0f;
        clip->m_Resource = ResourceAt(kResourceOffset, m_WavSize);
        source->SetAudioClip(clip);
        source->SetSpatialize(true);
        source->Play();
        m_Manager->Update();
        source->AudioUpdate();
        source->AudioUpdate(); // the spatializer's record has the blend of the first update now
        return source;
    }
    // Reads the mix of the unit's first input connection. Without a connection it returns -1,
    // which matches no expected gain, so a missing input fails the comparison.
    static float InputGain(AudioKitDSP* dsp)
    {
        AudioKitDSPConnection* connection = nullptr;
        float mix = -1.0f;
        if (dsp->getInput(0, nullptr, &connection) == AUDIOKIT_OK && connection != nullptr)
            connection->getMix(&mix);
        return mix;
    }
    // Everything enabled by a test, kept so that TearDown can disable it; the clips below are
    // deleted there as well.
    std::vector<AudioBehaviour*> m_Members;
    std::vector<AudioClip*> m_Clips;

    // Runs a unit's block callback as the mixer would.
    static AudioKitResult Read(AudioPluginHandle& plugin, AudioKitDSP* dsp, float* in, float* out, unsigned int length)
    {
        // The block callback gets its instance through plugindata, so the unit's user data is
        // fetched and put there first.
        AudioKitDSPState kitState{dsp, nullptr};
        void* userData = nullptr;
        dsp->getUserData(&userData);
        kitState.plugindata = userData;
        // Always 2 channels in and 2 out, so both buffers need twice the length in floats: 8 for a
        // block of 4 frames.
        return plugin.GetRecord()->description.read(&kitState, in, out, length, 2, 2);
    }
};

TEST_F(AudioPluginHostTest, ADefinitionWithoutCallbacksAnswersOkAndLeavesTheOutputAlone)
{
    AudioPluginHandle* bare = Plugin("Test Bare");
    ASSERT_NE(bare, nullptr);
    AudioKitDSP* dsp = AudioPluginHost::Instantiate(*bare, m_Kit, m_System, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    float in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float out[8];
    // A marker found nowhere in the input, so a copied or a zeroed output would both show up as a
    // change.
    std::fill(out, out + 8, -9.0f);
    EXPECT_EQ(Read(*bare, dsp, in, out, 4), AUDIOKIT_OK);
    for (float value : out)
        EXPECT_EQ(value, -9.0f);
    // Here plugindata stays null, unlike in Read: these callbacks have to answer OK without an
    // instance to look at.
    AudioKitDSPState kitState{dsp, nullptr};
    const AudioKitDSPDescription& description = bare->GetRecord()->description;
    float value = 0;
    EXPECT_EQ(description.reset(&kitState), AUDIOKIT_OK);
    EXPECT_EQ(description.setposition(&kitState, 10), AUDIOKIT_OK);
    EXPECT_EQ(description.setparameter(&kitState, 0, 1.0f), AUDIOKIT_OK);
    EXPECT_EQ(description.getparameter(&kitState, 0, &value, nullptr), AUDIOKIT_OK);
    EXPECT_EQ(dsp->release(), AUDIOKIT_OK);
}

TEST_F(AudioPluginHostTest, EveryInstanceHasItsOwnStateRefreshedFromTheEngineState)
{
    AudioPluginHandle* gain = Plugin("Test Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_STREQ(gain->GetRecord()->description.paramdesc[0].name, "Gain");
    EXPECT_STREQ(gain->GetRecord()->description.paramdesc[0].label, "dB");
    // Only the addresses matter: two distinct user data pointers to tell the instances apart.
    int first = 1, second = 2;
    AudioKitDSP* a = AudioPluginHost::Instantiate(*gain, m_Kit, m_System, &first, nullptr, nullptr, nullptr);
    AudioKitDSP* b = AudioPluginHost::Instantiate(*gain, m_Kit, m_System, &second, nullptr, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(g_Created.size(), 2u);
    EXPECT_NE(g_Created[0], g_Created[1]);
    // Each creation saw its own user data.
    EXPECT_EQ(g_Created[0]->effectData, &first);
    EXPECT_EQ(g_Created[1]->effectData, &second);
    EXPECT_EQ(g_Created[0]->hostAPIVersion, AudioPluginHost::kHostAPIVersion);
    // Pins the size of the structure plug-ins are handed; adding a field to AudioEffectState
    // changes it and fails here.
    EXPECT_EQ(g_Created[0]->structSize, 80u);
    // Set after both creations, so the tick found below can only have come from a refresh when the
    // block ran.
    GetAudioEngineState().SetDSPClock(123456);
    float in[4] = {1, 1, 1, 1}, out[4] = {};
    // Only the second unit runs: 2 frames of 2 channels, so out[3] is the last sample written.
    EXPECT_EQ(Read(*gain, b, in, out, 2), AUDIOKIT_OK);
    EXPECT_EQ(out[3], 0.5f);
    EXPECT_EQ(g_Created[1]->currentDSPTick, 123456u);
    EXPECT_EQ(g_Created[1]->sampleRate, GetAudioEngineState().GetSampleRate());
    EXPECT_EQ(gain->GetRecord()->references, 3); // the list's and one for each state
    EXPECT_EQ(a->release(), AUDIOKIT_OK);
    EXPECT_EQ(b->release(), AUDIOKIT_OK);
    EXPECT_EQ(gain->GetRecord()->references, 1);
}

TEST_F(AudioPluginHostTest, TheRefreshedListDropsVanishedPluginsAndRemakesReturningOnes)
{
    EXPECT_EQ(AudioPluginHost::GetPluginList().size(), 6u);
    // A copy, not a reference, since the library's own vector is about to be changed and is
    // restored from this one.
    const std::vector<AudioEffectDefinition> all = g_Library.definitions;
    g_Library.definitions.erase(g_Library.definitions.begin() + 1); // "Test Bare" vanishes
    EXPECT_EQ(AudioPluginHost::GetPluginList().size(), 5u);
    EXPECT_EQ(Plugin("Test Bare"), nullptr);
    g_Library.definitions = all;
    AudioPluginHandle* back = Plugin("Test Bare");
    ASSERT_NE(back, nullptr);
    // One reference, the list's own: the returning plug-in has a fresh record that no unit holds
    // yet.
    EXPECT_EQ(back->GetRecord()->references, 1);
    EXPECT_EQ(AudioPluginHost::GetPluginList().size(), 6u);

    // A definition the host cannot take is skipped with one error each time the list is read.
    AudioEffectDefinition unnamed = Definition("", 0);
    AudioEffectDefinition crowded = Definition("Test Crowded", 0);
    // Above the limit of 256, while the pointer leads to a single parameter: the definition has to
    // be refused on its count, before its parameters are walked.
    crowded.parameterCount = 300;
    crowded.parameters = &g_GainParameter;
    g_Library.definitions.push_back(unnamed);
    g_Library.definitions.push_back(crowded);
    // Begins just before the list is read, so the messages found belong to that one reading.
    ConsoleCapture capture;
    EXPECT_EQ(AudioPluginHost::GetPluginList().size(), 6u);
    EXPECT_NE(capture.console.find("a definition without a name"), std::string::npos);
    EXPECT_NE(capture.console.find("more than 256 parameters"), std::string::npos);
}

TEST_F(AudioPluginHostTest, SpatializerAndDecoderNamesComeFromTheSettingsAndTheList)
{
    AudioManagerSettings& settings = m_Manager->GetSettings();
    // The search count carries over from earlier lookups, so the test compares with this starting
    // value and not with 0.
    const int searches = AudioPluginHost::GetSearchCount();
    settings.spatializerPlugin.clear();
    EXPECT_EQ(AudioPluginHost::GetSpatializerPluginName(), "");
    // An empty setting is answered without searching the list.
    EXPECT_EQ(AudioPluginHost::GetSearchCount(), searches);
    settings.spatializerPlugin = "Test Spatializer";
    EXPECT_EQ(AudioPluginHost::GetSpatializerPluginName(), "Test Spatializer");
    EXPECT_EQ(AudioPluginHost::GetSpatializerPluginName(), "Test Spatializer");
    EXPECT_EQ(AudioPluginHost::GetSearchCount(), searches + 1); // the second answer was the cached one
    ASSERT_NE(AudioPluginHost::FindSpatializerPlugin(), nullptr);
    EXPECT_TRUE((AudioPluginHost::FindSpatializerPlugin()->GetDefinition().flags & AudioEffectDefinition::kSpatializerKeepsVolume) != 0);
    // Only plug-ins with the right flag count: the gain effect is no spatializer.
    settings.spatializerPlugin = "Test Gain";
    EXPECT_EQ(AudioPluginHost::GetSpatializerPluginName(), "");
    settings.ambisonicDecoderPlugin = "Test Ambisonic Decoder";
    EXPECT_EQ(AudioPluginHost::GetAmbisonicDecoderPluginName(), "Test Ambisonic Decoder");

    // A spatializer's unit comes with the record it shares with its source: identity matrices.
    AudioSpatializerData* data = nullptr;
    // The last argument receives the shared record; it is read before the unit is released.
    AudioKitDSP* dsp = AudioPluginHost::Instantiate(*Plugin("Test Plain Spatializer"), m_Kit, m_System, nullptr, nullptr, nullptr, &data);
    ASSERT_NE(dsp, nullptr);
    ASSERT_NE(data, nullptr);
    // Elements 0 and 15 lie on the diagonal of a 4 by 4 matrix and element 1 off it, enough to
    // tell identity from all zeros or all ones.
    EXPECT_EQ(data->listenerMatrix[0], 1.0f);
    EXPECT_EQ(data->sourceMatrix[15], 1.0f);
    EXPECT_EQ(data->sourceMatrix[1], 0.0f);
    EXPECT_EQ(dsp->release(), AUDIOKIT_OK);
}

TEST_F(AudioPluginHostTest, ASideChainTargetStartsWithAClearedBufferAfterAGap)
{
    AudioPluginHandle* target = Plugin("Test Side Chain");
    ASSERT_NE(target, nullptr);
    float sideChain[8];
    AudioKitDSP* dsp = AudioPluginHost::Instantiate(*target, m_Kit, m_System, nullptr, sideChain, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    float in[8] = {}, out[8] = {};
    struct Step
    {
        uint64_t clock;
        bool clearOnEntry;
    };
    // Blocks of 4 frames: the first after a long gap, the next one block later, then a gap again.
    const Step steps[] = {{10000, true}, {10004, false}, {10100, true}};
    // The clock counts frames. After the block at 10000 the next is due at 10004, so that one
    // follows on and the callback sees the 0.25 left for it. The one after is due at 10008 but
    // comes at 10100, so the old content is cleared before the callback.
    for (const Step& step : steps)
    {
        // Refilled for every step, because the block before it left the buffer cleared.
        std::fill(sideChain, sideChain + 8, 0.25f); // what the side chain's sender left
        GetAudioEngineState().SetDSPClock(step.clock);
        ASSERT_EQ(Read(*target, dsp, in, out, 4), AUDIOKIT_OK);
        EXPECT_EQ(g_SideChainClearOnEntry, step.clearOnEntry) << "at " << step.clock;
        EXPECT_EQ(sideChain[7], 0.0f); // cleared after the block in any case
    }
    EXPECT_EQ(dsp->release(), AUDIOKIT_OK);
}
} // namespace

namespace
{
TEST_F(AudioPluginHostTest, ASourcesSpatializerGainDependsOnTheKeepVolumeFlag)
{
    struct Case
    {
        const char* plugin;
        bool postEffects;
        float inputGain;
        float volume;
    };
    // At 4 units with min distance 1 the attenuation is 0.25, the spatial blend 1.
    const Case cases[] = {
        {"Test Spatializer", true, 1.0f, 1.0f},        // keeps the volume: gain 1
        {"Test Plain Spatializer", true, 0.25f, 1.0f}, // after the effects: the gain is the audibility
        {"Test Plain Spatializer", false, 1.0f, 0.25f}, // in the dry group: the volume carries it
    };
    // Each case makes a new listener and source. The distance factor of 0.25 shows up in the
    // unit's input gain or in the source's volume, never in both, and with the keep-volume flag in
    // neither.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.plugin) + (c.postEffects ? " after effects" : " before effects"));
        AudioSource* source = SpatializedSource(c.plugin, c.postEffects);
        ASSERT_NE(source->GetSpatializerDSP(), nullptr);
        ASSERT_NE(source->GetSpatializerData(), nullptr);
        EXPECT_NEAR(InputGain(source->GetSpatializerDSP()), c.inputGain, 1e-6f);
        EXPECT_NEAR(source->GetCache().volume, c.volume, 1e-6f);
        ASSERT_NE(source->GetMainChannel().GetInstance(), nullptr);
        // The channel itself stays at 1, otherwise the distance would be applied twice.
        EXPECT_EQ(source->GetMainChannel().GetInstance()->GetDistanceAttenuation(), 1.0f);
        EXPECT_EQ(source->GetSpatializerData()->spatialBlend, 1.0f);
        // Element 14 is the z translation of a column-major matrix: the speaker's 4 units.
        EXPECT_EQ(source->GetSpatializerData()->sourceMatrix[14], 4.0f);
        // The spatializer sits at the head of the wet group after the effects, else of the dry group.
        AudioKitDSP* head = nullptr;
        ASSERT_EQ((c.postEffects ? source->GetWetGroup() : source->GetDryGroup())->getDSPHead(&head), AUDIOKIT_OK);
        EXPECT_EQ(head, source->GetSpatializerDSP());
        // Silences this source before the next case builds its own; it stays in m_Members, so
        // TearDown disables it once more.
        source->UpdateEnabledState(false);
    }
}

TEST_F(AudioPluginHostTest, AllChannelsVirtualDeactivateTheSpatializerUntilOneIsAudible)
{
    AudioSource* source = SpatializedSource("Test Spatializer", true);
    AudioKitDSP* spatializer = source->GetSpatializerDSP();
    ASSERT_NE(spatializer, nullptr);
    // Starts as the opposite of the first expected answer, so a getActive that wrote nothing would
    // be noticed.
    bool active = false;
    ASSERT_EQ(spatializer->getActive(&active), AUDIOKIT_OK);
    EXPECT_TRUE(active);
    // The forced result serves one call. The first AudioUpdate meets it and deactivates the unit,
    // the second gets the kit's real answer and activates it again.
    m_Kit.Force("channel.isVirtual", AUDIOKIT_ERR_INVALID_HANDLE); // a failed answer counts as virtual
    source->AudioUpdate();
    EXPECT_TRUE(source->IsSpatializerDeactivated());
    ASSERT_EQ(spatializer->getActive(&active), AUDIOKIT_OK);
    EXPECT_FALSE(active);
    source->AudioUpdate();
    EXPECT_FALSE(source->IsSpatializerDeactivated());
    ASSERT_EQ(spatializer->getActive(&active), AUDIOKIT_OK);
    EXPECT_TRUE(active);
}

TEST_F(AudioPluginHostTest, ASpatializerNamedButNotFoundWarnsOncePerSource)
{
    // Must exist before the helper runs, since the first warning comes from the Play inside it.
    ConsoleCapture capture;
    AudioSource* source = SpatializedSource("No Such Spatializer", false);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    // Switching off and on and playing again gives the source a second chance to warn; the count
    // below must still be 1.
    source->SetSpatialize(false);
    source->SetSpatialize(true);
    source->Play();
    const std::string warning = "Audio source failed to initialize audio spatializer. An audio spatializer is specified";
    size_t count = 0;
    // Searches on from one character past the last hit, so each occurrence is counted once and the
    // loop ends at npos.
    for (size_t at = capture.console.find(warning); at != std::string::npos; at = capture.console.find(warning, at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}
} // namespace
