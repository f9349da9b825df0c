// The controller's evaluation workspace: what creation sizes from the state machines' shapes,
// that the release frees every block once and each record after what it holds, that null is
// ignored, and that a creation whose allocator fails part way leaves nothing behind.
#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/ControllerRuntime.h"
#include "Tests/Runtime/Animation/Quorrel/KernelTestSupport.h"

namespace
{
using namespace quorrel;

// Counts through the kernel tests' allocator, keeps the order of frees and refuses the
// allocation numbered `failAt` (1-based; 0 never).
class OrderedAllocator final : public memory::Allocator
{
public:
    // Refused requests are counted too, so the count after a full creation is also the number of
    // its last possible failure point.
    void* Allocate(uint64_t size, uint64_t align) override
    {
        // The count rises before the comparison, so the first request is number 1 and the default
        // 0 never matches. A refused request does not reach the counting allocator and so adds no
        // live block.
        if (++allocations == failAt)
            return nullptr;
        return counting.Allocate(size, align);
    }
    void Deallocate(void* p) override
    {
        // Noted for each call, null included, so a position in the list is a position in the
        // release order.
        frees.push_back(p);
        counting.Deallocate(p);
    }
    // Gives the index of the first free of p, or frees.size() when p was never freed. That value
    // is above any real index, so a forgotten block fails a check that it went before its holder.
    size_t FreedAt(const void* p) const { return std::find(frees.begin(), frees.end(), p) - frees.begin(); }

    quorrel_kernel_test::CountingAllocator counting;
    std::vector<void*> frees;
    int allocations = 0;
    int failAt = 0;
};

// Motion set count and leaf capacity per state machine: one with both, one without leaves, one
// without motion sets. The largest first number, 2, also sizes the shared weight array.
const StateMachineScratchShape kShapes[] = {{2, 5}, {1, 0}, {0, 3}};

// Every (held, holder) pair of the workspace, so that the release order can be checked.
std::vector<std::pair<const void*, const void*>> HeldBlocks(const ControllerEvalScratch& scratch)
{
    std::vector<std::pair<const void*, const void*>> held;
    // Skips null because an empty buffer is null, as in the machine of shape {1, 0}, and there is
    // then no free to look up.
    auto add = [&](const void* block, const void* holder) {
        if (block != nullptr)
            held.emplace_back(block, holder);
    };
    add(scratch.stateMachineWorkspaces, &scratch);
    add(scratch.stateMachineOutputs, &scratch);
    add(scratch.motionSetWeights, &scratch);
    add(scratch.triggerResets, &scratch);
    for (SInt32 i = 0; i < scratch.stateMachineCount; ++i)
    {
        add(scratch.stateMachineOutputs[i], scratch.stateMachineOutputs);
        const StateMachineWorkspace* workspace = scratch.stateMachineWorkspaces[i];
        add(workspace, scratch.stateMachineWorkspaces);
        // Not checked for null: a machine of shape {0, 3} still has this record, with count 0 and
        // null arrays, and the loop below then never indexes them.
        const MotionSetBlendTreeRecords* records = workspace->blendTreeRecords;
        add(records, workspace);
        add(records->params, records);
        add(records->leafLists, records);
        add(records->scratches, records);
        for (UInt32 set = 0; set < records->count; ++set)
        {
            add(records->params[set], records->params);
            add(records->leafLists[set], records->leafLists);
            add(records->leafLists[set]->entries, records->leafLists[set]);
            const BlendTreeScratch* tree = records->scratches[set];
            add(tree, records->scratches);
            add(tree->nodeWeights, tree);
            add(tree->childWeights, tree);
            add(tree->nearestChild, tree);
            add(tree->childPairs, tree);
        }
    }
    return held;
}
} // namespace

