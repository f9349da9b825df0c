// BlockFifo: a lock-free queue of fixed-size elements between exactly one producer thread and one
// consumer thread, stored in a chain of power-of-two blocks that grows as it fills. The loading
// thread pushes what it has loaded; the main thread peeks and pops. Release and the destructor
// run when neither side is active.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

class BlockFifo
{
public:
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    static constexpr size_t kCacheLine = 64;

    /// One block of the chain; its data comes from the queue's label (16-byte aligned). The two
    /// offsets sit on their own cache lines: each is written by one side only.
    struct Block
    {
        void* data;
        bool ownsData;
        MemLabelId dataLabel;
        uint32_t size; // a power of two
        std::atomic<Block*> next;
        alignas(kCacheLine) std::atomic<uint32_t> readOffset; // both grow forever; taken modulo size
        alignas(kCacheLine) std::atomic<uint32_t> writeOffset;
    };

    /// firstBlockSize is rounded up to a power of two. A queue holds elements of one size only.
    BlockFifo(MemLabelId label, uint32_t firstBlockSize, uint32_t byteLimit = kUnlimited);
    ~BlockFifo();
    BlockFifo(const BlockFifo&) = delete;
    BlockFifo& operator=(const BlockFifo&) = delete;

    /// Producer. False when the byte limit is reached or memory runs out.
    template<class T>
    bool Push(const T& element) { return PushBytes(&element, sizeof(T)); }
    /// Consumer. False when empty.
    template<class T>
    bool Peek(T& element)
    {
        const void* at = PeekBytes(sizeof(T));
        if (at == nullptr)
            return false;
        std::memcpy(&element, at, sizeof(T));
        return true;
    }
    /// Consumer: removes the element Peek returned.
    template<class T>
    void Pop() { PopBytes(sizeof(T)); }
    /// Consumer.
    template<class T>
    bool IsEmpty() { return PeekBytes(sizeof(T)) == nullptr; }

    /// Frees every block and starts over with one block of the first size (neither side active).
    void Release();

    uint32_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    /// Bytes pushed and not yet consumed, empty block ends included (consumer side).
    uint32_t GetUsedBytes() const;
    uint32_t GetBlockCount() const;
    MemLabelId GetLabel() const { return m_Label; }

private:
    bool PushBytes(const void* element, uint32_t size);
    const void* PeekBytes(uint32_t size);
    void PopBytes(uint32_t size);
    Block* NewBlock(uint32_t size);
    void FreeBlock(Block* block);
    bool AppendBlock();
    void FreeAll();

    bool Limited() const { return m_Limit != kUnlimited; }

    uint32_t m_Limit;
    MemLabelId m_Label;
    uint32_t m_FirstBlockSize;
    std::atomic<uint32_t> m_Capacity{0};
    // Kept only under a byte limit: without one neither side touches a shared counter.
    std::atomic<uint32_t> m_Used{0};
    // The consumer's side, then the producer's, on separate cache lines. Each keeps the other
    // side's offset as last seen and reads it again only when that is not enough.
    alignas(kCacheLine) Block* m_Head = nullptr;
    uint32_t m_SeenWrite = 0;
    alignas(kCacheLine) Block* m_Tail = nullptr;
    uint32_t m_SeenRead = 0;
};
