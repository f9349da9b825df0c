#include <vector>

#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Tests/Runtime/Director/DirectorTestSupport.h"

namespace
{
class FakeAudio : public IAudio
{
public:
    uint64_t GetDSPClock() override { return clock; }
    int GetOutputSampleRate() override { return rate; }
    int GetDSPBufferSize() override { return block; }
    uint64_t clock = 0;
    int rate = 48000;
    int block = 1024;
};

DirectorTimeSample g_Time;
bool g_WorldPlaying = true;
bool g_DeviceValid = true;
DirectorTimeSample ReadTestTime() { return g_Time; }
bool ReadWorldPlaying() { return g_WorldPlaying; }
bool ReadDeviceValid() { return g_DeviceValid; }

// The director's frame as the player loop runs it, driven by the injected sources.
class DirectorPhaseTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        g_Time = DirectorTimeSample{1.0f, 0.5f, 0.25f, 0.02f};
        g_WorldPlaying = true;
        g_DeviceValid = true;
        DirectorManager::SetTimeSource(&ReadTestTime);
        DirectorManager::SetWorldPlayingQuery(&ReadWorldPlaying);
        DirectorManager::SetDeviceValidQuery(&ReadDeviceValid);
        RegisterDirectorPlayerLoopCallbacks(table);
    }
    void TearDown() override
    {
        DirectorManager::SetTimeSource(nullptr);
        DirectorManager::SetWorldPlayingQuery(nullptr);
        DirectorManager::SetDeviceValidQuery(nullptr);
        DirectorTest::TearDown();
    }
    void RunFrame(int fixedSteps = 1)
    {
        Call(kPlayerLoopPlayablesPrepareSlot);
        for (int i = 0; i < fixedSteps; ++i)
        {
            Call(kPlayerLoopPlayablesFixedPrepareSlot);
            Call(kPlayerLoopPlayablesStage0Slot);
            Call(kPlayerLoopPlayablesStage1Slot);
        }
        for (int slot : {kPlayerLoopPlayablesStage2Slot, kPlayerLoopPlayablesStage3Slot, kPlayerLoopPlayablesStage4Slot,
                 kPlayerLoopPlayablesEndUpdateSlot, kPlayerLoopPlayablesLateSlot, kPlayerLoopPlayablesStage6Slot})
            Call(slot);
    }
    void Call(int slot)
    {
        ASSERT_NE(table.phases[slot], nullptr) << slot;
        table.phases[slot]();
    }
    PlayableGraph* PlayingGraph(int32_t mode, int32_t phase, RecordingPlayable** root)
    {
        PlayableGraph* graph = CreateGraph();
        graph->SetUpdateMode(mode);
        graph->SetEvaluationPhase(phase);
        *root = NewPlayable(graph);
        NewOutput(graph, *root);
        graph->Play();
        return graph;
    }
    PlayerLoopCallbacks table;
};

std::vector<int> g_PhaseCalls;
void RecordPhase(const dynamic_array<PlayableOutput*>& outputs, int phase)
{
    g_PhaseCalls.push_back(phase * 10 + static_cast<int>(outputs.size()));
}
} // namespace

TEST_F(DirectorPhaseTest, GraphsAdvanceInTheirPhaseByTheirUpdateMode)
{
    RecordingPlayable *game, *real, *fixed, *preRender;
    PlayingGraph(kGraphUpdateGameTime, kDirectorPhaseAnimationBegin, &game);
    PlayingGraph(kGraphUpdateRealTime, kDirectorPhaseUpdate, &real);
    PlayableGraph* fixedGraph = PlayingGraph(kGraphUpdateGameTime, kDirectorPhaseFixedUpdate, &fixed);
    PlayingGraph(kGraphUpdateGameTime, kDirectorPhasePreRender, &preRender);
    RecordingOutput* output = static_cast<RecordingOutput*>(DirectorList::First(fixedGraph->GetOutputs()));
    output->processEntries = {{&RecordPhase, kDirectorPhaseFixedPostPhysics}};
    g_PhaseCalls.clear();

    RunFrame(2);
    EXPECT_DOUBLE_EQ(game->m_Time, 0.5);
    EXPECT_DOUBLE_EQ(real->m_Time, 0.25);
    EXPECT_NEAR(fixed->m_Time, 0.04, 1e-6);
    EXPECT_DOUBLE_EQ(preRender->m_Time, 0.5);
    EXPECT_EQ(g_PhaseCalls, (std::vector<int>{11, 11}));

    // Not playing: phases 0 to 5 stand still, the purge still runs.
    g_WorldPlaying = false;
    PlayableGraph* gameGraph = game->m_Graph;
    const HPlayable doomed = NewPlayable(gameGraph)->GetHandle();
    gameGraph->DestroyPlayable(doomed);
    RunFrame();
    EXPECT_DOUBLE_EQ(game->m_Time, 0.5);
    EXPECT_FALSE(doomed.IsValid());
    EXPECT_DOUBLE_EQ(preRender->m_Time, 1.0);

    // Pre-render waits for a valid device.
    g_DeviceValid = false;
    RunFrame();
    EXPECT_DOUBLE_EQ(preRender->m_Time, 1.0);
}

