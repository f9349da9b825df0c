// Shared sound handles, the sound manager and sound channels against the real kit on the pump
// output: sharing, streams opening siblings, sounds held in the opening state, the failure
// answers the kit can be forced to give, the main-thread check, and the channel's buffer.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
using AudioTest::SoundTestFixture;

// The two modes differ only in their last flag, sample or stream. Tests that need a held open add
// AUDIOKIT_NONBLOCKING to the sample one.
constexpr AudioKitMode kSampleMode = AUDIOKIT_LOOP_NORMAL | AUDIOKIT_3D | AUDIOKIT_SOFTWARE | AUDIOKIT_CREATESAMPLE;
constexpr AudioKitMode kStreamMode = AUDIOKIT_LOOP_NORMAL | AUDIOKIT_3D | AUDIOKIT_SOFTWARE | AUDIOKIT_CREATESTREAM;

class SoundManagerTest : public SoundTestFixture
{
protected:
    size_t Size(const List<SoundHandle::Instance>& list) const { return list.size_slow(); }
};

// Each row makes two requests with the row's own mode and flags while the first handle is still
// alive, so the stream row asks twice for an identical stream and still expects two instances.
TEST_F(SoundManagerTest, SharesLoadedSoundsOfTheSameResourceSubSoundModeAndFlagsOnly)
{
    const uint64_t size = m_WavSize;
    struct Case
    {
        const char* name;
        StreamedResource second;
        AudioKitMode mode;
        uint32_t flags;
        bool shared;
    };
    // The resource file holds the same WAV twice, back to back after the leading block. The third
    // row therefore points at equal bytes at another offset, and a lookup that compared content
    // instead of position would wrongly share them.
    const Case cases[] = {
        {"same path, offset, size, sub-sound and mode", ResourceAt(kResourceOffset, size), kSampleMode, 0, true},
        {"a stream", ResourceAt(kResourceOffset, size), kStreamMode, SoundHandle::Instance::kFlagStream, false},
        {"the same path at another offset", ResourceAt(kResourceOffset + size, size), kSampleMode, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundHandle first = m_Sounds->GetHandle(ResourceAt(kResourceOffset, size), 0, c.mode, c.flags, nullptr);
        ASSERT_FALSE(first.IsNull());
        EXPECT_EQ(first->GetLoadState(), SoundHandle::kLoadStateLoaded);
        SoundHandle second = m_Sounds->GetHandle(c.second, 0, c.mode, c.flags, nullptr);
        ASSERT_FALSE(second.IsNull());
        EXPECT_EQ(first == second, c.shared);
        // Checked on the second handle whether it is shared or not: a new instance must be as
        // complete as a shared one.
        EXPECT_EQ(second->GetFrequency(), kRate);
        // The tone has 48,000 samples at 48,000 Hz, which is 1,000 ms.
        EXPECT_NEAR(second->GetLengthMS(), 1000.0f, 1.0f);
    }
}

TEST_F(SoundManagerTest, TheSharedInstanceIsTheMatchNearestTheFrontOfTheLoadedList)
{
    // Lists of 1 to 6 loaded sounds, where the sounds marked 'A' are separate instances of one
    // resource (made with forceNew) and the others of another: the lookup must give the first 'A'
    // whichever end of the list it is found from, and a new instance when there is none.
    const StreamedResource a = ResourceAt(kResourceOffset, m_WavSize);
    // The second copy of the same WAV, so 'A' and 'B' sounds differ in nothing but their offset.
    const StreamedResource b = ResourceAt(kResourceOffset + m_WavSize, m_WavSize);
    const char* const layouts[] = {"A", "B", "AB", "BA", "BB", "ABA", "BBA", "BAB", "AAAA", "BBBA", "BABBA", "BBBBBA", "BBABBB", "BBBBBB"};
    for (const char* layout : layouts)
    {
        SCOPED_TRACE(layout);
        std::vector<SoundHandle> loaded;
        // Stays -1 when the layout has no 'A'. No index equals -1, so the final loop then demands
        // that the found sound differs from every loaded one.
        int first = -1;
        for (int i = 0; layout[i] != 0; ++i)
        {
            const bool isA = layout[i] == 'A';
            if (isA && first < 0)
                first = i;
            // The last argument forces a new instance even when a match is already loaded; without
            // it "AAAA" would give one sound instead of four. The vector keeps all the handles
            // alive until the lookup.
            loaded.push_back(m_Sounds->GetHandle(isA ? a : b, 0, kSampleMode, 0, nullptr, true));
            ASSERT_FALSE(loaded.back().IsNull());
        }
        SoundHandle found = m_Sounds->GetHandle(a, 0, kSampleMode, 0, nullptr);
        ASSERT_FALSE(found.IsNull());
        // For "BBA", first is 2: the found handle must equal loaded[2] and differ from loaded[0]
        // and loaded[1]. For "ABA", first is 0, so a lookup that settled on the later 'A' at 2
        // fails at both places.
        for (size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(found == loaded[i], static_cast<int>(i) == first) << "at " << i;
    }
}

TEST_F(SoundManagerTest, ASecondChannelOfAPlayingStreamOpensASiblingAndTheFirstPlaysOn)
{
    SoundHandle handle = m_Sounds->GetHandle(ResourceAt(kResourceOffset, m_WavSize), 0, kStreamMode, SoundHandle::Instance::kFlagStream, nullptr);
    ASSERT_FALSE(handle.IsNull());
    // Taken before the second CreateChannel, because that call points the handle itself at another
    // instance.
    SoundHandle::Instance* firstInstance = handle.GetInstance();
    SoundChannel first = handle.CreateChannel(false);
    ASSERT_FALSE(first.IsNull());
    ASSERT_NE(first->GetKitChannel(), nullptr);

    SoundChannel second = handle.CreateChannel(false);
    ASSERT_FALSE(second.IsNull());
    SoundHandle::Instance* sibling = handle.GetInstance();
    EXPECT_NE(sibling, firstInstance) << "the caller's handle moves to the new instance";
    // Siblings are linked in a ring: with two of them, each one's next is the other.
    EXPECT_EQ(firstInstance->m_SiblingNext, sibling);
    EXPECT_EQ(sibling->m_SiblingNext, firstInstance);
    ASSERT_FALSE(first.IsNull());
    bool playing = false;
    ASSERT_EQ(first->isPlaying(&playing), AUDIOKIT_OK);
    EXPECT_TRUE(playing);
    // Only the caller's handle moves. The first channel keeps the instance it was started on, or
    // its playback would be tied to the wrong stream.
    EXPECT_EQ(first->GetSoundHandle().GetInstance(), firstInstance);
}

TEST_F(SoundManagerTest, AChannelOfASoundStillOpeningStartsPausedWithItsBufferInTheFrameTheSoundOpens)
{
    // While opens are held, a non-blocking sound cannot leave its opening state, so the checks
    // below do not depend on how fast the file is read.
    ASSERT_EQ(m_System->holdNonBlockingOpens(true), AUDIOKIT_OK);
    SoundHandle handle = m_Sounds->GetHandle(WavResource(), -1, kSampleMode | AUDIOKIT_NONBLOCKING, 0, nullptr);
    ASSERT_FALSE(handle.IsNull());
    SoundHandle::Instance* instance = handle.GetInstance();
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    EXPECT_EQ(handle->GetLengthMS(), 0.0f);
    EXPECT_EQ(handle->GetFrequency(), 0);

    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_FALSE(channel.IsNull()) << "returned at once";
    EXPECT_EQ(channel->GetKitChannel(), nullptr);
    // There is no kit channel yet to receive these values, so the channel has to keep them until
    // the sound opens. The order here differs from the one expected later: priority is given last
    // but must be sent before pan and spread.
    channel->setMute(true);
    channel->setPan(-0.5f);
    channel->set3DSpread(400.0f);
    channel->setPriority(7);
    // A frame that passes while the open is held must neither start the channel nor drop it.
    m_Sounds->Update();
    EXPECT_EQ(channel->GetKitChannel(), nullptr);

    // Without handles a sound still opening stays in the loading list.
    SoundChannel none;
    channel = none;
    {
        // A second handle is built from the raw instance pointer, which is valid here because the
        // first handle has not been released yet. Its channel then takes the place of the one in
        // the outer variable.
        SoundHandle again(instance);
        SoundChannel held = again.CreateChannel(true);
        channel = held;
    }
    // No sound handle is left after this; the instance must stay in the loading list, undisposed,
    // for its waiting channels.
    handle.Release();
    EXPECT_EQ(Size(m_Sounds->GetLoading()), 1u);
    EXPECT_FALSE(instance->m_Disposed);

    // Marked before the hold is lifted, so that the names read later begin with the calls made
    // when the sound opens.
    const size_t from = m_Kit.log.size();
    ASSERT_EQ(m_System->holdNonBlockingOpens(false), AUDIOKIT_OK);
    // The wait also ends when the channel goes null, so a dropped channel fails at the next
    // assertion instead of using up the two-second limit.
    ASSERT_TRUE(RunFramesUntil([&] { return channel.IsNull() || channel->GetKitChannel() != nullptr; }));
    ASSERT_FALSE(channel.IsNull());
    std::vector<std::string> names = m_Kit.NamesSince(from);
    // Gives the index of the first call of that name, or the list's size when there is none. A
    // missing playSound, setMute, setPriority or setPan thus fails its "less than" check; a
    // missing set3DSpread would pass the order checks and is caught by the count below.
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("playSound"), at("channel.setMute"));
    EXPECT_LT(at("channel.setMute"), at("channel.setPriority"));
    EXPECT_LT(at("channel.setPriority"), at("channel.setPan"));
    EXPECT_LT(at("channel.setPan"), at("channel.set3DSpread"));
    EXPECT_EQ(m_Kit.Count("channel.set3DSpread(400)"), 1) << "a deferred spread reaches the kit as given";
    EXPECT_GE(m_Kit.Count("channel.setPaused(true)"), 1);
    EXPECT_EQ(Size(m_Sounds->GetLoading()), 0u);
    EXPECT_EQ(Size(m_Sounds->GetLoaded()), 1u);
}

// Follows one instance through the lists: loaded while its channel plays without a handle,
// disposed once the channel ends, and gone after the next Update.
TEST_F(SoundManagerTest, AnInstanceWithChannelsOutlivesItsHandleAndIsDisposedWhenItsLastChannelEnds)
{
    SoundHandle handle = m_Sounds->GetHandle(WavResource(), 0, kSampleMode, 0, nullptr);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    handle.Release();
    EXPECT_EQ(Size(m_Sounds->GetLoaded()), 1u);
    EXPECT_EQ(Size(m_Sounds->GetDisposed()), 0u);

    channel->Stop(); // the kit's end callback runs inside stop and destroys the channel once
    EXPECT_TRUE(channel.IsNull());
    EXPECT_EQ(Size(m_Sounds->GetDisposed()), 1u);
    m_Sounds->Update();
    EXPECT_EQ(Size(m_Sounds->GetDisposed()), 0u);
    EXPECT_TRUE(m_Sounds->GetChannels().empty());

    // An empty handle can still be asked through the arrow operator and reports load state 0.
    EXPECT_EQ(SoundHandle()->GetLoadState(), 0);
}

// The two sub-sounds differ in sample rate, so the frequency read back tells which one was opened:
// index 1 must give 24,000, not 48,000.
TEST_F(SoundManagerTest, ASubSoundOfMinusOneOrAContainerWithoutSubSoundsPlaysTheContainer)
{
    std::vector<float> tone(4800, 0.25f);
    const std::string bankPath = m_Dir + "/bank.oskb";
    {
        std::string pcm(reinterpret_cast<const char*>(tone.data()), tone.size() * sizeof(float));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the sound manager opens it.
        std::ofstream(bankPath, std::ios::binary) << audiokittest::SoundBank({{2, 1, 48000, pcm}, {2, 1, 24000, pcm}});
    }
    StreamedResource bank;
    bank.m_Source = bankPath.c_str();
    SoundHandle second = m_Sounds->GetHandle(bank, 1, kSampleMode, 0, nullptr);
    ASSERT_FALSE(second.IsNull());
    EXPECT_EQ(second->GetFrequency(), 24000);
    EXPECT_NE(second.GetInstance()->m_FSB, nullptr) << "the container is kept while its sub-sound plays";
    SoundHandle whole = m_Sounds->GetHandle(WavResource(), -1, kSampleMode, 0, nullptr);
    ASSERT_FALSE(whole.IsNull());
    // With -1 the opened sound is itself what plays, so no separate container is recorded.
    EXPECT_EQ(whole.GetInstance()->m_FSB, nullptr);
    EXPECT_FALSE(whole.CreateChannel(true).IsNull());
}

// UnloadClip has to wait here: one of the clip's two sounds cannot finish opening until another
// thread lifts the hold.
TEST_F(SoundManagerTest, UnloadClipReturnsOnlyAfterEverySoundOfTheClipIsReleasedEvenOneStillOpening)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    clip->m_Resource = WavResource();
    ASSERT_EQ(m_System->holdNonBlockingOpens(true), AUDIOKIT_OK);
    SoundHandle opening = m_Sounds->GetHandle(clip->m_Resource, 0, kSampleMode | AUDIOKIT_NONBLOCKING, 0, clip);
    // Asked for without AUDIOKIT_NONBLOCKING, so it loads although opens are held. The clip then
    // owns one sound in each state.
    SoundHandle loaded = m_Sounds->GetHandle(clip->m_Resource, 0, kSampleMode, 0, clip);
    ASSERT_FALSE(opening.IsNull());
    ASSERT_FALSE(loaded.IsNull());
    // Lifts the hold after 50 ms, by which time the main thread is expected to be waiting in
    // UnloadClip. The thread touches only the kit system, since the sound manager's calls are
    // checked for the main thread.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_System->holdNonBlockingOpens(false);
    });
    m_Sounds->UnloadClip(clip);
    release.join();
    EXPECT_TRUE(opening.IsNull());
    EXPECT_TRUE(loaded.IsNull());
    // No Update runs in between, so the empty lists show that the sounds were released inside
    // UnloadClip and not left for a later frame.
    EXPECT_EQ(Size(m_Sounds->GetDisposed()), 0u);
    EXPECT_EQ(Size(m_Sounds->GetLoading()), 0u);
    DeleteObjectInternal(clip);
}

