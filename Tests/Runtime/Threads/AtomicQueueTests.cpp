/*
 * Checks the queue's node-swapping contract, first on one thread and then under contention. A
 * dequeue returns the old dummy with the next payload copied into it, and the node that brought
 * the payload becomes the new dummy. A caller therefore gets back a different node from the one
 * enqueued with that payload, and has to track ownership by what Dequeue returns. The tests
 * compare payload words for order and node addresses for this exchange.
 */
#include "Runtime/Threads/AtomicQueue.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Payload slots are pointers, so small integers are cast into them as recognizable values; they
// are never dereferenced.
void* Word(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

TEST(AtomicQueue, DequeueReturnsTheOldDummyCarryingEachPayloadInOrder)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    AtomicNode a{}, b{};
    a.m_Data[0] = Word(0xA0); a.m_Data[1] = Word(0xA1); a.m_Data[2] = Word(0xA2);
    b.m_Data[0] = Word(0xB0); b.m_Data[1] = Word(0xB1); b.m_Data[2] = Word(0xB2);
    queue->Enqueue(&a);
    queue->Enqueue(&b);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicNode* first = queue->Dequeue();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, &a); // the original dummy, now carrying A's payload
    EXPECT_EQ(first->m_Data[0], Word(0xA0));
    EXPECT_EQ(first->m_Data[1], Word(0xA1));
    EXPECT_EQ(first->m_Data[2], Word(0xA2));

    AtomicNode* second = queue->Dequeue();
    EXPECT_EQ(second, &a); // A was the dummy after the first dequeue
    EXPECT_EQ(second->m_Data[0], Word(0xB0));
    EXPECT_EQ(second->m_Data[2], Word(0xB2));

    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());

    // B is now the dummy, which the queue frees: hand it a heap node in exchange.
    AtomicNode* heapNode = static_cast<AtomicNode*>(AllocateMemory(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__));
    *heapNode = AtomicNode{};
    queue->Enqueue(heapNode);
    EXPECT_EQ(queue->Dequeue(), &b);
    // This node was the dummy allocated with the queue. Dequeue passed it to the caller, who must
    // free it, while heapNode has taken its place and goes with the queue.
    FreeMemory(first, kMemThread);
    DestroyAtomicQueue(queue);
}

TEST(AtomicQueue, EnqueueAllKeepsChainOrder)
{
    AtomicNode dummy{};
    AtomicQueue queue(&dummy, kMemThread);
    AtomicNode nodes[3]{};
    for (uintptr_t i = 0; i < 3; ++i)
    {
        nodes[i].m_Data[0] = Word(i + 1);
        // The last node keeps a null m_Next, which ends the chain handed to EnqueueAll.
        if (i < 2)
            nodes[i].m_Next = &nodes[i + 1];
    }
    queue.EnqueueAll(&nodes[0], &nodes[2]);
    for (uintptr_t i = 0; i < 3; ++i)
    {
        // Only payloads are compared, since the nodes come back shifted by one: value 1 arrives in
        // dummy, 2 in nodes[0] and 3 in nodes[1].
        AtomicNode* node = queue.Dequeue();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Data[0], Word(i + 1));
    }
    EXPECT_EQ(queue.Dequeue(), nullptr);
}

TEST(AtomicQueue, ManyProducersAndConsumersDeliverEachPayloadOnceInProducerOrder)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 20000;
    // One node more than the 60000 payloads, to serve as the first dummy. The vector is never
    // resized, so node addresses stay valid for all threads.
    std::vector<AtomicNode> nodes(kProducers * kPerProducer + 1);
    AtomicQueue queue(&nodes.back(), kMemThread);

    std::atomic<int> consumed{0};
    std::vector<std::vector<uintptr_t>> received(kConsumers);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
            {
                // Each producer fills its own slice, so no node is shared between producers:
                // producer 1 with item 5 uses node 20005.
                AtomicNode* node = &nodes[p * kPerProducer + i];
                node->m_Data[0] = Word(p);
                node->m_Data[1] = Word(i);
                queue.Enqueue(node);
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            // A null dequeue may only mean that the producers are behind, so consumers stop on the
            // shared total instead.
            while (consumed.load() < kProducers * kPerProducer)
            {
                if (AtomicNode* node = queue.Dequeue())
                {
                    // Packs the producer into the upper 32 bits and the index into the lower:
                    // producer 2, item 7 becomes 0x200000007. Each consumer writes only its own
                    // list, so no lock is needed.
                    received[c].push_back(reinterpret_cast<uintptr_t>(node->m_Data[0]) << 32 | reinterpret_cast<uintptr_t>(node->m_Data[1]));
                    consumed.fetch_add(1);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::vector<int> count(kProducers * kPerProducer, 0);
    for (const std::vector<uintptr_t>& list : received)
    {
        // Within one consumer, each producer's items arrive in the order they were sent.
        std::vector<int64_t> last(kProducers, -1);
        for (uintptr_t item : list)
        {
            const int producer = int(item >> 32);
            const int64_t index = int64_t(item & 0xFFFFFFFF);
            // Gaps are allowed, because other consumers take the items between; only a step back
            // or a repeat fails. Starting from -1 lets index 0 pass.
            ASSERT_GT(index, last[producer]);
            last[producer] = index;
            ++count[producer * kPerProducer + index];
        }
    }
    // A count of 0 would be a lost payload and 2 a duplicated one.
    for (int n : count)
        ASSERT_EQ(n, 1);
}
}
