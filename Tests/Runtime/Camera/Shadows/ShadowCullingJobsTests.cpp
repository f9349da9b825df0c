// The culling jobs on four job workers: renderer culling of the five lists and a light's caster
// culling give the same lists as a single-thread pass over the same entries.
#include <atomic>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Camera/RendererCullingJobs.h"
#include "Runtime/Camera/RendererSceneEntry.h"
#include "Runtime/Camera/Shadows/ShadowCasterCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Camera/Shadows/ShadowTestSupport.h"

using namespace shadowtest;

namespace
{
// Each test gets a job system of its own, built on a fixed processor count, so the number of
// workers doesn't depend on the machine that runs the tests.
class ShadowCullingJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID();
        // Has to come before CreateJobSystem, which sizes its queue from the count: 5 processors
        // give 4 workers, one fewer than the count.
        SetProcessorCountOverride(5);
        CreateJobSystem();
        // The rescheduling test blocks exactly four workers, so with any other number its set-up
        // would no longer hold.
        ASSERT_EQ(GetJobQueueThreadCount(), 4);
    }
    void TearDown() override
    {
        DestroyJobSystem();
        SetProcessorCountOverride(0);
    }
};

// One renderer list of random boxes, about a third outside [-50, 50]³, some shadows-only, some
// not casting, some on layer 5.
struct RandomCullList
{
    std::vector<RendererSceneEntry> entries;
    std::vector<AABB> bounds;
    // Output slots for the visible indices, one per entry, so that a list whose entries all pass
    // still fits.
    std::vector<int32_t> storage;

    RandomCullList(int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-75.0f, 75.0f);
        std::uniform_int_distribution<int> mode(0, 3);
        for (int i = 0; i < count; ++i)
        {
            RendererSceneEntry entry;
            // Only has to be non-null, because culling skips entries with a null renderer. No
            // object lives at this address, so code under test must not dereference it.
            entry.renderer = reinterpret_cast<BaseRenderer*>(0x10);
            // Entries 0, 7, 14 and so on go to layer 5, which a culling mask can then drop as a
            // group.
            entry.layer = i % 7 == 0 ? 5 : 0;
            // Mode 0 casts no shadow, so caster culling drops it. Mode 3 is shadows-only, so
            // renderer culling drops it. Modes 1 and 2 can appear in both results.
            entry.cullingFlags = uint32_t(mode(random)) << RendererSceneEntry::kCastShadowsShift;
            entries.push_back(entry);
            bounds.emplace_back(Vector3f(position(random), position(random), position(random)), Vector3f(1, 1, 1));
        }
        // -1 is no valid index, so a slot that was counted but not written shows up in the
        // comparison.
        storage.assign(entries.size(), -1);
    }
    // A view that owns nothing: it points into the vectors, so it holds only while this list lives
    // and its vectors don't grow. Edits to the bounds in place show through it.
    RendererCullData Data() const { return RendererCullData{entries.data(), bounds.data(), static_cast<uint32_t>(entries.size())}; }
};

// The normals point inward, and a point is inside where its distance is at least 0. A box of
// extent 1 still touches past a face: centred at x = 50.5 it is at -0.5 from the second plane, and
// its extent brings that to +0.5. At x = 51.5 it is out.
const Plane kCullBoxPlanes[6] = {Plane(Vector3f(1, 0, 0), 50), Plane(Vector3f(-1, 0, 0), 50), Plane(Vector3f(0, 1, 0), 50),
    Plane(Vector3f(0, -1, 0), 50), Plane(Vector3f(0, 0, 1), 50), Plane(Vector3f(0, 0, -1), 50)};
} // namespace

