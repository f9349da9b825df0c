// The audio module's registration, interface object and phase callbacks; the manager's stored
// settings (ranges, NaN, stored form); the kit callbacks (files, memory labels, rolloff) and the
// sample array pool.
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioKitCallbacks.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerMessages.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/SampleArrayPool.h"
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Tests/Modules/Audio/ScriptedAudioKit.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestFixture.h"
#include "Tests/Support/ScriptingTestHarness.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/TextureFileWriter.h" // the byte swap as a writer of the other order stores a form
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestSupport.h"

namespace
{
using ObjectModelTest::ObjectModelFixture;
class AudioModuleTest : public ObjectModelFixture
{
};

TEST_F(AudioModuleTest, RegistrationStampsTheAudioClasses)
{
    auto lists = std::make_unique<CoreCallbackLists>();
    // Registration writes the module name into the shared type records, which is why the test ends
    // by registering all classes again.
    RegisterStaticallyLinkedModules(*lists);
    const TypeRecord* const registered[] = {&ClassType::AudioManager, &ClassType::AudioListener, &ClassType::AudioSource,
        &ClassType::AudioClip, &ClassType::AudioBehaviour, &ClassType::SampleClip};
    // The entries pair by position with the types above, for example 82 with AudioSource. Stored
    // data refers to classes by these ids, so they must not change.
    const int ids[] = {11, 81, 82, 83, 180, 271};
    for (size_t i = 0; i < std::size(registered); ++i)
    {
        EXPECT_STREQ(registered[i]->module, "Audio") << registered[i]->className;
        EXPECT_EQ(registered[i]->persistentTypeID, ids[i]) << registered[i]->className;
    }
    size_t count = 0;
    const TypeRecord* unregistered = GetStaticallyLinkedModuleUnregisteredTypes("Audio", count);
    ASSERT_EQ(count, 13u);
    const TypeRecord* component = GetTypeManager()->FindTypeByName("Component");
    ASSERT_NE(component, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_STREQ(unregistered[i].module, "Audio") << unregistered[i].className;
        // A component type has to be registered with the module, so none may turn up among the
        // unregistered types.
        EXPECT_FALSE(unregistered[i].IsDerivedFrom(component)) << unregistered[i].className;
    }
    RegisterAllClasses(*GetTypeManager()); // the "Core" names back for the next tests
}

// The phase queries are lambdas without captures, so the flags they read live at namespace scope.
// Being global, flags and counters need a reset before use.
bool g_WorldPlaying = false;
bool g_DeviceValid = false;
int g_FixedUpdates = 0;
int g_AfterRenders = 0;

// An interface that counts the calls the phase callbacks make.
class CountingAudio final : public IAudio
{
public:
    // Just the two calls under test are counted; the rest of the interface keeps its base
    // behaviour.
    void FixedUpdate() override { ++g_FixedUpdates; }
    void NotifySampleProvidersAfterRender() override { ++g_AfterRenders; }
};

TEST_F(AudioModuleTest, InterfaceAndPhaseSlotsLiveFromInitialisationToCleanup)
{
    IAudio* const previous = GetIAudio();
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // A copy by value, because the cleanup below clears slots in the live table that later tests
    // rely on.
    const PlayerLoopCallbacks savedLoop = loop;
    // Cleaning up first gives a known start without an interface or phase slots, whether or not
    // the module was already running.
    AudioModuleCleanup();
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(loop.phases[kPlayerLoopAudioFixedUpdateSlot], nullptr);

    AudioModuleInitialize();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(loop.phases[kPlayerLoopAudioFixedUpdateSlot], &AudioFixedUpdatePhase);
    EXPECT_EQ(loop.phases[kPlayerLoopAudioUpdateSlot], &AudioUpdatePhase);
    EXPECT_EQ(loop.phases[kPlayerLoopAudioEndOfFrameSlot], &AudioAfterRenderPhase);
    // Without a manager: disabled, no drivers, no clock, and the extension table.
    EXPECT_TRUE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetNumOutputDrivers(), 0);
    EXPECT_EQ(audio->GetDSPClock(), 0u);
    EXPECT_FALSE(audio->SetOutputDevice(nullptr));
    // The comparison ignores case, as "OGG" and "ogg" both pass. The empty extension must be
    // refused like an unknown one.
    for (const char* yes : {"OGG", "ogg", "wav", "XM"})
        EXPECT_TRUE(audio->IsStreamableExtension(yes)) << yes;
    for (const char* no : {"mp3", "mp2", "MP3", "", "txt"})
        EXPECT_FALSE(audio->IsStreamableExtension(no)) << no;

