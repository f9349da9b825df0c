// 16-byte compare-and-swap through cmpxchg16b (built with -mcx16 on x86-64); a striped spin-lock
// table stands in where the processor has none.
#include "Platform/Threads/AtomicTaggedPointer.h"

#include <atomic>
#include <cstring>

namespace
{
// Stripes keep unrelated words from contending on one lock; 64 bytes apart so that two
// stripes never share a cache line.
constexpr int kLockStripeCount = 64;

struct alignas(64) LockStripe
{
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
};

LockStripe g_LockStripes[kLockStripeCount];

// Words are 16-byte aligned, so the low four address bits are zero and the shift drops them.
// Address 0x1010 gives 257, which modulo 64 is stripe 1; 0x1000 and 0x1400 both give stripe 0, so
// words 1024 bytes apart share a lock.
LockStripe& StripeFor(const void* target)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(target);
    return g_LockStripes[(address >> 4) % kLockStripeCount];
}

// Holds one stripe for its scope. The flag is not recursive: taking a second word's lock while
// holding one would spin forever if both map to the same stripe.
class StripeLock
{
public:
    explicit StripeLock(const void* target) : m_Stripe(StripeFor(target))
    {
        while (m_Stripe.flag.test_and_set(std::memory_order_acquire))
        {
            // Spins on a plain read, which leaves the cache line shared between waiters; the outer
            // test_and_set runs again only once the flag looks clear.
            while (m_Stripe.flag.test(std::memory_order_relaxed))
            {
            }
        }
    }
    ~StripeLock() { m_Stripe.flag.clear(std::memory_order_release); }

private:
    LockStripe& m_Stripe;
};

#if defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
using Word128 = unsigned __int128;

inline Word128 ToWord(const AtomicTaggedPointer& value)
{
    // Copying the bytes avoids reading the struct through an unrelated type. Pointer and tag fill
    // all 16 bytes, so comparing words compares both halves.
    Word128 word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

inline AtomicTaggedPointer FromWord(Word128 word)
{
    AtomicTaggedPointer value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}
#endif
}

bool AtomicCompareExchangeTaggedPointerLocked(AtomicTaggedPointer* target, AtomicTaggedPointer* expected, AtomicTaggedPointer desired)
{
    StripeLock lock(target);
    if (*target == *expected)
    {
        *target = desired;
        return true;
    }
    *expected = *target;
    return false;
}

AtomicTaggedPointer AtomicLoadTaggedPointerLocked(AtomicTaggedPointer* target)
{
    StripeLock lock(target);
    return *target;
}

#if defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)

bool AtomicCompareExchangeTaggedPointer(AtomicTaggedPointer* target, AtomicTaggedPointer* expected, AtomicTaggedPointer desired)
{
    const Word128 expectedWord = ToWord(*expected);
    // The builtin returns what it found, swapped or not, so success shows only in the comparison
    // below. With {A, 5} stored and {A, 4} expected nothing is written, and the caller gets {A, 5}
    // back for its retry.
    const Word128 previous = __sync_val_compare_and_swap(reinterpret_cast<Word128*>(target), expectedWord, ToWord(desired));
    if (previous == expectedWord)
        return true;
    *expected = FromWord(previous);
    return false;
}

// Reading is done by a locked write cycle, so the word must lie in writable memory.
AtomicTaggedPointer AtomicLoadTaggedPointer(AtomicTaggedPointer* target)
{
    // A compare-and-swap of zero with zero returns the current word and writes back an equal one.
    return FromWord(__sync_val_compare_and_swap(reinterpret_cast<Word128*>(target), Word128(0), Word128(0)));
}

AtomicTaggedPointer AtomicLoadTaggedPointerRelaxed(const AtomicTaggedPointer* target)
{
    AtomicTaggedPointer value;
    value.pointer = __atomic_load_n(&target->pointer, __ATOMIC_ACQUIRE);
    value.tag = AtomicLoadTaggedPointerTag(target);
    return value;
}

bool AtomicTaggedPointerIsLockFree()
{
    return true;
}

#else

bool AtomicCompareExchangeTaggedPointer(AtomicTaggedPointer* target, AtomicTaggedPointer* expected, AtomicTaggedPointer desired)
{
    return AtomicCompareExchangeTaggedPointerLocked(target, expected, desired);
}

AtomicTaggedPointer AtomicLoadTaggedPointer(AtomicTaggedPointer* target)
{
    return AtomicLoadTaggedPointerLocked(target);
}

AtomicTaggedPointer AtomicLoadTaggedPointerRelaxed(const AtomicTaggedPointer* target)
{
    // The cast only fits the signature, as the locked load does not modify the word. Here the pair
    // comes back whole, since both halves are read under the stripe.
    return AtomicLoadTaggedPointerLocked(const_cast<AtomicTaggedPointer*>(target));
}

bool AtomicTaggedPointerIsLockFree()
{
    return false;
}

#endif

AtomicTaggedPointer AtomicExchangeTaggedPointer(AtomicTaggedPointer* target, AtomicTaggedPointer desired)
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(target);
    // Each failure refreshes expected with the value found, so the empty body is enough. On
    // success expected equals the value replaced. The tag in desired is stored as given, not
    // incremented.
    while (!AtomicCompareExchangeTaggedPointer(target, &expected, desired))
    {
    }
    return expected;
}
