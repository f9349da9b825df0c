/*
 * Exercises two dispatchers that tell systems about transforms. In the first, a system registers
 * for change types and gets an index, which is also its bit in 64-bit masks. Moving an interested
 * transform sets that bit in its hierarchy and queues the hierarchy, and a later collection hands
 * out the marked transforms, clears the bits and drops hierarchies with nothing left to deliver.
 * The second dispatcher queues nothing here: its notify calls run the registered callbacks at
 * once. The order of moves and collections is therefore part of each test, and the callbacks write
 * to shared logs that the tests check or clear between steps.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>

#include "Platform/Threads/ProcessorCount.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Runtime/Transform/TransformTestSupport.h"

using namespace TransformTest;

namespace
{
class TransformChangeDispatchTest : public TransformFixture
{
public:
    // The cast comes before the shift because indices go up to 63, and shifting a 32-bit 1 that
    // far is undefined. The argument must be a valid index, not the -1 of a refused registration.
    static uint64_t Bit(int system) { return uint64_t(1) << system; }
    void Interest(Transform& t, int system)
    {
        // The access is fetched for each call because an index only has meaning together with its
        // hierarchy, and both can change when a transform gets a new parent.
        const TransformAccess a = t.GetTransformAccess();
        m_Dispatch.SetSystemInterested(*a.hierarchy, a.index, system, true);
    }
};

struct BatchLog
{
    // Guards counts and seen, which worker threads fill. The atomics below are touched outside the
    // lock, and completions is a plain int that LogCompletion raises without locking.
    std::mutex mutex;
    std::vector<uint32_t> counts;
    // Keyed by hierarchy and index, since the same index occurs in every hierarchy. Masks are
    // combined with OR, so size() counts distinct transforms even if one were delivered twice.
    std::map<std::pair<TransformHierarchy*, uint32_t>, uint64_t> seen;
    int completions = 0;
    // Per job index: a callback is running for it. Consumers keep per-job output by that index,
    // so two threads must never deliver under the same index at once.
    std::atomic<int> busy[TransformChangeDispatch::kMaxJobs] = {};
    std::atomic<int> overlaps{0};
    std::atomic<int> badIndices{0};
};

void LogBatch(void* userData, unsigned jobIndex, const TransformAccess* transforms, const uint64_t* changed, uint32_t count)
{
    BatchLog& log = *static_cast<BatchLog*>(userData);
    // Checked before busy is indexed, as a larger value would write past the array. The batch is
    // then not logged, so it is absent from seen too.
    if (jobIndex >= static_cast<unsigned>(TransformChangeDispatch::kMaxJobs))
    {
        ++log.badIndices;
        return;
    }
    // The exchange sets the flag and returns its former value in one atomic step. With a separate
    // load and store, two threads could both read 0 and the collision would go uncounted.
    if (log.busy[jobIndex].exchange(1) != 0)
        ++log.overlaps;
    // Give another thread the chance to collide on the same index.
    for (int i = 0; i < 200; ++i)
        Thread::YieldProcessor();
    std::lock_guard<std::mutex> lock(log.mutex);
    // Cleared only once the lock is held, so the wait for the mutex also counts as time spent
    // under this job index and widens the window for catching an overlap.
    log.busy[jobIndex].store(0);
    log.counts.push_back(count);
    // The two arrays run in parallel: changed[i] holds the system bits for transforms[i].
    for (uint32_t i = 0; i < count; ++i)
        log.seen[{transforms[i].hierarchy, transforms[i].index}] |= changed[i];
}
void LogCompletion(void* userData)
{
    ++static_cast<BatchLog*>(userData)->completions;
}
} // namespace

TEST_F(TransformChangeDispatchTest, RegistrationTableIsBoundedAndReusesFreedIndices)
{
    TransformChangeDispatch dispatch;
    std::vector<int> indices;
    // The masks cycle through 1, 2, 4 up to 64, so system 2 gets mask 4, as do 9, 16 and so on.
    // This is why the scale query further down is masked to Bit(2) before it is compared.
    for (int i = 0; i < 64; ++i)
        indices.push_back(dispatch.RegisterSystem("s", 1u << (i % 7)));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(indices[i], i);
    {
        // The count is read between the two refusals, so it covers the first one only.
        LogCapture log;
        EXPECT_EQ(dispatch.RegisterSystem("one too many", 1), -1);
        EXPECT_EQ(log.Count("Only up to 64 systems are supported in TransformChangeDispatch"), 1u);
        EXPECT_EQ(dispatch.RegisterSystemForComponentType("typed", &ClassType::Transform, 1), -1);
        EXPECT_EQ(dispatch.GetComponentTypeSystems(), 0u) << "a refused registration adds no type bit";
    }
    EXPECT_EQ(dispatch.GetSystemsInterestedInChangeTypes(TransformChangeDispatch::kScaleChange) & Bit(2), Bit(2));
    // UnregisterSystem writes -1 back through its argument, so it needs a variable rather than a
    // literal.
    int five = 5;
    dispatch.UnregisterSystem(five);
    EXPECT_EQ(five, -1);
    // 0x7F is the union of the seven masks used above. Every registered system matches it, so a
    // clear bit 5 can only come from the unregistration.
    EXPECT_EQ(dispatch.GetSystemsInterestedInChangeTypes(0x7F) & Bit(5), 0u);
    int none = -1;
    dispatch.UnregisterSystem(none);
    // With the table otherwise full, 5 is the one free index. Unregistering -1 just before must
    // not have released another, lower one.
    EXPECT_EQ(dispatch.RegisterSystem("again", 1), 5);
}

TEST_F(TransformChangeDispatchTest, ComponentTypeSystemsCoverTheSubtreeAndFollowComponents)
{
    // Both systems are registered before any object exists, and the test does not call
    // SetSystemInterested for the child: the interest has to follow from the component type alone.
    const int rectSystem = m_Dispatch.RegisterSystemForComponentType("rect", &ClassType::RectTransform, 1);
    const int filterSystem = m_Dispatch.RegisterSystemForComponentType("filter", &ClassType::MeshFilter, 1);
    Transform* plain = MakeTransform();
    Transform* rect = MakeTransform(ClassType::RectTransform);
    plain->AttachChildInternal(*rect);
    BuildTransformHierarchy(*plain);
    const TransformHierarchy& h = *plain->GetTransformAccess().hierarchy;
    EXPECT_TRUE(IsSystemInterested(h, rect->GetTransformAccess().index, rectSystem));
    // Slot 0 is the root, plain. Interest must be given per transform and not spread to the parent
    // of a matching child.
    EXPECT_FALSE(IsSystemInterested(h, 0, rectSystem));
    // The has-changed system is registered for Transform, so rect transforms get it as well.
    EXPECT_TRUE(IsSystemInterested(h, rect->GetTransformAccess().index, Transform::GetHasChangedSystem()));

    GameObject* go = MakeGameObject("go");
    Transform* t = go->QueryTransform();
    t->EnsureHierarchy();
    ObjectModelTest::RecordingComponent* filter = AddRecording(*go, "f");
    MessageData data;
    data.type = &ClassType::Component;
    data.pointerValue = filter;
    // The message is sent by hand here, and the filter system is expected to be interested from
    // this point on.
    go->SendMessageAny(kDidAddComponent, data);
    TransformAccess a = t->GetTransformAccess();
    ASSERT_TRUE(IsSystemInterested(*a.hierarchy, a.index, filterSystem));
    t->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(a.hierarchy->changedSystems[a.index] & Bit(filterSystem));
    // The move above left the filter bit pending and nothing has collected it. Were the bit to
    // outlive the component, a later collection would report a transform the system no longer
    // follows.
    go->RemoveComponentAtIndex(go->GetComponentIndex(filter));
    EXPECT_FALSE(IsSystemInterested(*a.hierarchy, a.index, filterSystem));
    EXPECT_FALSE(a.hierarchy->changedSystems[a.index] & Bit(filterSystem)) << "the pending bit goes with the interest";
    EXPECT_TRUE(IsSystemInterested(*a.hierarchy, a.index, Transform::GetHasChangedSystem()));

    // The same rule for interest switched directly: the move falls between on and off with no
    // collection, so switching off has to clear the pending bit itself.
    m_Dispatch.SetSystemInterested(*a.hierarchy, a.index, rectSystem, true);
    t->SetLocalPosition(Vector3f(2, 0, 0));
    m_Dispatch.SetSystemInterested(*a.hierarchy, a.index, rectSystem, false);
    EXPECT_FALSE(a.hierarchy->changedSystems[a.index] & Bit(rectSystem));
}

// A hierarchy queued in one dispatch and destroyed while another is current (tests and tools
// swap the current dispatch) leaves the queue that holds it: the first dispatch never visits the
// freed hierarchy afterwards, and the current one's queue is untouched.
TEST_F(TransformChangeDispatchTest, AHierarchyDestroyedUnderAnotherDispatchLeavesTheQueueThatHoldsIt)
{
    std::vector<Transform*> nodes = MakeChain(2);
    const int system = m_Dispatch.RegisterSystem("s", TransformChangeDispatch::kTranslationChange);
    for (Transform* t : nodes)
        Interest(*t, system);
    nodes[1]->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(m_Dispatch.GetQueueSize(), 1u);
    EXPECT_EQ(nodes[0]->GetTransformAccess().hierarchy->queueOwner, &m_Dispatch);

    // The queued root joins another tree while another dispatch is current: its old hierarchy
    // is destroyed then.
    std::vector<Transform*> tree = MakeChain(1);
    {
        TransformChangeDispatch other;
        // The setter returns the previous dispatch, which is put back before the block ends.
        // Otherwise the current dispatch would point at other after its destruction.
        TransformChangeDispatch* const mine = SetTransformChangeDispatch(&other);
        ASSERT_TRUE(nodes[0]->SetParent(tree[0]));
        SetTransformChangeDispatch(mine);
    }
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 0u);
    dynamic_array<TransformAccess> out(kMemTempAlloc);
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(system, out), 0u);
}

TEST_F(TransformChangeDispatchTest, UnqueuedSystemNeverQueuesAndCollectionsTakeTurns)
{
    std::vector<Transform*> nodes = MakeChain(3);
    TransformHierarchy& h = *nodes[0]->GetTransformAccess().hierarchy;
    // No queueing system is registered yet. The has-changed system records its bit but must not
    // put the hierarchy in the queue, and a queueSlot of -1 means not queued.
    nodes[1]->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 0u) << "only has-changed bits are pending";
    EXPECT_EQ(h.queueSlot, -1);

    const int a = m_Dispatch.RegisterSystem("a", TransformChangeDispatch::kTranslationChange);
    const int b = m_Dispatch.RegisterSystem("b", TransformChangeDispatch::kTranslationChange);
    for (Transform* t : nodes)
    {
        Interest(*t, a);
        Interest(*t, b);
    }
    nodes[1]->SetLocalPosition(Vector3f(2, 0, 0)); // marks slots 1 and 2
    nodes[1]->SetLocalPosition(Vector3f(2, 0, 0)); // same value: no second mark
    ASSERT_EQ(m_Dispatch.GetQueueSize(), 1u);
    EXPECT_EQ(h.queueSlot, 0);

    dynamic_array<TransformAccess> out(kMemTempAlloc);
    // Moving node 1 carries its child 2 along, while the root stays put, hence two. Only the bits
    // of a are cleared, so the hierarchy keeps its queue slot for b.
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(a, out), 2u);
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 1u) << "b still has changes";
    EXPECT_EQ(h.queueSlot, 0);
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(a, out), 0u);
    dynamic_array<uint64_t> changed(kMemTempAlloc);
    EXPECT_EQ(m_Dispatch.GetChangedTransformsForSystems(Bit(a) | Bit(b), out, changed), 2u);
    // The request names a and b, but the bits of a were taken by the earlier collection, so only b
    // is reported. With its bits gone too, the hierarchy leaves the queue.
    EXPECT_EQ(changed[0], Bit(b));
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 0u);
    EXPECT_EQ(h.queueSlot, -1);
    EXPECT_FALSE(m_Dispatch.AnyChanged(Bit(b)));
    nodes[2]->SetLocalRotation(Quaternionf(0, 1, 0, 1));
    EXPECT_TRUE(m_Dispatch.AnyChanged(Bit(b)));
    EXPECT_FALSE(m_Dispatch.AnyChanged(Bit(b))) << "AnyChanged clears what it finds";
    // The has-changed bits stayed behind for their own collection.
    EXPECT_TRUE(h.changedSystems[2] & Bit(Transform::GetHasChangedSystem()));
}

// A repeated move finds most bits set already and skips their writes; what it must still reach.
TEST_F(TransformChangeDispatchTest, RepeatedMovesStillReachTheSubtreeAndTheDispatch)
{
    const int a = m_Dispatch.RegisterSystem("a", TransformChangeDispatch::kTranslationChange);
    const int b = m_Dispatch.RegisterSystem("b", TransformChangeDispatch::kTranslationChange);
    dynamic_array<TransformAccess> out(kMemTempAlloc);

    // A child that became interested after its parent's first move is marked by the second.
    std::vector<Transform*> chain = MakeChain(2);
    Interest(*chain[0], a);
    chain[0]->SetLocalPosition(Vector3f(1, 0, 0));
    Interest(*chain[1], a);
    // At this point the root still carries the bit from the first move and the child has none. A
    // shortcut that stopped at the already marked root would miss the child and give 1 instead of
    // 2.
    chain[0]->SetLocalPosition(Vector3f(2, 0, 0));
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(a, out), 2u);

    // A leaf kept queued by b, marked for a without queuing after a's collection: the next move
    // tells the dispatch that a has changes again.
    std::vector<Transform*> leaf = MakeChain(1);
    Interest(*leaf[0], a);
    Interest(*leaf[0], b);
    leaf[0]->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(a, out), 1u);
    leaf[0]->SetLocalPositionInternal(Vector3f(2, 0, 0), 0);
    EXPECT_EQ(m_Dispatch.GetPendingSystems() & Bit(a), 0u) << "the internal setter does not queue";
    // The bit for a is already set on the leaf, so the dispatch must be told even though no new
    // bit gets written. The collection then returns 1, not 2, because several moves of one
    // transform merge into one entry.
    leaf[0]->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(a, out), 1u);
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(b, out), 1u);
    EXPECT_EQ(m_Dispatch.GetQueueSize(), 0u);

    // Moved again after everything was collected: marked and queued afresh.
    leaf[0]->SetLocalPosition(Vector3f(4, 0, 0));
    EXPECT_EQ(leaf[0]->GetTransformAccess().hierarchy->queueSlot, 0);
    EXPECT_EQ(m_Dispatch.GetChangedTransforms(b, out), 1u);
}

TEST_F(TransformChangeDispatchTest, OneHierarchyDeliversBatchesOfThirtyTwo)
{
    // One root with 99 direct children, all in a single hierarchy.
    std::vector<int> parents(100, 0);
    parents[0] = -1;
    std::vector<Transform*> nodes = MakeTree(parents);
    const int s = m_Dispatch.RegisterSystem("s", TransformChangeDispatch::kTranslationChange);
    for (Transform* t : nodes)
        Interest(*t, s);
    // Moving the root marks all its children, and each child is then moved as well. Every
    // transform still appears once, so 100 entries split into 32 + 32 + 32 + 4.
    for (Transform* t : nodes)
        t->SetLocalPosition(Vector3f(0, 1, 0));
    BatchLog log;
    m_Dispatch.ForEachChangedTransform(Bit(s), &LogBatch, &log, &LogCompletion);
    EXPECT_EQ(log.counts, (std::vector<uint32_t>{32, 32, 32, 4}));
    EXPECT_EQ(log.seen.size(), 100u);
    EXPECT_EQ(log.completions, 1);
    // The log is not reset, so an unchanged four batches shows that the second run delivered
    // nothing.
    m_Dispatch.ForEachChangedTransform(Bit(s), &LogBatch, &log, &LogCompletion);
    EXPECT_EQ(log.completions, 2) << "nothing pending still completes";
    EXPECT_EQ(log.counts.size(), 4u);
}

TEST_F(TransformChangeDispatchTest, CollectionFollowsAReorderedDepthFirstOrder)
{
    // 0 {1 {2, 3}, 4 {5}, 6}; moving 1 last and 5 under 6 leaves the slots out of numeric order.
    std::vector<Transform*> nodes = MakeTree({-1, 0, 1, 1, 0, 4, 0});
    // The children of 0 become 4, 6, 1, and after the next step the depth-first order is 0, 4, 6,
    // 5, 1, 2, 3. The changed nodes must therefore arrive as 6, 5, 2.
    nodes[1]->SetSiblingIndex(2, false);
    ASSERT_TRUE(nodes[5]->SetParent(nodes[6], Transform::kLocalPositionStays));
    const int s = m_Dispatch.RegisterSystem("s", TransformChangeDispatch::kTranslationChange);
    for (Transform* t : nodes)
        Interest(*t, s);
    // Changed: 2, and 6 with its new child 5; the others stay unchanged and are skipped.
    for (int i : {2, 6})
        nodes[i]->SetLocalPosition(Vector3f(float(i) + 1, 0, 0));
    TransformHierarchy& h = *nodes[0]->GetTransformAccess().hierarchy;
    EXPECT_EQ(CheckHierarchy(h), "");
    std::vector<uint32_t> expected;
    // The expected order is read from the hierarchy's own linked list, which starts at slot 0 and
    // ends at -1, so no slot numbers are hard-coded.
    for (int32_t slot = 0; slot != -1; slot = h.nextInOrder[slot])
    {
        const Transform* t = h.transformObjects[slot];
        if (t == nodes[2] || t == nodes[5] || t == nodes[6])
            expected.push_back(static_cast<uint32_t>(slot));
    }
    ASSERT_EQ(expected.size(), 3u);
    struct Order
    {
        std::vector<uint32_t> slots;
    } order;
    m_Dispatch.ForEachChangedTransform(Bit(s),
        [](void* userData, unsigned, const TransformAccess* transforms, const uint64_t*, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i)
                static_cast<Order*>(userData)->slots.push_back(transforms[i].index);
        },
        &order);
    EXPECT_EQ(order.slots, expected);
    std::vector<uint32_t> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(sorted, expected) << "the order must not be the slot numbering for this to test anything";
}

TEST_F(TransformChangeDispatchTest, ParallelCollectionCompactsTheQueue)
{
    SetMainThreadID();
    // Set before the job system is created so that the override is already in place when it
    // starts. The end of the test undoes these steps in reverse.
    SetProcessorCountOverride(5);
    CreateJobSystem();
    const int s = m_Dispatch.RegisterSystem("s", TransformChangeDispatch::kTranslationChange);
    const int other = m_Dispatch.RegisterSystem("other", TransformChangeDispatch::kTranslationChange);
    // The fixed seed makes the choice of kept hierarchies the same on each run.
    std::mt19937 random(77);
    std::vector<Transform*> roots;
    std::set<TransformHierarchy*> keep;
    for (int round = 0; round < 5; ++round)
    {
        roots.clear();
        keep.clear();
        for (int i = 0; i < 37; ++i)
        {
            std::vector<Transform*> tree = MakeTree({-1, 0, 0});
            TransformHierarchy* h = tree[0]->GetTransformAccess().hierarchy;
            const bool withOther = random() % 3 == 0;
            for (Transform* t : tree)
            {
                Interest(*t, s);
                if (withOther)
                    Interest(*t, other);
            }
            // Moving the root marks all three nodes, which gives the 37 * 3 = 111 entries expected
            // below. The x of 1 keeps this a real change for i = 0 as well, since setting an equal
            // position marks nothing.
            tree[0]->SetLocalPosition(Vector3f(1, float(i), 0));
            if (withOther)
                keep.insert(h);
            roots.push_back(tree[0]);
        }
        BatchLog log;
        m_Dispatch.ForEachChangedTransform(Bit(s), &LogBatch, &log);
        EXPECT_EQ(log.seen.size(), 37u * 3);
        EXPECT_EQ(log.overlaps.load(), 0);
        EXPECT_EQ(log.badIndices.load(), 0);
        // Hierarchies that still hold changes for other must stay queued and the rest must go.
        // This is an ASSERT because the loop below relies on the size.
        ASSERT_EQ(m_Dispatch.GetQueueSize(), keep.size());
        for (size_t q = 0; q < m_Dispatch.GetQueueSize(); ++q)
        {
            // After the gaps close, each hierarchy must know its new position: if 12 of 37 remain,
            // their slots are 0 to 11. A stale slot would refer to another hierarchy's entry.
            EXPECT_EQ(m_Dispatch.GetQueued(q)->queueSlot, static_cast<int32_t>(q));
            EXPECT_TRUE(keep.count(m_Dispatch.GetQueued(q)));
        }
        for (Transform* root : roots)
        {
            TransformHierarchy* h = root->GetTransformAccess().hierarchy;
            if (!keep.count(h))
            {
                EXPECT_EQ(h->queueSlot, -1);
            }
        }
        dynamic_array<TransformAccess> out(kMemTempAlloc);
        // Besides checking three entries per kept tree, this empties the queue. Trees from earlier
        // rounds live on, and pending changes left in them would upset the next round's counts.
        EXPECT_EQ(m_Dispatch.GetChangedTransforms(other, out), keep.size() * 3);
        EXPECT_EQ(m_Dispatch.GetQueueSize(), 0u);
    }
    DestroyJobSystem();
    SetProcessorCountOverride(0);
}

// ---- hierarchy change dispatch -------------------------------------------------------------------

namespace
{
struct Calls
{
    std::vector<std::pair<int, uint32_t>> list; // (system tag, entry count)
};
// Global because the callback signature has no user data pointer. Tests clear it before the step
// they want to observe.
Calls g_Calls;
// Each tag instantiates a separate function, so the recorded tag tells which registration was
// called.
template <int Tag>
void Record(const TransformAccess*, uint32_t count)
{
    g_Calls.list.push_back({Tag, count});
}
} // namespace

TEST_F(TransformChangeDispatchTest, HierarchyDispatchRegistrationLimits)
{
    TransformHierarchyChangeDispatch dispatch;
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(dispatch.RegisterSystem("s", 1, &Record<0>), i);
    LogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem("full", 1, &Record<0>), -1);
    EXPECT_EQ(log.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"), 1u);
    int seven = 7;
    dispatch.UnregisterSystem(seven);
    EXPECT_EQ(seven, -1);
    // Index 7 is free here, so the refusal is due to the empty kind mask and not to a full table.
    // The next registration getting 7 shows that the refused one took no entry.
    EXPECT_EQ(dispatch.RegisterSystem("no kinds", 0, &Record<0>), -1) << "an entry with no kinds would stay free";
    EXPECT_EQ(dispatch.RegisterSystem("again", 2, &Record<0>), 7);
}

TEST_F(TransformChangeDispatchTest, HierarchyReportsReachInterestedSystemsOnce)
{
    g_Calls.list.clear();
    // The second argument is a mask of report kinds, and each tag repeats its mask. 15 covers 1,
    // 2, 4 and 8, but not 16.
    const int s1 = m_HierarchyDispatch.RegisterSystem("1", 1, &Record<1>);
    const int s4 = m_HierarchyDispatch.RegisterSystem("4", 4, &Record<4>);
    const int s15 = m_HierarchyDispatch.RegisterSystem("15", 15, &Record<15>);
    const int s2 = m_HierarchyDispatch.RegisterSystem("2", 2, &Record<2>);
    const int s16 = m_HierarchyDispatch.RegisterSystem("16", 16, &Record<16>);
    std::vector<int> parents(200);
    // A binary tree in heap layout: the parent of i is (i - 1) / 2, so node 150 climbs through 74,
    // 36, 17, 8, 3 and 1 to 0.
    for (int i = 0; i < 200; ++i)
        parents[i] = i == 0 ? -1 : (i - 1) / 2;
    std::vector<Transform*> nodes = MakeTree(parents);
    TransformHierarchy& h = *nodes[0]->GetTransformAccess().hierarchy;
    // Cleared again so that anything reported while the tree was built does not count.
    g_Calls.list.clear();

    m_HierarchyDispatch.NotifySubtree(h, 0, 5);
    EXPECT_TRUE(g_Calls.list.empty()) << "no transform is interested";

    for (int i : {5, 50, 150})
        for (int s : {s1, s4, s15, s2, s16})
            m_HierarchyDispatch.SetSystemInterested(h, nodes[i]->GetTransformAccess().index, s, true);
    m_HierarchyDispatch.SetSystemInterested(h, 0, s2, true);
    m_HierarchyDispatch.NotifySubtree(h, 0, 5);
    // Kind 5 is 4 | 1, which meets the masks 1, 4 and 15 but not 2 or 16. Each matching system
    // gets one call holding all three nodes, in registration order, and the root's interest for s2
    // plays no part.
    EXPECT_EQ(g_Calls.list, (std::vector<std::pair<int, uint32_t>>{{1, 3}, {4, 3}, {15, 3}}));

    // Ancestors: node 150's chain ends at the root, which the kind-2 system watches.
    g_Calls.list.clear();
    m_HierarchyDispatch.NotifyAncestors(h, nodes[150]->GetTransformAccess().index, 2);
    // The walk includes the starting node. System 15 watches only node 150 on this path, while
    // system 2 watches 150 and the root, hence counts of 1 and 2. Nodes 5 and 50 are not on it.
    EXPECT_EQ(g_Calls.list, (std::vector<std::pair<int, uint32_t>>{{15, 1}, {2, 2}}));
    g_Calls.list.clear();
    m_HierarchyDispatch.NotifyTransform(h, nodes[50]->GetTransformAccess().index, 16);
    // Node 51 has no interested system, so this call must add nothing and the single entry comes
    // from node 50.
    m_HierarchyDispatch.NotifyTransform(h, nodes[51]->GetTransformAccess().index, 16);
    EXPECT_EQ(g_Calls.list, (std::vector<std::pair<int, uint32_t>>{{16, 1}}));
    m_HierarchyDispatch.SetSystemInterested(h, 0, s2, false);
    EXPECT_FALSE(m_HierarchyDispatch.IsSystemInterested(h, 0, s2));
}