    AudioModuleCleanup();
    EXPECT_EQ(GetIAudio(), nullptr);
    for (int slot : {kPlayerLoopAudioFixedUpdateSlot, kPlayerLoopAudioUpdateSlot, kPlayerLoopAudioEndOfFrameSlot})
        EXPECT_EQ(loop.phases[slot], nullptr) << slot;

    // The phase callbacks ask the player loop first.
    CountingAudio counting;
    SetIAudio(&counting);
    // Setting the queries returns the former set, which is put back at the end. The second query
    // stays true throughout, so the other two decide whether the calls go through.
    const AudioModulePhaseQueries savedQueries = SetAudioModulePhaseQueries(
        {[] { return g_WorldPlaying; }, [] { return true; }, [] { return g_DeviceValid; }});
    // With both flags false neither callback may reach the interface. With both true each call
    // must reach it exactly once.
    g_WorldPlaying = g_DeviceValid = false;
    g_FixedUpdates = g_AfterRenders = 0;
    AudioFixedUpdatePhase();
    AudioAfterRenderPhase();
    EXPECT_EQ(g_FixedUpdates, 0);
    EXPECT_EQ(g_AfterRenders, 0);
    g_WorldPlaying = g_DeviceValid = true;
    AudioFixedUpdatePhase();
    AudioAfterRenderPhase();
    EXPECT_EQ(g_FixedUpdates, 1);
    EXPECT_EQ(g_AfterRenders, 1);
    SetAudioModulePhaseQueries(savedQueries);
    // The counting object lives on this stack frame, so the global pointer must leave it before
    // the test returns.
    SetIAudio(previous);
    loop = savedLoop;
    // The cleanup took the module's interface down, so a module that ran before the test is
    // initialised again. If there was none, the state stays empty.
    if (previous != nullptr)
        AudioModuleInitialize();
}

class AudioSettingsTest : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        // The manager is made after the base set-up and deleted before the base teardown, as it is
        // an object of the model that the base fixture prepares.
        m_Manager = Make();
    }
    void TearDown() override
    {
        for (AudioManager* manager : m_Made)
            DeleteObjectInternal(manager);
        ObjectModelFixture::TearDown();
    }
    // m_Made owns each manager made here, so tests may ask for more of them, as the round trip
    // does, without deleting any.
    AudioManager* Make()
    {
        m_Made.push_back(static_cast<AudioManager*>(
            Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault)));
        return m_Made.back();
    }
    AudioManager* m_Manager = nullptr;
    std::vector<AudioManager*> m_Made;
};

struct AudioManagerTypeName
{
    // The root type name of the stored form. VolumeOnlySettings gives the same name, so its data
    // reads as an older form of this type.
    static constexpr const char* kTypeName = "AudioManager";
};
using AudioManagerVia = ObjectTransferVia<AudioManagerTypeName>;

