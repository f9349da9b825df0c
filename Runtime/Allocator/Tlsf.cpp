// TLSF as published by Masmano, Ripoll, Crespo and Real: a first-level index by power of two and
// a second-level index splitting each power of two into 32 lists, each with a bitmap, so that a
// fitting free block is found with two bit scans.
#include "Runtime/Allocator/Tlsf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Under the address sanitizer the pools are one system block each, so the sanitizer cannot tell a
// freed or never-handed-out part of a pool from a live block. This file is then built without the
// sanitizer's checks (it alone reads and writes the headers and free lists) and marks the memory
// itself: everything but the blocks handed out is poisoned, so a use after free, a double free or
// an overrun into a neighbour is reported where it happens.
#if defined(ONDREL_TLSF_POISON)
extern "C" void __asan_poison_memory_region(void const volatile* address, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* address, size_t size);
extern "C" void __sanitizer_print_stack_trace();
#define TLSF_POISON(p, n) __asan_poison_memory_region((p), (n))
#define TLSF_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
// The arguments are still evaluated and cast to void, so a variable used only for marking causes
// no unused warning in this build.
#define TLSF_POISON(p, n) ((void)(p), (void)(n))
#define TLSF_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tlsf
{
namespace
{
    constexpr int kSlIndexCountLog2 = 5;
    constexpr int kAlignSizeLog2 = 3;
    constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
    constexpr int kFlIndexMax = 32;
    constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
    // Sizes below 2^8 = 256 share first-level class 0, because a smaller power of two cannot be
    // split into 32 steps of at least 8 bytes.
    constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
    constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
    constexpr size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

    static_assert(kFlIndexCount == 25, "25 first-level classes");

    // Sizes are multiples of 8, so the low bits of the size word are free to carry these two
    // flags.
    constexpr size_t kBlockFreeBit = 1;
    constexpr size_t kPrevFreeBit = 2;

    // Headers overlap their neighbours: prevPhysical lies in the last 8 bytes of the previous
    // block's payload, and the two list links lie in this block's own payload. While a block is in
    // use, its payload and the next header's prevPhysical therefore belong to the caller, and only
    // the size word may be relied on.
    struct BlockHeader
    {
        BlockHeader* prevPhysical; // valid only while the previous block is free
        size_t size;               // low bits: free, previous free
        BlockHeader* nextFree;
        BlockHeader* prevFree;
    };

    // A block costs just its size word, since the other three fields borrow payload memory.
    constexpr size_t kBlockHeaderOverhead = sizeof(size_t);
    constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
    // A free block's payload must hold nextFree, prevFree and the following header's prevPhysical,
    // 3 * 8 = 24 bytes.
    constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
    constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;
    // One size word for the first block and one for the sentinel that ends the pool.
    constexpr size_t kPoolOverhead = 2 * kBlockHeaderOverhead;

    static_assert(kBlockSizeMin == 24, "24-byte minimum block");
}

// Sits at the start of the memory given to CreateWithPool, with the blocks directly behind it. A
// second-level bit is set exactly while its list is non-empty, and a first-level bit exactly while
// its slBitmap word is non-zero; the search relies on both. Nothing here takes a lock, so calls on
// one Control must not overlap.
struct Control
{
    // Stands in for null at both ends of the free lists, so linking and unlinking can write
    // through a neighbour without testing it. Its own links are overwritten along the way and
    // carry no meaning.
    BlockHeader nullBlock;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

namespace
{
    // The builtins are undefined for 0, hence the explicit -1.
    inline int Fls(size_t v) { return v ? 63 - __builtin_clzll(static_cast<unsigned long long>(v)) : -1; }
    inline int Ffs(uint32_t v) { return v ? __builtin_ctz(v) : -1; }

    inline size_t SizeOf(const BlockHeader* b) { return b->size & ~(kBlockFreeBit | kPrevFreeBit); }
    // Keeps the flag bits already in the word, so a header carved out of old payload must have its
    // size zeroed first.
    inline void SetSize(BlockHeader* b, size_t size) { b->size = size | (b->size & (kBlockFreeBit | kPrevFreeBit)); }
    inline bool IsLast(const BlockHeader* b) { return SizeOf(b) == 0; }
    inline bool IsFree(const BlockHeader* b) { return (b->size & kBlockFreeBit) != 0; }
    inline void SetFree(BlockHeader* b) { b->size |= kBlockFreeBit; }
    inline void SetUsed(BlockHeader* b) { b->size &= ~kBlockFreeBit; }
    inline bool IsPrevFree(const BlockHeader* b) { return (b->size & kPrevFreeBit) != 0; }
    inline void SetPrevFree(BlockHeader* b) { b->size |= kPrevFreeBit; }
    inline void SetPrevUsed(BlockHeader* b) { b->size &= ~kPrevFreeBit; }

    inline BlockHeader* FromPtr(const void* ptr) { return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset); }
    inline void* ToPtr(const BlockHeader* b) { return reinterpret_cast<char*>(const_cast<BlockHeader*>(b)) + kBlockStartOffset; }
    inline BlockHeader* OffsetToBlock(const void* ptr, ptrdiff_t offset) { return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset); }

    // The next header starts 8 bytes before this payload ends. With a header at 0x100 and a size
    // of 64, the payload is at 0x110, the next header at 0x148 and its payload at 0x158. Not to be
    // used on the sentinel, whose size is 0.
    inline BlockHeader* Next(const BlockHeader* b) { return OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(SizeOf(b) - kBlockHeaderOverhead)); }
    // Writes into the last 8 bytes of b's payload, so it is allowed only while b holds no caller
    // data.
    inline BlockHeader* LinkNext(BlockHeader* b)
    {
        BlockHeader* next = Next(b);
        next->prevPhysical = b;
        return next;
    }
    // The free state is recorded twice, in the block and in its successor, so that freeing the
    // successor can find this block through prevPhysical.
    inline void MarkAsFree(BlockHeader* b)
    {
        BlockHeader* next = LinkNext(b);
        SetPrevFree(next);
        SetFree(b);
    }
    // Clears the successor's flag but leaves its prevPhysical stale, as those bytes now belong to
    // the caller.
    inline void MarkAsUsed(BlockHeader* b)
    {
        BlockHeader* next = Next(b);
        SetPrevUsed(next);
        SetUsed(b);
    }

    // Division instead of masking keeps these correct for alignments that are not powers of two,
    // such as 24.
    inline size_t AlignUp(size_t x, size_t align) { return (x + align - 1) / align * align; }
    inline size_t AlignDown(size_t x, size_t align) { return x - x % align; }
    inline uintptr_t AlignPtr(uintptr_t p, size_t align) { return (p + align - 1) / align * align; }

    // Rounds to the granularity; 0 when the request cannot be served.
    inline size_t AdjustRequestSize(size_t size, size_t align)
    {
        // Testing the raw size first keeps the rounding below from wrapping around for huge
        // requests.
        if (size == 0 || size > kBlockSizeMax)
            return 0;
        size_t aligned = AlignUp(size, align);
        if (aligned >= kBlockSizeMax)
            return 0;
        return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
    }

    // Gives the class a block of this size is filed under. Below 256 each multiple of 8 has its
    // own list: 104 gives fl 0, sl 13. Above, the five bits after the leading one select the list:
    // 520 has its top bit at 9, 520 >> 4 is 32, the xor removes the leading one, and the result is
    // fl 2, sl 0.
    inline void MappingInsert(size_t size, int* fl, int* sl)
    {
        if (size < kSmallBlockSize)
        {
            *fl = 0;
            *sl = static_cast<int>(size) / static_cast<int>(kSmallBlockSize / kSlIndexCount);
        }
        else
        {
            int f = Fls(size);
            *sl = static_cast<int>(size >> (f - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
            *fl = f - (kFlIndexShift - 1);
        }
    }

    // Rounds up to the next list boundary so that whatever block heads the chosen list is large
    // enough. A request for 520 would map to the list for 512 to 527, which may hold a 512-byte
    // block; adding 15 gives 535 and so sl 1, the list for 528 to 543.
    inline void MappingSearch(size_t size, int* fl, int* sl)
    {
        if (size >= kSmallBlockSize)
            size += (size_t(1) << (Fls(size) - kSlIndexCountLog2)) - 1;
        MappingInsert(size, fl, sl);
    }

    BlockHeader* SearchSuitableBlock(Control* c, int* fli, int* sli)
    {
        int fl = *fli;
        int sl = *sli;
        // Lists at or above sl in the same first-level class are tried first, as they hold the
        // closest sizes.
        uint32_t slMap = c->slBitmap[fl] & (~0u << sl);
        if (!slMap)
        {
            uint32_t flMap = fl + 1 < 32 ? c->flBitmap & (~0u << (fl + 1)) : 0;
            if (!flMap)
                return nullptr;
            fl = Ffs(flMap);
            *fli = fl;
            // Cannot be 0, because the first-level bit was set; any list in a higher class is big
            // enough, so the lowest one is taken.
            slMap = c->slBitmap[fl];
        }
        sl = Ffs(slMap);
        *sli = sl;
        return c->blocks[fl][sl];
    }

    // The caller passes the class the block was filed under; a wrong one would leave the list head
    // pointing at a removed block.
    void RemoveFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
    {
        BlockHeader* prev = b->prevFree;
        BlockHeader* next = b->nextFree;
        next->prevFree = prev;
        prev->nextFree = next;
        if (c->blocks[fl][sl] == b)
        {
            c->blocks[fl][sl] = next;
            if (next == &c->nullBlock)
            {
                c->slBitmap[fl] &= ~(1u << sl);
                if (!c->slBitmap[fl])
                    c->flBitmap &= ~(1u << fl);
            }
        }
    }

    // Pushes at the head, so the block freed last in a class is reused first.
    void InsertFreeBlock(Control* c, BlockHeader* b, int fl, int sl)
    {
        BlockHeader* current = c->blocks[fl][sl];
        b->nextFree = current;
        b->prevFree = &c->nullBlock;
        current->prevFree = b;
        c->blocks[fl][sl] = b;
        c->flBitmap |= 1u << fl;
        c->slBitmap[fl] |= 1u << sl;
    }

    // Recomputes the class from the current size, so it must run before a merge or split changes
    // that size.
    void BlockRemove(Control* c, BlockHeader* b)
    {
        int fl, sl;
        MappingInsert(SizeOf(b), &fl, &sl);
        RemoveFreeBlock(c, b, fl, sl);
    }

    void BlockInsert(Control* c, BlockHeader* b)
    {
        int fl, sl;
        MappingInsert(SizeOf(b), &fl, &sl);
        InsertFreeBlock(c, b, fl, sl);
    }

    // The rest must cover its own size word and a 24-byte payload, 32 bytes in all. A 200-byte
    // block cut to 104 leaves 200 - 104 - 8 = 88; cut to 176 it stays whole, and the caller gets
    // the slack.
    inline bool CanSplit(const BlockHeader* b, size_t size) { return SizeOf(b) >= sizeof(BlockHeader) + size; }

    BlockHeader* Split(BlockHeader* b, size_t size)
    {
        BlockHeader* remaining = OffsetToBlock(ToPtr(b), static_cast<ptrdiff_t>(size - kBlockHeaderOverhead));
        size_t remainSize = SizeOf(b) - (size + kBlockHeaderOverhead);
        // These bytes were payload until now, and SetSize would keep stray flag bits from them.
        remaining->size = 0;
        SetSize(remaining, remainSize);
        SetSize(b, size);
        // Tells the block after the remainder that its predecessor is free. The remainder's own
        // previous-free flag is left for the caller, who knows the state of b.
        MarkAsFree(remaining);
        return remaining;
    }

    // The second block's size word becomes payload, hence the extra 8 bytes. Adding multiples of 8
    // leaves prev's flags intact, and the block behind must then point back to prev.
    BlockHeader* Absorb(BlockHeader* prev, BlockHeader* b)
    {
        prev->size += SizeOf(b) + kBlockHeaderOverhead;
        LinkNext(prev);
        return prev;
    }

    BlockHeader* MergePrev(Control* c, BlockHeader* b)
    {
        if (IsPrevFree(b))
        {
            // Readable only because the flag was tested; otherwise these bytes are the previous
            // block's user data.
            BlockHeader* prev = b->prevPhysical;
            BlockRemove(c, prev);
            b = Absorb(prev, b);
        }
        return b;
    }

    BlockHeader* MergeNext(Control* c, BlockHeader* b)
    {
        BlockHeader* next = Next(b);
        if (IsFree(next))
        {
            BlockRemove(c, next);
            b = Absorb(b, next);
        }
        return b;
    }

    // No merge is needed here: two free blocks never lie side by side, so the block after b is in
    // use.
    void TrimFree(Control* c, BlockHeader* b, size_t size)
    {
        if (CanSplit(b, size))
        {
            BlockHeader* remaining = Split(b, size);
            LinkNext(b);
            SetPrevFree(remaining);
            BlockInsert(c, remaining);
        }
    }

    // Unlike in TrimFree, b was in use and may have a free successor, which the cut-off tail must
    // join to keep free blocks from touching.
    void TrimUsed(Control* c, BlockHeader* b, size_t size)
    {
        if (CanSplit(b, size))
        {
            BlockHeader* remaining = Split(b, size);
            SetPrevUsed(remaining);
            remaining = MergeNext(c, remaining);
            BlockInsert(c, remaining);
        }
    }

    // Cuts size bytes off the front and returns the block whose payload starts exactly there. The
    // front part's size is 8 less, as the returned block's size word comes out of it; b goes back
    // to the free lists.
    BlockHeader* TrimFreeLeading(Control* c, BlockHeader* b, size_t size)
    {
        BlockHeader* remaining = b;
        if (CanSplit(b, size))
        {
            remaining = Split(b, size - kBlockHeaderOverhead);
            SetPrevFree(remaining);
            LinkNext(b);
            BlockInsert(c, b);
        }
        return remaining;
    }

    BlockHeader* LocateFree(Control* c, size_t size)
    {
        if (!size)
            return nullptr;
        int fl = 0, sl = 0;
        MappingSearch(size, &fl, &sl);
        // Rounding up can carry a request just below 2^32 into class 25, one past the tables.
        if (fl >= kFlIndexCount)
            return nullptr;
        BlockHeader* b = SearchSuitableBlock(c, &fl, &sl);
        if (!b || b == &c->nullBlock)
            return nullptr;
        RemoveFreeBlock(c, b, fl, sl);
        return b;
    }

    void* PrepareUsed(Control* c, BlockHeader* b, size_t size)
    {
        if (!b)
            return nullptr;
        // Trimming comes before marking, so that MarkAsUsed updates the header now directly behind
        // b, be it the remainder or the old neighbour.
        TrimFree(c, b, size);
        MarkAsUsed(b);
        TLSF_UNPOISON(ToPtr(b), SizeOf(b));
        return ToPtr(b);
    }
}

size_t ControlSize()
{
    return sizeof(Control);
}

size_t MinimumPoolSize()
{
    return sizeof(Control) + kPoolOverhead + kBlockSizeMin;
}

size_t MaximumPoolSize()
{
    return sizeof(Control) + kPoolOverhead + kBlockSizeMax;
}

Control* CreateWithPool(void* memory, size_t bytes)
{
    size_t aligned = AlignDown(bytes, kAlignSize);
    if (!memory || bytes < MinimumPoolSize() || aligned > MaximumPoolSize() || reinterpret_cast<uintptr_t>(memory) % kAlignSize != 0)
    {
        printf("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(MinimumPoolSize()));
        return nullptr;
    }
    Control* c = static_cast<Control*>(memory);
    c->nullBlock.nextFree = &c->nullBlock;
    c->nullBlock.prevFree = &c->nullBlock;
    c->nullBlock.prevPhysical = nullptr;
    c->nullBlock.size = 0;
    c->flBitmap = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        c->slBitmap[i] = 0;
        for (int j = 0; j < kSlIndexCount; ++j)
            c->blocks[i][j] = &c->nullBlock;
    }

    char* pool = static_cast<char*>(memory) + sizeof(Control);
    // With 65536 bytes, the control structure's 6536 and the two size words leave a first block of
    // 58984 bytes.
    size_t poolBytes = AlignDown(aligned - sizeof(Control) - kPoolOverhead, kAlignSize);
    // The first block's previous-physical field overlaps the end of the control structure; it is
    // never read because the first block's previous is marked used.
    BlockHeader* b = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    b->size = 0;
    SetSize(b, poolBytes);
    SetFree(b);
    SetPrevUsed(b);
    BlockInsert(c, b);

    // The sentinel is permanently in use, so no merge runs past the pool's end, and its size of 0
    // stops the walks. Its previous-free flag matches the single free block before it.
    BlockHeader* sentinel = LinkNext(b);
    sentinel->size = 0;
    SetUsed(sentinel);
    SetPrevFree(sentinel);
    TLSF_POISON(pool, aligned - sizeof(Control));
    return c;
}

void Destroy(Control* control)
{
#if defined(ONDREL_TLSF_POISON)
    // The pool memory goes back to its owner, who may hand it out again: clear the marks up to
    // the end of the sentinel block.
    char* pool = reinterpret_cast<char*>(control) + sizeof(Control);
    BlockHeader* b = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    // The control structure keeps no pool length, so the end is found by stepping over the blocks.
    while (!IsLast(b))
        b = Next(b);
    TLSF_UNPOISON(pool, static_cast<size_t>(reinterpret_cast<char*>(b) + sizeof(BlockHeader) - pool));
#else
    (void)control;
#endif
}

void* AlignedAllocate(Control* c, size_t align, size_t size)
{
    if (align < kAlignSize)
        align = kAlignSize;
    align = AlignUp(align, kAlignSize);
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return nullptr;
    const size_t gapMinimum = sizeof(BlockHeader);
    size_t alignedSize = adjust;
    if (align > kAlignSize)
    {
        if (adjust > kBlockSizeMax - align - gapMinimum)
            return nullptr;
        // Reserves room for the worst leading gap as well. For 100 bytes at alignment 16, adjust
        // is 104 and the search asks for 104 + 16 + 32 = 152, rounded to 160.
        alignedSize = AdjustRequestSize(adjust + align + gapMinimum, align);
        if (!alignedSize)
            return nullptr;
    }
    BlockHeader* b = LocateFree(c, alignedSize);
    if (b)
    {
        uintptr_t ptr = reinterpret_cast<uintptr_t>(ToPtr(b));
        uintptr_t aligned = AlignPtr(ptr, align);
        size_t gap = aligned - ptr;
        // A leading gap must be large enough to become a free block of its own.
        if (gap && gap < gapMinimum)
        {
            // Moves on to a later aligned address. With alignment 16 and a payload ending in 8,
            // the gap of 8 is too small; adding 24 and aligning again makes it 40, and 160 - 40 =
            // 120 still covers the 104 needed.
            size_t remain = gapMinimum - gap;
            size_t offset = remain > align ? remain : align;
            aligned = AlignPtr(aligned + offset, align);
            gap = aligned - ptr;
        }
        if (gap)
            b = TrimFreeLeading(c, b, gap);
    }
    return PrepareUsed(c, b, adjust);
}

// Null counts as success; false means the block was already marked free and nothing was changed.
bool Free(Control* c, void* ptr)
{
    if (!ptr)
        return true;
    BlockHeader* b = FromPtr(ptr);
    if (IsFree(b))
    {
        // Freed twice: linking it into the free lists again would hand it out twice.
#if defined(ONDREL_TLSF_POISON)
        fprintf(stderr, "tlsf: the block at %p is freed a second time\n", ptr);
        __sanitizer_print_stack_trace();
        abort();
#endif
        return false;
    }
    TLSF_POISON(ptr, SizeOf(b));
    // Both merges come before the insert, because the class depends on the final size. A merged
    // neighbour is taken off its list first for the same reason.
    MarkAsFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    BlockInsert(c, b);
    return true;
}

// Size 0 frees and returns null. When a request cannot be served the result is also null, but the
// old block stays valid and still belongs to the caller.
void* Reallocate(Control* c, void* ptr, size_t align, size_t size)
{
    if (ptr && size == 0)
    {
        Free(c, ptr);
        return nullptr;
    }
    if (!ptr)
        return AlignedAllocate(c, align, size);
    if (align < kAlignSize)
        align = kAlignSize;
    BlockHeader* b = FromPtr(ptr);
    BlockHeader* next = Next(b);
    size_t current = SizeOf(b);
    size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (!adjust)
        return nullptr;
    // The neighbour's size word is gained too: 64 bytes with a free 40 behind give 112, enough to
    // grow to 104 without moving.
    size_t combined = current + SizeOf(next) + kBlockHeaderOverhead;
    bool aligned = reinterpret_cast<uintptr_t>(ptr) % align == 0;
    if (!aligned || (adjust > current && (!IsFree(next) || adjust > combined)))
    {
        void* p = AlignedAllocate(c, align, size);
        if (p)
        {
            // The old block is freed only after the copy, since freeing writes list links into its
            // payload.
            memcpy(p, ptr, current < size ? current : size);
            Free(c, ptr);
        }
        return p;
    }
    // In place: the block's old extent (and the free neighbour it takes in) is marked again, then
    // what it now holds is opened.
    const size_t span = adjust > current ? combined : current;
    if (adjust > current)
    {
        MergeNext(c, b);
        // The block behind the absorbed neighbour still carries the previous-free flag, which must
        // be cleared before the caller writes over its prevPhysical.
        MarkAsUsed(b);
    }
    TrimUsed(c, b, adjust);
    TLSF_POISON(ptr, span);
    TLSF_UNPOISON(ptr, SizeOf(b));
    return ptr;
}

// Gives the usable size, which can exceed the request through rounding or an unsplit rest.
size_t BlockSize(const void* ptr)
{
    return ptr ? SizeOf(FromPtr(ptr)) : 0;
}

// Returns the number of violations found, 0 for consistent lists. It follows the free lists only,
// so blocks in use are seen just as neighbours of free ones.
int Check(Control* c)
{
    int status = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        for (int j = 0; j < kSlIndexCount; ++j)
        {
            bool flMap = (c->flBitmap & (1u << i)) != 0;
            uint32_t slList = c->slBitmap[i];
            bool slMap = (slList & (1u << j)) != 0;
            BlockHeader* b = c->blocks[i][j];
            if (!flMap && slMap)
                --status;
            if (!slMap)
            {
                if (b != &c->nullBlock)
                    --status;
                continue;
            }
            if (!slList)
                --status;
            if (b == &c->nullBlock)
                --status;
            for (; b != &c->nullBlock; b = b->nextFree)
            {
                if (!IsFree(b)) --status;
                // A free neighbour on either side means a merge was missed.
                if (IsPrevFree(b)) --status;
                if (IsFree(Next(b))) --status;
                if (!IsPrevFree(Next(b))) --status;
                if (SizeOf(b) < kBlockSizeMin) --status;
                int fl, sl;
                MappingInsert(SizeOf(b), &fl, &sl);
                if (fl != i || sl != j) --status;
            }
        }
    }
    return -status;
}

// Visits the blocks in address order up to the sentinel. The step to the next block reads b's size
// after the callback, so the walker must not free or resize blocks.
void WalkPool(Control* c, Walker walker, void* user)
{
    char* pool = reinterpret_cast<char*>(c) + sizeof(Control);
    BlockHeader* b = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    while (b && !IsLast(b))
    {
        if (walker)
            walker(ToPtr(b), SizeOf(b), !IsFree(b), user);
        else
            printf("\t%p %s size: %x (%p)\n", ToPtr(b), IsFree(b) ? "free" : "used", static_cast<unsigned>(SizeOf(b)), static_cast<void*>(b));
        b = Next(b);
    }
}
}