TEST_F(ShadowCullingJobsTest, RendererCullingMatchesTheSerialPass)
{
    // 0 entries (nothing scheduled), under one block, exactly one block, many blocks.
    const int sizes[kRendererListCount] = {0, 100, 256, 5000, 40000};
    std::vector<RandomCullList> lists;
    // The seed differs per list, so results written to the wrong list would not match by chance.
    for (int i = 0; i < kRendererListCount; ++i)
        lists.emplace_back(sizes[i], 100 + i);
    RendererCullingInput input;
    input.planes = kCullBoxPlanes;
    input.planeCount = 6;
    input.cullingMask = ~(1u << 5);
    input.sceneMask = ~0ull;
    RendererCullData data[kRendererListCount];
    IndexList visible[kRendererListCount];
    for (int i = 0; i < kRendererListCount; ++i)
    {
        data[i] = lists[i].Data();
        // The list starts with size 0 and room for every entry. The jobs fill the storage and set
        // the size, so neither may be read before the list's fence is synced.
        visible[i] = IndexList{lists[i].storage.data(), 0, sizes[i]};
    }
    JobFence fences[kRendererListCount];
    const int fenceCount = ScheduleRendererCullingJobs(data, input, visible, fences, JobFence());
    // Five lists, the first of them empty: a list without entries takes no fence, and the fences
    // in use are packed at the front of the array, which is why the loop below can stop at
    // fenceCount.
    EXPECT_EQ(fenceCount, 4);
    for (int i = 0; i < fenceCount; ++i)
        SyncFence(fences[i]);
    for (int i = 0; i < kRendererListCount; ++i)
    {
        // Built in ascending index order. The comparison is ordered too, so the jobs must join
        // their blocks' survivors in entry order, whichever block finishes first.
        std::vector<int32_t> expected;
        for (int e = 0; e < sizes[i]; ++e)
        {
            const RendererSceneEntry& entry = lists[i].entries[e];
            // The plain form of the three tests: the layer mask, shadows-only renderers, and the
            // planes. Renderers that cast no shadow stay visible.
            if (entry.layer != 5 && (entry.cullingFlags >> RendererSceneEntry::kCastShadowsShift) != 3 &&
                IntersectAABBPlanes(lists[i].bounds[e], kCullBoxPlanes, 6))
                expected.push_back(e);
        }
        EXPECT_EQ(std::vector<int32_t>(visible[i].indices, visible[i].indices + visible[i].size), expected) << "list " << i;
    }

    // Blocks whose nodes all fail contribute nothing: only the last 300 entries of a long list pass.
    RandomCullList mostlyOut(20000, 7);
    // x = 500 lies 450 behind the second plane, far more than the extent of 1. With blocks of 256,
    // entry 19700 falls inside the block 19456 to 19711, so that block keeps at most its last 12
    // entries, and the final block is a partial one of 32.
    for (int e = 0; e < 20000; ++e)
        mostlyOut.bounds[e].m_Center = e >= 19700 ? Vector3f(0, 0, 0) : Vector3f(500, 0, 0);
    // The other four lists are zero-initialised and thus empty, so a single fence is expected.
    RendererCullData one[kRendererListCount] = {mostlyOut.Data()};
    IndexList oneVisible[kRendererListCount] = {IndexList{mostlyOut.storage.data(), 0, 20000}};
    // Layer 5 is let through again, which leaves the shadow mode as the only reason to drop one of
    // the last 300 entries.
    input.cullingMask = ~0u;
    ASSERT_EQ(ScheduleRendererCullingJobs(one, input, oneVisible, fences, JobFence()), 1);
    SyncFence(fences[0]);
    int expectedCount = 0;
    for (int e = 19700; e < 20000; ++e)
        expectedCount += (mostlyOut.entries[e].cullingFlags >> RendererSceneEntry::kCastShadowsShift) != 3;
    // An assertion that stops the test, since the next line reads the first index and needs the
    // list to be non-empty. As the indices ascend, checking the first one covers them all.
    ASSERT_EQ(oneVisible[0].size, expectedCount);
    EXPECT_GE(oneVisible[0].indices[0], 19700);
}