TEST_F(AudioSettingsTest, CheckConsistencyClampsAndRepairsNaN)
{
    AudioManagerSettings& s = m_Manager->GetSettings();
    struct IntCase
    {
        // The pointer to a member lets one loop drive different fields of the settings from a
        // table.
        int32_t AudioManagerSettings::*field;
        int32_t stored, expected;
    };
    // The cases fix these limits: speaker mode 1 to 7, sample rate up to 96,000, buffer up to
    // 8,192, virtual voices 1 to 4,095 and real voices 1 to 255. Zero voices become 1.
    const IntCase ints[] = {{&AudioManagerSettings::speakerMode, 0, 1}, {&AudioManagerSettings::speakerMode, 9, 7},
        {&AudioManagerSettings::sampleRate, 192000, 96000}, {&AudioManagerSettings::dspBufferSize, 10000, 8192},
        {&AudioManagerSettings::virtualVoiceCount, 0, 1}, {&AudioManagerSettings::virtualVoiceCount, 5000, 4095},
        {&AudioManagerSettings::realVoiceCount, 0, 1}, {&AudioManagerSettings::realVoiceCount, 300, 255}};
    for (const IntCase& c : ints)
    {
        s.*c.field = c.stored;
        m_Manager->CheckConsistency();
        EXPECT_EQ(s.*c.field, c.expected) << c.stored;
    }
    for (const auto& [stored, expected] : {std::pair{1.5f, 1.0f}, std::pair{-0.2f, 0.0f}, std::pair{0.5f, 0.5f}})
    {
        s.volume = stored;
        m_Manager->CheckConsistency();
        EXPECT_EQ(s.volume, expected) << stored;
    }

    // NaN takes the Reset value, with one warning that names the fields.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a plain clamp can let it through. That is why it needs a
    // repair of its own.
    s.volume = s.rolloffScale = s.dopplerFactor = nan;
    ConsoleCapture capture;
    m_Manager->CheckConsistency();
    EXPECT_EQ(s.volume, 1.0f);
    EXPECT_EQ(s.rolloffScale, 1.0f);
    EXPECT_EQ(s.dopplerFactor, 1.0f);
    const size_t at = capture.console.find(AudioManagerMessages::kSettingsNotANumber);
    ASSERT_NE(at, std::string::npos) << capture.console;
    // A second search from one past the first hit finds nothing, so three bad fields share a
    // single warning.
    EXPECT_EQ(capture.console.find(AudioManagerMessages::kSettingsNotANumber, at + 1), std::string::npos);
    EXPECT_NE(capture.console.find("m_Volume Rolloff Scale Doppler Factor"), std::string::npos);
}

TEST_F(AudioSettingsTest, StoredFormRoundTripsAndResetClearsTheDevices)
{
    AudioManagerSettings& s = m_Manager->GetSettings();
    s.volume = 0.5f;
    s.rolloffScale = 2.0f;
    s.speakerMode = 5;
    s.sampleRate = 44100;
    s.dspBufferSize = 512;
    s.virtualVoiceCount = 100;
    s.realVoiceCount = 16;
    s.spatializerPlugin = "abc";      // three characters: the next field needs alignment
    s.ambisonicDecoderPlugin = "ambi5";
    s.disableAudio = true;
    s.virtualizeEffects = false;
    AudioManagerVia via{m_Manager};
    const StoredObject stored = Store(via);
    // Strings of three and five characters and single-byte flags do not fill whole words, so a
    // size divisible by 4 shows that padding was written.
    EXPECT_EQ(stored.bytes.size() % 4, 0u);

    // A new manager starts from its defaults, so the values checked below can only come from the
    // stored bytes.
    AudioManager* read = Make();
    AudioManagerVia readVia{read};
    CheckedRead(stored.tree, stored.bytes, readVia);
    const AudioManagerSettings& r = read->GetSettings();
    EXPECT_EQ(r.volume, 0.5f);
    EXPECT_EQ(r.rolloffScale, 2.0f);
    EXPECT_EQ(r.speakerMode, 5);
    EXPECT_EQ(r.sampleRate, 44100);
    EXPECT_EQ(r.dspBufferSize, 512);
    EXPECT_EQ(r.virtualVoiceCount, 100);
    EXPECT_EQ(r.realVoiceCount, 16);
    EXPECT_EQ(r.spatializerPlugin, "abc");
    EXPECT_EQ(r.ambisonicDecoderPlugin, "ambi5");
    EXPECT_TRUE(r.disableAudio);
    EXPECT_FALSE(r.virtualizeEffects);

    // The same form as a writer of the other byte order stores it, read with the swap flag.
    std::vector<uint8_t> swapped = stored.bytes;
    // The swap follows the type tree, because the width of each field decides which bytes trade
    // places. A result equal to the full size shows that the tree accounts for all the bytes.
    EXPECT_EQ(TextureFileWriter::SwapAsTree(stored.tree.Root(), swapped, 0), swapped.size());
    // This guards against a swap that does nothing, which would turn the second read into a repeat
    // of the first.
    ASSERT_NE(swapped, stored.bytes);
    AudioManager* readSwapped = Make();
    AudioManagerVia swappedVia{readSwapped};
    // Without the flag the numbers would come out wrong: 44,100 is 0x0000AC44, which reads as
    // 0x44AC0000 = 1,152,122,880 in the other order.
    CheckedRead(stored.tree, swapped, swappedVia, kTransferSwapBytes);
    const AudioManagerSettings& w = readSwapped->GetSettings();
    EXPECT_EQ(w.volume, 0.5f);
    EXPECT_EQ(w.rolloffScale, 2.0f);
    EXPECT_EQ(w.speakerMode, 5);
    EXPECT_EQ(w.sampleRate, 44100);
    EXPECT_EQ(w.dspBufferSize, 512);
    EXPECT_EQ(w.virtualVoiceCount, 100);
    EXPECT_EQ(w.realVoiceCount, 16);
    EXPECT_EQ(w.spatializerPlugin, "abc");
    EXPECT_EQ(w.ambisonicDecoderPlugin, "ambi5");
    EXPECT_TRUE(w.disableAudio);
    EXPECT_FALSE(w.virtualizeEffects);

    AudioKitGuid guid = {};
    // A pattern other than zero makes the request visible, so the comparison after Reset proves
    // that it was cleared. The volume of 0.5 and the disabled flag read above serve the same end
    // for the settings.
    std::memset(&guid, 7, sizeof(guid));
    read->SetRequestedOutputDevice(&guid);
    read->Reset();
    const AudioKitGuid zero = {};
    EXPECT_EQ(std::memcmp(&read->GetRequestedOutputDevice(), &zero, sizeof(zero)), 0);
    EXPECT_EQ(std::memcmp(&read->GetCurrentOutputDevice(), &zero, sizeof(zero)), 0);
    EXPECT_EQ(read->GetSettings().volume, 1.0f);
    EXPECT_FALSE(read->GetSettings().disableAudio);
}

