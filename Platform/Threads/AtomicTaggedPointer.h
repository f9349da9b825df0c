// A 128-bit {pointer, tag} word and its atomic operations: the primitive under the engine's
// lock-free stack, queue and tagged list. Any thread may call these functions.
#pragma once

#include <cstdint>

#include "Platform/Threads/ThreadSanitizer.h"
#if defined(ONDREL_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

struct alignas(16) AtomicTaggedPointer
{
    void* pointer;
    uint64_t tag;
};

inline bool operator==(const AtomicTaggedPointer& a, const AtomicTaggedPointer& b)
{
    return a.pointer == b.pointer && a.tag == b.tag;
}

// Compares *target with *expected and, when equal, stores desired; otherwise *expected receives the
// current value. Full barrier either way. Lock-free where the processor has a 16-byte
// compare-and-swap, otherwise served by AtomicCompareExchangeTaggedPointerLocked.
bool AtomicCompareExchangeTaggedPointer(AtomicTaggedPointer* target, AtomicTaggedPointer* expected, AtomicTaggedPointer desired);

// Reads both halves as one atomic value (full barrier).
AtomicTaggedPointer AtomicLoadTaggedPointer(AtomicTaggedPointer* target);

// Reads the tag half alone (acquire), without the cost of a 16-byte operation.
inline uint64_t AtomicLoadTaggedPointerTag(const AtomicTaggedPointer* target)
{
    const uint64_t tag = __atomic_load_n(&target->tag, __ATOMIC_ACQUIRE);
#if defined(ONDREL_THREAD_SANITIZER)
    // Every write of the word is a 16-byte operation at its start; the thread sanitizer files
    // that release under the word's address and would not pair it with an acquire 8 bytes in.
    // The hardware does: give the sanitizer the same edge.
    __tsan_acquire(const_cast<AtomicTaggedPointer*>(target));
#endif
    return tag;
}

// Reads the two halves separately (acquire each). The pair may be torn; it is only good as the
// first guess of a compare-and-swap loop, which corrects it.
AtomicTaggedPointer AtomicLoadTaggedPointerRelaxed(const AtomicTaggedPointer* target);

// Stores desired and returns the previous value (full barrier).
AtomicTaggedPointer AtomicExchangeTaggedPointer(AtomicTaggedPointer* target, AtomicTaggedPointer desired);

// Lock-based forms with the same semantics, for processors without a 16-byte compare-and-swap.
// Words touched through these must never be touched through the lock-free forms.
bool AtomicCompareExchangeTaggedPointerLocked(AtomicTaggedPointer* target, AtomicTaggedPointer* expected, AtomicTaggedPointer desired);
AtomicTaggedPointer AtomicLoadTaggedPointerLocked(AtomicTaggedPointer* target);

// True when the lock-free forms are real 16-byte compare-and-swaps on this build.
bool AtomicTaggedPointerIsLockFree();