// Each block forces a set number of answers and uses them all up, so the next block starts with
// the kit answering for itself. The block that disposes the shared handle's instance has to come
// last.
TEST_F(SoundManagerTest, FailuresTheKitCanBeForcedToGive)
{
    {
        SCOPED_TRACE("create failure");
        ConsoleCapture capture;
        m_Kit.Force("createSound", AUDIOKIT_ERR_FILE_NOTFOUND, 1);
        EXPECT_TRUE(m_Sounds->GetHandle(WavResource(), 0, kSampleMode, 0, nullptr).IsNull());
        EXPECT_NE(capture.console.find("Error: Cannot create audio kit Sound instance for resource " + m_WavPath), std::string::npos) << capture.console;
    }
    {
        SCOPED_TRACE("format under the container hint: one retry with the type left open");
        const size_t from = m_Kit.log.size();
        // Only the first createSound is refused; the second reaches the real kit and succeeds.
        // Forced calls are logged too, hence the count of two.
        m_Kit.Force("createSound", AUDIOKIT_ERR_FORMAT, 1);
        SoundHandle handle = m_Sounds->GetHandle(WavResource(), 0, kSampleMode | AUDIOKIT_LOOP_OFF, 0, nullptr);
        EXPECT_FALSE(handle.IsNull());
        const std::vector<std::string> names = m_Kit.NamesSince(from);
        EXPECT_EQ(std::count(names.begin(), names.end(), "createSound"), 2);
    }
    SoundHandle handle = m_Sounds->GetHandle(WavResource(), 0, kSampleMode, 0, nullptr);
    {
        SCOPED_TRACE("out of virtual channels");
        ConsoleCapture capture;
        m_Kit.Force("playSound", AUDIOKIT_ERR_CHANNEL_ALLOC, 1);
        EXPECT_TRUE(handle.CreateChannel(false).IsNull());
        EXPECT_NE(capture.console.find("Ran out of virtual channels. Sound will not be played."), std::string::npos);
        // A channel that could not start must not stay behind in the manager's list.
        EXPECT_TRUE(m_Sounds->GetChannels().empty());
    }
    {
        SCOPED_TRACE("not ready: pending, then retried each frame until it starts");
        ConsoleCapture capture;
        // CreateChannel uses up the first forced answer and the first Update the second, so the
        // second Update is the first attempt to reach the real kit.
        m_Kit.Force("playSound", AUDIOKIT_ERR_NOTREADY, 2);
        SoundChannel channel = handle.CreateChannel(true);
        ASSERT_FALSE(channel.IsNull());
        EXPECT_EQ(channel->GetKitChannel(), nullptr);
        EXPECT_NE(capture.console.find("Streaming system overload -- deferring playback. audio kit error: "), std::string::npos) << capture.console;
        m_Sounds->Update(); // second forced answer: still pending
        EXPECT_EQ(channel->GetKitChannel(), nullptr);
        m_Sounds->Update();
        ASSERT_FALSE(channel.IsNull());
        EXPECT_NE(channel->GetKitChannel(), nullptr);
        channel->Stop();
    }
    {
        SCOPED_TRACE("a retried channel the kit has no voice for is dropped");
        m_Kit.Force("playSound", AUDIOKIT_ERR_NOTREADY, 1);
        SoundChannel channel = handle.CreateChannel(true);
        // Must come after CreateChannel: the kit keeps one forced answer per name, and setting
        // this one earlier would replace the "not ready" that makes the channel pending.
        m_Kit.Force("playSound", AUDIOKIT_ERR_CHANNEL_ALLOC, 1);
        m_Sounds->Update();
        EXPECT_TRUE(channel.IsNull());
    }
    {
        SCOPED_TRACE("disposed");
        ConsoleCapture capture;
        m_Sounds->DisposeSound(handle.GetInstance());
        EXPECT_TRUE(handle.CreateChannel(false).IsNull());
        EXPECT_NE(capture.console.find("Error: Trying to play disposed sound!\n"), std::string::npos);
    }
}