// An older stored form with the volume only: the other fields keep their values.
struct VolumeOnlySettings
{
    float volume = 0.75f;
    static const char* GetTypeString() { return "AudioManager"; }
    template <class T>
    void Transfer(T& t)
    {
        // The stored name ties this field to the manager's volume; the reader finds fields by name
        // and passes over those that are absent.
        t.Transfer(volume, "m_Volume");
    }
};

TEST_F(AudioSettingsTest, AMissingFieldKeepsItsValue)
{
    VolumeOnlySettings old;
    const StoredObject stored = Store(old);
    // These differ from the Reset values, such as 1 for the rolloff scale, so a read that reset
    // absent fields would be noticed.
    m_Manager->GetSettings().rolloffScale = 3.0f;
    m_Manager->GetSettings().spatializerPlugin = "kept";
    AudioManagerVia via{m_Manager};
    CheckedRead(stored.tree, stored.bytes, via);
    EXPECT_EQ(m_Manager->GetSettings().volume, 0.75f);
    EXPECT_EQ(m_Manager->GetSettings().rolloffScale, 3.0f);
    EXPECT_EQ(m_Manager->GetSettings().spatializerPlugin, "kept");
}

class AudioKitFileCallbacksTest : public FileSystemTest
{
};

TEST_F(AudioKitFileCallbacksTest, FilesAnswerTheKitsResults)
{
    WriteFile("clip.bin", std::string(1000, 'a'));
    const std::string path = PathOf("clip.bin");
    unsigned int size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioKitCallbacks::FileOpen(path.c_str(), 0, &size, &handle, nullptr), AUDIOKIT_OK);
    EXPECT_EQ(size, 1000u);
    char buffer[100];
    unsigned int got = 0;
    // From 940 of 1,000 bytes a read of 100 finds 60. The short read reports end of file but still
    // delivers those bytes and their count, and the handle can seek and read again afterwards.
    ASSERT_EQ(AudioKitCallbacks::FileSeek(handle, 940, nullptr), AUDIOKIT_OK);
    EXPECT_EQ(AudioKitCallbacks::FileRead(handle, buffer, 100, &got, nullptr), AUDIOKIT_ERR_FILE_EOF);
    EXPECT_EQ(got, 60u);
    ASSERT_EQ(AudioKitCallbacks::FileSeek(handle, 0, nullptr), AUDIOKIT_OK);
    EXPECT_EQ(AudioKitCallbacks::FileRead(handle, buffer, 100, &got, nullptr), AUDIOKIT_OK);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(AudioKitCallbacks::FileClose(handle, nullptr), AUDIOKIT_OK);

    // The handle starts as a non-null dummy, so the check shows that a failed open writes null and
    // leaves no stale pointer behind.
    handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(AudioKitCallbacks::FileOpen((path + ".missing").c_str(), 0, &size, &handle, nullptr), AUDIOKIT_ERR_FILE_NOTFOUND);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(AudioKitCallbacks::FileRead(nullptr, buffer, 10, &got, nullptr), AUDIOKIT_ERR_INTERNAL);
    // The count still held 100 from the earlier read, so 0 shows that a failed read resets it.
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(AudioKitCallbacks::FileSeek(nullptr, 0, nullptr), AUDIOKIT_ERR_INTERNAL);
    // Closing a null handle gives a different error from reading or seeking with one.
    EXPECT_EQ(AudioKitCallbacks::FileClose(nullptr, nullptr), AUDIOKIT_ERR_FILE_BAD);
}