TEST_F(ShadowCullingJobsTest, CasterCullingMatchesTheSerialPass)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 0, 40), 60.0f, 1.0f, 0.5f, 100.0f, 60.0f);
    // Covers an empty list, a list of exactly one 4,096-renderer range, lists of several ranges
    // with a short last one, and a single renderer.
    const int sizes[kRendererListCount] = {20000, 0, 4096, 9000, 1};
    std::vector<RandomCullList> lists;
    for (int i = 0; i < kRendererListCount; ++i)
        lists.emplace_back(sizes[i], 200 + i);
    ShadowCasterCullingContext context;
    context.camera = &camera;
    for (int i = 0; i < kRendererListCount; ++i)
        context.lists[i] = lists[i].Data();

    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0.2f, -1.0f, -0.3f));
    ShadowLight point(kLightPoint, Vector3f(10, 20, -10));
    point.light->m_Range = 40.0f;
    ShadowLight spot(kLightSpot, Vector3f(0, 30, 0), Vector3f(0, -1, 0));
    spot.light->m_Range = 60.0f;
    spot.light->m_CotanHalfSpotAngle = 1.0f; // 90°
    const SharedLightData* lights[3] = {sun.light, point.light, spot.light};
    ShadowCasterCullingLight records[3];
    // Fills each record's planes and light volume from the context's camera. Both the jobs and the
    // serial pass below read them, so this must precede the scheduling.
    for (int l = 0; l < 3; ++l)
        SetupLightCullingParameters(*lights[l], context, records[l]);
    ScheduleShadowCasterCulling(records, 0, 3, context);
    for (ShadowCasterCullingLight& record : records)
        SyncFence(record.fence);

    for (int l = 0; l < 3; ++l)
    {
        // Starts empty and is carried through all five lists, because CullShadowCasterRange grows
        // the bounds it is given. A light has one bounds for all its lists.
        MinMaxAABB expectedBounds;
        int total = 0;
        for (int i = 0; i < kRendererListCount; ++i)
        {
            // The extra element gives even the empty list a real buffer to pass.
            std::vector<int32_t> expected(static_cast<size_t>(sizes[i]) + 1);
            // The reference is the same range function run once over the whole list, so this test
            // checks how the jobs split the work and join the results, not the culling tests
            // themselves.
            const int count = CullShadowCasterRange(records[l], context, context.lists[i], 0, sizes[i], expected.data(), &expectedBounds);
            expected.resize(static_cast<size_t>(count));
            total += count;
            const IndexList& got = records[l].casters[i];
            EXPECT_EQ(std::vector<int32_t>(got.indices, got.indices + got.size), expected) << "light " << l << " list " << i;
            for (int32_t index : expected)
                EXPECT_NE(lists[i].entries[index].cullingFlags >> RendererSceneEntry::kCastShadowsShift, 0u);
        }
        // Without a survivor the comparisons above would pass on empty lists and prove nothing.
        EXPECT_GT(total, 0) << "light " << l;
        // Exact equality is fair here: a union takes minima and maxima without rounding, so the
        // order in which ranges are merged doesn't change the values.
        EXPECT_EQ(records[l].casterBounds.m_Min, expectedBounds.m_Min);
        EXPECT_EQ(records[l].casterBounds.m_Max, expectedBounds.m_Max);
    }
}