TEST_F(DirectorPhaseTest, NativeGraphsRunAsJobsAndScriptGraphsMoveToTheMainList)
{
    const bool ownJobSystem = GetJobSystem() == nullptr;
    if (ownJobSystem)
        CreateJobSystem();
    std::vector<RecordingPlayable*> roots(24);
    for (RecordingPlayable*& root : roots)
    {
        PlayableGraph* graph = PlayingGraph(kGraphUpdateGameTime, kDirectorPhaseUpdate, &root);
        RecordingPlayable* child = NewPlayable(graph);
        Playable::Connect(child, 0, root, -1);
    }
    RecordingPlayable* hidden = NewPlayable(roots[3]->m_Graph);
    Playable::Connect(hidden, 0, roots[3], -1);
    hidden->MarkAsScript(); // not told to the graph: the job pass finds it

    RunFrame();
    for (RecordingPlayable* root : roots)
        EXPECT_DOUBLE_EQ(root->m_Time, 0.5);
    EXPECT_EQ(hidden->prepareFrameCount, 0);
    EXPECT_EQ(Director().GetJobList(kDirectorPhaseUpdate).size(), 23u);
    EXPECT_EQ(Director().GetMainList(kDirectorPhaseUpdate).size(), 1u);

    RunFrame();
    EXPECT_EQ(hidden->prepareFrameCount, 1);
    EXPECT_DOUBLE_EQ(roots[3]->m_Time, 1.0);
    DestroyDirectorManager();
    if (ownJobSystem)
    {
        ShutdownJobSystem();
        DestroyJobSystem();
    }
}

TEST_F(DirectorPhaseTest, AudioClockFollowsTheFakeAudioAndResyncs)
{
    DirectorTimeRecord record;
    record.realDelta = 0.5f;
    SyncAudioClock(record, nullptr);
    EXPECT_EQ(record.audioDelta, 0.0f);
    EXPECT_EQ(record.audioSamplePosition, 0u);

    FakeAudio audio;
    audio.clock = 1000;
    SyncAudioClock(record, &audio);
    // First use: the audio position starts at the clock and does not advance.
    EXPECT_EQ(record.audioSamplePosition, 1000u);
    EXPECT_EQ(record.audioDelta, 0.0f);
    EXPECT_EQ(record.sampleRate, 48000u);
    // 24000 game-time samples, far from the clock: resynchronised onto it.
    EXPECT_EQ(record.gameTimeSamplePosition, 1000u);

    // The clock moved on by one frame of samples: the drift takes half the difference to the
    // audio position and, above half a block, corrects the advance.
    audio.clock = 25000;
    SyncAudioClock(record, &audio);
    EXPECT_EQ(record.gameTimeSamplePosition, 25000u);
    EXPECT_DOUBLE_EQ(record.drift, 12000.0);
    EXPECT_EQ(record.audioSamplePosition, 28000u);
    EXPECT_FLOAT_EQ(record.audioDelta, 27000.0f / 48000.0f);

    // Behind the audio position: the 32-bit difference is negative and halves the drift down.
    audio.clock = 26000;
    SyncAudioClock(record, &audio);
    EXPECT_EQ(record.gameTimeSamplePosition, 26000u);
    EXPECT_DOUBLE_EQ(record.drift, 5000.0);
    EXPECT_EQ(record.audioSamplePosition, 28000u + 25250u);

    // A graph on the audio clock gets no time without an audio interface.
    RecordingPlayable* root;
    PlayingGraph(kGraphUpdateAudioClock, kDirectorPhaseUpdate, &root);
    ASSERT_EQ(GetIAudio(), nullptr);
    RunFrame();
    EXPECT_EQ(root->m_Time, 0.0);

    SetIAudio(&audio);
    RunFrame();
    RunFrame();
    EXPECT_GT(root->m_Time, 0.0);
    Director().SetPaused(false);
    EXPECT_EQ(Director().GetFrameTime().audioSamplePosition, 0u);
    SetIAudio(nullptr);
}