TEST(AudioKitCallbacks, MemoryTypesGoToTheirLabelsAndRolloffDefaultsToOne)
{
    // The last three entries pass raw numbers: 0x10001 gets the stream label, 4 the sample label,
    // and 0x40 falls back to the general one that normal memory uses.
    const std::pair<uint32_t, MemLabelId> cases[] = {{AUDIOKIT_MEMORY_NORMAL, kMemAudioKit},
        {AUDIOKIT_MEMORY_STREAM_FILE, kMemAudioKitStream}, {AUDIOKIT_MEMORY_STREAM_DECODE, kMemAudioKitStream},
        {AUDIOKIT_MEMORY_SAMPLEDATA, kMemAudioKitSample}, {AUDIOKIT_MEMORY_DSP_BUFFER, kMemAudioKitExtraDSP},
        {0x10001u, kMemAudioKitStream}, {4u, kMemAudioKitSample}, {0x40u, kMemAudioKit}};
    for (const auto& [type, label] : cases)
        EXPECT_EQ(AudioKitCallbacks::MemoryLabelFor(type).identifier, label.identifier) << type;

    void* memory = AudioKitCallbacks::Allocate(64, AUDIOKIT_MEMORY_SAMPLEDATA);
    ASSERT_NE(memory, nullptr);
    // Reallocation may move the block, so its result replaces the old pointer and is the one to
    // free. All three calls pass the same type, which keeps the block under one label.
    memory = AudioKitCallbacks::Reallocate(memory, 4096, AUDIOKIT_MEMORY_SAMPLEDATA);
    ASSERT_NE(memory, nullptr);
    AudioKitCallbacks::Free(memory, AUDIOKIT_MEMORY_SAMPLEDATA);

    // A null channel must give full volume, the neutral factor, since there is no source to take a
    // curve from.
    EXPECT_EQ(AudioKitCallbacks::Rolloff(nullptr, 10.0f), 1.0f);
}

TEST(SampleArrayPool, FilterArrayFitsTheBlockAndOtherLengthsAreOneOff)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    // The pool holds script arrays, so the scripting world has to outlive it. Declaring the world
    // first ensures that, as locals are destroyed in reverse order.
    ScriptingTestHarness::ScriptingWorld world;
    SampleArrayPool pool;
    pool.Refresh(1024, 2, 8);
    EXPECT_EQ(pool.GetFilterArrayLength(), 8192u); // the block length times the larger channel count
    EXPECT_EQ(pool.GetScriptPCMArrayLength(), SampleArrayPool::kScriptPCMArrayLength);
    // The lock stays held until the test ends, covering each borrow. Borrowers of the pooled
    // length get the same array, so the mutex is what keeps its contents to one user at a time.
    Mutex::AutoLock filterLock(pool.GetFilterMutex());
    const ScriptingArrayPtr pooled = pool.BorrowFilterArray(8192);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(pool.BorrowFilterArray(8192), pooled);
    // A length other than 8,192 gets an array of its own, which neither replaces the pooled one
    // nor changes its recorded length.
    const ScriptingArrayPtr oneOff = pool.BorrowFilterArray(100);
    ASSERT_NE(oneOff, nullptr);
    EXPECT_NE(oneOff, pooled);
    EXPECT_EQ(pool.GetFilterArrayLength(), 8192u);
}
} // namespace
