/*
 * Exercises an intrusive stack: the test owns the nodes, the stack links them through m_Next, and
 * a tag counts its changes. Two single-threaded tests fix how the tag moves and in which order a
 * pushed chain comes back. The last test lets six threads recycle the same nodes, then drains the
 * stack after the join and counts every node.
 */
#include "Runtime/Threads/AtomicStack.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
TEST(AtomicStack, EveryChangeRaisesTheTagAndEmptyPopsLeaveIt)
{
    AtomicStack* stack = CreateAtomicStack();
    AtomicNode a{}, b{};
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->GetTag(), 0u);

    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_EQ(stack->GetTag(), 0u);

    // Push, pop and push again of one node: every step is visible in the tag.
    stack->Push(&a);
    EXPECT_EQ(stack->GetTag(), 1u);
    EXPECT_EQ(stack->Pop(), &a);
    EXPECT_EQ(stack->GetTag(), 2u);
    stack->Push(&a);
    EXPECT_EQ(stack->GetTag(), 3u);

    stack->Push(&b);
    EXPECT_EQ(stack->Pop(), &b);
    EXPECT_EQ(stack->Pop(), &a);
    EXPECT_EQ(stack->Pop(), nullptr);
    // The tag stood at 3; pushing b and popping b and a add three more, while the final Pop on the
    // empty stack adds none.
    EXPECT_EQ(stack->GetTag(), 6u);
    DestroyAtomicStack(stack);
}

TEST(AtomicStack, PushAllAndPopAllMoveWholeChains)
{
    AtomicStack stack;
    AtomicNode nodes[3]{};
    nodes[0].m_Next = &nodes[1];
    nodes[1].m_Next = &nodes[2];
    AtomicNode extra{};
    stack.Push(&extra);
    // The chain is already linked, so its first and last node are enough. The tag rises once for
    // the whole chain: 1 for extra, 2 here.
    stack.PushAll(&nodes[0], &nodes[2]);
    EXPECT_EQ(stack.GetTag(), 2u);

    AtomicNode* chain = stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetTag(), 3u);
    std::vector<AtomicNode*> order;
    for (AtomicNode* n = chain; n != nullptr; n = n->m_Next)
        order.push_back(n);
    EXPECT_EQ(order, (std::vector<AtomicNode*>{&nodes[0], &nodes[1], &nodes[2], &extra}));
}

TEST(AtomicStack, ConcurrentPushersAndPoppersNeverLoseOrDuplicateANode)
{
    constexpr int kThreads = 6;
    constexpr int kNodesPerThread = 64;
    constexpr int kRounds = 4000;
    AtomicStack stack;
    std::vector<AtomicNode> nodes(kThreads * kNodesPerThread);
    for (AtomicNode& node : nodes)
        stack.Push(&node);

    // Every thread keeps popping and pushing back, so the same nodes cycle through the head
    // under contention: the pattern where a tagless stack would corrupt its chain.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            std::vector<AtomicNode*> held;
            for (int round = 0; round < kRounds; ++round)
            {
                // At most 6 * 3 = 18 of the 384 nodes are held at a time, and all are back before
                // the round ends.
                for (int i = 0; i < 3; ++i)
                    if (AtomicNode* node = stack.Pop())
                        held.push_back(node);
                while (!held.empty())
                {
                    stack.Push(held.back());
                    held.pop_back();
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<int> seen(nodes.size(), 0);
    // The distance from the array's start identifies the node: a lost one stays at 0, a duplicated
    // one reaches 2.
    while (AtomicNode* node = stack.Pop())
        ++seen[node - nodes.data()];
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], 1) << "node " << i;
}
}
