// The audio clip: mode choice, its stored form and bad stored values, loading on the loading
// thread, unloading while loading, the queued-PCM read, a tone played from a resource file (and
// from an Ogg file) measured on the pump output, and a scheduled start found in the capture.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipExtensions.h"
#include "Modules/Audio/Public/SampleArrayPool.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedThreads.h"
#include "Runtime/Mono/ModuleScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Managed/OndrelEngine/AudioModule/AudioClip.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using AudioTest::SoundTestFixture;

// A download the test fills by hand: its bytes so far, whether it finished, its promised size.
class FakeDownload final : public AudioClipDownload
{
public:
    // The tests keep the download as a local variable, so the count reaching zero frees nothing.
    // It is there to be compared: 1 while one clip holds the download, 0 once it has let go.
    void AddRef() override { ++references; }
    void Release() override { --references; }
    void Lock() override { m_Mutex.lock(); }
    void Unlock() override { m_Mutex.unlock(); }
    bool IsDone() const override { return done; }
    uint64_t GetExpectedTotalSize() const override { return expected; }
    // The pointer leads into bytes itself, so assigning bytes ends its validity. The tests change
    // bytes only between calls into the clip.
    const uint8_t* GetData() const override { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    uint64_t GetArrivedBytes() const override { return bytes.size(); }

    std::string bytes;
    bool done = false;
    uint64_t expected = 0;
    int references = 0;

private:
    // Not recursive: a thread that already holds it must not call Lock again.
    std::mutex m_Mutex;
};

// Every clip a test makes goes into m_Clips and is deleted ahead of the base fixture's teardown. A
// test whose clips hold a local download or depend on a local manager calls DeleteClips itself
// before that local ends.
class AudioClipTest : public SoundTestFixture
{
protected:
    AudioClip* NewClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        // From here the fixture owns the clip. A test that deletes one by hand has to erase it
        // from this list as well, or it would be deleted twice.
        m_Clips.push_back(clip);
        return clip;
    }
    void TearDown() override
    {
        // Clips first, while the base fixture's manager and sound lists have not yet been touched
        // by its own teardown.
        DeleteClips();
        SoundTestFixture::TearDown();
    }
    /// Before a download the clips hold goes out of scope.
    void DeleteClips()
    {
        for (AudioClip* clip : m_Clips)
            DeleteObjectInternal(clip);
        // Emptying the list lets a test call DeleteClips early: the second call, from TearDown,
        // then finds nothing to delete.
        m_Clips.clear();
    }
    // A clip of the tone inside the resource file, as the player stores it.
    AudioClip* ToneClip()
    {
        // Only the fields are filled; no sound exists until the caller runs AfterLoad or
        // LoadAudioData, so a test can still change the fields first.
        AudioClip* clip = NewClip();
        clip->m_Frequency = kRate;
        clip->m_Channels = 1;
        clip->m_BitsPerSample = 16;
        clip->m_Length = 1.0f;
        // The WAV is only a part of the resource file, so both its offset and its size are needed
        // to find it.
        clip->m_Resource = ResourceAt(kResourceOffset, m_WavSize);
        return clip;
    }
    // Fills the object's fields from stored bytes and does nothing after that: AfterLoad is not
    // called, so no sound is made. The vector is taken by value because it is padded here.
    static void ReadInto(Object& object, std::vector<uint8_t> bytes)
    {
        // The true length is taken before the padding. The reader gets it as the end of the data,
        // while the cacher also gets the padded block size of 65,536. Stored forms must not be
        // longer than that, since resize would cut them.
        const size_t length = bytes.size();
        bytes.resize(1 << 16);
        // Taken after the resize, which may move the vector's storage.
        uint8_t* block = bytes.data();
        MemoryCacherReadBlocks cacher(&block, length, bytes.size());
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, length);
        object.TransferRead(read);
    }
    // Plays the clip's channel on the FX group at the volume and measures channel 0 of one second.
    void Measure(AudioClip& clip, float volume, double* frequency, double* rms)
    {
        // The results come back through pointers because the ASSERT macros need a function
        // returning void. When one fails, only this helper is left and the outputs keep the
        // caller's zeros, so the caller's own comparisons fail too.
        SoundChannel channel = clip.CreateChannel(true);
        ASSERT_FALSE(channel.IsNull());
        channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
        channel->set3DPanLevel(0.0f); // centred 2D: both sides at full gain
        channel->m_Volume = volume;
        // Unpausing and applying come last, so that group, pan and volume are already set when the
        // first block is mixed.
        channel->m_Paused = false;
        channel->ApplyBufferedParameters();
        // Drops what was captured before, so index 0 of the capture is the first frame of the pump
        // below.
        m_System->clearCaptureBuffer();
        ASSERT_EQ(m_System->pump(40), AUDIOKIT_OK); // 40 blocks of 1,000 frames: well inside the one-second tone
        const float* frames = nullptr;
        unsigned int count = 0;
        ASSERT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
        // The window measured below runs from frame 1,000 to frame 37,000, inside the 40,000 asked
        // for here.
        ASSERT_GE(count, 40000u);
        // The capture is interleaved stereo; this takes the left side. The frequency search covers
        // 300 to 600 Hz, which holds the 440 Hz the tests expect.
        std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
        // Skip the first block (the channel starts inside it).
        *frequency = audiokittest::GoertzelFrequency(left.data() + 1000, 36000, kRate, 300, 600);
        *rms = audiokittest::Rms(left.data() + 1000, 36000);
        // A test may measure twice, as the Ogg one does; without the stop the first tone would be
        // mixed into the second capture.
        channel->Stop();
    }
    std::vector<AudioClip*> m_Clips;
};