// The hold is not lifted during the test, so FlushDisposedSounds can return only through its own
// limit. It must still empty the disposed list and report the sound. The fixture's TearDown lifts
// the hold.
TEST_F(SoundManagerTest, FlushingASoundThatNeverOpensGivesUpAfterItsLimitInsteadOfHanging)
{
    ASSERT_EQ(m_System->holdNonBlockingOpens(true), AUDIOKIT_OK);
    SoundHandle handle = m_Sounds->GetHandle(WavResource(), 0, kSampleMode | AUDIOKIT_NONBLOCKING, 0, nullptr);
    handle.GetInstance()->Dispose();
    ConsoleCapture capture;
    m_Sounds->FlushDisposedSounds();
    EXPECT_EQ(Size(m_Sounds->GetDisposed()), 0u);
    EXPECT_NE(capture.console.find("did not finish opening"), std::string::npos);
}

using SoundManagerDeathTest = SoundManagerTest;

TEST_F(SoundManagerDeathTest, ACallFromAnotherThreadReportsItsSignatureAndHalts)
{
    // In this style the child process starts the test program afresh and runs only this test,
    // instead of going on from a fork of a process that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched as a regular expression against the child's error output, so the
    // parentheses of the signature are escaped.
    EXPECT_DEATH(
        {
            std::thread other([&] { m_Sounds->Update(); });
            other.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
}

// ---- channels ----

class SoundChannelTest : public SoundTestFixture
{
protected:
    void SetUp() override
    {
        SoundTestFixture::SetUp();
        m_Handle = m_Sounds->GetHandle(WavResource(), 0, kSampleMode, 0, nullptr);
        ASSERT_FALSE(m_Handle.IsNull());
    }
    // The handle is a member and would otherwise outlive the manager, which the base TearDown
    // deletes; it is released first.
    void TearDown() override
    {
        m_Handle.Release();
        SoundTestFixture::TearDown();
    }
    SoundHandle m_Handle;
};

TEST_F(SoundChannelTest, DeferredValuesReachTheKitInTheFixedOrderAndAttachedOnesGoStraightThroughClamped)
{
    AudioKitReverbChannelProperties reverb{};
    const AudioKitVector pos{1, 2, 3};
    // Gives every value in exactly the reverse of the order expected below, so the kit can see the
    // fixed order only if the channel imposes it. Used twice: before a kit channel is attached and
    // after.
    auto give = [&](SoundChannelInstance& c) {
        c.set3DSpread(400.0f);
        c.set3DPanLevel(1.5f);
        c.set3DMinMaxDistance(-1.0f, 5.0f);
        c.set3DAttributes(&pos, nullptr);
        c.setPan(0.25f);
        c.setDelay(AUDIOKIT_DELAYTYPE_DSPCLOCK_START, 0, 96000);
        c.setReverbProperties(&reverb);
        c.setPriority(3);
        c.setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
        c.SetPositionPCM(10);
        c.SetLoop(false);
        c.setMute(false);
    };
    // Log entries as the kit seam writes them: enums appear as numbers and pointers are left out,
    // so setChannelGroup has no arguments. SetLoop(false) arrives as setMode. The out-of-range
    // 400, 1.5 and -1 are expected unchanged.
    const std::vector<std::string> deferredOrder = {"channel.setMute(false)", "channel.setMode(1)", "channel.setPosition(10, 2)",
        "channel.setChannelGroup()", "channel.setPriority(3)", "channel.setReverbProperties()", "channel.setDelay(1, 0, 96000)",
        "channel.setPan(0.25)", "channel.set3DAttributes()", "channel.set3DMinMaxDistance(-1, 5)", "channel.set3DPanLevel(1.5)",
        "channel.set3DSpread(400)"};

    SoundChannel deferred = SoundChannel::Create(m_Handle, true);
    give(*deferred.GetInstance());
    // Set to the opposite of the expected answer, so a call that left the flag untouched would
    // fail. The false from isPlaying serves the same purpose for isVirtual.
    bool flag = true;
    deferred->isPlaying(&flag);
    EXPECT_FALSE(flag);
    deferred->isVirtual(&flag);
    EXPECT_TRUE(flag);
    unsigned int position = 0;
    deferred->GetPositionPCM(&position);
    EXPECT_EQ(position, 10u);
    AudioKitChannel* kitChannel = nullptr;
    ASSERT_EQ(m_Sounds->PlaySound(*m_Handle.GetInstance(), &kitChannel), AUDIOKIT_OK);
    // Marked after PlaySound, so only the calls made by SetKitChannel are compared.
    size_t from = m_Kit.log.size();
    deferred->SetKitChannel(kitChannel);
    std::vector<std::string> applied;
    // Other calls made while attaching are skipped, but a listed call sent twice is kept twice and
    // fails the comparison.
    for (size_t i = from; i < m_Kit.log.size(); ++i)
        if (std::find(deferredOrder.begin(), deferredOrder.end(), m_Kit.log[i]) != deferredOrder.end())
            applied.push_back(m_Kit.log[i]);
    EXPECT_EQ(applied, deferredOrder);

    from = m_Kit.log.size();
    // The same values on the attached channel are now clamped on the way: spread 400 to 360, pan
    // level 1.5 to 1, minimum distance -1 to 0.
    give(*deferred.GetInstance());
    const std::vector<std::string> direct(m_Kit.log.begin() + static_cast<long>(from), m_Kit.log.end());
    auto has = [&](const std::string& entry) { return std::find(direct.begin(), direct.end(), entry) != direct.end(); };
    EXPECT_TRUE(has("channel.set3DSpread(360)"));
    EXPECT_TRUE(has("channel.set3DPanLevel(1)"));
    EXPECT_TRUE(has("channel.set3DMinMaxDistance(0, 5)"));
    deferred->Stop();
}

TEST_F(SoundChannelTest, VolumeFrequencyPositionRetryAndStoppingADeferredChannel)
{
    SoundChannel channel = m_Handle.CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    SoundChannelInstance& c = *channel.GetInstance();
    c.m_Volume = 0.8f;
    c.m_OneShotVolume = 0.5f;
    c.UpdateVolume();
    EXPECT_EQ(m_Kit.log.back(), "channel.setVolume(0.8)") << "without the one-shot flag the scale is ignored";
    // With the one-shot flag set both factors count: 0.8 * 0.5 = 0.4.
    c.m_OneShot = true;
    c.UpdateVolume();
    EXPECT_EQ(m_Kit.log.back(), "channel.setVolume(0.4)");
    // The pitches multiply the sound's own rate: 48,000 * 1.5 * 0.5 = 36,000.
    c.m_Pitch = 1.5f;
    c.m_DopplerPitch = 0.5f;
    c.UpdatePitch();
    EXPECT_EQ(m_Kit.log.back(), "channel.setFrequency(36000)");

    // SetPositionPCM meets the first refusal and still answers OK, because the channel keeps the
    // position to send again. The first Update meets the second refusal, the second Update gets
    // through and the third sends nothing: three calls in all.
    m_Kit.Force("channel.setPosition", AUDIOKIT_ERR_NOTREADY, 2);
    EXPECT_EQ(c.SetPositionPCM(480), AUDIOKIT_OK);
    m_Sounds->Update(); // still not ready
    m_Sounds->Update(); // taken
    m_Sounds->Update(); // nothing more to send
    EXPECT_EQ(m_Kit.Count("channel.setPosition(480, 2)"), 3);
    unsigned int position = 0;
    c.GetPositionPCM(&position);
    EXPECT_EQ(position, 480u);
    channel->Stop();
    EXPECT_TRUE(channel.IsNull());

    // This channel has no kit channel, so no end callback from the kit can clear it; Stop must do
    // so itself, for every copy of the handle.
    SoundChannel deferred = SoundChannel::Create(m_Handle, false);
    SoundChannel copy = deferred;
    deferred->Stop();
    EXPECT_TRUE(deferred.IsNull());
    EXPECT_TRUE(copy.IsNull());
}

TEST_F(SoundChannelTest, TheRolloffCallbackFindsTheChannelThroughItsTag)
{
    SoundChannel channel = m_Handle.CreateChannel(true);
    ASSERT_FALSE(channel.IsNull());
    void* userData = nullptr;
    ASSERT_EQ(channel->GetKitChannel()->getUserData(&userData), AUDIOKIT_OK);
    EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundChannelInstance>(userData), channel.GetInstance());
    // The user data is tagged with its owner's type: asking for another type gives null instead of
    // a wrongly cast pointer.
    EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundHandle::Instance>(userData), nullptr);
    channel->Stop();
}
} // namespace
