/*
 * Every change to the list replaces pointer and tag together as one word, so a chain can join only
 * under the version its caller expects. Adding keeps the tag, while taking or exchanging empties
 * the list and sets a new one.
 */
#include "Runtime/Threads/AtomicTaggedList.h"

void AtomicTaggedList::Clear()
{
    Store(nullptr, 0);
}

void AtomicTaggedList::Store(AtomicNode* first, uint64_t tag)
{
    AtomicExchangeTaggedPointer(&m_Head, AtomicTaggedPointer{first, tag});
}

uint64_t AtomicTaggedList::LoadTag() const
{
    return AtomicLoadTaggedPointerTag(&m_Head);
}

AtomicNode* AtomicTaggedList::LoadPointer() const
{
    return static_cast<AtomicNode*>(__atomic_load_n(&m_Head.pointer, __ATOMIC_ACQUIRE));
}

AtomicTaggedPointer AtomicTaggedList::Load()
{
    return AtomicLoadTaggedPointer(&m_Head);
}

bool AtomicTaggedList::AddIfTag(AtomicNode* first, AtomicNode* last, uint64_t expectedTag)
{
    AtomicTaggedPointer expected = AtomicLoadTaggedPointerRelaxed(&m_Head);
    for (;;)
    {
        if (expected.tag != expectedTag)
        {
            // A torn read could show a wrong tag; decide only on a whole word.
            expected = AtomicLoadTaggedPointer(&m_Head);
            if (expected.tag != expectedTag)
                return false;
        }
        // Relinked on every pass, because a failed swap refreshes expected with the current head.
        // A torn pointer also just fails the swap.
        last->SetNext(static_cast<AtomicNode*>(expected.pointer));
        if (AtomicCompareExchangeTaggedPointer(&m_Head, &expected, AtomicTaggedPointer{first, expectedTag}))
            return true;
    }
}

AtomicNode* AtomicTaggedList::TakeIfUnchanged(AtomicNode* expectedPointer, uint64_t expectedTag)
{
    AtomicTaggedPointer expected{expectedPointer, expectedTag};
    // With tag 4, success leaves {null, 5}, and a later AddIfTag expecting 4 returns false. There
    // is no retry. If expectedPointer is null, the result is null either way, although success
    // still raises the tag.
    if (AtomicCompareExchangeTaggedPointer(&m_Head, &expected, AtomicTaggedPointer{nullptr, expectedTag + 1}))
        return expectedPointer;
    return nullptr;
}

AtomicNode* AtomicTaggedList::ExchangeTag(uint64_t newTag)
{
    return static_cast<AtomicNode*>(AtomicExchangeTaggedPointer(&m_Head, AtomicTaggedPointer{nullptr, newTag}).pointer);
}