// Each row sets the four fields and compares the whole mode, so an extra flag fails as well as a
// missing one.
TEST_F(AudioClipTest, ModeFollowsChannelsLoadTypeCompressionAndLength)
{
    struct Case
    {
        const char* name;
        int channels, loadType, compression;
        float length;
        AudioKitMode mode;
    };
    // Rows are paired to show what decides. Load type 2 gives 0x252 at 0.4 s and 0xD2 at 3 s, so
    // only the length differs. With 6 channels and load type 1, compression 2 gives 0xD2 and
    // compression 0 gives 0x252. Formats 4, 5 and 8 replace the base 0x52 with 0x32.
    const Case cases[] = {
        {"a 0.4 s stereo streaming clip is a compressed sample", 2, 2, 1, 0.4f, 0x52 | 0x200},
        {"a long stereo streaming clip streams", 2, 2, 1, 3.0f, 0x52 | 0x80},
        {"6 channels compressed in memory with a format streams", 6, 1, 2, 3.0f, 0x52 | 0x80},
        {"format 0 with load type 1 stays a compressed sample", 6, 1, 0, 3.0f, 0x52 | 0x200},
        {"decompress on load", 1, 0, 0, 1.0f, 0x52 | 0x100},
        {"format 4 is hardware", 1, 0, 4, 1.0f, 0x32 | 0x100},
        {"format 5 is hardware", 1, 0, 5, 1.0f, 0x32 | 0x100},
        {"format 8 is hardware", 1, 0, 8, 1.0f, 0x32 | 0x100},
        {"an unknown load type adds nothing", 1, 9, 0, 1.0f, 0x52},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioClip* clip = NewClip();
        clip->m_Channels = c.channels;
        clip->m_LoadType = c.loadType;
        clip->m_CompressionFormat = c.compression;
        clip->m_Length = c.length;
        EXPECT_EQ(clip->GetMode(), c.mode);
        // Only the streaming rows, those with the 0x80 bit, need a sound of their own: 0xD2 has
        // the bit, 0x252 does not.
        EXPECT_EQ(clip->NeedsUniqueSound(), (c.mode & 0x80) != 0);
    }
    AudioClip* background = NewClip();
    background->m_LoadInBackground = true;
    EXPECT_EQ(background->GetMode() & AUDIOKIT_NONBLOCKING, AUDIOKIT_NONBLOCKING);
    // Starts after the first GetMode call on this clip, so the warning found below comes from the
    // tracker case.
    ConsoleCapture capture;
    background->m_IsTrackerFormat = true;
    // m_LoadInBackground is still true here. Comparing the whole value, 0x4152, instead of masking
    // it shows that the tracker flag wins over the background one.
    EXPECT_EQ(background->GetMode(), 0x52u | 0x4000u | 0x100u) << "a tracker clip loads blocking";
    EXPECT_NE(capture.console.find("At present background loading of tracked music files is not supported and will therefore block the "
                                   "system. Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized."),
        std::string::npos);
}

TEST_F(AudioClipTest, TheStoredFormRoundTripsAndBadStoredValuesGiveAClipWithoutSound)
{
    AudioClip* stored = ToneClip();
    stored->SetName("tone");
    stored->m_LoadType = 1;
    stored->m_IsTrackerFormat = false;
    stored->m_Ambisonic = true;
    stored->m_SubsoundIndex = 3;
    stored->m_PreloadAudioData = false;
    stored->m_LoadInBackground = true;
    stored->m_Legacy3D = true;
    stored->m_CompressionFormat = 2;
    // The second flag argument selects the transfer without special instructions, so this is the
    // plain stored form that ReadInto takes back.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*stored, kNoTransferInstructionFlags);
    EXPECT_EQ(bytes.size() % 4, 0u) << "every field group ends aligned";

    // Read into a separate new clip, so a field that was not transferred cannot pass by still
    // holding the value set above.
    AudioClip* read = NewClip();
    ReadInto(*read, bytes);
    EXPECT_STREQ(read->GetName(), "tone");
    EXPECT_EQ(read->m_Frequency, kRate);
    EXPECT_EQ(read->m_Channels, 1);
    EXPECT_EQ(read->m_BitsPerSample, 16);
    EXPECT_EQ(read->m_Length, 1.0f);
    EXPECT_EQ(read->m_LoadType, 1);
    EXPECT_TRUE(read->m_Ambisonic);
    EXPECT_EQ(read->m_SubsoundIndex, 3);
    EXPECT_FALSE(read->m_PreloadAudioData);
    EXPECT_TRUE(read->m_LoadInBackground);
    EXPECT_TRUE(read->m_Legacy3D);
    // Compares the resource as a whole, so the source path, offset and size must all survive.
    EXPECT_EQ(read->m_Resource, stored->m_Resource);
    EXPECT_EQ(read->m_CompressionFormat, 2);

    struct Bad
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(AudioClip&);
    };
    // Each row spoils one field of an otherwise good tone clip, so that field alone accounts for
    // the refusal. The offset row is 2^64 - 4: adding a size of 100 wraps round to 96, so a check
    // on the bare sum would take it for a small, valid end.
    const Bad bad[] = {
        {"negative frequency", [](AudioClip& c) { c.m_Frequency = -1; }},
        {"absurd channels", [](AudioClip& c) { c.m_Channels = 100000; }},
        {"NaN length", [](AudioClip& c) { c.m_Length = std::nanf(""); }},
        {"offset plus size past 64 bits", [](AudioClip& c) { c.m_Resource.m_Offset = ~0ull - 3; }},
        {"a path leaving the data folder", [](AudioClip& c) { c.m_Resource.m_Source = "../../etc/passwd"; }},
        {"unknown compression format", [](AudioClip& c) { c.m_CompressionFormat = 99; }},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        AudioClip* clip = ToneClip();
        b.spoil(*clip);
        // A new capture for each row, so that a message from an earlier row cannot satisfy the
        // check for this one.
        ConsoleCapture capture;
        // Bad values are not an error for the caller: AfterLoad returns normally, leaves the
        // handle null and the load state 0, and logs that the clip will not play.
        clip->AfterLoad(0);
        EXPECT_EQ(clip->GetLoadState(), 0);
        EXPECT_TRUE(clip->GetSoundHandle().IsNull());
        EXPECT_NE(capture.console.find("will not play"), std::string::npos) << capture.console;
    }
}