TEST(ControllerWorkspace, CreationSizesEachStateMachinesRecordsFromItsShape)
{
    OrderedAllocator allocator;
    ControllerEvalScratch* scratch = CreateControllerEvalScratch(kShapes, 3, 4, allocator);
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(scratch->stateMachineCount, 3);
    ASSERT_NE(scratch->motionSetWeights, nullptr); // two entries: the largest motion set count
    EXPECT_EQ(scratch->motionSetWeights[1], 0.0f);
    ASSERT_NE(scratch->triggerResets, nullptr);
    // Index 3 is the last of the four parameters given to the creation.
    EXPECT_EQ(scratch->triggerResets[3], 0);

    const StateMachineOutput& output = *scratch->stateMachineOutputs[0];
    EXPECT_EQ(output.currentMessage, kNoStateMessage);
    EXPECT_EQ(output.interruptedMessage, kNoStateMessage);
    EXPECT_FALSE(output.transitionFinished);

    const StateMachineWorkspace& blended = *scratch->stateMachineWorkspaces[0];
    EXPECT_EQ(blended.leafCapacity, 5u);
    ASSERT_EQ(blended.blendTreeRecords->count, 2u);
    const BlendTreeLeafList& leaves = *blended.blendTreeRecords->leafLists[1];
    EXPECT_EQ(leaves.capacity, 5u);
    // Index 4 is the last of the five leaves. The time scale must start at 1, so zero-filled
    // memory alone would not pass.
    EXPECT_EQ(leaves.entries[4].timeScale, 1.0f);
    EXPECT_EQ(leaves.entries[4].clipIndex, 0u);
    EXPECT_EQ(blended.blendTreeRecords->scratches[0]->nearestChild[4], 0);
    EXPECT_EQ(blended.blendTreeRecords->params[0]->values, nullptr);

    // A clip-only machine gets records whose buffers are empty; no motion set, no records.
    const MotionSetBlendTreeRecords& clipOnly = *scratch->stateMachineWorkspaces[1]->blendTreeRecords;
    ASSERT_EQ(clipOnly.count, 1u);
    EXPECT_EQ(clipOnly.leafLists[0]->entries, nullptr);
    EXPECT_EQ(clipOnly.scratches[0]->nodeWeights, nullptr);
    EXPECT_EQ(clipOnly.scratches[0]->childPairs, nullptr);
    EXPECT_EQ(scratch->stateMachineWorkspaces[2]->blendTreeRecords->params, nullptr);

    DestroyControllerWorkspace(scratch, allocator);
    EXPECT_EQ(allocator.counting.LiveCount(), 0u);
}

TEST(ControllerWorkspace, ReleaseFreesEveryBlockOnceAndEachRecordAfterWhatItHolds)
{
    OrderedAllocator allocator;
    ControllerEvalScratch* scratch = CreateControllerEvalScratch(kShapes, 3, 2, allocator);
    ASSERT_NE(scratch, nullptr);
    // Collected while the workspace is alive, because the walk reads through its records. After
    // the release the addresses are only compared.
    const auto held = HeldBlocks(*scratch);
    const size_t live = allocator.counting.LiveCount();

    DestroyControllerWorkspace(scratch, allocator);
    EXPECT_EQ(allocator.frees.size(), live); // the counting allocator reports a double free
    EXPECT_EQ(allocator.counting.LiveCount(), 0u);
    for (const auto& [block, holder] : held)
        EXPECT_LT(allocator.FreedAt(block), allocator.FreedAt(holder)) << "a record was freed before a block it holds";
    // The scratch holds the four top arrays, so it must go last.
    EXPECT_EQ(allocator.frees.back(), scratch);

    // Nothing to release: null, and a controller without state machines or parameters.
    DestroyControllerWorkspace(nullptr, allocator);
    EXPECT_EQ(allocator.frees.size(), live);
    ControllerEvalScratch* empty = CreateControllerEvalScratch(nullptr, 0, 0, allocator);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->stateMachineWorkspaces, nullptr);
    EXPECT_EQ(empty->motionSetWeights, nullptr);
    EXPECT_EQ(empty->triggerResets, nullptr);
    // The one live block is the scratch record itself, since its arrays are null.
    EXPECT_EQ(allocator.counting.LiveCount(), 1u);
    DestroyControllerWorkspace(empty, allocator);
}

TEST(ControllerWorkspace, AnAllocatorThatFailsPartWayLeavesNothingBehind)
{
    // A run without failures counts the allocations, and the loop below then fails each of them in
    // turn.
    int total = 0;
    {
        OrderedAllocator allocator;
        DestroyControllerWorkspace(CreateControllerEvalScratch(kShapes, 3, 2, allocator), allocator);
        total = allocator.allocations;
    }
    // Runs up to and including total so that the last allocation fails too. At total + 1 the
    // creation would succeed and the null check would not hold.
    for (int failAt = 1; failAt <= total; ++failAt)
    {
        // A new allocator per round restarts the numbering at 1 and keeps one round's live blocks
        // out of the next.
        OrderedAllocator allocator;
        allocator.failAt = failAt;
        EXPECT_EQ(CreateControllerEvalScratch(kShapes, 3, 2, allocator), nullptr) << "allocation " << failAt;
        EXPECT_EQ(allocator.counting.LiveCount(), 0u) << "allocation " << failAt;
    }
}
