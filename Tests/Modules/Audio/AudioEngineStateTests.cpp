// The shared engine state between the kit's mixing thread and the main thread: the master clock
// unit counts every mixed block into the DSP clock on the pumping thread while the main thread
// reads the clock and the other fields (the ThreadSanitizer pass runs this file).
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioEngineState.h"
#include "Modules/Audio/Public/AudioMasterDSP.h"

namespace
{
TEST(AudioEngineState, TheClockUnitCountsOnThePumpingThreadWhileTheMainThreadReads)
{
    constexpr unsigned int kBlock = 256;
    constexpr unsigned int kBlocks = 200;
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystemCreate(&system), AUDIOKIT_OK);
    system->setOutput(AUDIOKIT_OUTPUTTYPE_OFFLINE);
    system->setDSPBufferSize(kBlock, 2);
    ASSERT_EQ(system->init(8, AUDIOKIT_INIT_NORMAL, nullptr), AUDIOKIT_OK);
    AudioEngineState state;
    AudioKitDSP* dsp = nullptr;
    AudioKitChannelGroup* master = nullptr;
    ASSERT_EQ(CreateAudioMasterDSP(GetDefaultAudioKitCalls(), system, state, &dsp), AUDIOKIT_OK);
    ASSERT_EQ(system->getMasterChannelGroup(&master), AUDIOKIT_OK);
    ASSERT_EQ(master->addDSP(dsp, nullptr), AUDIOKIT_OK);

    std::atomic<bool> done{false};
    std::thread pumper([&] {
        for (unsigned int i = 0; i < kBlocks; ++i)
            system->pump(1);
        done.store(true);
    });
    uint64_t last = 0;
    bool neverBackwards = true;
    while (!done.load())
    {
        const uint64_t now = state.GetDSPClock();
        neverBackwards = neverBackwards && now >= last;
        last = now;
        state.SetFlags(state.GetFlags() | AudioEngineState::kRunning);
        (void)state.GetSampleRate();
    }
    pumper.join();
    EXPECT_TRUE(neverBackwards);
    EXPECT_EQ(state.GetDSPClock(), uint64_t{kBlock} * kBlocks);
    dsp->release();
    system->release();
}
} // namespace