// List lengths around the 4,096-caster ranges, a pass of more ranges than one claim word holds
// (its second part starts inside a list), 0 and 1 renderers, lists whose casters are all culled
// (alone and beside lists that keep some), the jobs that wait for a camera culling still
// running, and lights that want no bounds: the lists and bounds of the serial pass each time.
TEST_F(ShadowCullingJobsTest, CasterCullingRangesAndPassesMatchTheSerialPass)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 0, 40), 60.0f, 1.0f, 0.5f, 100.0f, 60.0f);
    struct Case
    {
        const char* name;
        // A list of n renderers makes n / 4096 ranges, rounded up: 4095 and 4096 make one, 4097
        // and 8192 two, 8193 three. The sizes 8191, 8192, 8193, 4097 and 12289 give 2 + 2 + 3 + 2
        // + 4 = 13 per light, 39 for three lights.
        int sizes[kRendererListCount];
        // The case uses this many lights from the front of the array: sun, then point, then spot.
        int lightCount;
        bool allCulled[kRendererListCount];
        bool cameraCullingRunning;
        bool wantBounds = true;
    };
    const Case cases[] = {
        {"around the range size", {4095, 4096, 4097, 8192, 8193}, 1, {}, false},
        // 13 ranges a light: the third light's third list straddles the 31st range.
        {"over one claim word", {8191, 8192, 8193, 4097, 12289}, 3, {}, false},
        {"one renderer", {0, 1, 0, 0, 0}, 2, {}, false},
        {"every caster culled", {9000, 0, 1, 0, 4097}, 1, {true, false, true, false, true}, false},
        {"some lists culled", {9000, 4097, 1, 0, 20000}, 2, {false, true, true, false, false}, false},
        {"camera culling running", {20000, 0, 4096, 9000, 1}, 3, {}, true},
        {"camera culling running, over one claim word", {8191, 8192, 8193, 4097, 12289}, 3, {}, true},
        {"no bounds wanted", {20000, 0, 4096, 9000, 1}, 2, {}, false, false},
        {"camera culling running, no bounds wanted", {20000, 0, 4096, 9000, 1}, 2, {}, true, false},
    };
    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0.2f, -1.0f, -0.3f));
    ShadowLight point(kLightPoint, Vector3f(10, 20, -10));
    point.light->m_Range = 40.0f;
    ShadowLight spot(kLightSpot, Vector3f(0, 30, 0), Vector3f(0, -1, 0));
    spot.light->m_Range = 60.0f;
    spot.light->m_CotanHalfSpotAngle = 1.0f;
    const SharedLightData* lights[3] = {sun.light, point.light, spot.light};

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<RandomCullList> lists;
        for (int i = 0; i < kRendererListCount; ++i)
        {
            lists.emplace_back(c.sizes[i], 300 + i);
            // Moves the boxes before Data() is taken and before any job runs. The check for a
            // count of 0 further down confirms that this place is outside every light's volume.
            if (c.allCulled[i])
                for (AABB& box : lists[i].bounds)
                    box.m_Center = Vector3f(5000, 0, 0);
        }
        ShadowCasterCullingContext context;
        context.camera = &camera;
        for (int i = 0; i < kRendererListCount; ++i)
            context.lists[i] = lists[i].Data();
        // The camera job holds a pointer to this flag, so the flag must outlive the job. Syncing
        // cameraFence before the end of the loop body ensures that.
        std::atomic<bool> release{false};
        JobFence cameraFence;
        if (c.cameraCullingRunning)
        {
            ScheduleJob(cameraFence, [](void* flag) {
                while (!static_cast<std::atomic<bool>*>(flag)->load())
                    Thread::YieldProcessor();
            }, &release);
            context.fence = cameraFence;
        }
        ShadowCasterCullingLight records[3];
        for (int l = 0; l < c.lightCount; ++l)
        {
            SetupLightCullingParameters(*lights[l], context, records[l]);
            records[l].wantBounds = c.wantBounds;
        }
        // Has to return while the camera job is still spinning: the flag is set only on the next
        // line, so a schedule that waited for the camera fence here would hang.
        ScheduleShadowCasterCulling(records, 0, c.lightCount, context);
        release = true;
        for (int l = 0; l < c.lightCount; ++l)
            SyncFence(records[l].fence);
        SyncFence(cameraFence);

        for (int l = 0; l < c.lightCount; ++l)
        {
            MinMaxAABB expectedBounds;
            for (int i = 0; i < kRendererListCount; ++i)
            {
                std::vector<int32_t> expected(static_cast<size_t>(c.sizes[i]) + 1);
                const int count = CullShadowCasterRange(records[l], context, context.lists[i], 0, c.sizes[i], expected.data(), &expectedBounds);
                expected.resize(static_cast<size_t>(count));
                if (c.allCulled[i])
                {
                    EXPECT_EQ(count, 0);
                }
                else if (c.sizes[i] > 1000)
                {
                    EXPECT_GT(count, 0);
                }
                const IndexList& got = records[l].casters[i];
                EXPECT_EQ(std::vector<int32_t>(got.indices, got.indices + got.size), expected) << "light " << l << " list " << i;
            }
            // The serial pass gathers bounds regardless, so they are reset here: a light that
            // wants none must be left with the empty default.
            if (!c.wantBounds)
                expectedBounds = MinMaxAABB();
            EXPECT_EQ(records[l].casterBounds.m_Min, expectedBounds.m_Min) << "light " << l;
            EXPECT_EQ(records[l].casterBounds.m_Max, expectedBounds.m_Max) << "light " << l;
        }
    }
}