// Loading has two steps. AfterLoadOnLoadingThread makes a sound and parks it in the clip as
// pending; AfterLoad then turns it into the clip's handle. The test calls both on its own thread,
// one after the other, to look at the state in between.
TEST_F(AudioClipTest, TheLoadingThreadMakesOnlyThePendingSoundAndAfterLoadIntegratesIt)
{
    AudioClip* clip = ToneClip();
    // The fixture may have sounds loaded already, so the list is compared with its size before the
    // step and not with zero.
    const size_t loadedBefore = m_Sounds->GetLoaded().size_slow();
    clip->AfterLoadOnLoadingThread();
    ASSERT_NE(clip->GetPendingSound(), nullptr);
    EXPECT_EQ(m_Sounds->GetLoaded().size_slow(), loadedBefore) << "not yet in the manager's lists";
    EXPECT_TRUE(clip->GetSoundHandle().IsNull());
    clip->AfterLoad(2);
    // The pending pointer is emptied as the sound is taken over, so the same sound is not owned in
    // two places.
    EXPECT_EQ(clip->GetPendingSound(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
}

TEST_F(AudioClipTest, UnloadingASoundStillLoadingWarnsOncePerCallAndUnloads)
{
    AudioClip* clip = ToneClip();
    clip->m_LoadInBackground = true;
    // Keeps the background open from finishing. Without the hold, the sound could be loaded before
    // the unload is reached and no warning would be due.
    ASSERT_EQ(m_System->holdNonBlockingOpens(true), AUDIOKIT_OK);
    ASSERT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    // UnloadAudioData keeps this thread busy while the open is held, so the hold has to be lifted
    // from another one. The 30 ms delay gives the unload time to begin while the sound is still
    // loading.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        m_System->holdNonBlockingOpens(false);
    });
    ConsoleCapture capture;
    ASSERT_TRUE(clip->UnloadAudioData());
    // Joined before the results are read, so the helper no longer uses m_System when the test
    // ends.
    release.join();
    const std::string warning = "Dynamically unloading a sound that hasn't finished loading yet.";
    size_t count = 0;
    // Counts every occurrence by searching on from one character past the last hit. A single find
    // would not notice a warning repeated while the unload waits.
    for (size_t at = capture.console.find(warning); at != std::string::npos; at = capture.console.find(warning, at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(clip->GetLoadState(), 0);
    // The unloaded sound must also leave the manager's loading list, not just the clip.
    EXPECT_TRUE(m_Sounds->GetLoading().empty());
}

// A read is all or nothing. With 6 bytes queued, asking for 8 returns false and leaves all 6;
// asking for 4 hands out 1, 2, 3, 4 and leaves 5 and 6 at the front.
TEST_F(AudioClipTest, QueuedDataIsTakenOnlyWhenEnoughIsQueued)
{
    AudioClip* clip = NewClip();
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    clip->QueueAudioData(bytes, sizeof(bytes));
    uint8_t out[8] = {};
    // The call takes the address of a pointer, so the buffer needs a pointer variable of its own.
    void* destination = out;
    EXPECT_FALSE(clip->GetQueuedAudioData(&destination, 8));
    EXPECT_EQ(clip->GetLegacyData()->queue.size(), 6u) << "fewer queued than asked: untouched";
    EXPECT_TRUE(clip->GetQueuedAudioData(&destination, 4));
    EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
    ASSERT_EQ(clip->GetLegacyData()->queue.size(), 2u);
    EXPECT_EQ(clip->GetLegacyData()->queue[0], 5);

    ConsoleCapture capture;
    // This clip never had anything queued, so it has no legacy data. The call reports that and
    // returns false, where a short queue returns false without touching anything.
    EXPECT_FALSE(NewClip()->GetQueuedAudioData(&destination, 1));
    EXPECT_NE(capture.console.find("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!"),
        std::string::npos);
}

TEST_F(AudioClipTest, AClipLoadedFromASerializedFilePlaysItsToneFromTheResourceFile)
{
    // The clip as the player's files hold it: its stored form in a serialized file (written by
    // the test writer with the clip's type tree), its WAV at an offset inside a resource file.
    AudioClip* written = ToneClip();
    written->SetName("Stored tone");
    // The builder's type entry keeps only a pointer to this tree, so the tree must live until
    // Build has run.
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(*written, tree, 0);
    SerializedFileBuilder builder;
    BuilderType type;
    type.classID = ClassType::AudioClip.persistentTypeID;
    type.tree = &tree;
    builder.types.push_back(type);
    BuilderObject object;
    // The same path ID is asked for below when the file's object is turned into an instance ID.
    object.pathID = 1;
    object.classID = static_cast<uint16_t>(type.classID);
    object.bytes = WriteObjectBytes(*written, 0);
    builder.objects.push_back(object);
    const std::vector<uint8_t> file = builder.Build();
    const std::string path = m_Dir + "/clips.assets";
    {
        // The inner scope closes the stream, which flushes the file to disk before the persistent
        // manager opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }

    PathNamePersistentManager persistent(kMemManager);
    const int32_t id = persistent.PathAndPathIDToInstanceID(core::string(path.c_str()), 1);
    // Looking the ID up is what loads the object from the file; the test calls no load function
    // itself.
    AudioClip* loaded = dynamic_cast<AudioClip*>(Object::IDToPointer(id));
    ASSERT_NE(loaded, nullptr);
    // Guards against measuring the clip that is still in memory from the writing step, which would
    // prove nothing about the file.
    ASSERT_NE(loaded, written);
    // This clip did not come from NewClip, so it is handed to the fixture's list by hand to be
    // deleted with the others.
    m_Clips.push_back(loaded);
    EXPECT_STREQ(loaded->GetName(), "Stored tone");
    EXPECT_EQ(loaded->GetResource().m_Offset, kResourceOffset);
    EXPECT_EQ(loaded->GetResource().m_Size, m_WavSize);
    ASSERT_EQ(loaded->GetLoadState(), SoundHandle::kLoadStateLoaded) << "loaded with the object";
    double frequency = 0, rms = 0;
    Measure(*loaded, 0.8f, &frequency, &rms);
    EXPECT_NEAR(frequency, 440.0, 0.5);
    // A sine with peak 0.5 has an RMS of 0.5 / sqrt(2) = 0.3536. At volume 0.8 that is 0.2829, and
    // half a percent of it allows about 0.0014 either way.
    EXPECT_NEAR(rms, 0.3536 * 0.8, 0.3536 * 0.8 * 0.005);
    DeleteClips(); // before the persistent manager goes
}

// The clip starts with a finished download and is then given a movie. The switch has to release
// the download, make a new stream fed by the clip's queue, and take over the movie's format.
TEST_F(AudioClipTest, AMovieSourceFeedsTheClipFromItsQueueAndReplacesADownload)
{
    FakeDownload download;
    download.bytes = audiokittest::ReadFile(m_WavPath);
    download.expected = download.bytes.size();
    download.done = true;
    AudioClip* clip = NewClip();
    ASSERT_TRUE(clip->LoadFromStream(&download, "http://host/t440.wav", nullptr, false, false, 0));
    ASSERT_EQ(download.references, 1);
    // Two seconds of a 440 Hz tone as the movie queues it (mono 16-bit at 22,050 Hz), there
    // before the sound is made: the stream's first read takes from the queue at once.
    std::vector<int16_t> pcm(2 * 22050);
    // Peak 16,000 of 32,768. The two seconds are 44,100 samples or 88,200 bytes, more than the
    // pump below can use up.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 22050.0)));
    clip->QueueAudioData(pcm.data(), static_cast<unsigned int>(pcm.size() * sizeof(int16_t)));
    // Any address will do: the test only checks that the clip returns the same pointer. The int
    // stands for no real movie object.
    int movie = 0;
    clip->SetMovieSource(&movie);
    EXPECT_EQ(download.references, 0) << "the movie replaces the download";
    EXPECT_EQ(clip->GetMovieSource(), &movie);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->m_Channels, 1);
    EXPECT_EQ(clip->GetLengthSeconds(), 0.0f) << "a movie's sound has no length";
    EXPECT_EQ(clip->GetLegacyData()->state, 0);
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
    channel->set3DPanLevel(0.0f);
    channel->m_Paused = false;
    channel->ApplyBufferedParameters();
    m_System->clearCaptureBuffer();
    // 40,000 output frames at 48,000 Hz last 0.83 s and need about 18,375 samples at 22,050 Hz, so
    // the queue does not run dry while the tone is measured.
    ASSERT_EQ(m_System->pump(40), AUDIOKIT_OK);
    const float* frames = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
    const std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
    // The stream thread fills the stream's buffer while the pump mixes: it may start with a
    // few blocks of silence, then plays the queue through.
    const size_t first = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
    // With the first sound before frame 16,000, the window of 20,000 frames that starts 1,000
    // later ends before frame 37,000 and stays inside the capture.
    ASSERT_LT(first, 16000u);
    const float* tone = left.data() + first + 1000;
    EXPECT_NEAR(audiokittest::GoertzelFrequency(tone, 20000, kRate, 300, 600), 440.0, 0.5);
    // 16,000 / 32,768 is a peak of 0.4883, and divided by sqrt(2) an RMS of about 0.3453. No
    // volume factor: this test leaves the channel's volume alone.
    const double expected = 16000.0 / 32768.0 / std::sqrt(2.0);
    EXPECT_NEAR(audiokittest::Rms(tone, 20000), expected, expected * 0.005);
    channel->Stop();
    // Compared in bytes, since the queue holds bytes and pcm holds 16-bit samples.
    EXPECT_LT(clip->GetLegacyData()->queue.size(), pcm.size() * sizeof(int16_t)) << "the kit read the queue";
}

TEST_F(AudioClipTest, AToneInsideAResourceFilePlaysAtItsFrequencyAndLevelAndTheOggOfItMatches)
{
    AudioClip* clip = ToneClip();
    // No loading-thread step came before, so AfterLoad has to make the sound itself.
    clip->AfterLoad(0);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    const float volume = 0.8f;
    double frequency = 0, rms = 0;
    Measure(*clip, volume, &frequency, &rms);
    EXPECT_NEAR(frequency, 440.0, 0.5);
    const double expected = 0.3536 * volume;
    EXPECT_NEAR(rms, expected, expected * 0.005);

    // The WAV half has been checked by now, so a machine without the encoder loses only the Ogg
    // comparison.
    if (!audiokittest::HaveTool("oggenc"))
        GTEST_SKIP() << "oggenc is not installed";
    const std::string oggPath = m_Dir + "/t440.ogg";
    // The lowest quality settings keep the tone's energy closest (higher ones add about 1 %).
    ASSERT_TRUE(audiokittest::Run("oggenc -Q -q 2 -o '" + oggPath + "' '" + m_WavPath + "'"));
    AudioClip* ogg = ToneClip();
    // A fresh resource drops the offset and size that ToneClip set. They describe the WAV inside
    // the resource file, while this clip reads a whole file of its own.
    ogg->m_Resource = StreamedResource();
    ogg->m_Resource.m_Source = oggPath.c_str();
    ogg->m_CompressionFormat = 1;
    ogg->AfterLoad(0);
    ASSERT_EQ(ogg->GetLoadState(), SoundHandle::kLoadStateLoaded);
    double oggFrequency = 0, oggRms = 0;
    Measure(*ogg, volume, &oggFrequency, &oggRms);
    EXPECT_NEAR(oggFrequency, frequency, 0.5);
    // Compared with the level measured for the WAV and not with the theoretical one, so only the
    // difference made by encoding counts. The 1 % margin is wider than the WAV's 0.5 % because the
    // coding is lossy.
    EXPECT_NEAR(oggRms, rms, rms * 0.01);
}

// A source as the manager drives it: its scheduled start plays the clip on the FX group, delayed
// to the DSP tick the manager gives.
class ScheduledClipSource final : public AudioBehaviour
{
public:
    // The clip is kept by reference and the group by pointer, so both must outlive the source.
    ScheduledClipSource(AudioClip& clip, AudioKitChannelGroup* group) : AudioBehaviour(kMemTempAlloc), m_Clip(clip), m_Group(group) {}
    // Empty because the test registers the source itself through ScheduleSource and takes it out
    // again with RemoveSource.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void SetScheduledStartDelay(uint64_t tick) override
    {
        startTick = tick;
        // The tick is passed when the channel is created, so unpausing it right below does not
        // make it sound early: it stays silent until the DSP clock reaches that tick.
        channel = m_Clip.CreateChannel(true, tick);
        // The null channel stays in the public member, where the test asserts on it.
        if (channel.IsNull())
            return;
        channel->setChannelGroup(m_Group);
        channel->set3DPanLevel(0.0f);
        channel->m_Paused = false;
        channel->ApplyBufferedParameters();
    }
    SoundChannel channel;
    uint64_t startTick = 0;

private:
    AudioClip& m_Clip;
    AudioKitChannelGroup* m_Group;
};

TEST_F(AudioClipTest, AClipScheduledHalfASecondAheadSoundsFromThatFrameOfTheCapture)
{
    // A cosine, so that the clip's first sample is already its peak and the first non-zero frame
    // of the capture is where the clip begins.
    std::vector<float> tone(kRate);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::cos(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate));
    const std::string path = m_Dir + "/c440.wav";
    ASSERT_TRUE(audiokittest::WriteWav(path, tone.data(), tone.size(), 1, kRate, 16));
    AudioClip* clip = ToneClip();
    clip->m_Resource = StreamedResource();
    clip->m_Resource.m_Source = path.c_str();
    clip->AfterLoad(0);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);

    // Three blocks of 1,000 frames put the clock at 3,000. Started from 0, a tick that forgot to
    // add the current clock would look the same as a right one.
    ASSERT_EQ(m_System->pump(3), AUDIOKIT_OK); // the clock away from 0
    m_System->clearCaptureBuffer();
    const uint64_t clock = m_Manager->GetDSPClock();
    ASSERT_EQ(clock, 3000u);
    ScheduledClipSource source(*clip, m_Manager->GetChannelGroup_FX_UseVolume());
    // The negative time stands for a delay from now: half a second at 48,000 Hz is 24,000 ticks,
    // so the source must be given tick 3,000 + 24,000 = 27,000.
    m_Manager->ScheduleSource(source, -0.5);
    m_Manager->Update();
    ASSERT_FALSE(source.channel.IsNull());
    EXPECT_EQ(source.startTick, clock + 24000);
    // The capture was cleared at tick 3,000, so its 30,000 frames cover ticks 3,000 to 33,000.
    // Tick 27,000 is therefore index 24,000, which leaves exactly the 6,000 frames measured below.
    ASSERT_EQ(m_System->pump(30), AUDIOKIT_OK);
    const float* frames = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(m_System->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
    ASSERT_EQ(count, 30000u);
    const std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
    const size_t first = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
    EXPECT_EQ(first, 24000u);
    // The cosine's first sample is its 0.5 peak, so a start that was faded in or cut off would
    // show here.
    EXPECT_NEAR(left[24000], 0.5f, 1e-3f);
    EXPECT_NEAR(audiokittest::GoertzelFrequency(left.data() + 24000, 6000, kRate, 300, 600), 440.0, 0.5);
    source.channel->Stop();
    // The source is a local variable, so the manager has to forget it before the test returns.
    m_Manager->RemoveSource(source);
}

TEST_F(AudioClipTest, TheURLExtensionTableAndWhatADownloadMayStream)
{
    struct Case
    {
        const char* url;
        const char* extension;
        AudioKitSoundType type;
    };
    // The extension is lower-cased and taken from the last path part, so the dot in host.name does
    // not count. A query string is not cut off: "wav?x=1" matches no known type, and such a URL
    // needs its type given by the caller.
    const Case cases[] = {
        {"http://host/music/song.MP3", "mp3", AUDIOKIT_SOUND_TYPE_MPEG},
        {"http://host/clip.Wav?x=1", "wav?x=1", AUDIOKIT_SOUND_TYPE_UNKNOWN},
        {"http://host.name/sounds/noextension", "", AUDIOKIT_SOUND_TYPE_UNKNOWN},
        {"http://host/a.ogg", "ogg", AUDIOKIT_SOUND_TYPE_OGGVORBIS},
        {"http://host/tune.xm", "xm", AUDIOKIT_SOUND_TYPE_XM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_STREQ(AudioClipURLExtension(c.url).c_str(), c.extension);
        EXPECT_EQ(AudioSoundTypeFromExtension(AudioClipURLExtension(c.url).c_str()), c.type);
    }
    FakeDownload download;
    {
        ConsoleCapture capture;
        // Type 0 asks the clip to work the type out from the URL, which fails for this one. The
        // same URL is accepted below once the WAV type is passed in.
        EXPECT_FALSE(NewClip()->LoadFromStream(&download, "http://host/clip.Wav?x=1", nullptr, false, false, 0));
        EXPECT_NE(capture.console.find("Unable to determine the audio type from the URL (http://host/clip.Wav?x=1) . Please specify the type."),
            std::string::npos);
    }
    EXPECT_TRUE(NewClip()->LoadFromStream(&download, "http://host/clip.Wav?x=1", nullptr, false, false, AUDIOKIT_SOUND_TYPE_WAV));
    {
        ConsoleCapture capture;
        // The first of the two flags asks for playing while the download runs, which tracker files
        // cannot do. The same call with false is accepted.
        EXPECT_FALSE(NewClip()->LoadFromStream(&download, "http://host/tune.xm", nullptr, true, false, 0));
        EXPECT_NE(capture.console.find("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."),
            std::string::npos);
    }
    // The download is still empty and unfinished, so true only means that the clip has accepted
    // it, not that there is a sound.
    EXPECT_TRUE(NewClip()->LoadFromStream(&download, "http://host/tune.xm", nullptr, false, false, 0)) << "allowed once it has downloaded";
    // The clips hold references to the local download and must go first. The count of 0 afterwards
    // covers the refused calls too: they may not leave a reference behind.
    DeleteClips();
    EXPECT_EQ(download.references, 0);
}

TEST_F(AudioClipTest, ADownloadGetsItsSoundWhenItEndsAndBadDataLeavesTheClipWithout)
{
    const std::string wav = audiokittest::ReadFile(m_WavPath);
    FakeDownload download;
    download.expected = wav.size();
    // A third of the file with done still false: the clip has to wait for the rest instead of
    // treating the short data as a broken file.
    download.bytes = wav.substr(0, wav.size() / 3); // truncated so far
    AudioClip* clip = NewClip();
    ASSERT_TRUE(clip->LoadFromStream(&download, "http://host/t440.wav", nullptr, false, false, 0));
    EXPECT_EQ(clip->GetLoadState(), 0) << "no sound while the download runs";
    EXPECT_FALSE(clip->LoadLegacySound()) << "a download that never grows keeps it waiting, without blocking";
    download.bytes = wav;
    download.done = true;
    // The clip does not notice the new bytes by itself here; LoadLegacySound has to be called
    // again to try once more.
    ASSERT_TRUE(clip->LoadLegacySound());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    // NewClip sets no frequency, so this value was read from the downloaded WAV.
    EXPECT_EQ(clip->GetFrequency(), kRate);
    EXPECT_GE(download.references, 1);

    FakeDownload corrupt;
    // Starts with the Ogg page marker but goes on with bytes that form no valid page, so the type
    // matches the URL and the failure comes from opening the data.
    corrupt.bytes = std::string("OggS") + std::string(400, '\x7f');
    corrupt.expected = corrupt.bytes.size();
    corrupt.done = true;
    AudioClip* bad = NewClip();
    ConsoleCapture capture;
    // The download is already done, so the sound is tried within this call. It still returns true:
    // the failure shows in the load state, the log and the manager's last error.
    ASSERT_TRUE(bad->LoadFromStream(&corrupt, "http://host/broken.ogg", nullptr, false, false, 0));
    EXPECT_EQ(bad->GetLoadState(), 0);
    EXPECT_NE(capture.console.find("Error: Cannot create audio kit Sound instance for resource download"), std::string::npos) << capture.console;
    EXPECT_NE(m_Manager->GetLastErrorCode(), 0);
    DeleteObjectInternal(clip);
    // Already deleted above, so it must leave the list before DeleteClips runs. The search
    // compares only the pointer value and does not touch the object.
    m_Clips.erase(std::find(m_Clips.begin(), m_Clips.end(), clip));
    EXPECT_EQ(download.references, 0) << "the clip lets its download go";
    // The broken clip was given the local download declared above, so it is deleted before that
    // goes out of scope.
    DeleteClips();
}
// A script-generated clip against the audio module's managed clip (its reader delegate calls the
// test's reader): the reader fills the clip's blocks where the kit mixes, holding the pool's
// script-PCM mutex; on the kit's own mixer thread, which joined the managed runtime when it
// started. A reader that throws is logged and its blocks play as silence.
class AudioClipScriptPCMTest : public ::testing::Test
{
protected:
    // One slot for the whole process, so that the lambda behind the managed delegate needs no
    // captures. The function stored here captures the fixture, which is why TearDown empties it.
    static std::function<void(mr::Array<float>)>& Reader()
    {
        static std::function<void(mr::Array<float>)> reader;
        return reader;
    }
    /// Pumped: the offline output, mixed on this thread in pump(); else the no-sound output, whose
    /// mixer thread mixes in real time.
    void Start(bool pumped)
    {
        ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
        // The world loads the managed assemblies that the class lookup and the wrapper below
        // depend on.
        m_World = std::make_unique<ScriptingTestHarness::ScriptingWorld>(
            std::vector<std::string>{"OndrelEngine.dll", "OndrelEngine.CoreModule.dll", OndrelEngine::kAudioModuleAssembly});
        ReleaseAudioScriptingClasses(); // filled again with the fixture's methods
        SetMainThreadID();
        AudioKitDebugSetLevel(0);
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(&ClassType::AudioManager, &ClassType::AudioManager, 0, kMemManager, kCreateObjectDefault));
        m_Manager->SetKit(pumped ? static_cast<AudioKitCalls*>(&m_PumpKit) : &GetDefaultAudioKitCalls());
        SetGameManager(AudioManager::kManagerIndex, m_Manager);
        // Set before InitAudioKit, which starts the output with them. The tests count on blocks of
        // 1,000 frames: pump(40) gives 40,000.
        m_Manager->GetSettings().sampleRate = 48000;
        m_Manager->GetSettings().dspBufferSize = 1000;
        // Taken before the kit starts its threads, so that a rise afterwards can be put down to
        // them.
        m_AttachedBeforeStart = mr::AttachedThreadCount();
        ASSERT_TRUE(m_Manager->InitAudioKit(false));
        // The mixer thread joins the managed runtime as it starts, before any script callback.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Applies only to the real-time output and gives up after two seconds without failing; the
        // test compares the two counts itself.
        while (!pumped && mr::AttachedThreadCount() == m_AttachedBeforeStart && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_AttachedAfterStart = mr::AttachedThreadCount();

        m_Clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        ScriptingClassPtr managedClip = Scripting::FindClassInAssembly(OndrelEngine::kAudioModuleAssembly, "OndrelEngine", "AudioClip");
        ASSERT_NE(managedClip, nullptr);
        ScriptingObjectPtr wrapper = Scripting::NewWrapperObject(managedClip, m_Clip);
        ASSERT_NE(wrapper, nullptr);
        // The clip's reader delegate hands each block to the test's reader.
        static_cast<OndrelEngine::AudioClip*>(wrapper)->m_ReaderCallback = mr::New<OndrelEngine::AudioClip::PCMReaderCallback>(
            mr::FromLambda([](mr::Array<float> data) { Reader()(data); }));
        m_Clip->m_Channels = 1;
        m_Clip->m_Frequency = 48000;
        // A new clip has no legacy data, so it is created before the reference below is taken.
        m_Clip->EnsureLegacyData();
        AudioClipLegacyData& legacy = *m_Clip->GetLegacyData();
        // These fields describe the sound to be made and must be in place before LoadLegacySound.
        // 48,000 samples at 48,000 Hz make a one-second clip.
        legacy.scriptGenerated = true;
        legacy.lengthInSamples = 48000;
        legacy.sampleFormat = AUDIOKIT_SOUND_FORMAT_PCMFLOAT;
        legacy.pcmStream = true;

        m_MainThread = GetCurrentThreadID();
        // Installed before LoadLegacySound because making the sound already reads the first
        // blocks. It runs on this thread at that point and later on whichever thread mixes.
        Reader() = [this](mr::Array<float> data) {
            if (m_Reads++ == 0)
            {
                // The mutex is recursive: ask from another thread whether it is held.
                Mutex& mutex = m_Manager->GetSampleArrayPool().GetScriptPCMMutex();
                // A lock taken from this thread would succeed even while it is held, so a second
                // thread tries instead. The join keeps the mutex held for the whole trial, and
                // only the very first read pays for it.
                std::thread([&] {
                    const bool taken = mutex.TryLock();
                    m_MutexHeld = !taken;
                    if (taken)
                        mutex.Unlock();
                }).join();
            }
            m_OffMainThread += GetCurrentThreadID() == m_MainThread ? 0 : 1;
            // The condition groups as (attached or main thread) ? 0 : 1, so only a read on another
            // thread that has not joined the runtime is counted.
            m_Unattached += Scripting::IsThreadAttached() || GetCurrentThreadID() == m_MainThread ? 0 : 1;
            // Thrown before anything is written and before m_Sample moves, so a later good read
            // carries on where the tone stopped.
            if (m_Throwing)
                mr::ThrowOverflow();
            // m_Sample runs on from block to block. Restarting at 0 for each block would make the
            // sine jump at the borders and spoil the measured frequency.
            for (int32_t i = 0; i < data.get_Length(); ++i, ++m_Sample)
                data[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(m_Sample) / 48000.0));
        };
        ASSERT_TRUE(m_Clip->LoadLegacySound());
        ASSERT_EQ(m_Clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
        m_Channel = m_Clip->CreateChannel(true);
        ASSERT_FALSE(m_Channel.IsNull());
        m_Channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
        m_Channel->set3DPanLevel(0.0f);
        m_Channel->m_Paused = false;
        m_Channel->ApplyBufferedParameters();
    }
    void TearDown() override
    {
        // Teardown starts with the channel, so that it stops asking for blocks before the reader
        // is emptied. The null checks are there because Start may have ended early at a failed
        // assertion.
        if (!m_Channel.IsNull())
            m_Channel->Stop();
        Reader() = {};
        if (m_Clip != nullptr)
            DeleteObjectInternal(m_Clip);
        // Unregistered before it is deleted, so that no lookup of the audio manager finds a dead
        // object.
        SetGameManager(AudioManager::kManagerIndex, nullptr);
        if (m_Manager != nullptr)
            DeleteObjectInternal(m_Manager);
        ReleaseAudioScriptingClasses();
        // Last, because the clip's managed wrapper and the scripting classes released above belong
        // to this world.
        m_World.reset();
    }
    /// Waits (two seconds at most) until the reader has run `more` times again off the main thread.
    bool WaitForMixerReads(int more)
    {
        // Counted from now, not from the start: with 5 reads done and 3 more asked for, it waits
        // for 8.
        const int target = m_OffMainThread.load() + more;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (m_OffMainThread.load() < target)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    AudioTest::ScriptedAudioKit m_PumpKit;
    std::unique_ptr<ScriptingTestHarness::ScriptingWorld> m_World;
    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    SoundChannel m_Channel;
    platform::ThreadID m_MainThread{};
    uint32_t m_AttachedBeforeStart = 0, m_AttachedAfterStart = 0;
    // Atomic because the reader changes the counters on the mixer thread while the test polls
    // them, and the test sets m_Throwing while the reader checks it.
    std::atomic<int> m_Reads{0}, m_OffMainThread{0}, m_Unattached{0};
    std::atomic<bool> m_MutexHeld{false}, m_Throwing{false};
    int64_t m_Sample = 0; // one reader at a time: the pool's mutex
};

TEST_F(AudioClipScriptPCMTest, ThePumpedMixPlaysWhatTheReaderWritesAndSilenceAfterItThrows)
{
    Start(true);
    AudioKitSystem* system = m_Manager->GetAudioKitSystem();
    system->clearCaptureBuffer();
    ASSERT_EQ(system->pump(40), AUDIOKIT_OK);
    const float* frames = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(system->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
    std::vector<float> left = audiokittest::Channel(frames, count, 2, 0);
    const size_t first = static_cast<size_t>(std::find_if(left.begin(), left.end(), [](float v) { return v != 0.0f; }) - left.begin());
    // Silence may come first while the stream fills. Starting before frame 16,000 keeps the window
    // of 20,000 frames inside the 40,000 captured.
    ASSERT_LT(first, 16000u);
    EXPECT_NEAR(audiokittest::GoertzelFrequency(left.data() + first + 1000, 20000, 48000, 300, 600), 440.0, 0.5);
    EXPECT_NEAR(audiokittest::Rms(left.data() + first + 1000, 20000), 0.3536, 0.3536 * 0.005);
    EXPECT_GT(m_Reads.load(), 0);
    EXPECT_TRUE(m_MutexHeld.load());

    ScriptingTestHarness::LogEntryCapture log;
    m_Throwing = true;
    // The reads so far include good ones; a higher count afterwards shows that the reader is still
    // called after it begins to throw.
    const int readsBefore = m_Reads.load();
    system->clearCaptureBuffer();
    ASSERT_EQ(system->pump(40), AUDIOKIT_OK);
    ASSERT_EQ(system->getCaptureBuffer(&frames, &count), AUDIOKIT_OK);
    left = audiokittest::Channel(frames, count, 2, 0);
    EXPECT_GT(m_Reads.load(), readsBefore);
    EXPECT_GT(log.Count("OverflowException"), 0u);
    // Only the last 10,000 of the 40,000 frames are checked, because blocks read before the throw
    // are played out first. The level must be exactly 0, so leftover samples in a failed block
    // would show.
    EXPECT_EQ(audiokittest::Rms(left.data() + left.size() - 10000, 10000), 0.0) << "silence once the buffered blocks played";
}

TEST_F(AudioClipScriptPCMTest, OnTheKitsMixerThreadTheReaderRunsRegisteredWithTheCollector)
{
    Start(false);
    EXPECT_GT(m_AttachedAfterStart, m_AttachedBeforeStart) << "the kit's threads joined the managed runtime when they started";
    // The stream's first blocks are read where the sound is made (this thread), the rest on the
    // mixer thread.
    ASSERT_TRUE(WaitForMixerReads(3));
    EXPECT_EQ(m_Unattached.load(), 0);
    EXPECT_TRUE(m_MutexHeld.load());
    // Listening starts before the reader is told to throw, so the first report cannot be missed.
    ScriptingTestHarness::LogEntryCapture log;
    m_Throwing = true;
    // The count goes up at the start of a read, before the throw. Waiting for a second read means
    // that the first has thrown and ended, so its report is in the log.
    ASSERT_TRUE(WaitForMixerReads(2));
    EXPECT_GT(log.Count("OverflowException"), 0u) << "logged from the mixer thread";
    // The capture goes with this scope: the mixer thread must be past every throwing read first
    // (the log list hands a report to the listeners it had when the report began).
    m_Throwing = false;
    EXPECT_TRUE(WaitForMixerReads(2));
}
} // namespace
