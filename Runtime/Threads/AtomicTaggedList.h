// A lock-free list head {first node, tag} whose tag is a version set by its owner rather than a
// change counter: threads add chains only while the tag is the one they expect, and the owner
// moves the tag on to close the list. Sits at the head of every job group. Any thread may call.
#pragma once

#include <cstdint>

#include "Platform/Threads/AtomicTaggedPointer.h"
#include "Runtime/Threads/AtomicNode.h"

class alignas(16) AtomicTaggedList
{
public:
    AtomicTaggedList() : m_Head{nullptr, 0} {}
    AtomicTaggedList(const AtomicTaggedList&) = delete;
    AtomicTaggedList& operator=(const AtomicTaggedList&) = delete;

    // {null, 0}. Not atomic with respect to other operations; for set-up only.
    void Clear();
    void Store(AtomicNode* first, uint64_t tag);

    uint64_t LoadTag() const;
    AtomicNode* LoadPointer() const;
    // Both halves as one atomic value.
    AtomicTaggedPointer Load();

    // Prepends first…last while the tag equals expectedTag; false (nothing changed) once it differs.
    bool AddIfTag(AtomicNode* first, AtomicNode* last, uint64_t expectedTag);
    // Replaces {expectedPointer, expectedTag} by {null, expectedTag + 1} in one compare-and-swap;
    // the taken pointer on success, null otherwise.
    AtomicNode* TakeIfUnchanged(AtomicNode* expectedPointer, uint64_t expectedTag);
    // Replaces the word by {null, newTag}; returns the list it held.
    AtomicNode* ExchangeTag(uint64_t newTag);

private:
    AtomicTaggedPointer m_Head;
};