// A light scheduled again while its last culling still waits on the camera's culling: the second
// schedule may grow the light's index storage only once that culling has ended, or the old jobs
// write the old lists' survivors into the new storage (or into memory already freed) and the
// second culling appends behind them. The four workers are held by the camera culling's jobs, so
// the light's old jobs can only run once the caller, waiting in the second schedule, runs the
// job that lets the camera culling end.
TEST_F(ShadowCullingJobsTest, CasterCullingScheduledAgainWaitsForTheLastOne)
{
    const CameraShadowParams camera = MakeShadowCamera(Vector3f(0, 0, 40), 60.0f, 1.0f, 0.5f, 100.0f, 60.0f);
    ShadowLight sun(kLightDirectional, Vector3f(), Vector3f(0.2f, -1.0f, -0.3f));
    struct Gate
    {
        std::atomic<int> started{0};
        std::atomic<bool> open{false};
    } gate;
    // One holder per worker. Each counts itself as started, then spins until the gate opens.
    JobFunctionAndData holders[4];
    for (JobFunctionAndData& holder : holders)
        holder = JobFunctionAndData{[](void* data) {
            Gate& g = *static_cast<Gate*>(data);
            g.started.fetch_add(1);
            while (!g.open.load())
                Thread::YieldProcessor();
        }, &gate};
    JobFence cameraFence;
    ScheduleDifferentJobs(cameraFence, holders, 4);
    // Waits until all four holders are running. Before that a worker could still be free to take
    // the opener and end the camera culling too early.
    while (gate.started.load() < 4)
        Thread::YieldProcessor();

    // 5,000 and then 20,000 renderers, so the second schedule needs more index storage than the
    // first one reserved.
    RandomCullList small(5000, 400), large(20000, 401);
    ShadowCasterCullingContext first, second;
    first.camera = second.camera = &camera;
    first.lists[0] = small.Data();
    second.lists[0] = large.Data();
    first.fence = second.fence = cameraFence;
    ShadowCasterCullingLight record;
    SetupLightCullingParameters(*sun.light, first, record);
    ScheduleShadowCasterCulling(&record, 0, 1, first);
    JobFence opener;
    // Must be scheduled before the second culling. It depends on nothing, but every worker is
    // spinning, so it runs only when this thread takes up jobs while it waits. Scheduled later, it
    // would leave that wait without an end.
    ScheduleJob(opener, [](void* data) { static_cast<Gate*>(data)->open.store(true); }, &gate);
    // The record isn't set up again: both contexts share one camera, so the planes from the first
    // set-up still fit and only the lists differ.
    ScheduleShadowCasterCulling(&record, 0, 1, second);
    SyncFence(record.fence);
    SyncFence(opener);
    SyncFence(cameraFence);

    std::vector<int32_t> expected(20000);
    MinMaxAABB expectedBounds;
    // The culling call is the argument of resize, so it writes into the full 20,000 slots before
    // the vector shrinks to the number kept.
    expected.resize(size_t(CullShadowCasterRange(record, second, second.lists[0], 0, 20000, expected.data(), &expectedBounds)));
    ASSERT_GT(expected.size(), 0u);
    const IndexList& got = record.casters[0];
    // Survivors of the first culling left in the list would make it longer than expected or shift
    // its indices, and would fail here.
    EXPECT_EQ(std::vector<int32_t>(got.indices, got.indices + got.size), expected);
    EXPECT_EQ(record.casterBounds.m_Min, expectedBounds.m_Min);
    EXPECT_EQ(record.casterBounds.m_Max, expectedBounds.m_Max);
}
